/*
 * Reads the system clock once and turns it into local-time ticks by adding the zone's UTC offset
 * at that instant.
 */
#include "narrative/state/DateTime.h"

#include <chrono>
#include <ctime>

namespace Yarnwick {

DateTime DateTime::Now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // Seconds east of UTC, negative to the west: UTC+1 gives 3600 * 10,000,000 = 36,000,000,000
    // ticks.
    const std::int64_t offset_ticks = static_cast<std::int64_t>(local.tm_gmtoff) * 10'000'000;
    const std::int64_t since_epoch = duration_cast<nanoseconds>(now.time_since_epoch()).count() / 100;
    return DateTime{kUnixEpochTicks + since_epoch + offset_ticks, Kind::Local};
}

}  // namespace Yarnwick
