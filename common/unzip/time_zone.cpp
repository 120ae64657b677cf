/*
 * Implements the system zone with the C library's reentrant time calls, so it reads whatever zone
 * the process has set.
 */
#include "common/unzip/time_zone.h"

#include <ctime>

namespace darvell {

int SystemTimeZone::OffsetAtUtc(std::int64_t utc_seconds) const {
    std::time_t t = static_cast<std::time_t>(utc_seconds);
    std::tm local{};
    localtime_r(&t, &local);
    return static_cast<int>(local.tm_gmtoff);
}

// Spreads the seconds into calendar fields as UTC, then mktime reads those same fields as local
// time; tm_isdst -1 lets it decide whether daylight time applies.
std::int64_t SystemTimeZone::LocalToUtc(std::int64_t local_seconds) const {
    std::time_t t = static_cast<std::time_t>(local_seconds);
    std::tm parts{};
    gmtime_r(&t, &parts); // the wall-clock fields
    parts.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&parts));
}

const SystemTimeZone& SystemTimeZone::Instance() {
    static const SystemTimeZone zone;
    return zone;
}

} // namespace darvell
