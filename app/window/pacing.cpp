/*
 * Turns frame start and end times into the engine's delta and the wait before the next frame,
 * dropping vsync once it proves false.
 */
#include "app/window/pacing.hpp"

namespace window {

void VsyncTrust::frame_took(Clock::duration frame) {
    quick_ = frame < platform::kFramePeriod * 3 / 4 ? quick_ + 1 : 0;
    // The 31st quick frame in a row ends the trust for good; nothing here restores it.
    if (trusted_ && quick_ > kQuickPresents) {
        trusted_ = false;
    }
}

std::optional<double> Pacing::begin_frame(Clock::time_point now, bool time_stopped) {
    const double dt = pacer_.begin_frame(now);
    if (time_stopped) {
        stopped_ = true;
        return std::nullopt;
    }
    if (stopped_) {
        pacer_.restart(now); // no catching up on the time spent away
        stopped_ = false;
    }
    return dt;
}

std::optional<Pacing::Clock::time_point> Pacing::end_frame(Clock::time_point started,
                                                           Clock::time_point now) {
    vsync_.frame_took(now - started);
    // Asked for even while vsync is trusted, so the pacer's schedule is current when the trust
    // goes.
    const Clock::time_point due = pacer_.next_deadline(now);
    if (vsync_.trusted()) {
        return std::nullopt;
    }
    return due;
}

} // namespace window
