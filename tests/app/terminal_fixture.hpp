#pragma once
// The game as the terminal tests play it: the real scenes in a physics world, a seeded random
// source, preferences in memory, captions fed from the journal, the round watch, the frame's
// model and the input router, and a keyboard player that watches every frame as the front
// end's does. Time is the engine's: frames of 1/60 s.

#include "app/model/frame_model.hpp"
#include "app/model/input_router.hpp"
#include "app/model/round_review.hpp"
#include "app/model/captions.hpp"
#include "app/terminal/controls.hpp"
#include "app/terminal/scene_reading.hpp"
#include "app/terminal/screen_model.hpp"
#include "platform/bullet_world.hpp"
#include "platform/engine.hpp"
#include "platform/journal.hpp"
#include "platform/prefs_store.hpp"
#include "platform/random_source.hpp"
#include "platform/services.hpp"
#include "platform/ui.hpp"
#include "platform/ui_visibility.hpp"
#include "scenes/scenes.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace terminal_test {

using platform::kFrame; // seconds per test frame
inline constexpr double kStepTimeout = 30.0;  // seconds of game time a step may take

class Played {
public:
    explicit Played(std::uint64_t seed = 7, const scenes::GameSettings& settings = {}) {
        engine.set_log_sink(std::make_unique<platform::NullLogSink>());
        engine.set_random(std::make_unique<platform::SeededRandom>(seed));
        engine.set_prefs(std::make_unique<platform::MemoryPrefsStore>());
        engine.set_physics(std::make_unique<platform::BulletWorld>());
        scenes::register_all(engine, settings);
        engine.load_scene(scenes::kClassroom);
        models.set_review(router.review_state());
        tick();
    }

    platform::Engine engine;
    platform::JournalRecorder journal{engine.journal()};
    app::RoundWatch watch{engine};
    app::Captions captions;
    app::CaptionFeed feed{engine.journal(), captions};
    terminal::KeyboardPlayer keys;
    app::InputRouter router{engine};
    app::FrameModelBuilder models{engine, &watch};

    /// The model of the frame on show.
    const app::FrameModel& model() const { return models.model(); }
    std::vector<terminal::Control> controls() const { return terminal::visible_controls(model()); }
    /// The room's props as the model has them for the frame on show.
    const app::Stage& stage() const { return model().props(); }

    void tick() {
        engine.tick(kFrame);
        keys.observe(controls());
    }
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

    platform::GameObject& object(std::string_view name) const {
        platform::GameObject* o = engine.find(name);
        if (o == nullptr) {
            throw std::runtime_error("no active object named " + std::string(name));
        }
        return *o;
    }
    bool shown(std::string_view name) const {
        const platform::GameObject* o = engine.find(name);
        return o != nullptr && platform::ui_visible(*o) && platform::world_scale(*o) >= 0.99f;
    }

    /// Presses a button once it is fully shown, as a player would, and runs its frame.
    void press(std::string_view name) {
        run_until([&] { return shown(name); }, name);
        engine.press(object(name).require_component<platform::Button>());
        tick();
    }
    /// A key, handled against the controls on show and its command given to the router, then
    /// the frame that carries it out.
    terminal::KeyAction key(terminal::Key k) {
        terminal::KeyAction a = keys.handle(k, controls());
        if (a.command) {
            last_result = router.give(*a.command, model());
        }
        tick();
        return a;
    }
    app::InputRouter::Result last_result = app::InputRouter::Result::Dropped;

    /// Start, Math, and question 1's panel.
    void choose_math() {
        press("StartButton");
        press("MathButton");
        run_until([&] { return shown("Go 1"); }, "question 1");
    }
    /// Question q's cinematic, until its bubbles show.
    void reveal(int q) {
        press("Go " + std::to_string(q));
        run_until([&] { return shown("Bubbles " + std::to_string(q)); }, "the bubbles");
    }
    platform::GameObject& bubble(int q, bool right) const {
        for (platform::GameObject* b : object("Bubbles " + std::to_string(q)).children()) {
            if ((b->tag() == "TrueAnswer") == right) {
                return *b;
            }
        }
        throw std::runtime_error("no such bubble");
    }
    /// Reveals question q and taps a right or a wrong answer.
    void answer(int q, bool right) {
        reveal(q);
        run_for(0.5);
        engine.tap(bubble(q, right));
        tick();
    }
    /// Plays questions 1 to `last` with the answers given, skipping after each but the seventh.
    void play(const std::vector<bool>& right) {
        for (std::size_t k = 0; k < right.size(); ++k) {
            const int q = static_cast<int>(k) + 1;
            answer(q, right[k]);
            run_for(1.5);
            if (q < 7 && k + 1 < right.size()) {
                press("SkipButton");
            }
        }
    }

    /// The screen as the terminal draws it: the review from the watch when the model has it
    /// open, and the scene's name as the host gives it.
    terminal::Grid screen(int cols, int rows, bool color = true,
                          const std::vector<std::string>* record = nullptr) const {
        terminal::ScreenState s{cols, rows, color, keys.focus(controls()), keys.asking_to_quit()};
        s.review = model().moments.review_open ? watch.last_round() : nullptr;
        s.record = record;
        s.music = terminal::tune_heard(model());
        s.scene = model().scene_name;
        return terminal::render(model(), captions, s);
    }
};

/// Whether `grid` shows `text` anywhere on one row.
inline bool shows(const terminal::Grid& grid, std::string_view text) {
    return grid.text().find(text) != std::string::npos;
}

} // namespace terminal_test
