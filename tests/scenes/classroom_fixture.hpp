#pragma once
// The classroom as the tests play it: the real scene 0, a seeded (or scripted) random source,
// preferences in memory, log lines kept, and the journal recorded from the first frame. The
// helpers press the scene's own buttons and tap its bubbles, and let the fake clock run between
// them, so every test plays what a player could play and reads back the journal.

#include "classroom/camera_handover.hpp"
#include "classroom/gmanager.hpp"
#include "classroom/my_character.hpp"
#include "platform/animator.hpp"
#include "platform/audio_source.hpp"
#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/journal.hpp"
#include "platform/physics.hpp"
#include "platform/prefs_store.hpp"
#include "platform/random_source.hpp"
#include "platform/services.hpp"
#include "platform/ui.hpp"
#include "quiz/countries_quiz.hpp"
#include "quiz/geography_quiz.hpp"
#include "quiz/math_quiz.hpp"
#include "scenes/scenes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace classroom_test {

using platform::kFrame; // seconds per test frame
/// Slack for comparing journal times that are sums of frames.
inline constexpr double kTimeSlack = 1e-6; // seconds

/// Log lines kept in a vector the test owns.
class CapturingLogSink final : public platform::LogSink {
  public:
    explicit CapturingLogSink(std::vector<std::string> &lines) : lines_(&lines) {}
    void write(std::string_view line) override { lines_->emplace_back(line); }

  private:
    std::vector<std::string> *lines_;
};

/// One effect as "kind subject detail" (detail left out when empty): short enough to list the
/// expected order of a step in a test. A sound is named by its source; the clip it plays is the
/// sound designer's business.
inline std::string line_of(const platform::Effect &e) {
    std::string out(platform::to_string(e.kind));
    out += ' ';
    out += e.subject;
    const bool sound =
        e.kind == platform::EffectKind::SoundPlayed || e.kind == platform::EffectKind::SoundStopped;
    if (!e.detail.empty() && !sound) {
        out += ' ';
        out += e.detail;
    }
    return out;
}

/// The first object with this name anywhere in the scene, active or not, depth first.
inline platform::GameObject *find_any(const platform::Engine &engine, std::string_view name) {
    for (platform::GameObject *root : engine.roots()) {
        if (root->name() == name) {
            return root;
        }
        if (platform::GameObject *o = root->find_descendant(name)) {
            return o;
        }
    }
    return nullptr;
}

struct ClassroomSetup {
    std::uint64_t seed = 1;
    /// Replaces the seeded source when set (a ScriptedRandom, say).
    std::unique_ptr<platform::RandomSource> random = nullptr;
    platform::DeviceInfo device{};
    platform::PrefsMap prefs{};
    /// What the scenes are built with (the teachers' lessons, say).
    scenes::GameSettings settings{};
};

class Classroom {
  public:
    explicit Classroom(ClassroomSetup setup = {}) {
        engine.set_log_sink(std::make_unique<CapturingLogSink>(log_lines));
        engine.set_random(setup.random ? std::move(setup.random)
                                       : std::make_unique<platform::SeededRandom>(setup.seed));
        auto prefs = std::make_unique<platform::MemoryPrefsStore>(std::move(setup.prefs));
        prefs_ = prefs.get();
        engine.set_prefs(std::move(prefs));
        engine.set_device(setup.device);
        scenes::register_all(engine, setup.settings);
    }

    std::vector<std::string> log_lines; // declared first: it outlives the engine, which may log
    platform::Engine engine;
    platform::JournalRecorder journal{engine.journal()};

    /// Loads the classroom and runs its first frame (classroom start).
    void load() {
        engine.load_scene(scenes::kClassroom);
        engine.tick(kFrame);
    }

    platform::MemoryPrefsStore &prefs() { return *prefs_; }

    game::Gmanager &g() const {
        platform::GameObject *canvas = engine.find("Canvas");
        if (canvas == nullptr) {
            throw std::logic_error("the classroom is not loaded");
        }
        return canvas->require_component<game::Gmanager>();
    }

    platform::GameObject &object(std::string_view name) const {
        platform::GameObject *o = find_any(engine, name);
        if (o == nullptr) {
            throw std::logic_error("no object named " + std::string(name));
        }
        return *o;
    }
    template <class T> T &component(std::string_view name) const {
        return object(name).require_component<T>();
    }
    bool camera_on(std::string_view name) const {
        return component<platform::Camera>(name).enabled();
    }

    void tick(int frames = 1) {
        for (int k = 0; k < frames; ++k) {
            engine.tick(kFrame);
        }
    }
    void run_for(double seconds) { engine.run_for(seconds, kFrame); }

    /// Runs frames until `done` holds; a test failure when it does not within `timeout`.
    bool run_until(const std::function<bool()> &done, std::string_view what,
                   double timeout = 30.0) {
        const double deadline = engine.time() + timeout;
        while (!done()) {
            if (engine.time() > deadline) {
                ADD_FAILURE() << "gave up waiting for " << what;
                return false;
            }
            engine.tick(kFrame);
        }
        return true;
    }

    /// Presses the named button; the press is delivered in the frame this runs.
    void press(std::string_view button) {
        engine.press(component<platform::Button>(button));
        engine.tick(kFrame);
    }

    void tap(platform::GameObject &bubble) {
        engine.tap(bubble);
        engine.tick(kFrame);
    }

    /// Start button, then a quiz button, then the two seconds to question 1 and the fill.
    void choose(std::string_view quiz_button = "MathButton") {
        press("StartButton");
        press(quiz_button);
        run_for(game::kFirstQuestionDelay);
    }

    platform::GameObject &group(int q) const {
        return g().Bubbles[static_cast<std::size_t>(q - 1)];
    }

    /// Starts question q's cinematic with its Go control and runs until its bubbles show.
    void reveal(int q) {
        press("Go " + std::to_string(q));
        run_until([&] { return group(q).active_self(); },
                  "the bubbles of question " + std::to_string(q));
    }

    /// A bubble of question q carrying the right (or a wrong) answer.
    platform::GameObject &bubble(int q, bool right) const {
        const std::string_view tag = right ? "TrueAnswer" : "FalseAnswer";
        for (platform::GameObject *b : group(q).children()) {
            if (b->tag() == tag) {
                return *b;
            }
        }
        throw std::logic_error("question " + std::to_string(q) + " has no bubble tagged " +
                               std::string(tag));
    }

    /// Reveals question q and taps a right or wrong bubble.
    void answer(int q, bool right) {
        reveal(q);
        tap(bubble(q, right));
    }

    void skip() { press("SkipButton"); }

    /// Plays a whole round from the main menu; `right[q - 1]` says how question q is answered.
    void play_round(const std::vector<bool> &right, std::string_view quiz_button = "MathButton") {
        choose(quiz_button);
        for (int q = 1; q <= 7; ++q) {
            answer(q, right[static_cast<std::size_t>(q - 1)]);
            run_for(1.5);
            if (q < 7) {
                skip();
            }
        }
    }

    /// Index of the journal's end, to read what follows with `since`.
    std::size_t mark() const { return journal.effects().size(); }
    std::vector<std::string> since(std::size_t mark) const {
        std::vector<std::string> out;
        const auto &effects = journal.effects();
        for (std::size_t k = mark; k < effects.size(); ++k) {
            out.push_back(line_of(effects[k]));
        }
        return out;
    }
    /// Effects after `mark` for which `keep` holds.
    std::vector<std::string>
    since(std::size_t mark, const std::function<bool(const platform::Effect &)> &keep) const {
        std::vector<std::string> out;
        const auto &effects = journal.effects();
        for (std::size_t k = mark; k < effects.size(); ++k) {
            if (keep(effects[k])) {
                out.push_back(line_of(effects[k]));
            }
        }
        return out;
    }
    /// Engine time of the first effect after `mark` that reads `line`, or NaN.
    double time_of(std::string_view line, std::size_t mark = 0) const {
        const auto &effects = journal.effects();
        for (std::size_t k = mark; k < effects.size(); ++k) {
            if (line_of(effects[k]) == line) {
                return effects[k].time;
            }
        }
        return std::nan("");
    }
    std::size_t count(std::string_view line, std::size_t mark = 0) const {
        std::size_t n = 0;
        const auto &effects = journal.effects();
        for (std::size_t k = mark; k < effects.size(); ++k) {
            n += line_of(effects[k]) == line ? 1 : 0;
        }
        return n;
    }
    /// Log lines that report a configuration error.
    std::vector<std::string> config_errors() const {
        std::vector<std::string> out;
        for (const std::string &l : log_lines) {
            if (l.rfind("Configuration error", 0) == 0 || l.rfind("Scene check", 0) == 0) {
                out.push_back(l);
            }
        }
        return out;
    }

  private:
    platform::MemoryPrefsStore *prefs_ = nullptr;
};

} // namespace classroom_test
