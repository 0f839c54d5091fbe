#pragma once
// The window's 60 frames a second. The engine is fed the real time between frames (held to the
// engine's longest frame), and no time passes for it while the game's clock is stopped (a lost
// focus): when the clock runs again the pacer counts from then, with no catching up. After each
// frame the window waits for the next one: on vsync, where the renderer has it, else on the
// steady clock. A renderer may say it waits for vsync and not do it: a software renderer's
// claim is never taken (it copies to the screen and returns), and for any other, once presents
// keep coming back well inside a frame, vsync is not trusted any more and the steady clock
// paces instead. The frames before that are paced too (the pacer holds its lead to a frame),
// so losing the trust costs no freeze. Time points come in from outside, so nothing here reads a clock.

#include "platform/frame_pacer.hpp"

#include <chrono>
#include <optional>

namespace window {

/// Whether presents really wait for the display's refresh.
class VsyncTrust {
public:
    using Clock = std::chrono::steady_clock;
    /// Presents in a row that come back well within a frame before vsync is not trusted.
    static constexpr int kQuickPresents = 30;

    /// `renderer_says`: the renderer reports vsync; `software`: it is a software renderer, whose
    /// report is not believed.
    VsyncTrust(bool renderer_says, bool software) : trusted_(renderer_says && !software) {}

    /// A frame, its present included, took `frame` from its start: a quick one (under three
    /// quarters of a frame) counts against vsync, a slow one starts the count again.
    void frame_took(Clock::duration frame);
    bool trusted() const { return trusted_; }

private:
    bool trusted_;
    int quick_ = 0;
};

class Pacing {
public:
    using Clock = std::chrono::steady_clock;

    Pacing(Clock::time_point start, bool vsync, bool software = false)
        : pacer_(start), vsync_(vsync, software) {}

    /// The engine's delta for a frame starting at `now`, seconds; nullopt while the game's clock
    /// is stopped, when the engine is not to tick at all.
    std::optional<double> begin_frame(Clock::time_point now, bool time_stopped);
    /// The frame that began at `started` ended (presented) at `now`: when to wait until for the
    /// next, or nullopt when the present already waited for vsync.
    std::optional<Clock::time_point> end_frame(Clock::time_point started, Clock::time_point now);
    /// Presents wait for vsync, as it has turned out so far.
    bool vsync() const { return vsync_.trusted(); }

private:
    platform::FramePacer pacer_;
    VsyncTrust vsync_;
    bool stopped_ = false;
};

} // namespace window
