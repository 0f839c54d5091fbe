#include "app/autoplay.hpp"

#include "app/stage.hpp"
#include "platform/random_source.hpp"
#include "platform/ui.hpp"
#include "platform/ui_visibility.hpp"
#include "quiz/quiz_base.hpp"
#include "scenes/scene_names.hpp"

#include <array>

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

    RoundSummary play_round(int round);
    void restart();
    void visit_rewards();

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

    template <class Pred> void wait_until(Pred done, std::string_view what) {
        const double deadline = engine_.time() + kStepTimeout;
        while (!done()) {
            if (engine_.time() > deadline) {
                throw AutoplayStuck("autoplay: gave up waiting for " + std::string(what));
            }
            tick();
        }
    }

    void tick() {
        if (options_.frame) {
            options_.frame();
        } else {
            engine_.tick(kFrame);
        }
    }

    void run_for(double seconds) {
        if (!options_.frame) {
            engine_.run_for(seconds, kFrame);
            return;
        }
        const double until = engine_.time() + seconds;
        while (engine_.time() + 1e-9 < until) {
            options_.frame();
        }
    }

    void press(std::string_view name) {
        wait_until([&] { return fully_shown(name); }, name);
        GameObject* o = find(name);
        engine_.press(o->require_component<platform::Button>());
        tick(); // the press is delivered in the next frame's input phase
    }

    GameObject& pick_bubble(int question);

    platform::Engine& engine_;
    const AutoplayOptions& options_;
    platform::SeededRandom dice_;
    app::Stage stage_;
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
    case QuizChoice::Cycle: break;
    }
    return "math";
}

GameObject& Player::pick_bubble(int question) {
    stage_.update(engine_);
    const app::StageGroup* group = stage_.group(question);
    if (group == nullptr) {
        throw AutoplayStuck("autoplay: the classroom has no bubbles for question " +
                            std::to_string(question));
    }
    std::vector<GameObject*> right;
    std::vector<GameObject*> wrong;
    for (const app::StageBubble& b : group->bubbles) {
        if (GameObject* bubble = b.object.get()) {
            (bubble->tag() == tags::kRightAnswer ? right : wrong).push_back(bubble);
        }
    }
    const bool want_right = options_.answers == AnswerChoice::Right ||
                            (options_.answers == AnswerChoice::Random && dice_.range(0, 5) == 0);
    std::vector<GameObject*>& pool = want_right && !right.empty() ? right : wrong;
    if (pool.empty()) {
        throw AutoplayStuck("autoplay: a bubble group without bubbles");
    }
    return *pool[static_cast<std::size_t>(dice_.range(0, static_cast<int>(pool.size())))];
}

RoundSummary Player::play_round(int round) {
    static constexpr std::array<QuizChoice, 3> kCycle{QuizChoice::Math, QuizChoice::Capitals,
                                                      QuizChoice::Countries};
    const QuizChoice quiz = options_.quiz == QuizChoice::Cycle
                                ? kCycle[static_cast<std::size_t>((round - 1) % 3)]
                                : options_.quiz;
    static constexpr std::array<std::string_view, 3> kButtons{
        names::kMathButton, names::kCapitalsButton, names::kCountriesButton};

    press(names::kStartButton);
    press(kButtons[static_cast<std::size_t>(quiz)]);

    int right = 0;
    int wrong = 0;
    for (int q = 1; q <= kQuestions; ++q) {
        press(names::go_button(q));
        const std::string group_name = names::bubbles(q);
        wait_until([&] { return fully_shown(group_name); }, group_name);
        run_for(kReadAnswers);
        GameObject& bubble = pick_bubble(q);
        (bubble.tag() == tags::kRightAnswer ? right : wrong) += 1;
        engine_.tap(bubble);
        run_for(kWatchReaction);
        if (q < kQuestions) {
            press(names::kSkipButton);
        }
    }
    wait_until([&] { return fully_shown(names::kWinPanel) || fully_shown(names::kGameOverPanel); },
               "the round's end");
    return RoundSummary{round, quiz_name(quiz), right, wrong, fully_shown(names::kWinPanel)};
}

void Player::visit_rewards() {
    static constexpr int kCharacters = 3; // the rewards screen's character buttons
    press(fully_shown(names::kWinPanel) ? names::kWinRewards : names::kGameOverRewards);
    // The characters in turn, so a long run meets every one of them.
    const std::string choice = names::character_button(visits_++ % kCharacters + 1);
    press(choice);
    press(names::kJumpscareButton);
    // The scream ends the jump scare and the game goes back to the rewards screen by itself.
    wait_until(
        [&] { return engine_.current_scene() == scene_index::kRewards && fully_shown(choice); },
        "the way back from the jump scare");
    press(names::kRewardsBackButton);
    wait_until([&] { return fully_shown(names::kStartButton); }, "the classroom's main menu");
}

void Player::restart() {
    press(fully_shown(names::kWinPanel) ? names::kWinRestart : names::kGameOverRestart);
    tick(); // the classroom loads at the start of this frame
}

} // namespace

std::string format_summary(const RoundSummary& s) {
    return "round " + std::to_string(s.round) + ": " + s.quiz + ", score " +
           std::to_string(s.score) + "/7, mistakes " + std::to_string(s.mistakes) + ", " +
           (s.win ? "win" : "game over");
}

std::vector<RoundSummary> autoplay(platform::Engine& engine, const AutoplayOptions& options,
                                   const std::function<void(const RoundSummary&)>& on_round) {
    Player player(engine, options);
    std::vector<RoundSummary> out;
    for (int r = 1; r <= options.rounds; ++r) {
        out.push_back(player.play_round(r));
        if (on_round) {
            on_round(out.back());
        }
        if (options.rewards_every > 0 && r % options.rewards_every == 0) {
            player.visit_rewards();
        } else if (r < options.rounds) {
            player.restart();
        }
    }
    return out;
}

} // namespace app
