// PBKDF2-HMAC-SHA-256 on our own SHA-256 compression, the same code on every system, so keys
// cannot differ between builds. The iterations run on the SHA extensions where the processor
// has them, otherwise through sha256_blocks: two compressions each either way.
#include "crypto/pbkdf2.hpp"

#include <cstring>

#include "crypto/crypto.hpp"

namespace crypto {

namespace {

constexpr std::size_t BLOCK = 64;
constexpr std::size_t DIGEST = 32;

// One message block holding a digest and the padding of a 96-byte message: the key block
// (already in the saved HMAC state) plus the digest.
struct alignas(64) DigestBlock {
    std::uint8_t bytes[BLOCK];
};

void store_be32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

DigestBlock padded_digest_block() {
    DigestBlock b{};
    b.bytes[DIGEST] = 0x80;
    store_be32(b.bytes + BLOCK - 4, (BLOCK + DIGEST) * 8);
    return b;
}

void store_state(std::uint8_t* out, const Sha256State& s) {
    for (std::size_t w = 0; w < 8; ++w) {
        store_be32(out + 4 * w, s[w]);
    }
}

void wipe_state(Sha256State& s) {
    wipe({reinterpret_cast<std::uint8_t*>(s.data()), sizeof s});
}

// U1 = HMAC(salt || 00 00 00 01): whole salt blocks straight from the caller's buffer, the
// tail and the block index through a small stack copy.
std::array<std::uint8_t, DIGEST> first_round(const Sha256State& inner, const Sha256State& outer,
                                             ByteSpan salt) {
    Sha256State s = inner;
    const std::size_t whole = salt.size() / BLOCK;
    sha256_blocks(s, salt.data(), whole);
    std::array<std::uint8_t, BLOCK + 4> tail{};
    const std::size_t rest = salt.size() - whole * BLOCK;
    if (rest > 0) {
        std::memcpy(tail.data(), salt.data() + whole * BLOCK, rest);
    }
    tail[rest + 3] = 1;
    std::array<std::uint8_t, DIGEST> u =
        sha256_finish(s, BLOCK * (1 + whole), {tail.data(), rest + 4});
    u = sha256_finish(outer, BLOCK, u);
    wipe(tail);
    wipe_state(s);
    return u;
}

}  // namespace

void hmac_sha256_chain_blocks(const Sha256State& inner, const Sha256State& outer, Sha256State& u,
                              Sha256State& acc, std::uint64_t count) {
    DigestBlock block_in = padded_digest_block();
    DigestBlock block_out = padded_digest_block();
    store_state(block_in.bytes, u);
    Sha256State c = u;
    for (std::uint64_t i = 0; i < count; ++i) {
        c = inner;
        sha256_blocks(c, block_in.bytes, 1);
        store_state(block_out.bytes, c);
        c = outer;
        sha256_blocks(c, block_out.bytes, 1);
        store_state(block_in.bytes, c);
        for (std::size_t w = 0; w < 8; ++w) {
            acc[w] ^= c[w];
        }
    }
    u = c;
    wipe(block_in.bytes);
    wipe(block_out.bytes);
    wipe_state(c);
}

Key256 pbkdf2_hmac_sha256(std::string_view password, ByteSpan salt, std::uint32_t iterations) {
    // HMAC key block: the password, or its digest when longer than a block, zero padded.
    std::array<std::uint8_t, BLOCK> k{};
    const auto* pw = reinterpret_cast<const std::uint8_t*>(password.data());
    if (password.size() > BLOCK) {
        const auto digest = sha256({pw, password.size()});
        std::memcpy(k.data(), digest.data(), digest.size());
    } else if (!password.empty()) {
        std::memcpy(k.data(), pw, password.size());
    }
    std::array<std::uint8_t, BLOCK> pad{};
    Sha256State inner = SHA256_INITIAL_STATE;
    Sha256State outer = SHA256_INITIAL_STATE;
    for (std::size_t i = 0; i < BLOCK; ++i) {
        pad[i] = k[i] ^ 0x36U;
    }
    sha256_blocks(inner, pad.data(), 1);
    for (std::size_t i = 0; i < BLOCK; ++i) {
        pad[i] = k[i] ^ 0x5CU;
    }
    sha256_blocks(outer, pad.data(), 1);

    std::array<std::uint8_t, DIGEST> u1 = first_round(inner, outer, salt);
    Sha256State u{};
    for (std::size_t w = 0; w < 8; ++w) {
        u[w] = std::uint32_t{u1[4 * w]} << 24 | std::uint32_t{u1[4 * w + 1]} << 16 |
               std::uint32_t{u1[4 * w + 2]} << 8 | std::uint32_t{u1[4 * w + 3]};
    }
    // U2..Uc, each folded into the key.
    Sha256State acc = u;
    if (iterations > 1 && !hmac_sha256_chain_sha_ni(inner, outer, u, acc, iterations - 1)) {
        hmac_sha256_chain_blocks(inner, outer, u, acc, iterations - 1);
    }
    Key256 key{};
    store_state(key.data(), acc);

    wipe(k);
    wipe(pad);
    wipe(u1);
    wipe_state(inner);
    wipe_state(outer);
    wipe_state(u);
    wipe_state(acc);
    return key;
}

void sha256_compress_chain(std::array<std::uint32_t, 8>& state, ByteSpan block64,
                           std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) {
        sha256_blocks(state, block64.data(), 1);
    }
}

}  // namespace crypto
