// Fuzzes payload decoding: any bytes give valid UTF-8 or the one text failure.
#include <cstdint>

#include "stego_codec/extract.hpp"
#include "text/text_decode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto r = stego_codec::decode_message_text({data, size}, 1, 0, false);
    if (r.ok()) {
        if (!text::is_valid_utf8(text::as_bytes(r.value().text)) || r.value().byte_len != size) {
            __builtin_trap();
        }
    } else if (r.error().text() != "Wiadomość nie jest prawidłowym tekstem UTF-8.") {
        __builtin_trap();
    }
    return 0;
}
