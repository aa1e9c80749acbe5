#pragma once
// A string field that counts its changes, for readers that remember what they found under it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

/// A string whose every change takes a new revision, drawn from one counter for the whole process
/// (never 0). It offers no way of writing its characters in place: whatever changes it assigns a new
/// value and so a new revision. A reader that remembered something found under the string (where a
/// key was in a map, say) can therefore tell in one comparison that the string is still the one it
/// searched for, instead of comparing the characters again.
///
/// Reads like a `const std::string&`; content files read and write it as a string.
class RevisedString {
public:
    RevisedString() = default;
    explicit RevisedString(std::string value) : value_(std::move(value)) {}
    explicit RevisedString(const char* value) : value_(value) {}
    explicit RevisedString(std::string_view value) : value_(value) {}
    RevisedString(const RevisedString& other) : value_(other.value_) {}
    RevisedString(RevisedString&& other) noexcept : value_(std::move(other.value_)) { other.Revise(); }
    RevisedString& operator=(const RevisedString& other) { return Assign(other.value_); }
    RevisedString& operator=(RevisedString&& other) noexcept {
        value_ = std::move(other.value_);
        Revise();
        other.Revise();
        return *this;
    }
    RevisedString& operator=(std::string value) {
        value_ = std::move(value);
        Revise();
        return *this;
    }
    RevisedString& operator=(const char* value) { return Assign(value); }
    RevisedString& operator=(std::string_view value) { return Assign(value); }
    ~RevisedString() = default;

    /// New whenever the value may have changed; unique in the process.
    std::uint64_t revision() const { return revision_; }

    const std::string& str() const { return value_; }
    operator const std::string&() const { return value_; }
    operator std::string_view() const { return value_; }

    const char* c_str() const noexcept { return value_.c_str(); }
    const char* data() const noexcept { return value_.data(); }
    std::size_t size() const noexcept { return value_.size(); }
    bool empty() const noexcept { return value_.empty(); }
    char operator[](std::size_t at) const { return value_[at]; }

    void clear() {
        value_.clear();
        Revise();
    }

    friend bool operator==(const RevisedString& a, const RevisedString& b) { return a.value_ == b.value_; }
    friend bool operator==(const RevisedString& a, std::string_view b) { return a.value_ == b; }
    friend bool operator==(const RevisedString& a, const char* b) { return a.value_ == b; }
    friend std::ostream& operator<<(std::ostream& out, const RevisedString& s) { return out << s.value_; }

private:
    static std::uint64_t Next() {
        // Atomic so that strings made on other threads never share a revision.
        static std::atomic<std::uint64_t> last{0};
        return last.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    template <class S>
    RevisedString& Assign(const S& value) {
        value_ = value;
        Revise();
        return *this;
    }
    void Revise() { revision_ = Next(); }

    // The revision first: readers that check it touch the front of the string only.
    std::uint64_t revision_ = Next();
    std::string value_;
};

}  // namespace engine
