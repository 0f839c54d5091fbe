/*
 * Implements the scene object's tree lookups, transform math and state changes. Changes to the
 * tag, the active flag, the component list or destruction are passed on to the engine, which the
 * object holds by plain pointer. World transforms are not cached: each query walks the parent
 * chain, so its cost grows with depth.
 */
#include "platform/game_object.hpp"

#include "platform/engine.hpp"

namespace platform {

GameObject::GameObject(Engine& engine, std::string name, ObjectId id, int scene)
    : engine_(&engine), name_(std::move(name)), id_(id), scene_(scene) {}

GameObject::~GameObject() = default;

void GameObject::set_tag(std::string_view tag) {
    // Checked before the write, so a refused tag leaves the old one in place.
    if (!engine_->tag_defined(tag)) {
        throw ConfigError("tag \"" + std::string(tag) + "\" is not in the tag list; define it");
    }
    tag_ = tag;
    engine_->record(EffectKind::TagSet, *this, tag);
}

void GameObject::set_active(bool active) {
    if (active_self_ == active) {
        return;
    }
    // The flag is stored before the engine is told, so code run from that call already reads the
    // new value.
    active_self_ = active;
    engine_->record(active ? EffectKind::ObjectActivated : EffectKind::ObjectDeactivated, *this);
    engine_->object_activation_changed(*this);
}

GameObject& GameObject::child(std::size_t index) const {
    if (index >= children_.size()) {
        throw ConfigError("\"" + name_ + "\" has " + std::to_string(children_.size()) +
                          " children, needs a child at index " + std::to_string(index));
    }
    return *children_[index];
}

GameObject* GameObject::find_descendant(std::string_view name) const {
    // A child's whole subtree is searched before its next sibling, and the starting object itself
    // is never matched.
    for (GameObject* c : children_) {
        if (c->name_ == name) {
            return c;
        }
        if (GameObject* d = c->find_descendant(name)) {
            return d;
        }
    }
    return nullptr;
}

Quat GameObject::world_rotation() const {
    return parent_ == nullptr ? local_rotation_ : parent_->world_rotation() * local_rotation_;
}

Vec3 GameObject::to_world(Vec3 p) const {
    // Scale, then rotation, then translation: with scale 2, no rotation and position (5,0,0),
    // point (1,0,0) becomes (7,0,0) in the parent's space.
    const Vec3 scaled{p.x * local_scale_.x, p.y * local_scale_.y, p.z * local_scale_.z};
    const Vec3 in_parent = rotate(local_rotation_, scaled) + local_position_;
    return parent_ == nullptr ? in_parent : parent_->to_world(in_parent);
}

Vec3 GameObject::world_position() const {
    // The position is already in the parent's space, so this object's own rotation and scale play
    // no part.
    return parent_ == nullptr ? local_position_ : parent_->to_world(local_position_);
}

void GameObject::set_world_position(Vec3 p) {
    if (parent_ == nullptr) {
        local_position_ = p;
        return;
    }
    // Invert the parent's transform: rotation, then scale.
    const Quat r = parent_->world_rotation();
    // The conjugate equals the inverse only for a unit quaternion, so rotations must be
    // normalized.
    const Quat inverse{r.w, -r.x, -r.y, -r.z};
    Vec3 local = rotate(inverse, p - parent_->world_position());
    Vec3 scale{1, 1, 1};
    for (const GameObject* a = parent_; a != nullptr; a = a->parent_) {
        scale = {scale.x * a->local_scale_.x, scale.y * a->local_scale_.y,
                 scale.z * a->local_scale_.z};
    }
    // An axis with zero scale gets 0 instead of a division by zero. With an unrotated root parent
    // at x = 10 and scale 2, a target x of 14 gives local x = 2.
    local_position_ = {scale.x != 0 ? local.x / scale.x : 0, scale.y != 0 ? local.y / scale.y : 0,
                       scale.z != 0 ? local.z / scale.z : 0};
}

Component& GameObject::attach(std::unique_ptr<Component> component, const std::type_info& type) {
    Component& c = *component;
    c.type_ = &type;
    // Claims the fields registered while this component was being constructed; this also empties
    // the list for the next one.
    c.fields_ = detail::take_constructed_fields();
    // The reference taken above stays valid, since moving the pointer does not move the component.
    components_.push_back(std::move(component));
    engine_->attached(*this, c);
    return c;
}

void GameObject::throw_missing(const std::type_info& type) const {
    std::string wanted = type.name();
    throw ConfigError("\"" + name_ + "\" carries no component of type " + wanted +
                      "; add it in the scene");
}

void GameObject::destroy() { engine_->mark_destroy(*this); }

} // namespace platform
