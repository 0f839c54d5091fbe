#include "app/model/autoplay.hpp"

#include "app/model/frame_model.hpp"
#include "app/model/frame_script.hpp"
#include "app/model/input_router.hpp"
#include "platform/random_source.hpp"
#include "platform/ui.hpp"
#include "platform/ui_visibility.hpp"
#include "quiz/quiz_base.hpp"
#include "scenes/lesson_list_panel.hpp"
#include "scenes/scene_names.hpp"

#include <array>
#include <cmath>

namespace app {

namespace {

namespace names = scenes::names;
namespace tags = scenes::tags;
namespace scene_index = scenes::scene_index;
using platform::GameObject;

using platform::kFrame;
constexpr double kStepTimeout = 60.0;     // seconds of game time a step may take
constexpr double kWatchReaction = 2.5;    // seconds the player watches a reaction
constexpr double kReadAnswers = 0.5;      // seconds the player reads the bubbles before a tap
constexpr float kFullyShown = 0.99f;      // panel scale at which the player reads it
constexpr int kQuestions = static_cast<int>(game::kQuestionsPerRound);

class Player {
public:
    Player(platform::Engine& engine, const AutoplayOptions& options)
        : engine_(engine), options_(options), dice_(options.seed ^ 0x5eedf00dULL) {}

    /// Every round the options ask for, a frame at a time; each summary goes to `on_round`.
    FrameScript play(std::function<void(const RoundSummary&)> on_round);

    /// The host whose frames the script plays in.
    void play_in(Host& host) { host_ = &host; }

private:
    /// What Engine::find gives: the object of that name if it is active and staying.
    GameObject* find(std::string_view name) {
        GameObject* o = named(name);
        return o != nullptr && o->active_in_hierarchy() && !o->destroy_pending() ? o : nullptr;
    }

    /// The object of that name in the scene on show, active or not. A wait asks every frame,
    /// mostly for a button that is not up yet, so the scene is searched once per load and
    /// name (again only while the name is missing or its object is gone): the names the player
    /// presses are each one object of their scene.
    GameObject* named(std::string_view name) {
        if (engine_.scene_loads() != known_at_load_) {
            known_.clear();
            known_at_load_ = engine_.scene_loads();
        }
        for (Known& k : known_) {
            if (k.name == name) {
                if (GameObject* o = k.object.get()) {
                    return o;
                }
                k.object = search(name);
                return k.object.get();
            }
        }
        known_.push_back({std::string(name), search(name)});
        return known_.back().object.get();
    }

    /// The first object of that name in scene order, the first active one if there is one.
    GameObject* search(std::string_view name) const {
        if (GameObject* active = engine_.find(name)) {
            return active;
        }
        for (GameObject* root : engine_.roots()) {
            if (GameObject* o = search_under(*root, name)) {
                return o;
            }
        }
        return nullptr;
    }

    static GameObject* search_under(GameObject& o, std::string_view name) {
        if (o.name() == name && !o.destroy_pending()) {
            return &o;
        }
        for (GameObject* child : o.children()) {
            if (GameObject* found = search_under(*child, name)) {
                return found;
            }
        }
        return nullptr;
    }

    bool fully_shown(std::string_view name) {
        const GameObject* o = find(name);
        return o != nullptr && platform::ui_visible(*o) && platform::world_scale(*o) >= kFullyShown;
    }

    /// Frames until `done()`, at most kStepTimeout seconds of game time.
    template <class Pred> FrameScript wait_until(Pred done, std::string what) {
        const double deadline = engine_.time() + kStepTimeout;
        while (!done()) {
            if (engine_.time() > deadline) {
                throw AutoplayStuck("autoplay: gave up waiting for " + what);
            }
            co_await next_frame();
        }
    }

    /// The frames of `seconds` of game time at the headless step.
    FrameScript run_for(double seconds) {
        if (options_.paced) {
            // A screen's frames take what time they take: watch the clock.
            const double until = engine_.time() + seconds;
            while (engine_.time() + 1e-9 < until) {
                co_await next_frame();
            }
            co_return;
        }
        // As many whole frames as the engine's own run_for would tick.
        const auto frames = static_cast<long long>(std::ceil(seconds / kFrame - 1e-9));
        for (long long i = 0; i < frames; ++i) {
            co_await next_frame();
        }
    }

    void give(const Command& command) { host_->event(command); }

    FrameScript press(std::string name) {
        co_await wait_until([this, &name] { return fully_shown(name); }, name);
        give(Command::press(*find(name), Command::Source::Computer));
        co_await next_frame(); // the press is delivered in the next frame's input phase
    }

    FrameScript play_round(int round, RoundSummary& out);
    FrameScript restart();
    FrameScript visit_rewards();

    const ModelBubble& pick_bubble(int question);

    platform::Engine& engine_;
    const AutoplayOptions& options_;
    platform::SeededRandom dice_;
    Host* host_ = nullptr;
    int visits_ = 0; // to the rewards screen so far

    struct Known {
        std::string name;
        platform::Handle<GameObject> object;
    };
    std::vector<Known> known_; // objects looked up by name since the last scene load
    std::uint64_t known_at_load_ = ~std::uint64_t{0};
};

const char* quiz_name(QuizChoice q) {
    switch (q) {
    case QuizChoice::Math: return "math";
    case QuizChoice::Capitals: return "capitals";
    case QuizChoice::Countries: return "countries";
    case QuizChoice::Lesson: return "lesson";
    case QuizChoice::Cycle: break;
    }
    return "math";
}

const ModelBubble& Player::pick_bubble(int question) {
    std::vector<const ModelBubble*> right;
    std::vector<const ModelBubble*> wrong;
    for (const ModelBubble& b : host_->model().bubbles) {
        if (b.question == question) {
            (b.right ? right : wrong).push_back(&b);
        }
    }
    if (right.empty() && wrong.empty()) {
        throw AutoplayStuck("autoplay: the classroom has no bubbles for question " +
                            std::to_string(question));
    }
    const bool want_right = options_.answers == AnswerChoice::Right ||
                            (options_.answers == AnswerChoice::Random && dice_.range(0, 5) == 0);
    std::vector<const ModelBubble*>& pool = want_right && !right.empty() ? right : wrong;
    if (pool.empty()) {
        throw AutoplayStuck("autoplay: a bubble group without bubbles");
    }
    return *pool[static_cast<std::size_t>(dice_.range(0, static_cast<int>(pool.size())))];
}

FrameScript Player::play_round(int round, RoundSummary& out) {
    static constexpr std::array<QuizChoice, 3> kCycle{QuizChoice::Math, QuizChoice::Capitals,
                                                      QuizChoice::Countries};
    const QuizChoice quiz = options_.quiz == QuizChoice::Cycle
                                ? kCycle[static_cast<std::size_t>((round - 1) % 3)]
                                : options_.quiz;
    static constexpr std::array<std::string_view, 3> kButtons{
        names::kMathButton, names::kCapitalsButton, names::kCountriesButton};

    co_await press(std::string(names::kStartButton));
    if (quiz == QuizChoice::Lesson) {
        co_await press(std::string(names::kMoreLessonsButton));
        co_await press(names::lesson_row(0));
    } else {
        co_await press(std::string(kButtons[static_cast<std::size_t>(quiz)]));
    }

    int right = 0;
    int wrong = 0;
    for (int q = 1; q <= kQuestions; ++q) {
        co_await press(names::go_button(q));
        const std::string group_name = names::bubbles(q);
        co_await wait_until([&] { return fully_shown(group_name); }, group_name);
        co_await run_for(kReadAnswers);
        const ModelBubble& bubble = pick_bubble(q);
        (bubble.right ? right : wrong) += 1;
        give(Command::tap(*const_cast<GameObject*>(bubble.object), Command::Source::Computer));
        co_await run_for(kWatchReaction);
        if (q < kQuestions) {
            co_await press(std::string(names::kSkipButton));
        }
    }
    co_await wait_until(
        [&] { return fully_shown(names::kWinPanel) || fully_shown(names::kGameOverPanel); },
        "the round's end");
    // Won or lost as the game decided it, in the frame it ended the round.
    const std::optional<RoundEnd>& end = host_->model().moments.round_end;
    if (!end) {
        throw AutoplayStuck("autoplay: an end panel came up with no end of the round");
    }
    out = RoundSummary{round, quiz_name(quiz), right, wrong, end->won};
}

FrameScript Player::visit_rewards() {
    static constexpr int kCharacters = 3; // the rewards screen's character buttons
    co_await press(std::string(fully_shown(names::kWinPanel) ? names::kWinRewards
                                                              : names::kGameOverRewards));
    // The characters in turn, so a long run meets every one of them.
    const std::string choice = names::character_button(visits_++ % kCharacters + 1);
    co_await press(choice);
    co_await press(std::string(names::kJumpscareButton));
    // The scream ends the jump scare and the game goes back to the rewards screen by itself.
    co_await wait_until(
        [&] { return engine_.current_scene() == scene_index::kRewards && fully_shown(choice); },
        "the way back from the jump scare");
    co_await press(std::string(names::kRewardsBackButton));
    co_await wait_until([&] { return fully_shown(names::kStartButton); }, "the classroom's main menu");
}

FrameScript Player::restart() {
    co_await press(std::string(fully_shown(names::kWinPanel) ? names::kWinRestart
                                                              : names::kGameOverRestart));
    co_await next_frame(); // the classroom loads at the start of this frame
}

FrameScript Player::play(std::function<void(const RoundSummary&)> on_round) {
    for (int r = 1; r <= options_.rounds; ++r) {
        RoundSummary summary;
        co_await play_round(r, summary);
        if (on_round) {
            on_round(summary);
        }
        if (options_.rewards_every > 0 && r % options_.rewards_every == 0) {
            co_await visit_rewards();
        } else if (r < options_.rounds) {
            co_await restart();
        }
    }
}

} // namespace

std::string format_summary(const RoundSummary& s) {
    return "round " + std::to_string(s.round) + ": " + s.quiz + ", score " +
           std::to_string(s.score) + "/7, mistakes " + std::to_string(s.mistakes) + ", " +
           (s.win ? "win" : "game over");
}

struct AutoplaySource::Playing {
    Playing(platform::Engine& engine, const AutoplayOptions& options) : player(engine, options) {}
    Player player;
    FrameScript script;
};

AutoplaySource::AutoplaySource(platform::Engine& engine, AutoplayOptions options,
                               std::function<void(const RoundSummary&)> on_round)
    : options_(std::move(options)), on_round_(std::move(on_round)),
      playing_(std::make_unique<Playing>(engine, options_)) {
    playing_->script = playing_->player.play([this](const RoundSummary& s) {
        rounds_.push_back(s);
        if (on_round_) {
            on_round_(s);
        }
    });
}

AutoplaySource::~AutoplaySource() = default;

bool AutoplaySource::poll(Host& host) {
    playing_->player.play_in(host);
    return playing_->script.step();
}

std::vector<RoundSummary> autoplay(platform::Engine& engine, const AutoplayOptions& options,
                                   const std::function<void(const RoundSummary&)>& on_round) {
    HeadlessHost host(engine);
    AutoplaySource source(engine, options, on_round);
    run_host(host, &source);
    return source.rounds();
}

} // namespace app
