// Fuzzes the PNG reader; the checks are shared by every format.
#include "read_image_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz_input::fuzz_read_image(data, size, files::ImageFormat::Png);
}
