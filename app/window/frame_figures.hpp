#pragma once
// The window's figures for the benchmarks (bench/startup, the first-frame timer): how long the
// opening picture and the first picture of the game's scene took after the run began, what a
// frame cost the thread that draws it, the longest wall time between two frames after the first
// picture, how many frames were presented (the rest were the same as the picture on screen), the most triangles a frame drew, and what the process used
// in all. The window only feeds them (a picture presented, a frame done); the figures are
// written once, at the end, as one `name value` line each, names the benchmark scripts read.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace window {

class FrameFigures {
public:
    using Clock = std::chrono::steady_clock;
    /// Frame costs kept for the percentiles; the mean and the maximum cover every frame.
    static constexpr std::size_t kSamples = 1 << 14;

    explicit FrameFigures(Clock::time_point run_started) : started_(run_started) {}

    /// The opening picture (one colour, before the classroom is built) was presented at `at`.
    void opening_presented(Clock::time_point at) { first_present_ = at; }
    /// A frame ended at `at` with its picture on screen (presented, or found the same as the
    /// one there when `presented` is false), having cost its thread `cpu_ms` milliseconds and
    /// drawn `triangles`. The first is the first picture of the game's scene; from it on, the
    /// longest wall time from one frame's end to the next is kept (waits and stalls included).
    void frame_done(Clock::time_point at, double cpu_ms, std::size_t triangles, bool presented = true);

    /// How the run turned out, as only the window knows it at the end.
    struct Ending {
        bool vsync = false;         ///< presents waited on vsync (as it turned out, not as claimed)
        std::string renderer;       ///< the renderer's name
        std::string video_driver;   ///< SDL's video driver
    };
    /// Every figure, one `name value` line each, with the process's own use read now.
    std::string text(const Ending& ending) const;
    /// The same into the file at `path` (replaced).
    void write(const std::string& path, const Ending& ending) const;

private:
    /// The cost below which a share `q` (0…1) of the kept frames fall.
    double percentile(const std::vector<double>& sorted, double q) const;

    Clock::time_point started_;
    std::vector<double> cpu_ms_ = std::vector<double>(kSamples);
    std::size_t frames_ = 0;
    std::size_t presents_ = 0;
    double wall_max_ms_ = 0;
    std::optional<Clock::time_point> last_frame_;
    double cpu_total_ms_ = 0;
    double cpu_max_ms_ = 0;
    std::size_t triangles_max_ = 0;
    std::optional<Clock::time_point> first_present_; ///< the opening picture
    std::optional<Clock::time_point> first_scene_;   ///< the first picture of the game's scene
};

/// Processor time the calling thread has used, milliseconds: a frame's cost without its waits.
double thread_cpu_ms();

} // namespace window
