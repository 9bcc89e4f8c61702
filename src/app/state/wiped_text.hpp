// Strings that held a password or a revealed message: their bytes are overwritten before the
// heap gets a buffer back, including the old buffer a growing string leaves behind.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace app {

// Overwrites n bytes at p in a way the compiler cannot drop.
void wipe_bytes(void* p, std::size_t n) noexcept;

// Overwrites the text and empties it, keeping the (now zeroed) buffer.
void wipe_text(std::string& s) noexcept;

// to = std::move(from), wiping what to held and what from is left with: a short text is copied
// out of the string's own buffer rather than moved, and its bytes would stay behind there.
void wiped_move(std::string& to, std::string& from) noexcept;

// s.replace(pos, len, with), except that when s must grow, its old buffer is wiped before it
// is released. May throw std::bad_alloc, leaving s unchanged.
void wiped_replace(std::string& s, std::size_t pos, std::size_t len, std::string_view with);

// s = with, leaving nothing of what s held. Allocates (and may throw std::bad_alloc, leaving s
// unchanged) only when with is longer than s's capacity.
void wiped_assign(std::string& s, std::string_view with);

// Makes room for at least n bytes in s, wiping the old buffer if it moves.
void wiped_reserve(std::string& s, std::size_t n);

}  // namespace app
