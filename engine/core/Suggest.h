#pragma once
// The nearest known name to one that is not known, for messages that refuse a misspelt type, field,
// enumeration value or path: an author who wrote "AtStrat" is told that "AtStart" exists.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// Edits between `a` and `b`: a letter put in, left out, changed, or two neighbours swapped, with
/// letters compared without regard to case (so "atstart" and "AtStart" are 0 apart). Stops counting
/// past `limit` and then says `limit + 1`.
int NameDistance(std::string_view a, std::string_view b, int limit);

/// How many edits a name of `length` bytes may be from a known one for that one to be suggested:
/// none for one or two letters (only a difference of case), one up to five, then a third of the
/// length. Beyond that the nearest name is more likely another word than the one meant.
int SuggestionLimit(std::size_t length);
/// The same for a path ("Templates/Spark", "/Farm/Gate"): by the length of its last part, so that a
/// folder in common does not make a different file look near.
int PathSuggestionLimit(std::string_view path);

/// Collects the known names one by one and keeps the nearest within the limit; the first of equally
/// near names wins unless a later one also matches the case better.
class NameSuggester {
public:
    explicit NameSuggester(std::string_view name);
    /// With a limit of its own (PathSuggestionLimit, say) in place of SuggestionLimit.
    NameSuggester(std::string_view name, int limit);

    void Consider(std::string_view known);

    /// The nearest name, or nothing when none is close enough.
    const std::optional<std::string>& best() const { return best_; }
    /// " (did you mean \"Name\"?)" to end a message with, or "" when there is nothing to suggest.
    std::string Hint() const;

private:
    std::string name_;
    int limit_;
    std::optional<std::string> best_;
    int best_distance_ = 0;
    int best_case_distance_ = 0;
};

/// NameSuggester over `known` (any range of things that convert to std::string_view).
template <class Range>
std::string DidYouMean(std::string_view name, const Range& known) {
    NameSuggester s(name);
    for (const auto& k : known)
        s.Consider(k);
    return s.Hint();
}

}  // namespace engine
