// The window's pacing with made-up time points: vsync is trusted until presents keep coming back
// well inside a frame, and from then the steady clock paces; while the game's clock is stopped
// the engine does not tick, and when it runs again it gets no burst for the time away.

#include "app/window/pacing.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::kFramePeriod;
using window::Pacing;
using window::VsyncTrust;
using Clock = Pacing::Clock;
using std::chrono::milliseconds;

constexpr Clock::duration kQuick = kFramePeriod / 2;       // a present that did not wait
constexpr Clock::duration kWaited = kFramePeriod * 9 / 10; // one that did

TEST(WindowVsyncTrust, LostOnlyAfterARunOfQuickPresents) {
    struct Row {
        const char* name;
        bool claimed;
        bool software;
        std::vector<Clock::duration> frames;
        bool trusted;
    };
    const std::vector<Clock::duration> run_of_quick(VsyncTrust::kQuickPresents + 1, kQuick);
    std::vector<Clock::duration> broken = run_of_quick;
    broken[VsyncTrust::kQuickPresents / 2] = kWaited; // one present that waited starts the count again
    std::vector<Clock::duration> just_short(VsyncTrust::kQuickPresents, kQuick);
    std::vector<Clock::duration> after_loss = run_of_quick;
    after_loss.insert(after_loss.end(), 100, kWaited); // once lost, never trusted again
    const std::vector<Row> rows{
        {"presents that wait keep it", true, false, std::vector<Clock::duration>(200, kWaited), true},
        {"a run of quick presents loses it", true, false, run_of_quick, false},
        {"the run must be unbroken", true, false, broken, true},
        {"as many as allowed keeps it", true, false, just_short, true},
        {"lost for good", true, false, after_loss, false},
        {"never claimed, never trusted", false, false, std::vector<Clock::duration>(10, kWaited), false},
        {"three quarters of a frame is not quick",
         true, false, std::vector<Clock::duration>(200, kFramePeriod * 3 / 4), true},
        // A software renderer copies to the screen and returns, whatever flag it reports.
        {"a software renderer's claim is not taken", true, true,
         std::vector<Clock::duration>(200, kWaited), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VsyncTrust trust(row.claimed, row.software);
        for (const Clock::duration frame : row.frames) {
            trust.frame_took(frame);
        }
        EXPECT_EQ(trust.trusted(), row.trusted);
    }
}

TEST(WindowPacing, WaitsOnTheClockOnlyOnceVsyncIsNotTrusted) {
    const Clock::time_point t0{};
    Pacing pacing(t0, true);
    Clock::time_point start = t0;
    for (int i = 0; i <= VsyncTrust::kQuickPresents; ++i) {
        ASSERT_TRUE(pacing.begin_frame(start, false).has_value());
        const auto due = pacing.end_frame(start, start + milliseconds(2));
        ASSERT_EQ(due.has_value(), i == VsyncTrust::kQuickPresents) << "frame " << i;
        start += kFramePeriod;
    }
    EXPECT_FALSE(pacing.vsync());
    // From here every frame waits for its slot on the 60 Hz grid.
    ASSERT_TRUE(pacing.begin_frame(start, false).has_value());
    const auto due = pacing.end_frame(start, start + milliseconds(2));
    ASSERT_TRUE(due.has_value());
    EXPECT_EQ(*due, start + kFramePeriod);
}

TEST(WindowPacing, NoWaitIsLongerThanAFrameWhenVsyncTurnsOutFalse) {
    // A renderer claims vsync and its presents come back at once: the frames run as they come
    // until the claim is dropped, and the first wait on the clock is then at most one frame
    // (not every slot the quick frames went past, which froze the window for a third of a
    // second).
    const Clock::time_point t0{};
    Pacing pacing(t0, true);
    Clock::time_point start = t0;
    std::optional<Clock::time_point> due;
    while (!due) {
        ASSERT_TRUE(pacing.begin_frame(start, false).has_value());
        const Clock::time_point end = start + milliseconds(2);
        due = pacing.end_frame(start, end);
        if (due) {
            EXPECT_LE(*due - end, kFramePeriod);
        }
        start = end;
        ASSERT_LT(start - t0, std::chrono::seconds(2)) << "the claim was never dropped";
    }
    // A software renderer is paced by the clock from its first frame.
    Pacing software(t0, true, true);
    EXPECT_FALSE(software.vsync());
    const auto first = software.end_frame(t0, t0 + milliseconds(2));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, t0 + kFramePeriod);
}

TEST(WindowPacing, AStoppedClockTicksNothingAndComesBackWithoutABurst) {
    const Clock::time_point t0{};
    Pacing pacing(t0, false);
    const auto dt = [&](milliseconds at, bool stopped) { return pacing.begin_frame(t0 + at, stopped); };
    ASSERT_NEAR(dt(milliseconds(16), false).value_or(-1), 0.016, 1e-9);
    EXPECT_FALSE(dt(milliseconds(32), true)) << "stopped: the engine does not tick";
    EXPECT_FALSE(dt(milliseconds(5000), true));
    // The first frame back gets the delta since the last stopped frame (held to the engine's
    // longest), and the grid starts again from it: the next deadline is a frame on, not in the past.
    const std::optional<double> back = dt(milliseconds(5016), false);
    ASSERT_TRUE(back.has_value());
    EXPECT_NEAR(*back, 0.016, 1e-9);
    const auto due = pacing.end_frame(t0 + milliseconds(5016), t0 + milliseconds(5018));
    ASSERT_TRUE(due.has_value());
    EXPECT_EQ(*due, t0 + milliseconds(5016) + kFramePeriod);
    EXPECT_NEAR(dt(milliseconds(5032), false).value_or(-1), 0.016, 1e-9);
}

} // namespace
