// Writes valid plain and sealed packets, laid into small pixel buffers in the fuzz input form.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_input.hpp"
#include "crypto/crypto.hpp"
#include "stego_codec/stego_codec.hpp"
#include "text/text_decode.hpp"

namespace {

using namespace stego_codec;

bool write_seed(const std::filesystem::path& dir, const std::string& name, const Bytes& packet,
                std::string_view password, bool translucent) {
    const std::uint32_t width = 16;
    const auto height = static_cast<std::uint32_t>((8 * packet.size() / 3 + 40) / width + 2);
    PixelBuffer img{width, height, PixelBytes(std::size_t{4} * width * height, 0x80)};
    for (std::size_t i = 0; i < img.data.size(); i += 4) {
        img.data[i + 3] = (translucent && (i / 4) % 5 == 2) ? 0x40 : 0xFF;
    }
    auto carrier = embed_packet(img, packet);
    if (!carrier) {
        return false;
    }
    std::ofstream out(dir / name, std::ios::binary);
    out.put(static_cast<char>(width - 1));
    out.put(static_cast<char>(password.size()));
    out.write(password.data(), static_cast<std::streamsize>(password.size()));
    out.write(reinterpret_cast<const char*>(carrier.value().data.data()),
              static_cast<std::streamsize>(carrier.value().data.size()));
    return static_cast<bool>(out);
}

bool os_random(std::span<std::uint8_t> out, std::string& error) {
    return crypto::random_bytes(out, error);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 64;
    }
    const std::filesystem::path dir(argv[1]);
    std::filesystem::create_directories(dir);
    const std::string text = "Zażółć gęślą jaźń";
    const Bytes cp1250 = {0x5A, 0x61, 0xBF, 0xF3, 0xB3, 0xE6};
    const Bytes utf16 = {0xFF, 0xFE, 0x61, 0x00, 0x3D, 0xD8, 0x00, 0xDE};
    const auto sealed = detail::build_sealed_packet(text::as_bytes(text), "pw",
                                                    fuzz_input::FUZZ_MAX_ITERATIONS, os_random);
    bool ok = sealed.ok();
    ok = ok && write_seed(dir, "plain_utf8", build_plain_packet(text::as_bytes(text)), "", false);
    ok = ok &&
         write_seed(dir, "plain_translucent", build_plain_packet(text::as_bytes("abc")), "x", true);
    ok = ok && write_seed(dir, "plain_empty", build_plain_packet({}), "", false);
    ok = ok && write_seed(dir, "plain_cp1250", build_plain_packet(cp1250), "", false);
    ok = ok && write_seed(dir, "plain_utf16", build_plain_packet(utf16), "", true);
    ok = ok && write_seed(dir, "sealed_probe", sealed.value(), "", false);
    ok = ok && write_seed(dir, "sealed_open", sealed.value(), "pw", true);
    return ok ? 0 : 1;
}
