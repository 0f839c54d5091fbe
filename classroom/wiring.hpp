#pragma once
// Small words for what the classroom does to its scene objects all the time: set a trigger on
// an object's animator, switch an object's camera, write an object's label. Each throws a
// ConfigError naming the object when it lacks the component, like every other scene mistake.
//
// A scene mistake ends the operation it is met in. Where that would leave a round stuck (an
// answer that never hides, a round end that never shows), the step that may fail runs through
// `carry_on`: its error is reported like any other, and the operation goes on.

#include "platform/animator.hpp"
#include "platform/audio_source.hpp"
#include "platform/camera.hpp"
#include "platform/config_error.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/handle.hpp"
#include "platform/ui.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace game {

inline void set_trigger(platform::GameObject& object, std::string_view trigger) {
    object.require_component<platform::Animator>().set_trigger(trigger);
}

inline void clear_trigger(platform::GameObject& object, std::string_view trigger) {
    object.require_component<platform::Animator>().clear_trigger(trigger);
}

inline void enable_camera(platform::GameObject& object, bool enabled) {
    object.require_component<platform::Camera>().set_enabled(enabled);
}

inline void stop_if_playing(platform::AudioSource& source) {
    if (source.is_playing()) {
        source.stop();
    }
}

/// Runs one step of a longer operation of `owner`; a configuration error in it is reported (one
/// log line naming `owner`) and the operation goes on after the step.
template <class Step> void carry_on(platform::Component& owner, Step&& step) {
    try {
        step();
    } catch (const platform::ConfigError& error) {
        owner.engine().report(&owner, error);
    }
}

/// Entry `index` of a list indexed by a number of the game (a question, a group). A number below
/// 0 is named as it is; the list itself counts in unsigned positions.
template <class T> T& entry(const platform::RefList<T>& list, std::int32_t index) {
    if (index < 0) {
        throw platform::ConfigError(std::string(list.name()) + " has no entry " +
                                    std::to_string(index) + "; its entries count from 0");
    }
    return list[static_cast<std::size_t>(index)];
}

} // namespace game
