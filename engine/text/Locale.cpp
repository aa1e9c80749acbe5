#include "engine/text/Locale.h"

#include <cstdlib>
#include <memory>

#include <unicode/dcfmtsym.h>
#include <unicode/numsys.h>

namespace engine {
namespace {

struct State {
    std::string name;
    icu::Locale icu;
    std::string decimal_separator;
    std::uint64_t version = 0;
};

// The separator that goes with the digits 0-9 ("latn"), which is what numbers are written in: a
// locale whose own digits differ (Arabic, Persian) has a different separator for those.
std::string DecimalSeparatorOf(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberingSystem> latin(icu::NumberingSystem::createInstanceByName("latn", status));
    if (U_FAILURE(status) || !latin) return ".";
    // A locale ICU has no data for falls back to its parent or the root; that is a warning, not a failure.
    const icu::DecimalFormatSymbols symbols(locale, *latin, status);
    if (U_FAILURE(status)) return ".";
    std::string separator;
    symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol).toUTF8String(separator);
    return separator.empty() ? "." : separator;
}

icu::Locale IcuLocaleOf(const std::string& name) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(name, status);
    return U_FAILURE(status) ? icu::Locale::getUS() : locale;
}

void Apply(State& state, std::string name) {
    state.icu = IcuLocaleOf(name);
    state.decimal_separator = DecimalSeparatorOf(state.icu);
    state.name = std::move(name);
    ++state.version;
}

State& TheState() {
    static State state = [] {
        State s;
        Apply(s, Locale::NameFromEnvironment(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                             std::getenv("LANG")));
        return s;
    }();
    return state;
}

}  // namespace

std::optional<std::string> Locale::Canonical(std::string_view name) {
    // A POSIX name may end in ".codeset" and "@modifier"; neither character occurs in a BCP 47 name.
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty()) return std::nullopt;
    if (name == "C" || name == "POSIX") return "en-US";
    std::string tag(name);
    for (char& c : tag)
        if (c == '_') c = '-';
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    if (U_FAILURE(status) || locale.isBogus()) return std::nullopt;
    std::string canonical;
    icu::StringByteSink<std::string> sink(&canonical);
    locale.toLanguageTag(sink, status);
    if (U_FAILURE(status) || canonical.empty()) return std::nullopt;
    return canonical;
}

std::string Locale::NameFromEnvironment(const char* lc_all, const char* lc_messages, const char* lang) {
    for (const char* value : {lc_all, lc_messages, lang}) {
        if (!value || !*value) continue;
        return Canonical(value).value_or("en-US");
    }
    return "en-US";
}

const std::string& Locale::Current() {
    return TheState().name;
}

bool Locale::SetCurrent(std::string_view name) {
    std::optional<std::string> canonical = Canonical(name);
    if (!canonical) return false;
    Apply(TheState(), std::move(*canonical));
    return true;
}

void Locale::SetFromEnvironment() {
    Apply(TheState(),
          NameFromEnvironment(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")));
}

const icu::Locale& Locale::Icu() {
    return TheState().icu;
}

const std::string& Locale::DecimalSeparator() {
    return TheState().decimal_separator;
}

std::uint64_t Locale::Version() {
    return TheState().version;
}

}  // namespace engine
