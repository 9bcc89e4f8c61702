// SHA-256's block compression, our own on every system: PBKDF2's cost target needs the bare
// compression of one block on a saved state, which CNG lacks and OpenSSL has deprecated.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace crypto {

using Sha256State = std::array<std::uint32_t, 8>;

inline constexpr Sha256State SHA256_INITIAL_STATE{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Compresses `count` consecutive 64-byte blocks into state, with the processor's SHA
// instructions when it has them.
void sha256_blocks(Sha256State& state, const std::uint8_t* blocks, std::size_t count);

// The two implementations behind sha256_blocks, for tests that hold one against the other.
void sha256_blocks_portable(Sha256State& state, const std::uint8_t* blocks, std::size_t count);
// False (state untouched) when the processor lacks the SHA extensions.
bool sha256_blocks_sha_ni(Sha256State& state, const std::uint8_t* blocks, std::size_t count);

// PBKDF2's chain on the SHA extensions, every value kept in registers: `count` times over,
// u becomes HMAC(u), one compression of u's padded digest block from the keyed state `inner`
// and one from `outer`, and acc ^= u. u and acc are state words (digest bytes read big-endian).
// False (nothing touched) when the processor lacks the SHA extensions.
bool hmac_sha256_chain_sha_ni(const Sha256State& inner, const Sha256State& outer, Sha256State& u,
                              Sha256State& acc, std::uint64_t count);

// The digest of a message whose first `consumed` bytes (a multiple of 64) are already
// compressed into state, followed by `rest`.
[[nodiscard]] std::array<std::uint8_t, 32> sha256_finish(Sha256State state, std::uint64_t consumed,
                                                         std::span<const std::uint8_t> rest);

[[nodiscard]] inline std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> message) {
    return sha256_finish(SHA256_INITIAL_STATE, 0, message);
}

}  // namespace crypto
