#pragma once
// A class in the classroom with nobody's phones: a fake link that gives the round the events of
// a plan, each at a frame counted from the start of the run or from a question's reveal (as the
// link saw the question sent), and keeps what the round sent. The teacher plays headless on the
// engine's clock, frames of 1/60 s.

#include "app/class_mode/class_host.hpp"
#include "app/class_mode/class_round.hpp"
#include "app/model/host.hpp"
#include "platform/engine.hpp"
#include "reactions/camera_shake.hpp"
#include "platform/prefs_store.hpp"
#include "platform/random_source.hpp"
#include "platform/services.hpp"
#include "scenes/scenes.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tests {

using class_mode::ClassEvent;
using class_mode::PupilAnswer;
using class_mode::PupilId;
using class_mode::PupilJoined;
using class_mode::PupilLeft;

/// Keys a plan's answer may name before the question is seen: the right one, or the first or
/// second wrong one in key order.
inline constexpr int kRight = -1;
inline constexpr int kWrong = -2;
inline constexpr int kWrong2 = -3;

struct Planned {
    int after_question = 0; ///< 0: from the run's first frame; q: from question q's reveal
    int frames = 0;         ///< frames after that
    ClassEvent event;
};

class FakeLink final : public class_mode::ClassLink {
public:
    FakeLink(std::vector<Planned> plan, std::function<std::uint64_t()> frame_now)
        : plan_(std::move(plan)), given_(plan_.size(), false), frame_now_(std::move(frame_now)) {}

    void resolve_with(const class_mode::ClassRound& round) { round_ = &round; }

    std::vector<ClassEvent> take_events() override {
        std::vector<ClassEvent> out;
        const std::uint64_t now = frame_now_();
        for (std::size_t i = 0; i < plan_.size(); ++i) {
            const Planned& p = plan_[i];
            const auto from = revealed_.find(p.after_question);
            if (given_[i] || (p.after_question != 0 && from == revealed_.end())) {
                continue;
            }
            const std::uint64_t base = p.after_question == 0 ? 0 : from->second;
            if (now >= base + static_cast<std::uint64_t>(p.frames)) {
                given_[i] = true;
                out.push_back(resolved(p.event));
            }
        }
        return out;
    }
    void send(PupilId pupil, std::string message) override {
        note(message);
        sent.push_back({pupil, std::move(message), frame_now_()});
    }
    void send_all(std::string message) override {
        note(message);
        sent.push_back({0, std::move(message), frame_now_()});
    }
    /// The frame question `q` was first sent in.
    std::uint64_t revealed(int q) const { return revealed_.at(q); }

    struct Sent {
        PupilId pupil = 0; ///< 0: to everyone
        std::string message;
        std::uint64_t frame = 0;
    };
    std::vector<Sent> sent;

private:
    void note(const std::string& message) {
        const std::string tag = R"({"type":"question","question":)";
        if (message.rfind(tag, 0) == 0) {
            const int q = std::stoi(message.substr(tag.size()));
            revealed_.emplace(q, frame_now_());
        }
    }
    ClassEvent resolved(ClassEvent e) const {
        auto* a = std::get_if<PupilAnswer>(&e);
        if (a == nullptr || a->key > 0 || round_ == nullptr) {
            return e;
        }
        const int right = round_->questions()[static_cast<std::size_t>(a->question - 1)].right_key;
        int wrong_seen = 0;
        for (int k = 1; k <= class_mode::kKeys; ++k) {
            if (k == right ? a->key == kRight : (++wrong_seen == -1 - a->key)) {
                a->key = k;
                return e;
            }
        }
        return e;
    }

    std::vector<Planned> plan_;
    std::vector<bool> given_;
    std::function<std::uint64_t()> frame_now_;
    const class_mode::ClassRound* round_ = nullptr;
    std::map<int, std::uint64_t> revealed_;
};

inline Planned join(PupilId id, std::string name, int after_question = 0, int frames = 0,
                    bool again = false) {
    return {after_question, frames, PupilJoined{id, std::move(name), again}};
}
inline Planned leave(PupilId id, int after_question, int frames) {
    return {after_question, frames, PupilLeft{id}};
}
inline Planned answer(PupilId id, int question, int key, int frames) {
    return {question, frames, PupilAnswer{id, question, key}};
}

/// The engine's services for a test: its random source seeded, no log, no files; and the shake's
/// class-wide lengths as a fresh program has them (a round shortens them, and how long the
/// camera shakes is how many draws the random source gives it), so each round in one test
/// program plays as the first round of a host would.
inline bool prepare(platform::Engine& engine, std::uint64_t seed) {
    game::CameraShake::restore_start_values();
    engine.set_random(std::make_unique<platform::SeededRandom>(seed));
    engine.set_log_sink(std::make_unique<platform::NullLogSink>());
    engine.set_prefs(std::make_unique<platform::MemoryPrefsStore>());
    return true;
}

/// A whole class round, played headless; its journal kept as --trace writes it.
struct ClassRun {
    ClassRun(std::vector<Planned> plan, double answer_time, std::uint64_t seed,
             class_mode::ClassRound::TakenFn on_taken = {},
             app::QuizChoice quiz = app::QuizChoice::Math)
        : seeded(prepare(engine, seed)), host(engine), link(std::move(plan), [this] { return host.model().frame; }),
          round(link, engine.random(), {.answer_time = answer_time, .join_address = "x", .room_code = "1234"},
                std::move(on_taken)),
          source(engine, round, {.quiz = quiz, .start_when = 1}) {
        link.resolve_with(round);
        engine.journal().subscribe(
            [this](const platform::Effect& e) { journal.push_back(platform::format_effect(e)); });
        scenes::register_all(engine);
        engine.load_scene(scenes::kClassroom);
    }
    /// Plays the round to its podium; false when the teacher's script stopped short.
    void play() { app::run_host(host, &source); }

    platform::Engine engine;
    bool seeded; // before the round takes the engine's random source
    app::HeadlessHost host;
    FakeLink link;
    class_mode::ClassRound round;
    class_mode::ClassSource source;
    std::vector<std::string> journal;
};

/// A run whose link is a given one (a replay).
struct LinkedRun {
    LinkedRun(double answer_time, std::uint64_t seed,
              const std::function<std::unique_ptr<class_mode::ClassLink>(std::function<std::uint64_t()>)>& make)
        : seeded(prepare(engine, seed)), host(engine), link(make([this] { return host.model().frame; })),
          round(*link, engine.random(), {.answer_time = answer_time, .join_address = "x", .room_code = "1234"}),
          source(engine, round, {.quiz = app::QuizChoice::Math, .start_when = 1}) {
        engine.journal().subscribe(
            [this](const platform::Effect& e) { journal.push_back(platform::format_effect(e)); });
        scenes::register_all(engine);
        engine.load_scene(scenes::kClassroom);
    }
    void play() { app::run_host(host, &source); }

    platform::Engine engine;
    bool seeded; // before the round takes the engine's random source
    app::HeadlessHost host;
    std::unique_ptr<class_mode::ClassLink> link;
    class_mode::ClassRound round;
    class_mode::ClassSource source;
    std::vector<std::string> journal;
};

} // namespace tests
