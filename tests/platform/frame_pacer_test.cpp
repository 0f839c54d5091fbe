// The front ends' clock, with made-up time points: deltas for the engine, and deadlines that
// hold 60 frames a second without a burst after a stall or a stopped clock.

#include "platform/frame_pacer.hpp"

#include "platform/engine.hpp"

#include <gtest/gtest.h>

namespace {

using platform::FramePacer;
using platform::kFramePeriod;
using Clock = FramePacer::Clock;
using std::chrono::milliseconds;

TEST(FramePacer, DeadlinesStayOnTheSixtyHertzGrid) {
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

TEST(FramePacer, FeedsTheEngineTheRealTimeBetweenFrames) {
    const Clock::time_point t0{};
    FramePacer pacer(t0);
    EXPECT_DOUBLE_EQ(pacer.begin_frame(t0 + milliseconds(16)), 0.016);
    EXPECT_DOUBLE_EQ(pacer.begin_frame(t0 + milliseconds(50)), 0.034);
    // A debugger pause or a suspended process: the engine's longest frame, not ten seconds.
    EXPECT_DOUBLE_EQ(pacer.begin_frame(t0 + milliseconds(10050)), platform::kMaxFrameTime);
    EXPECT_DOUBLE_EQ(pacer.begin_frame(t0 + milliseconds(10050)), 0.0);
}

TEST(FramePacer, TheFrameIsOneSixtiethOfASecondOnBothClocks) {
    EXPECT_DOUBLE_EQ(platform::kFrame, 1.0 / 60.0);
    EXPECT_EQ(kFramePeriod, std::chrono::nanoseconds(16'666'667));
}

TEST(FramePacer, ARestartCountsFromNowWithoutCatchingUp) {
    const Clock::time_point t0{};
    FramePacer pacer(t0);
    EXPECT_EQ(pacer.next_deadline(t0 + milliseconds(2)), t0 + kFramePeriod);
    EXPECT_DOUBLE_EQ(pacer.begin_frame(t0 + milliseconds(17)), 0.017);
    // The clock stood still for a while (a pause screen); it starts again at 5 s.
    const Clock::time_point back = t0 + milliseconds(5000);
    pacer.restart(back);
    EXPECT_DOUBLE_EQ(pacer.begin_frame(back + milliseconds(16)), 0.016);
    EXPECT_EQ(pacer.next_deadline(back + milliseconds(18)), back + kFramePeriod);
    EXPECT_EQ(pacer.next_deadline(back + milliseconds(20)), back + 2 * kFramePeriod);
}

} // namespace
