// The codec's error type and the value-or-error result every fallible codec call returns.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.hpp"

namespace stego_codec {

using Bytes = std::vector<std::uint8_t>;

class StegError {
  public:
    struct PasswordRequired {
        friend bool operator==(const PasswordRequired&, const PasswordRequired&) = default;
    };
    struct Failure {
        std::string message;
        // The crypto library itself failed (random bytes, the cipher's set-up): neither the
        // data nor the password is at fault.
        bool crypto_library = false;
        friend bool operator==(const Failure&, const Failure&) = default;
    };
    struct Capacity {
        std::string message;
        friend bool operator==(const Capacity&, const Capacity&) = default;
    };

    StegError(PasswordRequired e) : value_(e) {}
    StegError(Failure e) : value_(std::move(e)) {}
    StegError(Capacity e) : value_(std::move(e)) {}

    template <class Case>
    [[nodiscard]] bool is() const {
        return std::holds_alternative<Case>(value_);
    }

    // What the user sees: the fixed text, or the carried message with nothing added.
    [[nodiscard]] std::string text() const;
    // A Failure of the crypto library itself, not of the data or the password.
    [[nodiscard]] bool crypto_library() const {
        const auto* failure = std::get_if<Failure>(&value_);
        return failure != nullptr && failure->crypto_library;
    }

    friend bool operator==(const StegError&, const StegError&) = default;

  private:
    std::variant<PasswordRequired, Failure, Capacity> value_;
};

// A value or an error, a StegError unless said otherwise.
template <class T, class E = StegError>
using Result = base::Result<T, E>;

}  // namespace stego_codec
