// SHA-256 compression (FIPS 180-4): a portable version and one on the x86 SHA extensions.
#include "crypto/sha256_block.hpp"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define LQ_SHA_NI 1
#endif

namespace crypto {

namespace {

constexpr std::array<std::uint32_t, 64> K{
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint32_t rotr(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

std::uint32_t load_be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
           std::uint32_t{p[3]};
}

#ifdef LQ_SHA_NI
bool cpu_has_sha_ni() {
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) {
        return false;
    }
    const bool sse41 = (c & bit_SSE4_1) != 0;
    const bool ssse3 = (c & bit_SSSE3) != 0;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) {
        return false;
    }
    return sse41 && ssse3 && (b & bit_SHA) != 0;
}

bool sha_ni_available() {
    static const bool available = cpu_has_sha_ni();
    return available;
}

#define LQ_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))
#define LQ_SHA_INLINE __attribute__((target("sha,sse4.1,ssse3"), always_inline)) inline

// The instructions want the state as ABEF and CDGH.
LQ_SHA_INLINE void to_abef_cdgh(__m128i dcba, __m128i hgfe, __m128i& abef, __m128i& cdgh) {
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    abef = _mm_alignr_epi8(cdab, efgh, 8);
    cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
}

// Back to the words in state order, A..D and E..H, the same lanes as in memory.
LQ_SHA_INLINE void to_state_words(__m128i abef, __m128i cdgh, __m128i& dcba, __m128i& hgfe) {
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
}

// Four rounds on the message words in `msg` (already loaded, big-endian) with constants K[i..i+3].
#define LQ_SHA_ROUNDS(msg, i)                                                                      \
    do {                                                                                           \
        __m128i wk = _mm_add_epi32(msg, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&K[i]))); \
        cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);                                              \
        wk = _mm_shuffle_epi32(wk, 0x0E);                                                          \
        abef = _mm_sha256rnds2_epu32(abef, cdgh, wk);                                              \
    } while (0)

// One block: the 64 rounds on message words m (W0..W15, four to a register) and the addition
// of the state they started from.
LQ_SHA_INLINE void compress_words(__m128i& abef, __m128i& cdgh, __m128i m[4]) {
    const __m128i abef_save = abef;
    const __m128i cdgh_save = cdgh;
    // Unrolled, the four message registers stay registers rather than an indexed array.
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) {
        __m128i& w = m[i % 4];
        if (i >= 4) {
            // W[t..t+3] from W[t-16..t-13], W[t-15..], W[t-7..t-4] and W[t-2], W[t-1].
            const __m128i& w1 = m[(i + 1) % 4];
            const __m128i& w3 = m[(i + 3) % 4];
            const __m128i& w2 = m[(i + 2) % 4];
            __m128i x = _mm_sha256msg1_epu32(w, w1);
            x = _mm_add_epi32(x, _mm_alignr_epi8(w3, w2, 4));
            w = _mm_sha256msg2_epu32(x, w3);
        }
        LQ_SHA_ROUNDS(w, 4 * i);
    }
    abef = _mm_add_epi32(abef, abef_save);
    cdgh = _mm_add_epi32(cdgh, cdgh_save);
}

LQ_SHA_TARGET void compress_sha_ni(Sha256State& state, const std::uint8_t* blocks,
                                   std::size_t count) {
    const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i abef;
    __m128i cdgh;
    to_abef_cdgh(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0])),
                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4])), abef, cdgh);
    for (std::size_t n = 0; n < count; ++n, blocks += 64) {
        __m128i m[4];
        for (int i = 0; i < 4; ++i) {
            m[i] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)), byte_swap);
        }
        compress_words(abef, cdgh, m);
    }
    __m128i dcba;
    __m128i hgfe;
    to_state_words(abef, cdgh, dcba, hgfe);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), hgfe);
}

// The digest's words are the next message's W0..W7 as they are, so the chain never leaves
// the registers: no byte swapping, and no store and reload between the two compressions.
LQ_SHA_TARGET void hmac_chain_sha_ni(const Sha256State& inner, const Sha256State& outer,
                                     Sha256State& u, Sha256State& acc, std::uint64_t count) {
    __m128i inner_abef;
    __m128i inner_cdgh;
    __m128i outer_abef;
    __m128i outer_cdgh;
    to_abef_cdgh(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&inner[0])),
                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(&inner[4])), inner_abef,
                 inner_cdgh);
    to_abef_cdgh(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&outer[0])),
                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(&outer[4])), outer_abef,
                 outer_cdgh);
    __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&u[0]));
    __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&u[4]));
    __m128i acc_lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&acc[0]));
    __m128i acc_hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&acc[4]));
    // W8..W15: the end marker after the 32-byte digest, and the bit length of 64 + 32 bytes.
    const __m128i marker = _mm_set_epi32(0, 0, 0, static_cast<int>(0x80000000U));
    const __m128i length = _mm_set_epi32((64 + 32) * 8, 0, 0, 0);
    for (std::uint64_t n = 0; n < count; ++n) {
        __m128i abef = inner_abef;
        __m128i cdgh = inner_cdgh;
        __m128i m[4] = {lo, hi, marker, length};
        compress_words(abef, cdgh, m);
        to_state_words(abef, cdgh, lo, hi);
        abef = outer_abef;
        cdgh = outer_cdgh;
        m[0] = lo;
        m[1] = hi;
        m[2] = marker;
        m[3] = length;
        compress_words(abef, cdgh, m);
        to_state_words(abef, cdgh, lo, hi);
        acc_lo = _mm_xor_si128(acc_lo, lo);
        acc_hi = _mm_xor_si128(acc_hi, hi);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&u[0]), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&u[4]), hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&acc[0]), acc_lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&acc[4]), acc_hi);
}
#undef LQ_SHA_ROUNDS
#undef LQ_SHA_INLINE
#undef LQ_SHA_TARGET
#endif

}  // namespace

void sha256_blocks_portable(Sha256State& state, const std::uint8_t* blocks, std::size_t count) {
    std::array<std::uint32_t, 64> w{};
    for (std::size_t n = 0; n < count; ++n, blocks += 64) {
        for (std::size_t i = 0; i < 16; ++i) {
            w[i] = load_be32(blocks + 4 * i);
        }
        for (std::size_t i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (std::size_t i = 0; i < 64; ++i) {
            const std::uint32_t t1 =
                h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
            const std::uint32_t t2 =
                (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

bool sha256_blocks_sha_ni(Sha256State& state, const std::uint8_t* blocks, std::size_t count) {
#ifdef LQ_SHA_NI
    if (sha_ni_available()) {
        compress_sha_ni(state, blocks, count);
        return true;
    }
#else
    (void)state;
    (void)blocks;
    (void)count;
#endif
    return false;
}

bool hmac_sha256_chain_sha_ni(const Sha256State& inner, const Sha256State& outer, Sha256State& u,
                              Sha256State& acc, std::uint64_t count) {
#ifdef LQ_SHA_NI
    if (sha_ni_available()) {
        hmac_chain_sha_ni(inner, outer, u, acc, count);
        return true;
    }
#else
    (void)inner;
    (void)outer;
    (void)u;
    (void)acc;
    (void)count;
#endif
    return false;
}

void sha256_blocks(Sha256State& state, const std::uint8_t* blocks, std::size_t count) {
    if (!sha256_blocks_sha_ni(state, blocks, count)) {
        sha256_blocks_portable(state, blocks, count);
    }
}

std::array<std::uint8_t, 32> sha256_finish(Sha256State state, std::uint64_t consumed,
                                           std::span<const std::uint8_t> message) {
    const std::size_t whole = message.size() / 64;
    sha256_blocks(state, message.data(), whole);
    // Tail, the 0x80 marker and the bit length fill one or two final blocks.
    std::array<std::uint8_t, 128> tail{};
    const std::size_t rest = message.size() - whole * 64;
    if (rest > 0) {
        std::memcpy(tail.data(), message.data() + whole * 64, rest);
    }
    tail[rest] = 0x80;
    const std::size_t tail_len = rest + 9 <= 64 ? 64 : 128;
    const std::uint64_t bits = (consumed + message.size()) * 8;
    for (std::size_t i = 0; i < 8; ++i) {
        tail[tail_len - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    sha256_blocks(state, tail.data(), tail_len / 64);
    std::array<std::uint8_t, 32> digest{};
    for (std::size_t w = 0; w < 8; ++w) {
        digest[4 * w] = static_cast<std::uint8_t>(state[w] >> 24);
        digest[4 * w + 1] = static_cast<std::uint8_t>(state[w] >> 16);
        digest[4 * w + 2] = static_cast<std::uint8_t>(state[w] >> 8);
        digest[4 * w + 3] = static_cast<std::uint8_t>(state[w]);
    }
    return digest;
}

}  // namespace crypto
