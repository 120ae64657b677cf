/*
 * Measures throughput as the bytes added between a reset and the latest addition, timed by a
 * millisecond clock that can be injected.
 */
#include "updater/ui/cp_speed.h"

#include <chrono>

namespace darvell {

std::int64_t CPSpeed::SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// An empty clock falls back to the steady clock, so clock_ is always callable.
CPSpeed::CPSpeed(MsClock clock) : clock_(clock ? std::move(clock) : MsClock(&CPSpeed::SteadyMs)) {
    start_ = last_ = clock_();
}

void CPSpeed::Reset(std::int64_t total) {
    start_ = last_ = clock_();
    bytes_ = 0;
    total_ = total;
}

void CPSpeed::Add(std::int64_t bytes) {
    last_ = clock_();
    bytes_ += bytes;
}

std::int64_t CPSpeed::RatePerMs() const {
    const std::int64_t elapsed = last_ - start_;
    return elapsed > 0 ? bytes_ / elapsed : 0;
}

std::int64_t CPSpeed::RemainingSeconds() const {
    const std::int64_t rate = RatePerMs();
    if (rate == 0)
        return 0;
    // Whole-number arithmetic: with a total of 10000, 4000 done and a rate of 2 bytes/ms, 3000 ms
    // are left, which rounds up to 3 s; 3001 ms would give 4.
    return ((total_ - bytes_) / rate + 999) / 1000;
}

} // namespace darvell
