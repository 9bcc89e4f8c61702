// OpenSSL 3 behind the narrow crypto interface the codec uses.
#define OPENSSL_SUPPRESS_DEPRECATED  // SHA256_Transform: the one block compression OpenSSL exposes
#include "crypto/crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace crypto {

namespace {

std::string openssl_error(const char* what) {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) {
        return what;
    }
    std::array<char, 256> buf{};
    ERR_error_string_n(code, buf.data(), buf.size());
    return std::string(what) + ": " + buf.data();
}

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

constexpr std::size_t SHA256_BLOCK = 64;

inline void store_be32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// State after compressing one 64-byte block from SHA-256's initial value.
void state_after_block(SHA256_CTX& ctx, const std::uint8_t* block) {
    SHA256_Init(&ctx);
    SHA256_Transform(&ctx, block);
    ctx.Nl = SHA256_BLOCK * 8;  // Transform leaves the length count alone; Final needs it
}

// Writes a 32-byte digest followed by SHA-256 padding for a message of 64 + 32 bytes: the
// single block every later HMAC step compresses (key block already in the saved state).
void init_digest_block(std::uint8_t* block) {
    std::memset(block, 0, SHA256_BLOCK);
    block[32] = 0x80;
    store_be32(block + 60, (SHA256_BLOCK + 32) * 8);
}

}  // namespace

bool random_bytes(std::span<std::uint8_t> out, std::string& error) {
    std::size_t done = 0;
    while (done < out.size()) {
        const int chunk = static_cast<int>(std::min<std::size_t>(out.size() - done, INT_MAX));
        if (RAND_bytes(out.data() + done, chunk) != 1) {
            error = openssl_error("RAND_bytes");
            wipe(out);
            return false;
        }
        done += static_cast<std::size_t>(chunk);
    }
    return true;
}

Key256 pbkdf2_hmac_sha256(std::string_view password, ByteSpan salt, std::uint32_t iterations) {
    Key256 key{};
    // HMAC key block: the password, or its digest when longer than a block, zero padded.
    std::array<std::uint8_t, SHA256_BLOCK> k{};
    if (password.size() > SHA256_BLOCK) {
        SHA256(reinterpret_cast<const std::uint8_t*>(password.data()), password.size(), k.data());
    } else if (!password.empty()) {
        std::memcpy(k.data(), password.data(), password.size());
    }
    std::array<std::uint8_t, SHA256_BLOCK> pad{};
    SHA256_CTX inner{};
    SHA256_CTX outer{};
    for (std::size_t i = 0; i < SHA256_BLOCK; ++i) {
        pad[i] = k[i] ^ 0x36U;
    }
    state_after_block(inner, pad.data());
    for (std::size_t i = 0; i < SHA256_BLOCK; ++i) {
        pad[i] = k[i] ^ 0x5CU;
    }
    state_after_block(outer, pad.data());

    // U1 = HMAC(salt || 00 00 00 01), through the saved states and the ordinary update path.
    std::array<std::uint8_t, 32> u{};
    {
        SHA256_CTX c = inner;
        const std::uint8_t index[4] = {0, 0, 0, 1};
        SHA256_Update(&c, salt.data(), salt.size());
        SHA256_Update(&c, index, sizeof index);
        SHA256_Final(u.data(), &c);
        c = outer;
        SHA256_Update(&c, u.data(), u.size());
        SHA256_Final(u.data(), &c);
    }
    std::array<std::uint32_t, 8> acc{};
    for (std::size_t w = 0; w < 8; ++w) {
        acc[w] = std::uint32_t{u[4 * w]} << 24 | std::uint32_t{u[4 * w + 1]} << 16 |
                 std::uint32_t{u[4 * w + 2]} << 8 | std::uint32_t{u[4 * w + 3]};
    }

    // U2..Uc: each HMAC of a 32-byte value is one inner and one outer compression.
    alignas(64) std::uint8_t block_in[SHA256_BLOCK];
    alignas(64) std::uint8_t block_out[SHA256_BLOCK];
    init_digest_block(block_in);
    init_digest_block(block_out);
    std::memcpy(block_in, u.data(), 32);
    SHA256_CTX c{};
    for (std::uint32_t i = 1; i < iterations; ++i) {
        std::memcpy(c.h, inner.h, sizeof c.h);
        SHA256_Transform(&c, block_in);
        for (std::size_t w = 0; w < 8; ++w) {
            store_be32(block_out + 4 * w, c.h[w]);
        }
        std::memcpy(c.h, outer.h, sizeof c.h);
        SHA256_Transform(&c, block_out);
        for (std::size_t w = 0; w < 8; ++w) {
            store_be32(block_in + 4 * w, c.h[w]);
            acc[w] ^= c.h[w];
        }
    }
    for (std::size_t w = 0; w < 8; ++w) {
        store_be32(key.data() + 4 * w, acc[w]);
    }
    wipe(k);
    wipe(pad);
    wipe(u);
    wipe({block_in, sizeof block_in});
    wipe({block_out, sizeof block_out});
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
    OPENSSL_cleanse(&c, sizeof c);
    OPENSSL_cleanse(acc.data(), sizeof acc);
    return key;
}

Key256 pbkdf2_hmac_sha256_generic(std::string_view password, ByteSpan salt,
                                  std::uint32_t iterations) {
    Key256 key{};
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                      static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                      static_cast<int>(key.size()), key.data());
    return key;
}

void sha256_compress_chain(std::array<std::uint32_t, 8>& state, ByteSpan block64,
                           std::uint64_t count) {
    SHA256_CTX c{};
    std::memcpy(c.h, state.data(), sizeof c.h);
    for (std::uint64_t i = 0; i < count; ++i) {
        SHA256_Transform(&c, block64.data());
    }
    std::memcpy(state.data(), c.h, sizeof c.h);
}

GcmOutcome aes256gcm_seal(const Key256& key, ByteSpan nonce, ByteSpan aad, ByteSpan plaintext,
                          std::span<std::uint8_t> ciphertext,
                          std::span<std::uint8_t, GCM_TAG_LEN> tag) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()),
                            nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) != 1) {
        return {GcmStatus::InitFailed, openssl_error("EVP_EncryptInit_ex")};
    }
    int len = 0;
    if (!aad.empty() && EVP_EncryptUpdate(ctx.get(), nullptr, &len, aad.data(),
                                          static_cast<int>(aad.size())) != 1) {
        return {GcmStatus::EncryptFailed, openssl_error("EVP_EncryptUpdate")};
    }
    constexpr std::size_t CHUNK = std::size_t{1} << 30;
    for (std::size_t done = 0; done < plaintext.size();) {
        const std::size_t n = std::min(CHUNK, plaintext.size() - done);
        if (EVP_EncryptUpdate(ctx.get(), ciphertext.data() + done, &len, plaintext.data() + done,
                              static_cast<int>(n)) != 1) {
            wipe(ciphertext);
            return {GcmStatus::EncryptFailed, openssl_error("EVP_EncryptUpdate")};
        }
        done += n;
    }
    if (EVP_EncryptFinal_ex(ctx.get(), ciphertext.data() + plaintext.size(), &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tag.size()),
                            tag.data()) != 1) {
        wipe(ciphertext);
        return {GcmStatus::EncryptFailed, openssl_error("EVP_EncryptFinal_ex")};
    }
    return {};
}

GcmOutcome aes256gcm_open(const Key256& key, ByteSpan nonce, ByteSpan aad, ByteSpan ciphertext,
                          std::span<const std::uint8_t, GCM_TAG_LEN> tag,
                          std::span<std::uint8_t> plaintext) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()),
                            nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) != 1) {
        return {GcmStatus::InitFailed, openssl_error("EVP_DecryptInit_ex")};
    }
    int len = 0;
    bool ok = aad.empty() || EVP_DecryptUpdate(ctx.get(), nullptr, &len, aad.data(),
                                               static_cast<int>(aad.size())) == 1;
    constexpr std::size_t CHUNK = std::size_t{1} << 30;
    for (std::size_t done = 0; ok && done < ciphertext.size();) {
        const std::size_t n = std::min(CHUNK, ciphertext.size() - done);
        ok = EVP_DecryptUpdate(ctx.get(), plaintext.data() + done, &len, ciphertext.data() + done,
                               static_cast<int>(n)) == 1;
        done += n;
    }
    std::array<std::uint8_t, GCM_TAG_LEN> expected{};
    std::copy(tag.begin(), tag.end(), expected.begin());
    ok = ok &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(expected.size()),
                             expected.data()) == 1 &&
         EVP_DecryptFinal_ex(ctx.get(), plaintext.data() + ciphertext.size(), &len) == 1;
    if (!ok) {
        ERR_clear_error();
        wipe(plaintext);
        return {GcmStatus::AuthFailed, {}};
    }
    return {};
}

void wipe(std::span<std::uint8_t> bytes) {
    if (!bytes.empty()) {
        OPENSSL_cleanse(bytes.data(), bytes.size());
    }
}

}  // namespace crypto
