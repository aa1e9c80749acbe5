#pragma once
// The current locale of the process: which language and region the player's text and numbers follow.
// Taken from the environment at first use, replaceable by code (and by the runner's --locale flag).
// What ICU gives for it is looked up once per change, never per use.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/locid.h>

namespace engine {

class Locale {
public:
    /// The current locale as a BCP 47 name, e.g. "de-DE".
    static const std::string& Current();
    /// Makes `name` current: a BCP 47 name ("de-DE") or a POSIX one ("de_DE.UTF-8", "C"). False, and
    /// nothing changed, when it names no locale.
    static bool SetCurrent(std::string_view name);
    /// Makes the environment's locale current again (NameFromEnvironment of LC_ALL, LC_MESSAGES, LANG).
    static void SetFromEnvironment();

    /// The locale the environment names: the first of `lc_all`, `lc_messages` and `lang` that is set and
    /// not empty decides; "C", "POSIX", none, or a value that names no locale gives "en-US".
    static std::string NameFromEnvironment(const char* lc_all, const char* lc_messages, const char* lang);
    /// The BCP 47 form of a BCP 47 or POSIX locale name ("de_DE.UTF-8" and "de-de" give "de-DE"; "C"
    /// and "POSIX" give "en-US"), or none when `name` is empty or not well-formed.
    static std::optional<std::string> Canonical(std::string_view name);

    /// The current locale for ICU services (collation, formatting).
    static const icu::Locale& Icu();
    /// The decimal separator of the current locale, for numbers written with the digits 0-9 (UTF-8).
    static const std::string& DecimalSeparator();
    /// Changes whenever the current locale is set, so that caches of locale data know to refresh.
    static std::uint64_t Version();
};

}  // namespace engine
