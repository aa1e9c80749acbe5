#include "engine/core/Suggest.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace engine {

namespace {
// Names longer than this get no suggestion: a message quotes only their beginning anyway, and the
// table below would grow with the square of the length.
constexpr std::size_t kLongestName = 256;

char Fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

int Distance(std::string_view a, std::string_view b, int limit, bool fold) {
    const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
    if (std::abs(n - m) > limit) return limit + 1;
    const auto same = [fold](char x, char y) { return fold ? Fold(x) == Fold(y) : x == y; };
    // Three rows of the table: the one before last for swaps of neighbours.
    std::vector<int> before(static_cast<std::size_t>(m) + 1), last(before.size()), row(before.size());
    for (int j = 0; j <= m; ++j)
        last[static_cast<std::size_t>(j)] = j;
    for (int i = 1; i <= n; ++i) {
        row[0] = i;
        int smallest = row[0];
        for (int j = 1; j <= m; ++j) {
            const auto J = static_cast<std::size_t>(j);
            const int cost = same(a[static_cast<std::size_t>(i - 1)], b[J - 1]) ? 0 : 1;
            int d = std::min({last[J] + 1, row[J - 1] + 1, last[J - 1] + cost});
            if (i > 1 && j > 1 && same(a[static_cast<std::size_t>(i - 1)], b[J - 2]) &&
                same(a[static_cast<std::size_t>(i - 2)], b[J - 1]))
                d = std::min(d, before[J - 2] + 1);
            row[J] = d;
            smallest = std::min(smallest, d);
        }
        if (smallest > limit) return limit + 1;  // every path through the table is already too long
        std::swap(before, last);
        std::swap(last, row);
    }
    return std::min(last[static_cast<std::size_t>(m)], limit + 1);
}
}  // namespace

int NameDistance(std::string_view a, std::string_view b, int limit) {
    return Distance(a, b, limit, true);
}

int SuggestionLimit(std::size_t length) {
    if (length <= 2) return 0;
    if (length <= 5) return 1;
    return static_cast<int>(length / 3);
}

int PathSuggestionLimit(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return SuggestionLimit(slash == std::string_view::npos ? path.size() : path.size() - slash - 1);
}

NameSuggester::NameSuggester(std::string_view name) : NameSuggester(name, SuggestionLimit(name.size())) {}

NameSuggester::NameSuggester(std::string_view name, int limit)
    : name_(name), limit_(name.size() > kLongestName ? -1 : limit) {}

void NameSuggester::Consider(std::string_view known) {
    if (limit_ < 0 || known == name_ || known.empty() || known.size() > kLongestName) return;
    const int bound = best_ ? best_distance_ : limit_;
    const int d = Distance(name_, known, bound, true);
    if (d > bound) return;
    // Among equally near names, the one that also keeps the author's case.
    const int exact = Distance(name_, known, limit_ + static_cast<int>(name_.size()), false);
    if (best_ && d == best_distance_ && exact >= best_case_distance_) return;
    best_ = std::string(known);
    best_distance_ = d;
    best_case_distance_ = exact;
}

std::string NameSuggester::Hint() const {
    if (!best_) return "";
    return " (did you mean \"" + *best_ + "\"?)";
}

}  // namespace engine
