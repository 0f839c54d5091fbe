#include "bench/synthetic_scene.hpp"

#include "platform/animator.hpp"
#include "platform/audio_source.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace bench {
namespace {

using platform::Vec3;

constexpr std::string_view kBoardName = "ActivityBoard";
constexpr std::string_view kStartleTrigger = "startle";

// Pupils sit in rows of five: a row's first pupil is a root, the next three sit under it and
// the fifth under the fourth, so transforms chain up to three deep.
constexpr int kRowLength = 5;
constexpr float kRowSpacing = 2.0f;  // scene units between rows
constexpr float kSeatSpacing = 0.8f; // scene units between neighbours in a row

// Waits between fidgets, picked by pupil; the short ones resume every few frames.
constexpr std::array kFidgetWaits = {0.7, 0.05, 0.3, 0.1, 0.55, 0.2, 0.45, 0.07}; // seconds
// Time between startles of an animated pupil.
constexpr std::array kFrightPeriods = {1.3, 2.1, 3.4, 0.9}; // seconds
constexpr int kFidgetsPerSqueak = 3;

constexpr float kBobHeight = 0.05f;     // scene units
constexpr float kBobRate = 2.5f;        // radians per second
constexpr float kSwayStiffness = 30.0f; // per second squared
constexpr float kSwayDamping = 4.0f;    // per second
constexpr float kLeanPull = 0.1f;       // share of the offset from the parent a child leans by
constexpr float kStartleKick = 0.6f;    // scene units per second
constexpr float kFidgetTurn = 15.0f;    // degrees either way

constexpr double kIdleLength = 1.0;     // seconds; blinks at a quarter and three quarters
constexpr double kStartleLength = 0.4;  // seconds
constexpr float kJoltHeight = 0.3f;     // scene units at the top of a startle
constexpr float kJoltLean = -10.0f;     // degrees of pitch at the top of a startle
constexpr double kMurmurLength = 3.0;   // seconds, looping
constexpr double kSqueakLength = 0.3;   // seconds

class ActivityBoard final : public platform::Component {
public:
    SceneActivity activity;
};

struct PupilDef {
    double fidget_wait = 0.5;   ///< seconds between fidgets
    double fright_period = 2.0; ///< seconds between startles, for pupils with an animator
    float bob_phase = 0;        ///< radians
};

class Pupil final : public platform::Component {
public:
    explicit Pupil(PupilDef def) : def_(def) {}

    platform::Ref<ActivityBoard> board{"board"};
    platform::Ref<platform::Animator> animator{"animator", platform::Need::Optional};
    platform::Ref<platform::AudioSource> squeak{"squeak", platform::Need::Optional};

    /// Idle-clip event.
    void Blink() { ++tally().blinks; }
    /// Startle-clip event: the jolt that the sway spring then settles.
    void Startled() {
        ++tally().startle_events;
        sway_velocity_ += kStartleKick;
    }

    std::span<const platform::Operation> operations() const override {
        static constexpr platform::Operation kOps[] = {
            platform::op<&Pupil::Blink>("Blink"),
            platform::op<&Pupil::Startled>("Startled"),
        };
        return kOps;
    }

protected:
    void on_created() override { seat_ = game_object().local_position(); }

    void on_first_frame() override { start(fidget()); }

    void on_physics_step() override {
        ++tally().physics_steps;
        const auto dt = static_cast<float>(engine().delta_time());
        const float pull = -kSwayStiffness * (sway_ - lean_) - kSwayDamping * sway_velocity_;
        sway_velocity_ += pull * dt;
        sway_ += sway_velocity_ * dt;
    }

    void on_frame() override {
        ++tally().frame_hooks;
        bob_time_ += engine().delta_time();
        const float bob = kBobHeight * std::sin(static_cast<float>(bob_time_) * kBobRate +
                                                def_.bob_phase);
        platform::GameObject& self = game_object();
        self.set_local_position(seat_ + Vec3{sway_, bob, 0});
        if (const platform::GameObject* parent = self.parent()) {
            lean_ = kLeanPull * (parent->world_position().x - self.world_position().x);
        }
        if (animator.assigned()) {
            fright_ += engine().delta_time();
            if (fright_ >= def_.fright_period) {
                fright_ -= def_.fright_period;
                animator->set_trigger(kStartleTrigger);
                ++tally().startles_set;
            }
        }
    }

private:
    platform::TimedSequence fidget() {
        for (;;) {
            co_await platform::wait_seconds(def_.fidget_wait);
            ++tally().resumes;
            ++fidgets_;
            const float turn = engine().random().range(-kFidgetTurn, kFidgetTurn);
            game_object().set_local_rotation(platform::euler_degrees(0, turn, 0));
            if (squeak.assigned() && fidgets_ % kFidgetsPerSqueak == 0) {
                squeak->play();
                ++tally().squeaks_played;
            }
        }
    }

    SceneActivity& tally() { return board->activity; }

    PupilDef def_;
    Vec3 seat_{};
    double bob_time_ = 0;
    double fright_ = 0;
    float sway_ = 0;
    float sway_velocity_ = 0;
    float lean_ = 0;
    int fidgets_ = 0;
};

std::shared_ptr<const platform::AudioClip> make_clip(std::string name, double length) {
    return std::make_shared<const platform::AudioClip>(std::move(name), length);
}

std::shared_ptr<const platform::AnimatorController> make_pupil_controller() {
    auto idle = std::make_shared<platform::AnimationClip>();
    idle->name = "pupil_idle";
    idle->length = kIdleLength;
    idle->loop = true;
    idle->events = {{0.25 * kIdleLength, "Blink", std::nullopt},
                    {0.75 * kIdleLength, "Blink", std::nullopt}};

    // The startle pose snaps the pupil up and back like the game's camera moves; the pupil's
    // frame hook takes the seat again once the clip is over.
    auto startle = std::make_shared<platform::AnimationClip>();
    startle->name = "pupil_startle";
    startle->length = kStartleLength;
    startle->events = {{0.25 * kStartleLength, "Startled", std::nullopt}};
    const platform::Quat lean_back = platform::euler_degrees(kJoltLean, 0, 0);
    platform::TransformTrack jolt; // on the pupil itself
    jolt.keys = {{0.0, {0, 0, 0}, {}},
                 {0.5 * kStartleLength, {0, kJoltHeight, 0}, lean_back},
                 {kStartleLength, {0, 0, 0}, {}}};
    startle->transforms = {std::move(jolt)};

    auto controller = std::make_shared<platform::AnimatorController>();
    controller->name = "pupil";
    controller->states = {{"idle", idle, ""}, {"startle", startle, "idle"}};
    controller->transitions = {{"", std::string(kStartleTrigger), "startle"}};
    controller->triggers = {std::string(kStartleTrigger)};
    return controller;
}

// Longer than a std::string keeps inline, as the game's object names mostly are, so a frame
// that copies a name (into an effect, a log line) allocates and the test sees it.
std::string pupil_name(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "Classroom_Pupil_%03d", i);
    return name;
}

void build(platform::Engine& engine, int pupils) {
    ActivityBoard& board =
        engine.create_object(std::string(kBoardName)).add_component<ActivityBoard>();
    const auto controller = make_pupil_controller();
    const auto murmur = make_clip("classroom_murmur_loop", kMurmurLength);
    const auto squeak = make_clip("chair_squeak_short", kSqueakLength);

    platform::GameObject* row = nullptr;
    platform::GameObject* fourth = nullptr;
    for (int i = 0; i < pupils; ++i) {
        const int seat = i % kRowLength;
        platform::GameObject* parent = seat == 0 ? nullptr : seat == 4 ? fourth : row;
        platform::GameObject& o = engine.create_object(pupil_name(i), parent);
        if (seat == 0) {
            row = &o;
            o.set_local_position({0, 0, kRowSpacing * static_cast<float>(i / kRowLength)});
        } else {
            o.set_local_position({kSeatSpacing * static_cast<float>(seat), 0, 0});
        }
        if (seat == 3) {
            fourth = &o;
        }

        const auto pick = static_cast<std::size_t>(i);
        Pupil& pupil = o.add_component<Pupil>(PupilDef{
            .fidget_wait = kFidgetWaits[pick % kFidgetWaits.size()],
            .fright_period = kFrightPeriods[(pick / 4) % kFrightPeriods.size()],
            .bob_phase = 0.37f * static_cast<float>(i),
        });
        pupil.board = board;
        if (i % 4 == 1) {
            pupil.animator = o.add_component<platform::Animator>(controller);
        }
        if (i % 8 == 0) {
            o.add_component<platform::AudioSource>(
                platform::AudioSourceDef{.clip = murmur, .volume = 0.3f, .loop = true,
                                         .play_on_start = true});
        } else if (i % 8 == 4) {
            pupil.squeak =
                o.add_component<platform::AudioSource>(platform::AudioSourceDef{.clip = squeak});
        }
    }
}

} // namespace

void build_synthetic_scene(platform::Engine& engine, int pupils) {
    engine.register_scene(kSyntheticSceneIndex, "synthetic_classroom",
                          [pupils](platform::Engine& e) { build(e, pupils); });
    engine.load_scene(kSyntheticSceneIndex);
}

const SceneActivity* synthetic_scene_activity(const platform::Engine& engine) {
    if (engine.current_scene() != kSyntheticSceneIndex) {
        return nullptr;
    }
    const platform::GameObject* o = engine.find(kBoardName);
    const auto* b = o != nullptr ? o->get_component<ActivityBoard>() : nullptr;
    return b != nullptr ? &b->activity : nullptr;
}

} // namespace bench
