// Hides a message in a generated image, plain and with a password, and reads it back.
#include <cstdio>
#include <string>
#include <string_view>

#include "base/number_format.hpp"
#include "stego_codec/stego_codec.hpp"
#include "text/text_decode.hpp"

namespace {

using namespace stego_codec;

// Builds an RGBA cover, four bytes a pixel: red grows along x and green along y (at x 160 of 320,
// red is 255 × 160 / 320 = 127), and blue is the low byte of x × y.
PixelBuffer make_cover(std::uint32_t width, std::uint32_t height) {
    PixelBuffer img{width, height, PixelBytes(std::size_t{4} * width * height)};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // The offset is computed in std::size_t, so width times row never wraps in 32 bits.
            std::uint8_t* px = &img.data[4 * (std::size_t{y} * width + x)];
            px[0] = static_cast<std::uint8_t>(255 * x / width);
            px[1] = static_cast<std::uint8_t>(255 * y / height);
            px[2] = static_cast<std::uint8_t>((x * y) & 0xFF);
            // A translucent band: those pixels carry nothing.
            px[3] = (y >= height / 2 && y < height / 2 + 8) ? 128 : 255;
        }
    }
    return img;
}

// Seals the message when a password is given, otherwise packs it plain, then embeds it, reads it
// back and prints each step; false on any failure or a changed text.
bool round_trip(const PixelBuffer& cover, std::string_view message, std::string_view password) {
    const auto bytes = text::as_bytes(message);
    // Wrapping the plain packet in a Result gives both branches of the conditional one type.
    Result<StegPacket> packet = password.empty() ? Result<StegPacket>(build_plain_packet(bytes))
                                                 : build_sealed_packet(bytes, password);
    if (!packet) {
        std::printf("  sealing failed: %s\n", packet.error().text().c_str());
        return false;
    }
    std::printf("  packet: %s B (%s)\n", base::group_digits(packet.value().size()).c_str(),
                password.empty() ? "plain" : "sealed, AES-256-GCM, PBKDF2 600 000");
    auto stego = embed_packet(cover, packet.value());
    if (!stego) {
        std::printf("  embedding failed: %s\n", stego.error().text().c_str());
        return false;
    }
    // The probe shows what a reader without the password gets; it only prints and never decides
    // the result.
    const auto probe = extract_message(stego.value());
    std::printf("  probe without password: %s\n",
                probe ? probe.value().text.c_str() : probe.error().text().c_str());
    const auto opened = extract_message(stego.value(), password);
    if (!opened) {
        std::printf("  reading failed: %s\n", opened.error().text().c_str());
        return false;
    }
    const auto& m = opened.value();
    std::printf("  read back: \"%s\" (%s B, version %u, flag %u)\n", m.text.c_str(),
                base::group_digits(m.byte_len).c_str(), m.version, m.flag);
    // Success needs the text read back to equal the message byte for byte.
    return m.text == message;
}

}  // namespace

int main() {
    const PixelBuffer cover = make_cover(320, 240);
    // Capacity is taken from this cover, so it already leaves out the translucent band.
    const std::uint64_t cap = capacity_bytes(cover);
    std::printf("cover: %u × %u px, capacity %s B (%s KiB)\n", cover.width, cover.height,
                base::group_digits(cap).c_str(), base::format_kib(cap).c_str());
    const std::string message = "Zażółć gęślą jaźń — ukryta wiadomość.";
    std::printf("plain message:\n");
    const bool plain_ok = round_trip(cover, message, "");
    std::printf("message with password:\n");
    const bool sealed_ok = round_trip(cover, message, "tajne hasło");
    std::printf("%s\n", plain_ok && sealed_ok ? "round trips: OK" : "round trips: FAILED");
    // The exit code is 0 only when both the plain and the sealed round trips succeed.
    return plain_ok && sealed_ok ? 0 : 1;
}
