#pragma once
#include <cstdint>
#include <functional>

namespace darvell {

// Throughput meter of one transfer (or of the whole run): bytes over the time from the
// reset to the last addition, on a monotonic millisecond clock.
class CPSpeed {
public:
    using MsClock = std::function<std::int64_t()>;

    // Default clock: the steady clock of the process.
    explicit CPSpeed(MsClock clock = {});

    void Reset(std::int64_t total);
    void Add(std::int64_t bytes);

    std::int64_t Bytes() const { return bytes_; }
    std::int64_t Total() const { return total_; }
    // Bytes per millisecond, whole; 0 before any time has passed.
    std::int64_t RatePerMs() const;
    std::int64_t RatePerSecond() const { return RatePerMs() * 1000; }
    // Whole seconds left at the current rate, rounded up; 0 when the rate is 0.
    std::int64_t RemainingSeconds() const;

    static std::int64_t SteadyMs();

private:
    MsClock clock_;
    std::int64_t start_ = 0;
    std::int64_t last_ = 0;
    std::int64_t bytes_ = 0;
    std::int64_t total_ = 0;
};

} // namespace darvell
