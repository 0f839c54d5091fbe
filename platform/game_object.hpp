#pragma once
// Scene objects: a name, a tag, an active flag, ordered children, a transform and components.
// An object under an inactive parent is inactive whatever its own flag; the engine keeps the
// resulting "active in hierarchy" flag cached and runs the enabled/disabled hooks of everything
// whose flag changes, inside the call that changed it.

#include "platform/component.hpp"
#include "platform/handle.hpp"
#include "platform/math.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace platform {

class Engine;

class GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    const std::string& name() const { return name_; }
    const std::string& tag() const { return tag_; }
    /// Sets the tag; a ConfigError when the tag is not in the engine's tag list.
    void set_tag(std::string_view tag);

    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    /// Activates or deactivates; hooks of everything whose state changes run inside the call.
    void set_active(bool active);

    GameObject* parent() const { return parent_; }
    std::size_t child_count() const { return children_.size(); }
    /// Child `index` (from 0); a ConfigError when there is no such child.
    GameObject& child(std::size_t index) const;
    const std::vector<GameObject*>& children() const { return children_; }
    /// The first descendant with this name (depth first), or nullptr.
    GameObject* find_descendant(std::string_view name) const;

    // Transform.
    Vec3 local_position() const { return local_position_; }
    void set_local_position(Vec3 p) { local_position_ = p; }
    Quat local_rotation() const { return local_rotation_; }
    void set_local_rotation(Quat q) { local_rotation_ = q; }
    Vec3 local_scale() const { return local_scale_; }
    void set_local_scale(Vec3 s) { local_scale_ = s; }
    Vec3 world_position() const;
    Quat world_rotation() const;
    /// Moves the object so that its world position becomes `p`.
    void set_world_position(Vec3 p);
    /// Scene point of a local point of this object.
    Vec3 to_world(Vec3 local_point) const;

    /// Adds a component, constructed in place. On an active object outside a scene build its
    /// created and enabled hooks run inside the call.
    template <class T, class... Args> T& add_component(Args&&... args);

    /// The first component of type T (or derived from it), or nullptr.
    template <class T> T* get_component() const {
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get())) {
                return t;
            }
        }
        return nullptr;
    }
    /// The first component of type T; a ConfigError naming the object when there is none.
    template <class T> T& require_component() const {
        if (T* t = get_component<T>()) {
            return *t;
        }
        throw_missing(typeid(T));
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// Marks the object, its children and components for destruction at the next commit.
    void destroy();
    bool destroy_pending() const { return destroy_pending_; }
    Engine& engine() const { return *engine_; }
    ObjectId id() const { return id_; }
    /// Build index of the scene the object belongs to (-1 for objects made outside a scene load).
    int scene() const { return scene_; }
    bool kept_across_loads() const { return kept_; }

private:
    friend class Engine;
    GameObject(Engine& engine, std::string name, ObjectId id, int scene);

    Component& attach(std::unique_ptr<Component> component, const std::type_info& type);
    [[noreturn]] void throw_missing(const std::type_info& type) const;

    Engine* engine_;
    std::string name_;
    std::string tag_ = "Untagged";
    ObjectId id_;
    int scene_;
    bool active_self_ = true;
    bool active_in_hierarchy_ = true;
    bool destroy_pending_ = false;
    bool kept_ = false;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Vec3 local_position_{};
    Quat local_rotation_{};
    Vec3 local_scale_{1, 1, 1};
};

template <class T, class... Args> T& GameObject::add_component(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from platform::Component");
    detail::take_constructed_fields(); // drop strays from handles built outside a component
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    attach(std::move(component), typeid(T));
    return ref;
}

} // namespace platform
