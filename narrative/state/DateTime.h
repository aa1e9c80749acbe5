#pragma once
// A moment as the save format keeps it: 100-nanosecond ticks since 0001-01-01 00:00, and a kind.
#include <cstdint>

namespace Yarnwick {

struct DateTime {
    enum class Kind : std::uint8_t { Unspecified = 0, Utc = 1, Local = 2 };

    std::int64_t ticks = 0;
    Kind kind = Kind::Unspecified;

    /// Ticks of 9999-12-31 23:59:59.9999999, the largest moment there is.
    static constexpr std::int64_t kMaxTicks = 3155378975999999999;
    /// Ticks between 0001-01-01 and the Unix epoch.
    static constexpr std::int64_t kUnixEpochTicks = 621355968000000000;

    /// The local time now, of kind Local.
    static DateTime Now();

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

}  // namespace Yarnwick
