// Wiping string helpers for secrets held in std::string.
#include "app/state/wiped_text.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>

#include "crypto/crypto.hpp"

namespace app {

void wipe_bytes(void* p, std::size_t n) noexcept {
    if (p != nullptr && n > 0) {
        crypto::wipe(std::span(static_cast<std::uint8_t*>(p), n));
    }
}

void wipe_text(std::string& s) noexcept {
    crypto::wipe(std::span(reinterpret_cast<std::uint8_t*>(s.data()), s.size()));
    s.clear();
}

void wiped_move(std::string& to, std::string& from) noexcept {
    wipe_text(to);
    to = std::move(from);
    // Within the capacity a resize only writes, it never allocates.
    from.resize(from.capacity());
    wipe_text(from);
}

void wiped_reserve(std::string& s, std::size_t n) {
    if (n <= s.capacity()) {
        return;
    }
    std::string grown;
    // Doubling keeps typing at amortised constant cost.
    grown.reserve(std::max(n, s.capacity() * 2));
    grown.assign(s);
    wipe_text(s);
    s = std::move(grown);
}

void wiped_replace(std::string& s, std::size_t pos, std::size_t len, std::string_view with) {
    pos = std::min(pos, s.size());
    len = std::min(len, s.size() - pos);
    const std::size_t size = s.size() - len + with.size();
    if (size > s.capacity()) {
        std::string grown;
        grown.reserve(std::max(size, s.capacity() * 2));
        grown.append(s, 0, pos).append(with).append(s, pos + len);
        wipe_text(s);
        s = std::move(grown);
        return;
    }
    if (with.size() < len) {
        // Shrinking: shift the tail down by hand, so the bytes it leaves past the new end can
        // be wiped while they are still inside the string.
        const std::size_t old_size = s.size();
        std::copy(with.begin(), with.end(), s.begin() + static_cast<std::ptrdiff_t>(pos));
        std::copy(s.begin() + static_cast<std::ptrdiff_t>(pos + len), s.end(),
                  s.begin() + static_cast<std::ptrdiff_t>(pos + with.size()));
        crypto::wipe(std::span(reinterpret_cast<std::uint8_t*>(s.data()) + size, old_size - size));
        s.resize(size);
        return;
    }
    s.replace(pos, len, with);
}

void wiped_assign(std::string& s, std::string_view with) {
    if (with.size() > s.capacity()) {
        std::string fresh(with);
        wipe_text(s);
        s = std::move(fresh);
        return;
    }
    // In place: the new bytes overwrite the old ones; only a longer old tail needs wiping.
    if (s.size() > with.size()) {
        crypto::wipe(std::span(reinterpret_cast<std::uint8_t*>(s.data()) + with.size(),
                               s.size() - with.size()));
    }
    s.assign(with);
}

}  // namespace app
