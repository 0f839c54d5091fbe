// One frame of the synthetic classroom, in steady state: the time column is the cost of one
// `tick(1/60)`. The counters say how much of the scene's work a measured frame did on average,
// so a faster number that comes from a frame doing less (sequences no longer resuming, clip
// events no longer firing) shows up beside it. The lead reads the median of
//
//     frame_tick_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include "bench/synthetic_scene.hpp"

#include "platform/engine.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void add_per_frame(benchmark::State& state, const char* name, std::uint64_t before,
                   std::uint64_t after) {
    state.counters[name] =
        benchmark::Counter(static_cast<double>(after - before), benchmark::Counter::kAvgIterations);
}

void BM_frame_tick(benchmark::State& state) {
    platform::Engine engine;
    engine.set_log_sink(std::make_unique<platform::NullLogSink>());
    bench::build_synthetic_scene(engine, static_cast<int>(state.range(0)));
    engine.run_for(bench::kWarmUpSeconds, bench::kFrameDelta);
    const bench::SceneActivity* activity = bench::synthetic_scene_activity(engine);
    if (activity == nullptr) {
        state.SkipWithError("the synthetic scene did not load");
        return;
    }
    const bench::SceneActivity before = *activity;

    for (auto _ : state) {
        engine.tick(bench::kFrameDelta);
    }

    const bench::SceneActivity& after = *activity;
    state.counters["objects"] = static_cast<double>(engine.object_count());
    add_per_frame(state, "frame_hooks", before.frame_hooks, after.frame_hooks);
    add_per_frame(state, "physics_hooks", before.physics_steps, after.physics_steps);
    add_per_frame(state, "resumes", before.resumes, after.resumes);
    add_per_frame(state, "blinks", before.blinks, after.blinks);
    add_per_frame(state, "startles", before.startle_events, after.startle_events);
    add_per_frame(state, "squeaks", before.squeaks_played, after.squeaks_played);
}

// 200 is the classroom-sized number the frame budget is set against; 1000 shows whether the
// cost grows with the scene and nothing faster.
BENCHMARK(BM_frame_tick)->Arg(bench::kDefaultPupils)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
