#pragma once
// A front end's clock: it feeds the engine the real time between frames and says when the next
// frame is due, 60 times a second. Deadlines advance by whole frames, so the rate holds on
// average even when one frame runs late; a front end that has fallen more than a frame behind
// (a suspended process, a slow terminal) starts counting again from now instead of running a
// burst of frames to catch up, and one that ran ahead (frames that did not wait) is never more
// than a frame early, so no wait is longer than a frame. Time points come in from outside, so
// the pacer never reads a clock and tests drive it with made-up ones.

#include "platform/engine.hpp"

#include <chrono>

namespace platform {

/// One frame at 60 Hz, as the steady clock counts it.
inline constexpr std::chrono::nanoseconds kFramePeriod =
    std::chrono::round<std::chrono::nanoseconds>(std::chrono::duration<double>(kFrame));

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit FramePacer(Clock::time_point start) : last_(start), deadline_(start) {}

    /// The engine's delta for a frame starting at `now`, in seconds, clamped to the engine's
    /// longest frame.
    double begin_frame(Clock::time_point now);
    /// When the frame after the one that just ended at `now` is due.
    Clock::time_point next_deadline(Clock::time_point now);
    /// Starts counting again from `now`, as at construction: after time spent away (a stopped
    /// clock), the next delta and the next deadline run from here, with no catching up.
    void restart(Clock::time_point now);

private:
    Clock::time_point last_;
    Clock::time_point deadline_;
};

} // namespace platform
