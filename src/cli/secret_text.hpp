// A password as the command line holds it: one buffer of fixed size, allocated before the first
// byte arrives, so that no growth leaves a copy behind, and wiped whole when it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "crypto/crypto.hpp"

namespace cli {

// The longest password taken: far beyond any person or password manager, and a stop for
// endless input (/dev/zero).
inline constexpr std::size_t MAX_PASSWORD_BYTES = std::size_t{64} << 10;

class SecretText {
  public:
    // Room for the longest password and a "\r\n" after it, and one byte more, which tells a
    // longer input from one that just fits.
    static constexpr std::size_t CAPACITY = MAX_PASSWORD_BYTES + 3;

    SecretText() : bytes_(new char[CAPACITY]) {}
    ~SecretText() { crypto::wipe({reinterpret_cast<std::uint8_t*>(bytes_.get()), CAPACITY}); }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    [[nodiscard]] std::string_view text() const { return {bytes_.get(), size_}; }
    [[nodiscard]] bool full() const { return size_ == CAPACITY; }
    [[nodiscard]] bool too_long() const { return size_ > MAX_PASSWORD_BYTES; }
    // The unused rest, to read into; added() counts what was read.
    [[nodiscard]] std::span<char> room() { return {bytes_.get() + size_, CAPACITY - size_}; }
    void added(std::size_t n) { size_ += n; }
    // Drops the last n bytes; they are wiped with the rest at the end.
    void drop_back(std::size_t n) { size_ -= n; }

  private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
};

}  // namespace cli
