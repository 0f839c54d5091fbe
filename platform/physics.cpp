/*
 * Keeps the settings, velocities and forces of bodies and colliders as data, and hands them to a
 * physics world when the engine has one. Enabling a component registers it with that world, and
 * disabling or destroying it takes it out again; registry_ is non-null just while it is
 * registered. Setters leave traces for the world to find: a revision count for changed settings, a
 * flag for a changed velocity and a running sum of forces. The static PhysicsRegistry accessors
 * read those traces, and the take_ ones also reset them, so each is consumed once.
 */
#include "platform/physics.hpp"

#include "platform/config_error.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"

#include <cmath>
#include <string>

namespace platform {

namespace {

void check_mass(float kilograms) {
    // Negating the comparison also rejects NaN, which fails every ordering test; isfinite then
    // stops infinity.
    if (!(kilograms > 0.0f) || !std::isfinite(kilograms)) {
        throw ConfigError("Rigidbody mass must be above 0 kg, got " + std::to_string(kilograms) +
                          ": give the body a positive mass");
    }
}

void check_size(float size, const char* what) {
    // Zero passes, so a flat box or a point-sized sphere is allowed; NaN and infinity throw as
    // negatives do.
    if (!(size >= 0.0f) || !std::isfinite(size)) {
        throw ConfigError(std::string("Collider ") + what + " must not be negative, got " +
                          std::to_string(size) + ": fix the collider's size in the scene");
    }
}

void check_box(Vec3 half_extents) {
    check_size(half_extents.x, "half extent x");
    check_size(half_extents.y, "half extent y");
    check_size(half_extents.z, "half extent z");
}

} // namespace

// --- registry --------------------------------------------------------------------------------

PhysicsRegistry* PhysicsRegistry::of(const Engine& engine) {
    // A null world casts to null, so callers need just one check for both no world and a world
    // that is not a registry.
    return dynamic_cast<PhysicsRegistry*>(engine.physics());
}

// Once cleared, neither on_disabled nor the destructor calls into a world that is gone.
void PhysicsRegistry::detach(Rigidbody& body) { body.registry_ = nullptr; }
void PhysicsRegistry::detach(Collider& collider) { collider.registry_ = nullptr; }

Vec3 PhysicsRegistry::take_force(Rigidbody& body) {
    const Vec3 force = body.pending_force_;
    body.pending_force_ = {};
    return force;
}

bool PhysicsRegistry::take_velocity_set(Rigidbody& body) {
    const bool set = body.velocity_set_;
    body.velocity_set_ = false;
    return set;
}

void PhysicsRegistry::store_velocity(Rigidbody& body, Vec3 velocity) {
    // Leaves velocity_set_ alone, so the world's own result is not reported back to it as a change
    // by the game.
    body.velocity_ = body.masked(velocity);
}

std::uint32_t PhysicsRegistry::revision(const Rigidbody& body) { return body.revision_; }
std::uint32_t PhysicsRegistry::revision(const Collider& collider) { return collider.revision_; }

// --- rigid bodies ----------------------------------------------------------------------------

Rigidbody::Rigidbody(RigidbodyDef def)
    : mass_(def.mass), use_gravity_(def.use_gravity), is_kinematic_(def.is_kinematic),
      constraints_(def.constraints) {
    check_mass(mass_);
}

Rigidbody::~Rigidbody() {
    // The engine tears objects down without hooks when it goes; leave the world tidy then too.
    if (registry_ != nullptr) {
        // Reached when on_disabled did not run first, since that clears registry_.
        registry_->remove_body(*this);
    }
}

void Rigidbody::set_mass(float kilograms) {
    check_mass(kilograms);
    if (kilograms != mass_) {
        mass_ = kilograms;
        ++revision_;
    }
}

void Rigidbody::set_use_gravity(bool use) {
    if (use != use_gravity_) {
        use_gravity_ = use;
        ++revision_;
    }
}

void Rigidbody::set_kinematic(bool kinematic) {
    if (kinematic != is_kinematic_) {
        is_kinematic_ = kinematic;
        ++revision_;
    }
}

Vec3 Rigidbody::masked(Vec3 v) const {
    // Only the position flags matter here; frozen rotation axes leave linear velocity unchanged.
    return {has_all(constraints_, Constraints::FreezePositionX) ? 0.0f : v.x,
            has_all(constraints_, Constraints::FreezePositionY) ? 0.0f : v.y,
            has_all(constraints_, Constraints::FreezePositionZ) ? 0.0f : v.z};
}

void Rigidbody::set_velocity(Vec3 velocity) {
    velocity_ = masked(velocity);
    velocity_set_ = true;
}

void Rigidbody::add_force(Vec3 force) {
    if (!game_object().active_in_hierarchy()) {
        return;
    }
    pending_force_ = pending_force_ + force;
}

void Rigidbody::set_constraints(Constraints constraints) {
    if (constraints == constraints_) {
        return; // the game frees the panes every frame of a throw; nothing to tell the world
    }
    constraints_ = constraints;
    const Vec3 kept = masked(velocity_);
    // Flags a change only if freezing removed some motion: with Y newly frozen, (3, -2, 1) becomes
    // (3, 0, 1) and is flagged, while (3, 0, 1) stays as it was.
    if (!(kept == velocity_)) {
        velocity_ = kept;
        velocity_set_ = true;
    }
}

void Rigidbody::on_enabled() {
    if (PhysicsRegistry* registry = PhysicsRegistry::of(engine())) {
        registry->add_body(*this);
        registry_ = registry; // only once it took us
    }
}

void Rigidbody::on_disabled() {
    pending_force_ = {}; // forces never reach a body across a pause
    if (registry_ != nullptr) {
        PhysicsRegistry* registry = registry_;
        // Cleared before the call, so the destructor cannot remove the body a second time even if
        // remove_body throws.
        registry_ = nullptr;
        registry->remove_body(*this);
    }
}

// --- colliders -------------------------------------------------------------------------------

Collider::Collider(ColliderDef def)
    : shape_(def.shape), half_extents_(def.half_extents), radius_(def.radius), center_(def.center),
      is_trigger_(def.is_trigger), raycast_target_(def.raycast_target) {
    // Both sizes are checked whatever the shape, so a box with a negative radius throws too.
    check_box(half_extents_);
    check_size(radius_, "radius");
    set_initially_enabled(def.enabled);
}

Collider::~Collider() {
    if (registry_ != nullptr) {
        registry_->remove_collider(*this);
    }
}

void Collider::set_box(Vec3 half_extents) {
    check_box(half_extents);
    shape_ = ColliderShape::Box;
    half_extents_ = half_extents;
    // Counts up even when the size is unchanged, unlike set_trigger, which compares first.
    ++revision_;
}

void Collider::set_sphere(float radius) {
    check_size(radius, "radius");
    shape_ = ColliderShape::Sphere;
    radius_ = radius;
    ++revision_;
}

void Collider::set_center(Vec3 center) {
    center_ = center;
    ++revision_;
}

void Collider::set_trigger(bool trigger) {
    if (trigger != is_trigger_) {
        is_trigger_ = trigger;
        ++revision_;
    }
}

// Does not touch revision_, so a world comparing revisions sees no change from this.
void Collider::set_raycast_target(bool target) { raycast_target_ = target; }

void Collider::on_enabled() {
    if (PhysicsRegistry* registry = PhysicsRegistry::of(engine())) {
        registry->add_collider(*this);
        registry_ = registry; // only once it took us
    }
}

void Collider::on_disabled() {
    if (registry_ != nullptr) {
        PhysicsRegistry* registry = registry_;
        registry_ = nullptr;
        registry->remove_collider(*this);
    }
}

} // namespace platform
