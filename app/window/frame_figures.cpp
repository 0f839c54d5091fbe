#include "app/window/frame_figures.hpp"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <fstream>

namespace window {

namespace {

long long nanoseconds(FrameFigures::Clock::time_point t) {
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
}

double ms_between(FrameFigures::Clock::time_point from, FrameFigures::Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void FrameFigures::frame_done(Clock::time_point at, double cpu_ms, std::size_t triangles, bool presented) {
    if (!first_scene_) {
        first_scene_ = at;
    }
    if (last_frame_) {
        wall_max_ms_ = std::max(wall_max_ms_, ms_between(*last_frame_, at));
    }
    last_frame_ = at;
    presents_ += presented ? 1 : 0;
    cpu_ms_[frames_ % kSamples] = cpu_ms;
    ++frames_;
    cpu_total_ms_ += cpu_ms;
    cpu_max_ms_ = std::max(cpu_max_ms_, cpu_ms);
    triangles_max_ = std::max(triangles_max_, triangles);
}

double FrameFigures::percentile(const std::vector<double>& sorted, double q) const {
    if (sorted.empty()) {
        return 0.0;
    }
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * static_cast<double>(sorted.size())))];
}

void FrameFigures::write(std::ostream& out, const Ending& ending) const {
    const std::size_t kept = std::min(frames_, kSamples);
    std::vector<double> ms(cpu_ms_.begin(), cpu_ms_.begin() + static_cast<std::ptrdiff_t>(kept));
    std::sort(ms.begin(), ms.end());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    out << "frames " << frames_ << "\n";
    if (first_present_) {
        out << "first_present_monotonic_ns " << nanoseconds(*first_present_) << "\n";
        out << "first_present_after_run_ms " << ms_between(started_, *first_present_) << "\n";
    }
    if (first_scene_) {
        out << "first_scene_monotonic_ns " << nanoseconds(*first_scene_) << "\n";
        out << "first_scene_after_run_ms " << ms_between(started_, *first_scene_) << "\n";
    }
    out << "cpu_ms_mean " << (frames_ > 0 ? cpu_total_ms_ / static_cast<double>(frames_) : 0.0) << "\n";
    out << "cpu_ms_p50 " << percentile(ms, 0.5) << "\n";
    out << "cpu_ms_p95 " << percentile(ms, 0.95) << "\n";
    out << "cpu_ms_max " << cpu_max_ms_ << "\n";
    out << "wall_ms_max " << wall_max_ms_ << "\n";
    out << "presents " << presents_ << "\n";
    out << "triangles_max " << triangles_max_ << "\n";
    const double process_ms = (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
    out << "process_cpu_ms_per_frame " << (frames_ > 0 ? process_ms / static_cast<double>(frames_) : 0.0)
        << "\n";
    out << "peak_rss_kb " << usage.ru_maxrss << "\n";
    out << "vsync " << (ending.vsync ? 1 : 0) << "\n";
    out << "renderer " << (ending.renderer.empty() ? "?" : ending.renderer) << "\n";
    out << "video_driver " << (ending.video_driver.empty() ? "?" : ending.video_driver) << "\n";
}

void FrameFigures::write(const std::string& path, const Ending& ending) const {
    std::ofstream out(path);
    write(out, ending);
}

} // namespace window
