// Fuzzes extraction over arbitrary small pixel buffers, with and without a password.
#include <cstdint>

#include "fuzz_input.hpp"
#include "stego_codec/stego_codec.hpp"
#include "text/text_decode.hpp"

// Iteration bounds come from fuzz_input: 1 to 64.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto c = fuzz_input::parse(data, size);
    if (!c) {
        return 0;
    }
    const auto r = stego_codec::detail::extract_message(
        c->pixels, c->password, {fuzz_input::FUZZ_MIN_ITERATIONS, fuzz_input::FUZZ_MAX_ITERATIONS});
    if (r.ok()) {
        const auto& m = r.value();
        const bool sealed = m.encrypted;
        const std::uint64_t overhead =
            sealed ? stego_codec::SEALED_PREFIX_LEN : stego_codec::STEG_HEADER_LEN;
        // A success needs UTF-8 text that fits, with its header, in the carrier's capacity. A
        // sealed message needs version 2 and flag 1, a plain one version 1 and flag 0.
        if (!text::is_valid_utf8(text::as_bytes(m.text)) ||
            m.byte_len + overhead > stego_codec::capacity_bytes(c->pixels) ||
            m.version != (sealed ? 2 : 1) || m.flag != (sealed ? 1 : 0)) {
            __builtin_trap();
        }
    } else if (r.error().text().empty()) {
        // A refusal must carry a non-empty message.
        __builtin_trap();
    }
    return 0;
}
