/*
 * Gives each frame its time step, kept between 0 and kMaxFrameTime, and the deadline of the next
 * frame.
 */
#include "app/terminal/frame_pacer.hpp"

#include "platform/engine.hpp"

#include <algorithm>

namespace terminal {

double FramePacer::begin_frame(Clock::time_point now) {
    const double dt = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return std::clamp(dt, 0.0, platform::kMaxFrameTime);
}

FramePacer::Clock::time_point FramePacer::next_deadline(Clock::time_point now) {
    // Counted from the old deadline, not from now, so a slightly late frame does not delay those
    // after it.
    deadline_ += kFramePeriod;
    if (now - deadline_ > kFramePeriod) {
        deadline_ = now + kFramePeriod; // too far behind: no burst of catch-up frames
    }
    return deadline_;
}

} // namespace terminal
