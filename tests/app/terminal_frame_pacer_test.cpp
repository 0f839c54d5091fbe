// The terminal front end's clock, with made-up time points: deltas for the engine, and
// deadlines that hold 60 frames a second without a burst after a stall.

#include "app/terminal/frame_pacer.hpp"

#include "platform/engine.hpp"

#include <gtest/gtest.h>

namespace {

using terminal::FramePacer;
using terminal::kFramePeriod;
using Clock = FramePacer::Clock;
using std::chrono::milliseconds;

TEST(TerminalFramePacer, DeadlinesStayOnTheSixtyHertzGrid) {
    const Clock::time_point t0{};
    FramePacer pacer(t0);
    struct Row {
        const char* name;
        milliseconds frame_ends; ///< when the frame's work is done, from t0
        Clock::time_point due;   ///< the next frame's deadline
    };
    const std::vector<Row> rows{
        {"an idle frame", milliseconds(2), t0 + kFramePeriod},
        {"the next on time", milliseconds(18), t0 + 2 * kFramePeriod},
        {"a late frame keeps the grid", milliseconds(40), t0 + 3 * kFramePeriod},
        {"caught up", milliseconds(52), t0 + 4 * kFramePeriod},
        {"a stall starts again from now", milliseconds(900), t0 + milliseconds(900) + kFramePeriod},
        {"and goes on from there", milliseconds(905), t0 + milliseconds(900) + 2 * kFramePeriod},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(pacer.next_deadline(t0 + row.frame_ends), row.due);
    }
}

TEST(TerminalFramePacer, FeedsTheEngineTheRealTimeBetweenFrames) {
    const Clock::time_point t0{};
    FramePacer pacer(t0);
    EXPECT_DOUBLE_EQ(pacer.begin_frame(t0 + milliseconds(16)), 0.016);
    EXPECT_DOUBLE_EQ(pacer.begin_frame(t0 + milliseconds(50)), 0.034);
    // A debugger pause or a suspended process: the engine's longest frame, not ten seconds.
    EXPECT_DOUBLE_EQ(pacer.begin_frame(t0 + milliseconds(10050)), platform::kMaxFrameTime);
    EXPECT_DOUBLE_EQ(pacer.begin_frame(t0 + milliseconds(10050)), 0.0);
}

} // namespace
