#pragma once
// Small words for what the classroom does to its scene objects all the time: set a trigger on
// an object's animator, switch an object's camera, write an object's label. Each throws a
// ConfigError naming the object when it lacks the component, like every other scene mistake.

#include "platform/animator.hpp"
#include "platform/audio_source.hpp"
#include "platform/camera.hpp"
#include "platform/game_object.hpp"
#include "platform/ui.hpp"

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

} // namespace game
