#pragma once
#include <cstdint>

namespace darvell {

// The machine's time zone as the updater sees it: file times of unpacked
// entries are local wall-clock times, and the item check corrects by the
// zone's offset. Tests substitute a fixed zone.
class TimeZone {
public:
    virtual ~TimeZone() = default;
    // Seconds to add to UTC to get local time at the UTC instant `utc_seconds`
    // (seconds since 1970); daylight time included.
    virtual int OffsetAtUtc(std::int64_t utc_seconds) const = 0;
    // UTC seconds since 1970 of a local wall-clock time given as seconds
    // since 1970 "as if it were UTC".
    virtual std::int64_t LocalToUtc(std::int64_t local_seconds) const = 0;
};

// The zone of the process (TZ / /etc/localtime).
class SystemTimeZone final : public TimeZone {
public:
    int OffsetAtUtc(std::int64_t utc_seconds) const override;
    std::int64_t LocalToUtc(std::int64_t local_seconds) const override;
    // One shared instance; the zone has no state of its own.
    static const SystemTimeZone& Instance();
};

// A zone with one constant offset (no daylight time).
class FixedTimeZone final : public TimeZone {
public:
    explicit FixedTimeZone(int offset_seconds) : offset_(offset_seconds) {}
    int OffsetAtUtc(std::int64_t) const override { return offset_; }
    std::int64_t LocalToUtc(std::int64_t local_seconds) const override {
        return local_seconds - offset_;
    }

private:
    int offset_;
};

} // namespace darvell
