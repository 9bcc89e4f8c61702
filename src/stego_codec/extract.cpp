// Extraction: every check in a fixed order, each failure with its own message.
#include "stego_codec/extract.hpp"

#include <array>
#include <string>

#include "base/language.hpp"
#include "crypto/crypto.hpp"
#include "text/text_decode.hpp"

namespace stego_codec {

namespace {

StegError failure(std::string message) {
    return StegError{StegError::Failure{std::move(message)}};
}

constexpr const char* NOT_TEXT = base::tr_mark("Wiadomość nie jest prawidłowym tekstem UTF-8.");
constexpr const char* BAD_LENGTH =
    base::tr_mark("Długość wiadomości z nagłówka jest nieprawidłowa dla tego obrazu.");
constexpr const char* BAD_CRC = base::tr_mark("Kontrola integralności CRC-32 nie powiodła się.");

}  // namespace

Result<DecodedMessage> decode_message_text(ByteSpan payload, std::uint8_t version,
                                           std::uint8_t flag, bool encrypted) {
    DecodedMessage out{{}, payload.size(), encrypted, version, flag};
    const std::size_t n = payload.size();
    if (n == 0) {
        return out;
    }
    using text::Mark;
    const text::LeadingMark first = text::leading_mark(payload);
    if (first.mark != Mark::None) {
        ByteSpan rest = payload.subspan(first.length);
        Mark chosen = first.mark;
        // A second mark right after the first decides the encoding instead.
        if (const auto second = text::leading_mark(rest); second.mark != Mark::None) {
            chosen = second.mark;
            rest = rest.subspan(second.length);
        }
        if (auto decoded = text::decode_in(chosen, rest)) {
            out.text = std::move(*decoded);
            return out;
        }
    }
    if (auto decoded = text::decode_utf8(payload)) {
        out.text = std::move(*decoded);
        return out;
    }
    if (text::looks_like_utf16le(payload)) {
        if (auto decoded = text::decode_utf16(payload, text::Utf16Order::LittleEndian)) {
            out.text = std::move(*decoded);
            return out;
        }
    }
    if (first.mark != Mark::None) {
        auto decoded = text::decode_in(first.mark, payload.subspan(first.length));
        if (!decoded) {
            return failure(base::tr(NOT_TEXT));
        }
        out.text = std::move(*decoded);
        return out;
    }
    out.text = text::decode_windows1250(payload);
    return out;
}

Result<DecodedMessage> extract_message(const PixelBuffer& pixels,
                                       std::optional<std::string_view> password) {
    return detail::extract_message(pixels, password, detail::IterationRange{});
}

namespace detail {

Result<DecodedMessage> extract_message(const PixelBuffer& pixels,
                                       std::optional<std::string_view> password,
                                       IterationRange range) {
    const std::uint64_t cap = capacity_bytes(pixels);
    if (cap < STEG_HEADER_LEN) {
        return failure(base::tr("Obraz jest za mały, aby zawierać nagłówek STEG."));
    }
    const Bytes head = read_lsb_bytes(pixels, STEG_HEADER_LEN);
    const StegHeader header = StegHeader::parse(
        std::span<const std::uint8_t, STEG_HEADER_LEN>(head.data(), STEG_HEADER_LEN));
    if (!header.has_magic()) {
        return failure(base::tr("Nie znaleziono nagłówka STEG."));
    }
    // Past the magic, nothing here means a length no image holds.
    const std::optional<std::uint64_t> needed = bytes_needed(header);

    if (header.version == PLAIN_VERSION && header.flag == PLAIN_FLAG) {
        if (!needed || *needed > cap) {
            return failure(base::tr(BAD_LENGTH));
        }
        const Bytes packet = read_lsb_bytes(pixels, *needed);
        const ByteSpan payload = ByteSpan(packet).subspan(STEG_HEADER_LEN);
        if (crc32(payload) != header.crc) {
            return failure(base::tr(BAD_CRC));
        }
        return decode_message_text(payload, PLAIN_VERSION, PLAIN_FLAG, false);
    }

    if (header.version == SEALED_VERSION && header.flag == SEALED_FLAG) {
        if (!password || password->empty()) {
            return StegError{StegError::PasswordRequired{}};
        }
        if (!needed || *needed > cap) {
            return failure(base::tr(BAD_LENGTH));
        }
        const Bytes packet = read_lsb_bytes(pixels, *needed);
        auto plaintext = open_sealed_packet(packet, *password, range);
        if (!plaintext) {
            return plaintext.error();
        }
        // Decrypted bytes leave the heap wiped on every way out, a failed check included.
        struct WipeOnExit {
            Bytes& bytes;
            ~WipeOnExit() { crypto::wipe(bytes); }
        } const wipe_on_exit{plaintext.value()};
        if (crc32(plaintext.value()) != header.crc) {
            return failure(base::tr(BAD_CRC));
        }
        return decode_message_text(plaintext.value(), SEALED_VERSION, SEALED_FLAG, true);
    }

    return failure(base::fill(
        base::tr("Nieobsługiwana wersja lub flaga formatu: {version}/{flag}."),
        {{"version", std::to_string(header.version)}, {"flag", std::to_string(header.flag)}}));
}

}  // namespace detail

}  // namespace stego_codec
