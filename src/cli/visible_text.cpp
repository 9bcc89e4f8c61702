// Control characters shown as code points, for text written to a terminal.
#include "cli/visible_text.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

#include "crypto/crypto.hpp"

namespace cli {

namespace {

// Collects the shown form in a small buffer, so that a long message is never copied whole; the
// buffer held the message's text and is wiped as such.
class ShownWriter {
  public:
    explicit ShownWriter(std::FILE* f) : f_(f) {}
    ~ShownWriter() {
        flush();
        crypto::wipe({reinterpret_cast<std::uint8_t*>(buf_.data()), buf_.size()});
    }
    ShownWriter(const ShownWriter&) = delete;
    ShownWriter& operator=(const ShownWriter&) = delete;

    void put(char c) {
        if (used_ == buf_.size()) {
            flush();
        }
        buf_[used_++] = c;
    }
    void code_point(unsigned cp) {
        static constexpr char HEX[] = "0123456789ABCDEF";
        for (const char c : std::string_view("<U+00")) {
            put(c);
        }
        put(HEX[(cp >> 4) & 0xF]);
        put(HEX[cp & 0xF]);
        put('>');
    }

  private:
    void flush() {
        std::fwrite(buf_.data(), 1, used_, f_);
        used_ = 0;
    }

    std::FILE* f_;
    std::array<char, 4096> buf_{};
    std::size_t used_ = 0;
};

}  // namespace

void write_text(std::FILE* f, std::string_view text, bool shown) {
    if (!shown) {
        std::fwrite(text.data(), 1, text.size(), f);
        return;
    }
    ShownWriter w(f);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        const bool line_end =
            b == '\n' || (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
        if ((b < 0x20 && b != '\t' && !line_end) || b == 0x7F) {
            w.code_point(b);
        } else if (b == 0xC2 && i + 1 < text.size() &&
                   (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) {
            // U+0080 to U+009F: C2 followed by 80 to 9F.
            w.code_point(static_cast<unsigned char>(text[i + 1]));
            ++i;
        } else {
            w.put(text[i]);
        }
    }
}

}  // namespace cli
