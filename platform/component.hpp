#pragma once
// The base of every behaviour on a scene object. The engine calls the hooks in the order of its
// frame loop and lifecycle rules; a component never calls its own hooks. A *live* component is
// an enabled component on an object that is active in the hierarchy.

#include "platform/handle.hpp"
#include "platform/operation.hpp"
#include "platform/timed_sequence.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace platform {

class Engine;
class GameObject;

class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    GameObject& game_object() const { return *object_; }
    Engine& engine() const { return *engine_; }

    bool enabled() const { return enabled_; }
    /// Enables or disables this component; the enabled/disabled hooks run inside the call.
    void set_enabled(bool enabled);
    /// Enabled, and its object active in the hierarchy.
    bool live() const;

    /// The type's own name ("Gmanager", "AudioSource").
    std::string type_name() const;
    /// The operations buttons and animation events may call by name.
    virtual std::span<const Operation> operations() const { return {}; }
    /// The named reference fields this component declared, in declaration order.
    const std::vector<const FieldBase*>& fields() const { return fields_; }

protected:
    /// For constructors: whether the component starts enabled (no hooks, nothing journaled).
    void set_initially_enabled(bool enabled) { enabled_ = enabled; }
    /// Starts a timed sequence owned by this component: runs it to its first wait at once.
    void start(TimedSequence sequence);

    // Hooks, in the order the engine calls them over a component's life.
    virtual void on_created() {}
    virtual void on_enabled() {}
    virtual void on_first_frame() {}
    // A type that keeps the empty frame or physics-step hook is taken off that hook's list the
    // first time the engine calls it, so frames cost nothing for the components that do nothing.
    virtual void on_physics_step() { no_physics_hook_ = true; }
    virtual void on_tap() {}
    virtual void on_trigger_enter(GameObject& /*other*/) {}
    virtual void on_frame() { no_frame_hook_ = true; }
    virtual void on_disabled() {}
    virtual void on_destroyed() {}

    /// Lets cameras journal their switches; called after every change of the enabled flag.
    virtual void on_enabled_flag_changed() {}

private:
    friend class Engine;
    friend class GameObject;

    GameObject* object_ = nullptr;
    Engine* engine_ = nullptr;
    const std::type_info* type_ = nullptr;
    std::vector<const FieldBase*> fields_;
    bool enabled_ = true;
    bool created_ = false;        // created hook has run (once ever)
    bool enabled_hook_ran_ = false; // enabled hook ran and no disabled hook since
    bool started_ = false;        // first-frame hook has run (once ever)
    bool first_frame_queued_ = false;
    std::uint64_t first_frame_due_ = 0; // frame number from which the first-frame hook may run
    bool destroyed_ = false;
    bool no_frame_hook_ = false;   // its type keeps the empty frame hook
    bool no_physics_hook_ = false; // its type keeps the empty physics-step hook
    std::uint32_t sequences_ = 0; // timed sequences owned and not yet ended
};

} // namespace platform
