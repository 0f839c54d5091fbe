#include "platform/frame_pacer.hpp"

#include <algorithm>

namespace platform {

double FramePacer::begin_frame(Clock::time_point now) {
    const double dt = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return std::clamp(dt, 0.0, kMaxFrameTime);
}

FramePacer::Clock::time_point FramePacer::next_deadline(Clock::time_point now) {
    deadline_ += kFramePeriod;
    if (now - deadline_ > kFramePeriod) {
        deadline_ = now + kFramePeriod; // too far behind: no burst of catch-up frames
    } else if (deadline_ - now > kFramePeriod) {
        // Frames that did not wait (a present that came back at once) must not bank their
        // slots: the lead is held to one frame, so no wait is ever longer than a frame.
        deadline_ = now + kFramePeriod;
    }
    return deadline_;
}

void FramePacer::restart(Clock::time_point now) {
    last_ = now;
    deadline_ = now;
}

} // namespace platform
