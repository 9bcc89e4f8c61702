// Sealing and opening of password-protected packets. The tag sits before the ciphertext and
// bytes 0..33 (header, salt, iteration count) are the associated data.
#include "stego_codec/envelope.hpp"

#include <algorithm>

#include "base/language.hpp"
#include "crypto/crypto.hpp"

namespace stego_codec {

namespace {

constexpr const char* WRONG_PASSWORD =
    base::tr_mark("Hasło jest nieprawidłowe lub dane zostały uszkodzone.");

crypto::RandomResult system_random(std::span<std::uint8_t> out) {
    return crypto::random_bytes(out);
}

// Key material is wiped however the scope is left.
struct ScopedKey {
    Key key;
    ~ScopedKey() { crypto::wipe(key); }
};

// A set-up failure is the library's, with its own message; any other failure gives the
// caller's, which says whether the library is to blame.
StegError cipher_error(const crypto::GcmOutcome& outcome, std::string otherwise,
                       bool otherwise_library) {
    if (outcome.status == crypto::GcmStatus::InitFailed) {
        return StegError{
            StegError::Failure{base::fill(base::tr("Błąd inicjalizacji AES-GCM: {reason}"),
                                          {{"reason", outcome.detail}}),
                               true}};
    }
    return StegError{StegError::Failure{std::move(otherwise), otherwise_library}};
}

}  // namespace

Key derive_key(std::string_view password, std::span<const std::uint8_t, SALT_LEN> salt,
               std::uint32_t iterations) {
    return crypto::pbkdf2_hmac_sha256(password, salt, iterations);
}

Result<StegPacket> build_sealed_packet(ByteSpan message, std::string_view password) {
    return detail::build_sealed_packet(message, password, PBKDF2_ITERATIONS, system_random);
}

Result<Bytes> open_sealed_packet(ByteSpan packet, std::string_view password) {
    return detail::open_sealed_packet(packet, password, detail::IterationRange{});
}

namespace detail {

Result<StegPacket> build_sealed_packet(ByteSpan message, std::string_view password,
                                       std::uint32_t iterations, RandomFill random) {
    const std::size_t n = message.size();
    StegPacket packet(SEALED_PREFIX_LEN + n, 0);
    const StegHeader header{STEG_MAGIC, SEALED_VERSION, SEALED_FLAG, static_cast<std::uint32_t>(n),
                            crc32(message)};
    header.write_to(std::span<std::uint8_t, STEG_HEADER_LEN>(packet.data(), STEG_HEADER_LEN));

    const std::span<std::uint8_t> salt(packet.data() + SALT_OFFSET, SALT_LEN);
    const std::span<std::uint8_t> nonce(packet.data() + NONCE_OFFSET, NONCE_LEN);
    // Salt first, then nonce; never seal with anything but fresh random bytes in both.
    for (const std::span<std::uint8_t> part : {salt, nonce}) {
        if (const auto filled = random(part); !filled) {
            return StegError{
                StegError::Failure{base::fill(base::tr("Błąd generatora liczb losowych: {reason}"),
                                              {{"reason", filled.error()}}),
                                   true}};
        }
    }
    store_le32(packet.data() + ITERATIONS_OFFSET, iterations);

    const ScopedKey key{
        derive_key(password, std::span<const std::uint8_t, SALT_LEN>(salt), iterations)};
    const auto outcome = crypto::aes256gcm_seal(
        key.key, nonce, ByteSpan(packet.data(), AAD_LEN), message,
        std::span<std::uint8_t>(packet.data() + SEALED_PREFIX_LEN, n),
        std::span<std::uint8_t, TAG_LEN>(packet.data() + TAG_OFFSET, TAG_LEN));
    if (outcome.status == crypto::GcmStatus::Ok) {
        return packet;
    }
    return cipher_error(
        outcome,
        base::fill(base::tr("Błąd szyfrowania AES-GCM: {reason}"), {{"reason", outcome.detail}}),
        true);
}

Result<Bytes> open_sealed_packet(ByteSpan packet, std::string_view password, IterationRange range) {
    // The caller hands over exactly 62 + length bytes; anything shorter cannot be opened.
    if (packet.size() < SEALED_PREFIX_LEN) {
        return StegError{StegError::Failure{base::tr(WRONG_PASSWORD)}};
    }
    const std::uint32_t count = load_le32(packet.data() + ITERATIONS_OFFSET);
    if (count < range.min || count > range.max) {
        return StegError{
            StegError::Failure{base::tr("Nieprawidłowa liczba iteracji PBKDF2 w wiadomości.")}};
    }
    const std::size_t n =
        std::min<std::size_t>(load_le32(packet.data() + 6), packet.size() - SEALED_PREFIX_LEN);
    const ScopedKey key{derive_key(
        password, std::span<const std::uint8_t, SALT_LEN>(packet.data() + SALT_OFFSET, SALT_LEN),
        count)};
    Bytes plaintext(n);
    const auto outcome = crypto::aes256gcm_open(
        key.key, packet.subspan(NONCE_OFFSET, NONCE_LEN), packet.first(AAD_LEN),
        packet.subspan(SEALED_PREFIX_LEN, n),
        std::span<const std::uint8_t, TAG_LEN>(packet.data() + TAG_OFFSET, TAG_LEN), plaintext);
    if (outcome.status == crypto::GcmStatus::Ok) {
        return plaintext;
    }
    crypto::wipe(plaintext);  // whatever the cipher got to write before it failed
    return cipher_error(outcome, base::tr(WRONG_PASSWORD), false);
}

}  // namespace detail

}  // namespace stego_codec
