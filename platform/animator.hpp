#pragma once
// Animators: named triggers (set until a transition consumes them or they are cleared) and flags,
// driving a small controller of states entered on triggers. Each state plays a clip: a length
// and timed tracks of events (operation names called on every component of the animator's
// object), active flags of children, and transform keys (camera moves, poses). The trigger
// names are the contract between the game's components and the clips built by the scenes.

#include "platform/component.hpp"
#include "platform/math.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

/// Path of child indices from the animator's object; empty means the object itself.
using ChildPath = std::vector<int>;

struct ClipEvent {
    double time = 0; ///< seconds from the clip start
    std::string operation;
    std::optional<int> argument;
};

struct ActiveKey {
    double time = 0;
    ChildPath target;
    bool active = true;
};

struct TransformKey {
    double time = 0;
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
};

/// Which parts of the target's local transform a track drives.
enum TransformParts : unsigned {
    kPosition = 1u << 0,
    kRotation = 1u << 1,
    kScale = 1u << 2,
    kPose = kPosition | kRotation,
};

struct TransformTrack {
    ChildPath target;
    std::vector<TransformKey> keys; ///< in time order; interpolated linearly between keys
    unsigned parts = kPose;         ///< TransformParts bits
};

struct AnimationClip {
    std::string name;
    double length = 1.0; ///< seconds
    bool loop = false;
    std::vector<ClipEvent> events;
    std::vector<ActiveKey> active_keys;
    std::vector<TransformTrack> transforms;
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip; ///< may be empty: the state just holds
    std::string next; ///< state entered when a non-looping clip ends; "" holds the last frame
};

struct AnimatorTransition {
    std::string from; ///< "" for any state
    std::string trigger;
    std::string to;
};

struct AnimatorController {
    std::string name;
    std::vector<AnimatorState> states; ///< states[0] is the default state
    std::vector<AnimatorTransition> transitions;
    std::vector<std::string> triggers; ///< every trigger the game may set or clear
    std::vector<std::string> flags;    ///< flag parameters, false by default
    /// Triggers that send the object away (a panel's hide or reset): from the moment one is set
    /// until another trigger is, the buttons the object carries take no press.
    std::vector<std::string> leaving_triggers;
};

class Animator final : public Component {
public:
    explicit Animator(std::shared_ptr<const AnimatorController> controller = {});

    void set_controller(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController* controller() const { return controller_.get(); }

    /// Sets `trigger` until a transition consumes it or it is cleared.
    void set_trigger(std::string_view trigger);
    void clear_trigger(std::string_view trigger);
    void set_flag(std::string_view flag, bool value);

    bool trigger_set(std::string_view trigger) const;
    bool flag(std::string_view flag) const;
    /// Name of the current state ("" without a controller).
    std::string_view state() const;
    /// Whether the last trigger set was one of the controller's leaving triggers.
    bool leaving() const { return leaving_; }
    /// Seconds since the current state was entered.
    double state_time() const { return state_time_; }

    /// Called by the engine once a frame, after the frame hooks.
    void evaluate(double dt);

protected:
    void on_enabled() override;

private:
    int parameter(const std::vector<std::string>& names, std::string_view name) const;
    int parameter_state(std::string_view name) const;
    void reset();
    void enter(int state);
    void play_range(double from, double to);
    void apply_transforms(double t);
    GameObject* resolve(const ChildPath& path) const;

    /// Names the controller's transitions and states refer to, resolved to indices when it is
    /// set, so a frame compares no strings.
    void resolve_names();

    /// A transition by index. `from` is the first state of the name it leaves (-1: any state;
    /// -2: a name no state has, so it never fires); `to` is -1 for a name no state has.
    struct Route {
        int from = -1;
        int trigger = -1;
        int to = -1;
    };

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<Route> routes_;
    std::vector<int> state_keys_; ///< per state: the first state of its name
    std::vector<int> next_;       ///< per state: its next state; -1 none, -2 a missing name
    std::vector<bool> triggers_;
    int triggers_set_ = 0; ///< how many of triggers_ are set: with none, no transition can fire

    // A state is *held* once its clip (if any) has ended with nowhere to go and every key and
    // event of it lies behind: a frame then only adds to the state time and writes the clip's
    // last pose again, which is worked out once.
    std::vector<double> held_from_; ///< per state: the state time from which it can be held
    std::vector<double> last_key_;  ///< per state: the time of its last active key or event
    struct HeldPose {
        const TransformTrack* track = nullptr;
        TransformKey pose;
    };
    std::vector<HeldPose> held_poses_; ///< the clip's last pose, for the state held_for_
    int held_for_ = -1;
    bool held() const;
    void write_held_poses();
    std::vector<bool> flags_;
    int state_ = 0;
    double state_time_ = 0;
    bool needs_entry_ = true;
    bool leaving_ = false;
};

} // namespace platform
