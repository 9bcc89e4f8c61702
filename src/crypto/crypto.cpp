// OpenSSL 3 behind the narrow crypto interface: random bytes and AES-256-GCM (PBKDF2 is our
// own, in pbkdf2.cpp).
#include "crypto/crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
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

}  // namespace

RandomResult random_bytes(std::span<std::uint8_t> out) {
    if (detail::library_faults().random) {
        wipe(out);
        return std::string("RAND_bytes");
    }
    std::size_t done = 0;
    while (done < out.size()) {
        const int chunk = static_cast<int>(std::min<std::size_t>(out.size() - done, INT_MAX));
        if (RAND_bytes(out.data() + done, chunk) != 1) {
            wipe(out);
            return openssl_error("RAND_bytes");
        }
        done += static_cast<std::size_t>(chunk);
    }
    return {};
}

GcmOutcome aes256gcm_seal(const Key256& key, ByteSpan nonce, ByteSpan aad, ByteSpan plaintext,
                          std::span<std::uint8_t> ciphertext,
                          std::span<std::uint8_t, GCM_TAG_LEN> tag) {
    CipherCtx ctx(detail::library_faults().cipher ? nullptr : EVP_CIPHER_CTX_new());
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
    CipherCtx ctx(detail::library_faults().cipher ? nullptr : EVP_CIPHER_CTX_new());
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
