// Greedy soft wrapping, and re-wrapping only the lines a change can reach.
#include "app/ui/text_layout.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "app/state/wiped_text.hpp"

namespace app {

namespace {

constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();
constexpr std::size_t BLOCK = 4096;

bool is_space(unsigned int c) {
    return c == ' ' || c == '\t';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A space between two digits groups a number ("7 500"): no place for a line to break.
bool joins_digits(const std::string& s, std::size_t pos) {
    return s[pos] == ' ' && pos > 0 && pos + 1 < s.size() && is_digit(s[pos - 1]) &&
           is_digit(s[pos + 1]);
}

// The character at pos and its length in bytes; invalid bytes decode as U+FFFD, as drawn.
unsigned int decode(const std::string& s, std::size_t pos, std::size_t& len) {
    auto c = static_cast<unsigned int>(static_cast<unsigned char>(s[pos]));
    len = 1;
    if (c >= 0x80) {
        len = static_cast<std::size_t>(ImTextCharFromUtf8(&c, s.data() + pos, s.data() + s.size()));
    }
    return c;
}

// Calls on_line(start) for every line that starts after `from` (itself a line start), until
// it returns false or the text ends. At a line start nothing from before it is remembered,
// so any line start is a place to begin again.
template <class OnLine>
void wrap_lines(const std::string& s, std::size_t from, const TextMetrics& m, float width,
                OnLine&& on_line) {
    std::size_t pos = from;
    std::size_t line_start = from;
    std::size_t brk = NONE;  // just after the line's last space
    float x = 0.0F;
    float x_brk = 0.0F;
    const auto new_line = [&](std::size_t at) {
        line_start = at;
        brk = NONE;
        return on_line(at);
    };
    while (pos < s.size()) {
        std::size_t len = 0;
        const unsigned int c = decode(s, pos, len);
        if (c == '\n') {
            pos += len;
            x = 0.0F;
            if (!new_line(pos)) {
                return;
            }
            continue;
        }
        const float adv = m.advance(c);
        if (is_space(c) && !joins_digits(s, pos)) {
            // A space never starts a line's overflow: it hangs at the end of the line.
            x += adv;
            pos += len;
            brk = pos;
            x_brk = x;
            if (x > width && pos < s.size() && s[pos] != '\n') {
                x = 0.0F;
                if (!new_line(pos)) {
                    return;
                }
            }
            continue;
        }
        while (x + adv > width && pos > line_start) {
            if (brk != NONE && brk > line_start) {
                x -= x_brk;  // the word so far moves down with the break
                if (!new_line(brk)) {
                    return;
                }
            } else {  // a word wider than the field: break inside it
                x = 0.0F;
                if (!new_line(pos)) {
                    return;
                }
            }
        }
        x += adv;
        pos += len;
    }
}

std::size_t common_prefix(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i + BLOCK <= n && std::memcmp(a.data() + i, b.data() + i, BLOCK) == 0) {
        i += BLOCK;
    }
    while (i < n && a[i] == b[i]) {
        ++i;
    }
    return i;
}

// Common bytes at the ends of a and b, at most limit of them.
std::size_t common_suffix(const std::string& a, const std::string& b, std::size_t limit) {
    std::size_t i = 0;
    while (i + BLOCK <= limit && std::memcmp(a.data() + a.size() - i - BLOCK,
                                             b.data() + b.size() - i - BLOCK, BLOCK) == 0) {
        i += BLOCK;
    }
    while (i < limit && a[a.size() - i - 1] == b[b.size() - i - 1]) {
        ++i;
    }
    return i;
}

std::vector<std::size_t> all_line_starts(const std::string& text, const TextMetrics& m,
                                         float width) {
    std::vector<std::size_t> starts(1, 0);
    wrap_lines(text, 0, m, width, [&](std::size_t at) {
        starts.push_back(at);
        return true;
    });
    return starts;
}

}  // namespace

void WrappedText::take_text(std::string next, std::string* previous) {
    if (previous != nullptr) {
        *previous = std::move(text_);
    } else {
        wipe_text(text_);
    }
    text_ = std::move(next);
}

WrappedText::Update WrappedText::update(const std::string& text, const TextMetrics& metrics,
                                        float width, std::string* previous) {
    if (!(metrics == metrics_) || width != width_) {
        // Everything that can run out of memory comes before the first member changes.
        const bool changed = text != text_;
        std::string next = changed ? text : std::string();
        std::vector<std::size_t> starts = all_line_starts(text, metrics, width);
        if (changed) {
            take_text(std::move(next), previous);
        }
        metrics_ = metrics;
        width_ = width;
        starts_ = std::move(starts);
        return {changed, true};
    }
    if (text.size() == text_.size() && std::memcmp(text.data(), text_.data(), text.size()) == 0) {
        return {};
    }

    // A copy that needs memory is made first: if it cannot be made, nothing has changed. One
    // that fits the buffer held is made in place at the end, and cannot fail.
    const bool in_place = previous == nullptr && text.size() <= text_.capacity();
    std::string next = in_place ? std::string() : text;
    // The change: old bytes [pre, old_end) became new bytes [pre, new_end).
    const std::size_t pre = common_prefix(text_, text);
    const std::size_t suf = common_suffix(text_, text, std::min(text_.size(), text.size()) - pre);
    const std::size_t old_end = text_.size() - suf;
    const std::size_t new_end = text.size() - suf;
    const auto shift = [&](std::size_t old) { return old - text_.size() + text.size(); };

    // A line's end is decided by at most the first character of the line two below it, so a
    // change can move the ends of the two lines before its own; one more is free.
    const auto changed_line =
        static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), pre) -
                                 starts_.begin()) -
        1;
    const std::size_t first = changed_line >= 3 ? changed_line - 3 : 0;

    // Re-wrap until a new line start past the change is an old one: from there on the text and
    // so the lines are the old ones, shifted.
    std::vector<std::size_t> fresh;
    auto tail = std::lower_bound(starts_.begin(), starts_.end(), old_end);
    bool synced = false;
    wrap_lines(text, starts_[first], metrics_, width_, [&](std::size_t at) {
        if (at >= new_end) {
            while (tail != starts_.end() && shift(*tail) < at) {
                ++tail;
            }
            if (tail != starts_.end() && shift(*tail) == at) {
                synced = true;
                return false;
            }
        }
        fresh.push_back(at);
        return true;
    });

    std::vector<std::size_t> starts;
    const auto keep = static_cast<std::ptrdiff_t>(first + 1);
    const std::size_t tail_count = synced ? static_cast<std::size_t>(starts_.end() - tail) : 0;
    starts.reserve(first + 1 + fresh.size() + tail_count);
    starts.insert(starts.end(), starts_.begin(), starts_.begin() + keep);
    starts.insert(starts.end(), fresh.begin(), fresh.end());
    if (synced) {
        for (auto it = tail; it != starts_.end(); ++it) {
            starts.push_back(shift(*it));
        }
    }
    starts_ = std::move(starts);
    if (in_place) {
        wiped_assign(text_, text);
    } else {
        take_text(std::move(next), previous);
    }
    return {true, true};
}

std::size_t WrappedText::line_end(std::size_t line) const {
    if (line + 1 >= starts_.size()) {
        return text_.size();
    }
    const std::size_t next = starts_[line + 1];
    return text_[next - 1] == '\n' ? next - 1 : next;
}

bool WrappedText::wraps(std::size_t line) const {
    return line + 1 < starts_.size() && text_[starts_[line + 1] - 1] != '\n';
}

std::size_t WrappedText::line_of(std::size_t at, bool at_line_end) const {
    auto line = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), at) -
                                         starts_.begin()) -
                1;
    if (at_line_end && line > 0 && starts_[line] == at && wraps(line - 1)) {
        --line;
    }
    return line;
}

float WrappedText::x_of(std::size_t line, std::size_t at) const {
    float x = 0.0F;
    const std::size_t end = std::min(at, line_end(line));
    for (std::size_t pos = starts_[line]; pos < end;) {
        std::size_t len = 0;
        x += metrics_.advance(decode(text_, pos, len));
        pos += len;
    }
    return x;
}

std::size_t WrappedText::offset_at(std::size_t line, float x) const {
    float left = 0.0F;
    const std::size_t end = line_end(line);
    for (std::size_t pos = starts_[line]; pos < end;) {
        std::size_t len = 0;
        const float adv = metrics_.advance(decode(text_, pos, len));
        if (x < left + adv * 0.5F) {
            return pos;
        }
        left += adv;
        pos += len;
    }
    return end;
}

}  // namespace app

namespace app {

WrappedText::~WrappedText() {
    wipe_text(text_);
}

}  // namespace app
