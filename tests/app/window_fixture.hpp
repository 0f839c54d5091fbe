#pragma once
// The classroom as the window tests play it: the real scenes in a Bullet physics world, a
// seeded random source, preferences in memory, log lines dropped and the journal recorded. Time
// is the engine's: frames of 1/60 s. The helpers press the scene's own buttons the way the
// window's controls do, so a test sees what a player clicking through the round would see.

#include "app/model/frame_model.hpp"
#include "app/model/input_router.hpp"
#include "app/window/controls.hpp"
#include "app/window/ui_layer.hpp"
#include "app/window/view_math.hpp"
#include "platform/bullet_world.hpp"
#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/journal.hpp"
#include "platform/prefs_store.hpp"
#include "platform/random_source.hpp"
#include "platform/services.hpp"
#include "platform/ui.hpp"
#include "platform/ui_visibility.hpp"
#include "scenes/scenes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace window_test {

using platform::kFrame; // seconds per test frame
inline constexpr double kStepTimeout = 30.0;      // seconds of game time a step may take
/// The window the tests pretend to draw in: wider than the picture, so it is letterboxed.
inline constexpr int kOutputWidth = 1400;         // pixels
inline constexpr int kOutputHeight = 720;         // pixels
inline constexpr float kAspect = 16.0f / 9.0f;

class Classroom {
public:
    /// `settings`: what the scenes are built with (the teachers' lessons, say).
    explicit Classroom(std::uint64_t seed = 7, const scenes::GameSettings& settings = {}) {
        engine.set_log_sink(std::make_unique<platform::NullLogSink>());
        engine.set_random(std::make_unique<platform::SeededRandom>(seed));
        engine.set_prefs(std::make_unique<platform::MemoryPrefsStore>());
        engine.set_physics(std::make_unique<platform::BulletWorld>());
        scenes::register_all(engine, settings);
        engine.load_scene(scenes::kClassroom);
        tick();
    }

    platform::Engine engine;
    platform::JournalRecorder journal{engine.journal()};
    app::Stage stage;
    /// The window's way in: what the controls mean goes through the router, against the model.
    app::FrameModelBuilder models{engine};
    app::InputRouter router{engine};
    window::Controls controls{engine, [this](const app::Command& c) { router.give(c, models.model()); }};

    /// The bubbles of the question on show that a tap can hit, left to right (by key).
    std::vector<platform::GameObject*> bubbles_on_show() {
        return window::Controls::bubbles_on_show(models.model());
    }

    /// The stage, updated for this frame.
    const app::Stage& staged() {
        stage.update(engine);
        return stage;
    }
    const window::Viewport viewport = window::letterbox(kOutputWidth, kOutputHeight, kAspect);

    /// The UI as the window reads it this frame.
    std::vector<window::UiItem> ui() const {
        std::vector<window::UiItem> out;
        window::read_ui(engine, viewport, out);
        return out;
    }
    /// The view of the camera on top.
    window::View view() const {
        const auto cameras = engine.cameras_in_render_order();
        if (cameras.empty()) {
            throw std::runtime_error("no camera is on");
        }
        return window::make_view(*cameras.back(), viewport);
    }

    void tick() { engine.tick(kFrame); }
    void run_for(double seconds) {
        const double end = engine.time() + seconds - platform::kTimeEpsilon;
        while (engine.time() < end) {
            tick();
        }
    }
    void run_until(const std::function<bool()>& done, std::string_view what) {
        const double deadline = engine.time() + kStepTimeout;
        while (!done()) {
            if (engine.time() > deadline) {
                throw std::runtime_error("gave up waiting for " + std::string(what));
            }
            tick();
        }
    }

    /// The first object with this name, active or not.
    platform::GameObject& object(std::string_view name) const {
        for (platform::GameObject* root : engine.roots()) {
            if (root->name() == name) {
                return *root;
            }
            if (platform::GameObject* o = root->find_descendant(name)) {
                return *o;
            }
        }
        throw std::runtime_error("no object named " + std::string(name));
    }
    bool shown(std::string_view name) const {
        const platform::GameObject* o = engine.find(name);
        return o != nullptr && platform::ui_visible(*o) && platform::world_scale(*o) >= 0.99f;
    }
    /// Clicks the middle of a button once it is fully on show: down and up, as the mouse does.
    void click(std::string_view button) {
        run_until(
            [&] {
                const auto items = ui();
                const auto* b = window::button_named(items, button);
                return b != nullptr && b->scale >= 0.99f;
            },
            button);
        const auto items = ui();
        const window::Point2 at = window::button_named(items, button)->rect.centre();
        controls.pointer_down(at, items, viewport);
        controls.pointer_up(at, items);
        tick();
    }
    /// From the main menu to the bubbles of question 1, on show.
    void to_first_question() {
        click("StartButton");
        click("MathButton");
        click("Go 1");
        run_until([&] { return shown("Bubbles 1"); }, "Bubbles 1");
    }

    /// Journal entries of one kind, as "subject" or "subject detail".
    std::vector<std::string> entries(platform::EffectKind kind) const { return journal.of(kind); }
    bool journaled(platform::EffectKind kind, std::string_view what) const {
        const auto list = entries(kind);
        return std::find(list.begin(), list.end(), what) != list.end();
    }
};

} // namespace window_test
