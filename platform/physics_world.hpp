#pragma once
// The seam between the frame loop and a rigid-body simulation. The engine calls `step` once per
// fixed step and delivers the trigger contacts that began in it; the contact list is transient,
// read after each step and never kept. Without a physics world the steps still run their hooks.

#include "platform/handle.hpp"
#include "platform/math.hpp"

#include <optional>
#include <vector>

namespace platform {

class GameObject;

struct ContactBegan {
    Handle<GameObject> a;
    Handle<GameObject> b;
};

struct RayHit {
    Handle<GameObject> object;
    float distance = 0;
};

class PhysicsWorld {
public:
    virtual ~PhysicsWorld() = default;
    /// Advances the simulation by `dt` seconds; appends the trigger contacts that began.
    virtual void step(float dt, std::vector<ContactBegan>& began) = 0;
    /// The nearest enabled collider on an active object along the ray, if any.
    virtual std::optional<RayHit> raycast(Vec3 origin, Vec3 direction, float max_distance) = 0;
};

} // namespace platform
