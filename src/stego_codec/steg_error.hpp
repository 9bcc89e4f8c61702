// The codec's error type and the value-or-error result every fallible codec call returns.
#pragma once

#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace stego_codec {

using Bytes = std::vector<std::uint8_t>;

class StegError {
  public:
    struct PasswordRequired {
        friend bool operator==(const PasswordRequired&, const PasswordRequired&) = default;
    };
    struct Failure {
        std::string message;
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

    friend bool operator==(const StegError&, const StegError&) = default;

  private:
    std::variant<PasswordRequired, Failure, Capacity> value_;
};

// A value or an error (a StegError in the codec); never throws.
template <class T, class E = StegError>
class [[nodiscard]] Result {
  public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : v_(std::in_place_index<1>, std::move(error)) {}

    [[nodiscard]] bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    [[nodiscard]] T& value() & {
        assert(ok());
        return std::get<0>(v_);
    }
    [[nodiscard]] const T& value() const& {
        assert(ok());
        return std::get<0>(v_);
    }
    [[nodiscard]] T&& value() && {
        assert(ok());
        return std::get<0>(std::move(v_));
    }
    [[nodiscard]] const E& error() const {
        assert(!ok());
        return std::get<1>(v_);
    }

  private:
    std::variant<T, E> v_;
};

// Success with nothing to give back, or an error.
template <class E>
class [[nodiscard]] Result<void, E> {
  public:
    Result() = default;
    Result(E error) : error_(std::move(error)) {}

    [[nodiscard]] bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }

    [[nodiscard]] const E& error() const {
        assert(!ok());
        return *error_;
    }

  private:
    std::optional<E> error_;
};

}  // namespace stego_codec
