// The window's figures for the benchmarks, fed made-up frames and time points: the percentiles
// and the maximum of what frames cost, over a long run whose early frames have left the kept
// window, the times to the first pictures, and every name the benchmark scripts read.

#include "app/window/frame_figures.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

namespace {

using window::FrameFigures;
using Clock = FrameFigures::Clock;
using std::chrono::milliseconds;

std::map<std::string, std::string> written(const FrameFigures& figures,
                                           const FrameFigures::Ending& ending = {true, "opengl", "x11"}) {
    std::istringstream in(figures.text(ending));
    std::map<std::string, std::string> lines;
    std::string name, value;
    while (in >> name >> value) {
        EXPECT_EQ(lines.count(name), 0u) << name << " written twice";
        lines[name] = value;
    }
    return lines;
}

double number(const std::map<std::string, std::string>& lines, const std::string& name) {
    const auto it = lines.find(name);
    if (it == lines.end()) {
        ADD_FAILURE() << "no " << name;
        return -1;
    }
    return std::stod(it->second);
}

TEST(WindowFrameFigures, PercentilesOfTheKeptFramesAndTheMaximumOfAll) {
    const Clock::time_point t0{};
    struct Row {
        const char* name;
        std::vector<double> costs; ///< ms, in the order the frames ran
        double p50, p95, max, mean;
    };
    // A hundred frames costing 1…100 ms, given in an order that is not sorted.
    std::vector<double> hundred;
    for (int i = 0; i < 100; ++i) {
        hundred.push_back(static_cast<double>((i * 37) % 100 + 1));
    }
    const std::vector<Row> rows{
        {"one frame", {7}, 7, 7, 7, 7},
        {"a hundred, unsorted", hundred, 51, 96, 100, 50.5},
        {"one slow frame among quick ones", {2, 2, 2, 2, 2, 2, 2, 2, 2, 40}, 2, 40, 40, 5.8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FrameFigures figures(t0);
        for (std::size_t i = 0; i < row.costs.size(); ++i) {
            figures.frame_done(t0 + milliseconds(16) * static_cast<int>(i + 1), row.costs[i], 0);
        }
        const auto lines = written(figures);
        EXPECT_EQ(number(lines, "frames"), static_cast<double>(row.costs.size()));
        EXPECT_DOUBLE_EQ(number(lines, "cpu_ms_p50"), row.p50);
        EXPECT_DOUBLE_EQ(number(lines, "cpu_ms_p95"), row.p95);
        EXPECT_DOUBLE_EQ(number(lines, "cpu_ms_max"), row.max);
        EXPECT_NEAR(number(lines, "cpu_ms_mean"), row.mean, 1e-9);
    }
}

TEST(WindowFrameFigures, ALongRunKeepsItsLatestFramesForThePercentiles) {
    const Clock::time_point t0{};
    FrameFigures figures(t0);
    // An expensive start (a scene being built, a tenth of the frames kept), then as many cheap
    // frames as are kept.
    constexpr std::size_t kStart = FrameFigures::kSamples / 10;
    for (std::size_t i = 0; i < kStart; ++i) {
        figures.frame_done(t0, 50, 0);
    }
    for (std::size_t i = 0; i < FrameFigures::kSamples; ++i) {
        figures.frame_done(t0, 1, 0);
    }
    const auto lines = written(figures);
    EXPECT_EQ(number(lines, "frames"), static_cast<double>(FrameFigures::kSamples + kStart));
    EXPECT_EQ(number(lines, "cpu_ms_p95"), 1) << "the start has left the kept frames";
    EXPECT_EQ(number(lines, "cpu_ms_max"), 50) << "but not the maximum";
    EXPECT_GT(number(lines, "cpu_ms_mean"), 1) << "nor the mean";
}

TEST(WindowFrameFigures, FirstPicturesAreTimedFromTheRunsStartAndNamedAsTheBenchmarksReadThem) {
    const Clock::time_point t0 = Clock::time_point{} + std::chrono::seconds(3);
    FrameFigures figures(t0);
    {
        // Nothing presented yet: no first pictures, zeros for the rest.
        const auto lines = written(figures);
        EXPECT_EQ(lines.count("first_present_monotonic_ns"), 0u);
        EXPECT_EQ(lines.count("first_scene_monotonic_ns"), 0u);
        EXPECT_EQ(number(lines, "cpu_ms_p50"), 0);
        EXPECT_EQ(number(lines, "cpu_ms_mean"), 0);
    }
    figures.opening_presented(t0 + milliseconds(40));
    figures.frame_done(t0 + milliseconds(250), 3, 1200);
    figures.frame_done(t0 + milliseconds(266), 4, 5400);
    figures.frame_done(t0 + milliseconds(282), 2, 800, false); // the same picture: not presented
    // A frame that cost its thread 1 ms but ended 400 ms after the last (a wait that overslept):
    // the longest frame is wall time, whatever the thread spent.
    figures.frame_done(t0 + milliseconds(682), 1, 800);
    const auto lines = written(figures, {false, "software", "dummy"});
    EXPECT_DOUBLE_EQ(number(lines, "wall_ms_max"), 400) << "the opening's 250 ms is not a frame";
    EXPECT_EQ(number(lines, "presents"), 3);
    EXPECT_EQ(number(lines, "frames"), 4);
    EXPECT_EQ(lines.at("first_present_monotonic_ns"), "3040000000");
    EXPECT_DOUBLE_EQ(number(lines, "first_present_after_run_ms"), 40);
    EXPECT_EQ(lines.at("first_scene_monotonic_ns"), "3250000000") << "the first frame done, not the last";
    EXPECT_DOUBLE_EQ(number(lines, "first_scene_after_run_ms"), 250);
    EXPECT_EQ(number(lines, "triangles_max"), 5400);
    EXPECT_EQ(lines.at("vsync"), "0");
    EXPECT_EQ(lines.at("renderer"), "software");
    EXPECT_EQ(lines.at("video_driver"), "dummy");
    // What the process used is read from the system: there, not checked.
    EXPECT_EQ(lines.count("process_cpu_ms_per_frame"), 1u);
    EXPECT_GT(number(lines, "peak_rss_kb"), 0);
}

} // namespace
