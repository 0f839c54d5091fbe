// One frame tick of the classroom in the middle of a round: the quiz chosen, question 1's panel
// open, the teacher idling, the music playing, every object of the scene live as in play.

#include "platform/bullet_world.hpp"
#include "platform/engine.hpp"
#include "platform/services.hpp"
#include "platform/ui.hpp"
#include "scenes/scenes.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr double kFrame = 1.0 / 60.0; // seconds

void press(platform::Engine& engine, const char* name) {
    engine.press(engine.find(name)->require_component<platform::Button>());
    engine.run_for(1.0, kFrame);
}

void BM_classroom_tick(benchmark::State& state) {
    platform::Engine engine;
    engine.set_log_sink(std::make_unique<platform::NullLogSink>());
    engine.set_physics(std::make_unique<platform::BulletWorld>());
    engine.set_random(std::make_unique<platform::SeededRandom>(1));
    scenes::register_all(engine);
    engine.load_scene(scenes::kClassroom);
    engine.run_for(1.0, kFrame);
    press(engine, "StartButton");
    press(engine, "MathButton");
    engine.run_for(3.0, kFrame); // question 1's panel opens two seconds after the choice
    for (auto _ : state) {
        engine.tick(kFrame);
    }
    state.counters["objects"] = static_cast<double>(engine.object_count());
}

BENCHMARK(BM_classroom_tick);

} // namespace
