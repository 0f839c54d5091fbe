#pragma once
// Rigid bodies and colliders as plain data that a physics world reads at its steps. A component
// never drives the simulation: the game writes settings, velocities and forces into it, and the
// world (found through `engine().physics()` when the component is enabled) takes them in before
// each fixed step and writes positions and velocities back after it. Without a physics world
// both components still work as data: velocities are kept, forces pile up, nothing moves.
//
// Colliders on an object without a Rigidbody are fixed; the game may still move them through
// the transform and the world follows at its next step. Collider sizes and centres are in the
// object's own units and scale with it. Every enabled collider, trigger or not, answers rays
// unless `raycast_target` is off: taps pick the nearest one under the pointer.

#include "platform/component.hpp"
#include "platform/math.hpp"

#include <cstdint>

namespace platform {

class Collider;
class Rigidbody;

// --- constraints -----------------------------------------------------------------------------

/// Axes a body may not move along or turn about; frozen axes keep their value.
enum class Constraints : std::uint8_t {
    None = 0,
    FreezePositionX = 1 << 0,
    FreezePositionY = 1 << 1,
    FreezePositionZ = 1 << 2,
    FreezeRotationX = 1 << 3,
    FreezeRotationY = 1 << 4,
    FreezeRotationZ = 1 << 5,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

constexpr Constraints operator|(Constraints a, Constraints b) {
    return static_cast<Constraints>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr Constraints operator&(Constraints a, Constraints b) {
    return static_cast<Constraints>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}
/// True when every axis of `flags` is frozen in `set`.
constexpr bool has_all(Constraints set, Constraints flags) { return (set & flags) == flags; }

// --- the registration seam -------------------------------------------------------------------

/// What a physics world offers the components: they join while live and leave when they stop
/// being live or die. The protected accessors are how a world reads and writes their state.
class PhysicsRegistry {
public:
    /// The registry of the engine's physics world, or nullptr when it has none (or another kind).
    static PhysicsRegistry* of(const Engine& engine);

    virtual void add_body(Rigidbody& body) = 0;
    virtual void remove_body(Rigidbody& body) = 0;
    virtual void add_collider(Collider& collider) = 0;
    virtual void remove_collider(Collider& collider) = 0;

protected:
    PhysicsRegistry() = default;
    PhysicsRegistry(const PhysicsRegistry&) = default;
    PhysicsRegistry& operator=(const PhysicsRegistry&) = default;
    ~PhysicsRegistry() = default;

    /// Forgets the world on a component that is still registered, for a world going away.
    static void detach(Rigidbody& body);
    static void detach(Collider& collider);
    /// The forces added since the last step, summed (newtons); clears them.
    static Vec3 take_force(Rigidbody& body);
    /// True once after the game set the velocity (or freezing changed it) since the last step.
    static bool take_velocity_set(Rigidbody& body);
    /// Writes the simulated velocity back (metres per second).
    static void store_velocity(Rigidbody& body, Vec3 velocity);
    /// Grows whenever a setting that shapes the simulated object changes.
    static std::uint32_t revision(const Rigidbody& body);
    static std::uint32_t revision(const Collider& collider);
};

// --- rigid bodies ----------------------------------------------------------------------------

struct RigidbodyDef {
    float mass = 1.0f; ///< kilograms, above 0
    bool use_gravity = true;
    /// Moved only by the game through the transform; pushes dynamic bodies, is never pushed.
    bool is_kinematic = false;
    Constraints constraints = Constraints::None;
};

/// A body the world moves, turning about its object's origin. While it is not live its object is
/// as if it had none: its colliders stand fixed. It keeps its velocity as data across such a
/// pause. An object carries one live Rigidbody; a second one is reported and left out.
class Rigidbody final : public Component {
public:
    /// A ConfigError when the mass is not above 0.
    explicit Rigidbody(RigidbodyDef def = {});
    ~Rigidbody() override;

    float mass() const { return mass_; }
    /// Sets the mass in kilograms; a ConfigError when it is not above 0.
    void set_mass(float kilograms);
    bool use_gravity() const { return use_gravity_; }
    void set_use_gravity(bool use);
    bool is_kinematic() const { return is_kinematic_; }
    void set_kinematic(bool kinematic);

    /// Metres per second, world axes: the last step's result, or what the game set since.
    Vec3 velocity() const { return velocity_; }
    /// Replaces the velocity at once (frozen axes stay 0); the next step starts from it.
    void set_velocity(Vec3 velocity);

    /// A continuous force in newtons, world axes: each call adds force·Δt/mass of velocity at
    /// the next physics step (Δt the fixed step), however many frames pass before it. Ignored
    /// while the object is inactive.
    void add_force(Vec3 force);
    /// Sum of the forces waiting for the next step, newtons.
    Vec3 pending_force() const { return pending_force_; }

    Constraints constraints() const { return constraints_; }
    /// Freezes exactly the axes in `constraints`; velocity along newly frozen axes drops to 0.
    void set_constraints(Constraints constraints);
    void freeze_all() { set_constraints(Constraints::FreezeAll); }
    void freeze_none() { set_constraints(Constraints::None); }

protected:
    void on_enabled() override;
    void on_disabled() override;

private:
    friend class PhysicsRegistry;

    Vec3 masked(Vec3 velocity) const;

    float mass_;
    bool use_gravity_;
    bool is_kinematic_;
    Constraints constraints_;
    Vec3 velocity_{};
    Vec3 pending_force_{};
    bool velocity_set_ = false;
    std::uint32_t revision_ = 0;
    PhysicsRegistry* registry_ = nullptr;
};

// --- colliders -------------------------------------------------------------------------------

enum class ColliderShape : std::uint8_t { Box, Sphere };

struct ColliderDef {
    ColliderShape shape = ColliderShape::Box;
    Vec3 half_extents{0.5f, 0.5f, 0.5f}; ///< box only, object units
    float radius = 0.5f;                 ///< sphere only, object units
    Vec3 center{};                       ///< offset from the object's origin, object units
    /// Passes through things and reports trigger-enter on both objects instead, in the step
    /// after which they first overlap, when either object has a Rigidbody (kinematic counts).
    bool is_trigger = false;
    /// Rays (taps) may hit it.
    bool raycast_target = true;
    bool enabled = true;
};

/// A box or a sphere on an object. Disabled, or on an inactive object, it is never hit and never
/// in contact. A sphere under a non-uniform scale takes the largest axis.
class Collider final : public Component {
public:
    /// A ConfigError when a half extent or the radius is negative.
    explicit Collider(ColliderDef def = {});
    ~Collider() override;

    ColliderShape shape() const { return shape_; }
    Vec3 half_extents() const { return half_extents_; }
    float radius() const { return radius_; }
    Vec3 center() const { return center_; }
    bool is_trigger() const { return is_trigger_; }
    bool raycast_target() const { return raycast_target_; }

    /// Makes it a box of these half extents (object units, none negative).
    void set_box(Vec3 half_extents);
    /// Makes it a sphere of this radius (object units, not negative).
    void set_sphere(float radius);
    void set_center(Vec3 center);
    void set_trigger(bool trigger);
    void set_raycast_target(bool target);

protected:
    void on_enabled() override;
    void on_disabled() override;

private:
    friend class PhysicsRegistry;

    ColliderShape shape_;
    Vec3 half_extents_;
    float radius_;
    Vec3 center_;
    bool is_trigger_;
    bool raycast_target_;
    std::uint32_t revision_ = 0;
    PhysicsRegistry* registry_ = nullptr;
};

} // namespace platform
