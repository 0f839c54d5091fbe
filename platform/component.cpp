/*
 * Switches a component on or off and derives its readable type name; the engine runs the resulting
 * enabled and disabled hooks.
 */
#include "platform/component.hpp"

#include "platform/engine.hpp"
#include "platform/game_object.hpp"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace platform {

bool Component::live() const { return enabled_ && object_->active_in_hierarchy() && !destroyed_; }

void Component::set_enabled(bool enabled) {
    // Setting the same value again must not run hooks or journal twice.
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    // While a scene is being built the hooks wait for the whole scene (Engine::apply_scene_load).
    if (object_->active_in_hierarchy() && !destroyed_ && !engine_->building_) {
        if (enabled) {
            engine_->activate_component(*this);
        } else {
            engine_->deactivate_component(*this);
        }
    }
    // Runs even for inactive objects and during scene building.
    on_enabled_flag_changed();
}

std::string Component::type_name() const {
    if (type_ == nullptr) {
        return "Component";
    }
    int status = 0;
    // The demangler allocates with malloc, hence std::free.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type_->name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type_->name();
    // Keeps what follows the last scope: platform::Camera becomes Camera.
    const auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

} // namespace platform
