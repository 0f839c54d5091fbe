// What taking one answer costs the frame on the class's side: its line in the results file,
// written with write(2) at once (in the folder named by QUILLON_BENCH_DIR, else the system's
// temporary folder), beside the classroom's own tick (classroom_tick_bench).

#include "app/class_mode/results_file.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

void BM_results_answer_line(benchmark::State& state) {
    const char* dir = std::getenv("QUILLON_BENCH_DIR");
    const std::filesystem::path folder = dir != nullptr ? std::filesystem::path(dir)
                                                        : std::filesystem::temp_directory_path();
    const std::filesystem::path file =
        folder / ("quillon-results-bench-" + std::to_string(::getpid()) + ".jsonl");
    {
        class_mode::ResultsFile results(file, {"1234", 1, "math", 20});
        std::uint64_t frame = 0;
        for (auto _ : state) {
            results.taken(frame, class_mode::PupilAnswer{static_cast<class_mode::PupilId>(frame % 500),
                                                         3, 1 + static_cast<int>(frame % 5)});
            ++frame;
        }
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_results_answer_line);

} // namespace
