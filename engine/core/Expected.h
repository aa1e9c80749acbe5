/*
 * Fallible calls return Expected<T> when they yield a value and Status when they don't. Both
 * convert implicitly from Error, so a function can return MakeError(...) directly or pass on
 * another result's error(). Callers check ok() first, since value() and error() each assert their
 * own state.
 */
#pragma once
// Results that carry a message instead of throwing: faults of content and files come back as values.
#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace engine {

struct Error {
    std::string message;
};

template <class T>
class [[nodiscard]] Expected {
public:
    Expected(T value) : v_(std::move(value)) {}
    Expected(Error error) : v_(std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok());
        // With NDEBUG the assert is gone, and std::get throws std::bad_variant_access on a failed
        // result.
        return std::get<0>(v_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(v_);
    }
    // Lets a move-only T, such as a unique_ptr, be taken out with std::move(result).value().
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(v_));
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }

    const Error& error() const {
        assert(!ok());
        return std::get<1>(v_);
    }
    const std::string& message() const { return error().message; }

private:
    std::variant<T, Error> v_;
};

/// Success, or an error with a message.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error.message)), failed_(true) {}
    static Status Ok() { return {}; }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& message() const { return error_; }

private:
    std::string error_;
    // Kept apart from the text, so an error with an empty message still counts as failure.
    bool failed_ = false;
};

inline Error MakeError(std::string message) {
    return Error{std::move(message)};
}

}  // namespace engine
