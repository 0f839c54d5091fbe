#pragma once
// The physics world on Bullet, and the only code that knows Bullet. It keeps one simulated
// object per scene object that has live physics components and treats the scene as the truth:
// before each step it takes in what the game changed (a transform it moved, a velocity it set,
// forces, settings), after it writes bodies back. A transform is taken in only when it differs
// from what the world last wrote or read, so bodies the game leaves alone keep Bullet's exact
// state from step to step. Trigger contacts are found by testing overlaps after each step and
// comparing with the overlaps of the step before; only the pairs that are new are reported.
// Each step is one `stepSimulation(dt, 0)`: no substeps, no interpolation, so equal inputs
// give equal results.
//
// Bodies at rest fall asleep and cost nothing; fixed colliders and trigger volumes never wake
// (they move only where the game moves them). What the game does to a body (a pose, a velocity
// other than standing still, a force, a constraint) wakes it, and so does a fixed solid that
// comes, goes or moves where it lies. A step in which every body sleeps and the game changed
// nothing is not simulated at all.

#include "platform/math.hpp"
#include "platform/physics.hpp"
#include "platform/physics_world.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace platform {

struct BulletWorldDef {
    Vec3 gravity{0.0f, -9.81f, 0.0f}; ///< metres per second squared
};

class BulletWorld final : public PhysicsWorld, public PhysicsRegistry {
public:
    explicit BulletWorld(BulletWorldDef def = {});
    ~BulletWorld() override;
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    /// Takes in the scene, advances `dt` seconds in one step, writes bodies back and appends
    /// the pairs of objects whose trigger contact began.
    void step(float dt, std::vector<ContactBegan>& began) override;
    /// The nearest ray-target collider along the ray, after taking in moved transforms.
    /// `direction` need not be unit length; distances are in world units along it.
    std::optional<RayHit> raycast(Vec3 origin, Vec3 direction, float max_distance) override;

    void add_body(Rigidbody& body) override;
    void remove_body(Rigidbody& body) override;
    void add_collider(Collider& collider) override;
    void remove_collider(Collider& collider) override;

    /// Scene objects the world simulates or tests right now (for tests and tools).
    std::size_t object_count() const;

    /// What the next step has to work on (for tests and tools): bodies awake, and pairs of
    /// overlapping bounds whose contact Bullet tests, those with an awake body in them. A scene
    /// at rest has none of either.
    struct Activity {
        std::size_t awake_bodies = 0;
        std::size_t tested_pairs = 0;
        friend bool operator==(const Activity&, const Activity&) = default;
    };
    Activity activity() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
