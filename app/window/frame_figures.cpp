/*
 * Keeps running totals, maxima and a ring of recent per-frame costs, and turns them into text once
 * at the end. The window hands each finished frame to frame_done, which does little more than add
 * and compare, so measuring hardly adds to what is measured. The sorting and the system's usage
 * figures wait until text is called, and write puts that same text into a file. A frame's cost is
 * the difference of two thread_cpu_ms readings, which must come from the same thread.
 */
#include "app/window/frame_figures.hpp"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>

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

// The first call has no earlier frame to measure from, so the time up to the first scene never
// enters the longest wall time.
void FrameFigures::frame_done(Clock::time_point at, double cpu_ms, std::size_t triangles, bool presented) {
    if (!first_scene_) {
        first_scene_ = at;
    }
    if (last_frame_) {
        wall_max_ms_ = std::max(wall_max_ms_, ms_between(*last_frame_, at));
    }
    last_frame_ = at;
    presents_ += presented ? 1 : 0;
    // The ring overwrites its oldest cost once full: frame 16384 lands in slot 0 again. The
    // percentiles then cover the latest 16384 frames.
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
    // The index is cut down, not rounded: four costs and q 0.5 give index 2, the third smallest.
    // The clamp keeps q 1 on the last one.
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * static_cast<double>(sorted.size())))];
}

std::string FrameFigures::text(const Ending& ending) const {
    // Slots not yet written still hold zeros, which would pull the percentiles down, so a short
    // run sorts only the filled ones.
    const std::size_t kept = std::min(frames_, kSamples);
    std::vector<double> ms(cpu_ms_.begin(), cpu_ms_.begin() + static_cast<std::ptrdiff_t>(kept));
    std::sort(ms.begin(), ms.end());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::string out;
    // Numbers as a stream would print them by default (six significant digits), without the
    // streams: the page carries none of their library.
    const auto line = [&out](const char* name, double value) {
        char number[64];
        std::snprintf(number, sizeof number, "%g", value);
        out.append(name).append(" ").append(number).append("\n");
    };
    const auto whole = [&out](const char* name, long long value) {
        out.append(name).append(" ").append(std::to_string(value)).append("\n");
    };
    const auto word = [&out](const char* name, const std::string& value) {
        out.append(name).append(" ").append(value.empty() ? "?" : value).append("\n");
    };
    whole("frames", static_cast<long long>(frames_));
    // A moment that never came leaves its two lines out instead of writing a zero.
    if (first_present_) {
        whole("first_present_monotonic_ns", nanoseconds(*first_present_));
        line("first_present_after_run_ms", ms_between(started_, *first_present_));
    }
    if (first_scene_) {
        whole("first_scene_monotonic_ns", nanoseconds(*first_scene_));
        line("first_scene_after_run_ms", ms_between(started_, *first_scene_));
    }
    line("cpu_ms_mean", frames_ > 0 ? cpu_total_ms_ / static_cast<double>(frames_) : 0.0);
    line("cpu_ms_p50", percentile(ms, 0.5));
    line("cpu_ms_p95", percentile(ms, 0.95));
    line("cpu_ms_max", cpu_max_ms_);
    line("wall_ms_max", wall_max_ms_);
    whole("presents", static_cast<long long>(presents_));
    whole("triangles_max", static_cast<long long>(triangles_max_));
    // User and system time of the whole process, all threads and the start included: 2 s and
    // 500000 µs make 2500 ms.
    const double process_ms = (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
    line("process_cpu_ms_per_frame", frames_ > 0 ? process_ms / static_cast<double>(frames_) : 0.0);
    whole("peak_rss_kb", static_cast<long long>(usage.ru_maxrss));
    whole("vsync", ending.vsync ? 1 : 0);
    word("renderer", ending.renderer);
    word("video_driver", ending.video_driver);
    return out;
}

void FrameFigures::write(const std::string& path, const Ending& ending) const {
    const std::string bytes = text(ending);
    if (std::FILE* out = std::fopen(path.c_str(), "w")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
}

} // namespace window
