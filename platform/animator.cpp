#include "platform/animator.hpp"

#include "platform/engine.hpp"
#include "platform/game_object.hpp"

#include <algorithm>
#include <limits>

namespace platform {

namespace {
constexpr int kMaxEntriesPerFrame = 8; // guards chains of zero-length clips
/// Frame times add up with rounding: a key at the clip's very end must fire in the frame that
/// ends the clip, so "has the clip reached t" allows this much slack, the same everywhere.
constexpr double kClipEpsilon = 1e-6; // seconds

/// Whether a key at `t` lies in the stretch of clip time (from, to] that a frame covers.
bool in_range(double t, double from, double to) {
    return t > from + kClipEpsilon && t <= to + kClipEpsilon;
}

/// A track's pose at clip time `t`: between the last key at or before `t` and the next.
TransformKey pose_at(const TransformTrack& track, double t) {
    const auto& keys = track.keys;
    std::size_t k = 0;
    while (k + 1 < keys.size() && keys[k + 1].time <= t) {
        ++k;
    }
    const TransformKey& a = keys[k];
    const TransformKey& b = k + 1 < keys.size() ? keys[k + 1] : keys[k];
    const double span = b.time - a.time;
    const auto f = static_cast<float>(span > 0 && t > a.time ? (t - a.time) / span : 0.0);
    return {t, lerp(a.position, b.position, f), nlerp(a.rotation, b.rotation, f),
            lerp(a.scale, b.scale, f)};
}

/// Writes the parts of `pose` that `track` drives.
void put_pose(GameObject& target, const TransformTrack& track, const TransformKey& pose) {
    if (track.parts & kPosition) {
        target.set_local_position(pose.position);
    }
    if (track.parts & kRotation) {
        target.set_local_rotation(pose.rotation);
    }
    if (track.parts & kScale) {
        target.set_local_scale(pose.scale);
    }
}
} // namespace

Animator::Animator(std::shared_ptr<const AnimatorController> controller) {
    set_controller(std::move(controller));
}

void Animator::set_controller(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    resolve_names();
    reset();
}

void Animator::resolve_names() {
    routes_.clear();
    state_keys_.clear();
    next_.clear();
    held_from_.clear();
    last_key_.clear();
    held_poses_.clear();
    held_for_ = -1;
    if (!controller_) {
        return;
    }
    const auto state_index = [&](std::string_view name) {
        for (std::size_t i = 0; i < controller_->states.size(); ++i) {
            if (controller_->states[i].name == name) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    for (const AnimatorState& st : controller_->states) {
        state_keys_.push_back(state_index(st.name));
        const int next = st.next.empty() ? -1 : state_index(st.next);
        next_.push_back(st.next.empty() ? -1 : next >= 0 ? next : -2);
        constexpr double kNever = std::numeric_limits<double>::infinity();
        double held_from = -kNever;
        double last_key = -kNever;
        if (st.clip) {
            held_from = st.clip->loop || !st.next.empty() ? kNever : st.clip->length;
            for (const ActiveKey& key : st.clip->active_keys) {
                last_key = std::max(last_key, key.time);
            }
            for (const ClipEvent& event : st.clip->events) {
                last_key = std::max(last_key, event.time);
            }
        }
        held_from_.push_back(held_from);
        last_key_.push_back(last_key);
    }
    for (const AnimatorTransition& t : controller_->transitions) {
        Route r;
        r.from = t.from.empty() ? -1 : state_index(t.from);
        if (!t.from.empty() && r.from < 0) {
            r.from = -2;
        }
        r.trigger = parameter(controller_->triggers, t.trigger);
        r.to = state_index(t.to);
        routes_.push_back(r);
    }
}

void Animator::reset() {
    triggers_.assign(controller_ ? controller_->triggers.size() : 0, false);
    triggers_set_ = 0;
    flags_.assign(controller_ ? controller_->flags.size() : 0, false);
    state_ = 0;
    state_time_ = 0;
    needs_entry_ = true;
}

void Animator::on_enabled() {
    // Re-enabling an animator (its object reactivated) starts it over from the default state.
    reset();
}

int Animator::parameter(const std::vector<std::string>& names, std::string_view name) const {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Animator::set_trigger(std::string_view trigger) {
    engine().record(EffectKind::TriggerSet, game_object(), trigger);
    const int i = controller_ ? parameter(controller_->triggers, trigger) : -1;
    if (i < 0) {
        throw ConfigError("the animator of \"" + game_object().name() + "\" has no trigger \"" +
                          std::string(trigger) + "\"");
    }
    if (!triggers_[static_cast<std::size_t>(i)]) {
        triggers_[static_cast<std::size_t>(i)] = true;
        ++triggers_set_;
    }
    leaving_ = parameter(controller_->leaving_triggers, trigger) >= 0;
}

void Animator::clear_trigger(std::string_view trigger) {
    engine().record(EffectKind::TriggerCleared, game_object(), trigger);
    const int i = controller_ ? parameter(controller_->triggers, trigger) : -1;
    if (i < 0) {
        throw ConfigError("the animator of \"" + game_object().name() + "\" has no trigger \"" +
                          std::string(trigger) + "\"");
    }
    if (triggers_[static_cast<std::size_t>(i)]) {
        triggers_[static_cast<std::size_t>(i)] = false;
        --triggers_set_;
    }
}

void Animator::set_flag(std::string_view flag, bool value) {
    engine().record(EffectKind::FlagSet, game_object(), flag, value);
    const int i = controller_ ? parameter(controller_->flags, flag) : -1;
    if (i < 0) {
        throw ConfigError("the animator of \"" + game_object().name() + "\" has no flag \"" +
                          std::string(flag) + "\"");
    }
    flags_[static_cast<std::size_t>(i)] = value;
}

bool Animator::trigger_set(std::string_view trigger) const {
    const int i = controller_ ? parameter(controller_->triggers, trigger) : -1;
    return i >= 0 && triggers_[static_cast<std::size_t>(i)];
}

bool Animator::flag(std::string_view flag) const {
    const int i = controller_ ? parameter(controller_->flags, flag) : -1;
    return i >= 0 && flags_[static_cast<std::size_t>(i)];
}

std::string_view Animator::state() const {
    if (!controller_ || controller_->states.empty()) {
        return {};
    }
    return controller_->states[static_cast<std::size_t>(state_)].name;
}

GameObject* Animator::resolve(const ChildPath& path) const {
    GameObject* o = &game_object();
    for (const int index : path) {
        if (index < 0 || static_cast<std::size_t>(index) >= o->child_count()) {
            throw ConfigError("a clip of \"" + game_object().name() +
                              "\" names a child that does not exist");
        }
        o = &o->child(static_cast<std::size_t>(index));
    }
    return o;
}

void Animator::enter(int state) {
    state_ = state;
    state_time_ = 0;
    play_range(-1.0, 0.0); // keys and events at time 0 belong to the entering frame
}

void Animator::play_range(double from, double to) {
    const auto& st = controller_->states[static_cast<std::size_t>(state_)];
    if (!st.clip) {
        return;
    }
    const AnimationClip& clip = *st.clip;
    for (const ActiveKey& key : clip.active_keys) {
        if (in_range(key.time, from, to)) {
            resolve(key.target)->set_active(key.active);
        }
    }
    apply_transforms(std::min(to, clip.length));
    for (const ClipEvent& event : clip.events) {
        if (in_range(event.time, from, to)) {
            engine().invoke(game_object(), event.operation, event.argument);
            if (!live()) {
                return; // the event switched this animator's object off
            }
        }
    }
}

void Animator::apply_transforms(double t) {
    const auto& st = controller_->states[static_cast<std::size_t>(state_)];
    for (const TransformTrack& track : st.clip->transforms) {
        if (!track.keys.empty()) {
            put_pose(*resolve(track.target), track, pose_at(track, t));
        }
    }
}

bool Animator::held() const {
    const auto s = static_cast<std::size_t>(state_);
    return state_time_ >= held_from_[s] && last_key_[s] <= state_time_ + kClipEpsilon;
}

void Animator::write_held_poses() {
    const auto& st = controller_->states[static_cast<std::size_t>(state_)];
    if (!st.clip) {
        return;
    }
    if (held_for_ != state_) {
        // The pose apply_transforms gives at the clip's end.
        held_poses_.clear();
        for (const TransformTrack& track : st.clip->transforms) {
            if (!track.keys.empty()) {
                held_poses_.push_back(HeldPose{&track, pose_at(track, st.clip->length)});
            }
        }
        held_for_ = state_;
    }
    for (const HeldPose& held : held_poses_) {
        put_pose(*resolve(held.track->target), *held.track, held.pose);
    }
}

void Animator::evaluate(double dt) {
    if (!controller_ || controller_->states.empty()) {
        return;
    }
    if (!needs_entry_ && triggers_set_ == 0 && dt >= 0 && held()) {
        // Nothing can fire, enter or wrap: the frame only keeps the clip's last pose.
        state_time_ += dt;
        write_held_poses();
        return;
    }
    // Objects are destroyed only when the engine commits, never inside an evaluation: what an
    // event can do to this animator is switch it or its object off.
    auto still_here = [&] { return live(); };

    bool transitioned = false;
    if (needs_entry_) {
        // A fresh (or re-enabled) animator starts in its default state; a trigger set before
        // this first evaluation may still move it on in the same frame.
        needs_entry_ = false;
        enter(0);
        transitioned = true;
        if (!still_here()) {
            return;
        }
    }
    {
        // One transition a frame: the first whose trigger is set, in controller order.
        bool moved = false;
        const int current = state_keys_[static_cast<std::size_t>(state_)];
        for (std::size_t i = 0; triggers_set_ > 0 && i < routes_.size(); ++i) {
            const Route& r = routes_[i];
            if (r.from != -1 && r.from != current) {
                continue;
            }
            const int trig = r.trigger;
            if (trig < 0 || !triggers_[static_cast<std::size_t>(trig)]) {
                continue;
            }
            // A transition to a state that is not there says so (and consumes nothing).
            const int to = r.to >= 0 ? r.to : parameter_state(controller_->transitions[i].to);
            triggers_[static_cast<std::size_t>(trig)] = false;
            --triggers_set_;
            enter(to);
            moved = true;
            break;
        }
        if (!still_here()) {
            return;
        }
        if (!transitioned && !moved) {
            const double from = state_time_;
            state_time_ += dt;
            play_range(from, state_time_);
            if (!still_here()) {
                return;
            }
        }
    }

    // A finished clip wraps when it loops and moves on to its next state when it has one.
    for (int entries = 0; entries < kMaxEntriesPerFrame; ++entries) {
        const auto& st = controller_->states[static_cast<std::size_t>(state_)];
        if (!st.clip || state_time_ + kClipEpsilon < st.clip->length) {
            return;
        }
        if (st.clip->loop && st.clip->length > 0) {
            state_time_ -= st.clip->length;
            play_range(-1.0, state_time_);
        } else if (const int next = next_[static_cast<std::size_t>(state_)]; next != -1) {
            enter(next >= 0 ? next : parameter_state(st.next));
        } else {
            return;
        }
        if (!still_here()) {
            return;
        }
    }
}

int Animator::parameter_state(std::string_view name) const {
    for (std::size_t i = 0; i < controller_->states.size(); ++i) {
        if (controller_->states[i].name == name) {
            return static_cast<int>(i);
        }
    }
    throw ConfigError("the controller \"" + controller_->name + "\" has no state \"" +
                      std::string(name) + "\"");
}

} // namespace platform
