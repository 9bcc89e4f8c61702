// Finding, verifying and decoding a hidden packet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "stego_codec/carrier.hpp"
#include "stego_codec/envelope.hpp"
#include "stego_codec/steg_error.hpp"

namespace stego_codec {

struct DecodedMessage {
    std::string text;            // UTF-8
    std::uint64_t byte_len = 0;  // payload bytes, byte-order marks included
    bool encrypted = false;
    std::uint8_t version = 0;
    std::uint8_t flag = 0;

    friend bool operator==(const DecodedMessage&, const DecodedMessage&) = default;
};

// The probe (no password) or the open (with one). An empty password counts as absent.
[[nodiscard]] Result<DecodedMessage> extract_message(
    const PixelBuffer& pixels, std::optional<std::string_view> password = std::nullopt);

// Verified payload bytes to text: byte-order marks, strict UTF-8, UTF-16LE by its zero
// bytes, then windows-1250.
[[nodiscard]] Result<DecodedMessage> decode_message_text(ByteSpan payload, std::uint8_t version,
                                                         std::uint8_t flag, bool encrypted);

namespace detail {

[[nodiscard]] Result<DecodedMessage> extract_message(const PixelBuffer& pixels,
                                                     std::optional<std::string_view> password,
                                                     IterationRange range);

}  // namespace detail

}  // namespace stego_codec
