#include "platform/handle.hpp"

#include "platform/game_object.hpp"

#include <utility>

namespace platform {

namespace {
// Fields constructed since the last hand-over; add_component hands them to the new component.
thread_local std::vector<const FieldBase*> constructed_fields;
} // namespace

FieldBase::FieldBase(const char* name, Need need) : name_(name), need_(need) {
    constructed_fields.push_back(this);
}

namespace detail {

std::vector<const FieldBase*> take_constructed_fields() {
    return std::exchange(constructed_fields, {});
}

void throw_unassigned(const char* field) {
    throw ConfigError(std::string(field) + " is unassigned; assign it in the scene");
}

void throw_gone(const char* field) {
    throw ConfigError(std::string(field) + " refers to an object that no longer exists");
}

void throw_index(const char* field, std::size_t index, std::size_t size) {
    // An index computed from a negative number arrives wrapped; say it as the game meant it.
    const auto signed_index = static_cast<long long>(index);
    if (signed_index < 0) {
        throw ConfigError(std::string(field) + " has no entry " + std::to_string(signed_index) +
                          " (" + std::to_string(size) + " entries)");
    }
    throw ConfigError(std::string(field) + " has " + std::to_string(size) + " entries, needs " +
                      std::to_string(index + 1) + ": assign them in the scene");
}

GameObject& object_of(GameObject& object) { return object; }
GameObject& object_of(Component& component) { return component.game_object(); }
Engine& engine_of(GameObject& object) { return object.engine(); }
ObjectId id_of(const GameObject& object) { return object.id(); }

} // namespace detail
} // namespace platform
