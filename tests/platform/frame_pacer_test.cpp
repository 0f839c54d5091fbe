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
        // (the next frame began at its deadline, 916.7 ms, and ended at 920 ms)
        {"and goes on from there", milliseconds(920), t0 + milliseconds(900) + 2 * kFramePeriod},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(pacer.next_deadline(t0 + row.frame_ends), row.due);
    }
}

TEST(FramePacer, FramesThatDidNotWaitBankNoLead) {
    // A run of frames that end at once (presents that claimed to wait and did not): each
    // deadline is at most a frame past the frame's end, so the first real wait is one frame,
    // not the sum of every slot skipped.
    const Clock::time_point t0{};
    FramePacer pacer(t0);
    Clock::time_point now = t0;
    for (int i = 0; i < 40; ++i) {
        now += milliseconds(2);
        const Clock::time_point due = pacer.next_deadline(now);
        ASSERT_LE(due - now, kFramePeriod) << "frame " << i;
        ASSERT_GT(due, now) << "frame " << i;
    }
    // Once frames wait for their deadline again, the grid holds from the last one.
    const Clock::time_point due = pacer.next_deadline(now);
    EXPECT_EQ(pacer.next_deadline(due + milliseconds(3)), due + kFramePeriod);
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
