#include "platform/bullet_world.hpp"

#include "platform/config_error.hpp"
#include "platform/game_object.hpp"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wfloat-conversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-variable"
#pragma GCC diagnostic ignored "-Wdeprecated-copy"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wclass-memaccess"
#endif
#include <btBulletDynamicsCommon.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Collision groups of the simulation's own pairs. Triggers take part in none: their overlaps
// are tested after the step, so they never slow down or disturb a body.
constexpr int kMovingGroup = 1 << 0; // dynamic bodies
constexpr int kFixedGroup = 1 << 1;  // fixed colliders and kinematic bodies
constexpr int kMovingMask = kMovingGroup | kFixedGroup;
constexpr int kFixedMask = kMovingGroup;

/// Thinnest box side Bullet is given; a flat box of zero thickness has no inside to test.
constexpr float kMinHalfExtent = 1e-4f; // metres
/// Fraction of a body's smallest size it may move in one step before the sweep test guards it.
constexpr float kSweepThreshold = 0.5f;
/// Radius of the swept sphere, as a fraction of the body's smallest size.
constexpr float kSweptSphere = 0.9f;

/// A body falls asleep once it has moved slower than this for kSleepAfter: slow enough that a
/// pane come to rest on the ground sleeps within the second, fast enough to stay awake while
/// it still slides or rocks visibly.
constexpr float kSleepSpeed = 0.15f; // metres per second
constexpr float kSleepSpin = 0.15f;  // radians per second
constexpr float kSleepAfter = 0.5f;  // seconds

/// What a simulated object stands for, kept in its user index.
enum class Part : int { Solid = 1, Sensor = 2, Bare = 3 };

btVector3 to_bt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 from_bt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

btQuaternion to_bt(Quat q) {
    const float n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (!(n > 0.0f)) {
        return btQuaternion::getIdentity();
    }
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}
Quat from_bt(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

Quat conjugate(Quat q) { return {q.w, -q.x, -q.y, -q.z}; }

Quat normalized(Quat q) {
    const float n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    return n > 0.0f ? Quat{q.w / n, q.x / n, q.y / n, q.z / n} : Quat{};
}

Vec3 scaled(Vec3 v, Vec3 s) { return {v.x * s.x, v.y * s.y, v.z * s.z}; }
Vec3 abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

/// The product of the local scales up the chain; what collider sizes are multiplied by.
Vec3 world_scale(const GameObject& object) {
    Vec3 s{1, 1, 1};
    for (const GameObject* o = &object; o != nullptr; o = o->parent()) {
        s = scaled(s, o->local_scale());
    }
    return s;
}

btVector3 axis_factors(Constraints set, Constraints x, Constraints y, Constraints z) {
    return {has_all(set, x) ? 0.0f : 1.0f, has_all(set, y) ? 0.0f : 1.0f,
            has_all(set, z) ? 0.0f : 1.0f};
}
/// A dynamic body frozen on every axis never moves by itself: it is flagged kinematic in place,
/// so it leaves the integration and the solver and can sleep, and keeps its mass, filters and
/// place in the world for the moment it is let go.
bool held_still(const Rigidbody& body) {
    return !body.is_kinematic() && has_all(body.constraints(), Constraints::FreezeAll);
}

btVector3 linear_factors(Constraints set) {
    return axis_factors(set, Constraints::FreezePositionX, Constraints::FreezePositionY,
                        Constraints::FreezePositionZ);
}
btVector3 angular_factors(Constraints set) {
    return axis_factors(set, Constraints::FreezeRotationX, Constraints::FreezeRotationY,
                        Constraints::FreezeRotationZ);
}

// ---------------------------------------------------------------------------------------------
// Entries: one per scene object with live physics components
// ---------------------------------------------------------------------------------------------

struct Entry {
    GameObject* object = nullptr;
    std::uint64_t serial = 0; // order of creation; orders contacts and keys pairs
    Rigidbody* body = nullptr;
    std::vector<Collider*> colliders; // registration order

    // What the simulated objects were built from.
    bool dirty = true;
    std::uint64_t built_revision = 0;
    Vec3 built_scale{1, 1, 1};
    Constraints applied_constraints = Constraints::None;
    bool held = false; // a dynamic body frozen on every axis, simulated as kinematic

    // Where the world last put the object, or read it from: a change means the game moved it.
    Vec3 position{};
    Quat rotation{};

    // Simulated objects. Child i of a compound is collider solids[i] or sensors[i].
    std::vector<std::unique_ptr<btCollisionShape>> child_shapes;
    std::unique_ptr<btCompoundShape> solid_compound;
    btCollisionShape* solid_shape = nullptr; // the compound, or its only child when that will do
    std::unique_ptr<btCompoundShape> sensor_shape;
    std::unique_ptr<btEmptyShape> bare_shape;
    std::vector<Collider*> solids;
    std::vector<Collider*> sensors;
    std::unique_ptr<btRigidBody> rigid;        // with a Rigidbody
    std::unique_ptr<btCollisionObject> fixed;  // solids without one
    std::unique_ptr<btCollisionObject> sensor; // triggers, either way
    btVector3 kept_spin{0, 0, 0};              // angular velocity across a rebuild
    bool written_asleep = false; // write_back has written the body since it fell asleep

    bool dynamic() const { return rigid != nullptr && !body->is_kinematic(); }
    bool empty() const { return body == nullptr && colliders.empty(); }
};

Entry* entry_of(const btCollisionObject* object) {
    return object != nullptr ? static_cast<Entry*>(object->getUserPointer()) : nullptr;
}
Part part_of(const btCollisionObject* object) { return static_cast<Part>(object->getUserIndex()); }

/// The collider behind child `child` of a simulated object, or nullptr.
Collider* collider_of(const btCollisionObject* object, int child) {
    Entry* e = entry_of(object);
    if (e == nullptr || child < 0) {
        return nullptr;
    }
    const auto& list = part_of(object) == Part::Sensor ? e->sensors : e->solids;
    return static_cast<std::size_t>(child) < list.size() ? list[static_cast<std::size_t>(child)]
                                                         : nullptr;
}

/// Whether two objects touch, as a discrete closest-points test reports it: any point at a
/// distance of 0 or less (a near miss inside the contact margin does not count).
struct TouchResult final : btManifoldResult {
    TouchResult(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b)
        : btManifoldResult(a, b) {}
    void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
        if (depth <= 0) {
            touching = true;
        }
    }
    bool touching = false;
};

/// Pools of Bullet's collision configuration, sized for a scene of a few dozen bodies and
/// colliders (its defaults hold thousands and preallocate megabytes). Past them Bullet
/// allocates, so they are generous for a classroom.
btDefaultCollisionConstructionInfo pool_sizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

/// The nearest hit on a collider that answers rays.
struct NearestTarget final : btCollisionWorld::RayResultCallback {
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return entry_of(other) != nullptr && part_of(other) != Part::Bare;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool) override {
        // Compound shapes report the child they hit as its "triangle index".
        const int child =
            result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : 0;
        const Collider* c = collider_of(result.m_collisionObject, child);
        if (c == nullptr || !c->raycast_target()) {
            return m_closestHitFraction; // see through it
        }
        if (result.m_hitFraction < m_closestHitFraction) {
            m_closestHitFraction = result.m_hitFraction;
            m_collisionObject = result.m_collisionObject;
        }
        return m_closestHitFraction;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The world
// ---------------------------------------------------------------------------------------------

struct BulletWorld::Impl {
    struct Pair {
        std::uint64_t first = 0, second = 0; // serials, first < second
        GameObject* a = nullptr;
        GameObject* b = nullptr;
        friend bool operator<(const Pair& l, const Pair& r) {
            return l.first != r.first ? l.first < r.first : l.second < r.second;
        }
        friend bool operator==(const Pair& l, const Pair& r) {
            return l.first == r.first && l.second == r.second;
        }
    };

    /// A trigger's narrow-phase test against one object, kept while their bounds overlap.
    struct SensorPair {
        const btCollisionObject* sensor = nullptr;
        const btCollisionObject* other = nullptr;
        btCollisionAlgorithm* algorithm = nullptr;
        bool seen = false; // bounds overlapped in this step
        // The last test's answer and the poses it was given: neither moved, same answer. Bullet's
        // transform has no default value, so a pair not yet tested holds the identity, not
        // whatever the memory held (copying that into the list read it uninitialised).
        bool tested = false;
        bool touching = false;
        btTransform sensor_at = btTransform::getIdentity();
        btTransform other_at = btTransform::getIdentity();
    };

    explicit Impl(BulletWorldDef def)
        : configuration(pool_sizes()), dispatcher(&configuration),
          sensor_dispatcher(&configuration),
          world(&dispatcher, &broadphase, &solver, &configuration) {
        world.setGravity(to_bt(def.gravity));
        // Bullet keeps the time to fall asleep in one global; this world is its only user.
        gDeactivationTime = kSleepAfter;
        // Only what is awake moves, so only its bounds need refreshing in a step.
        world.setForceUpdateAllAabbs(false);
        sensor_pairs.reserve(64);
    }

    ~Impl() {
        for (auto& e : entries) {
            teardown(*e);
            if (e->body != nullptr) {
                PhysicsRegistry::detach(*e->body);
            }
            for (Collider* c : e->colliders) {
                PhysicsRegistry::detach(*c);
            }
        }
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    /// Settings revisions only grow, so their sum changes whenever any of them does.
    static std::uint64_t revision_sum(const Entry& e) {
        std::uint64_t sum = e.body != nullptr ? PhysicsRegistry::revision(*e.body) : 0u;
        for (const Collider* c : e.colliders) {
            sum += PhysicsRegistry::revision(*c);
        }
        return sum;
    }

    // --- registration ---------------------------------------------------------------------

    Entry& entry_for(GameObject& object) {
        for (auto& e : entries) {
            if (e->object == &object) {
                return *e;
            }
        }
        auto e = std::make_unique<Entry>();
        e->object = &object;
        e->serial = ++next_serial;
        entries.push_back(std::move(e));
        return *entries.back();
    }

    Entry* find(const GameObject* object) {
        for (auto& e : entries) {
            if (e->object == object) {
                return e.get();
            }
        }
        return nullptr;
    }

    /// Takes the simulated objects of `e` out now; they are built again at the next sync.
    /// Leaves the scene object alone: it may be on its way out. A part that left ends the
    /// object's contacts, however soon it comes back: a new serial makes every overlap new.
    void changed(Entry& e, bool part_left) {
        teardown(e);
        stirred = true;
        e.dirty = true;
        if (part_left) {
            e.serial = ++next_serial;
        }
        if (e.empty()) {
            std::erase_if(entries, [&](const auto& p) { return p.get() == &e; });
        }
    }

    // --- building -------------------------------------------------------------------------

    void teardown(Entry& e) {
        forget_pairs(e);
        // What rested on a solid that goes must not sleep on in the air.
        btVector3 lo, hi;
        const btCollisionObject* solid =
            e.fixed ? e.fixed.get() : e.rigid && e.solid_shape ? e.rigid.get() : nullptr;
        const bool held_up_something = solid != nullptr;
        if (held_up_something) {
            bounds_of(*solid, lo, hi);
        }
        if (e.rigid) {
            e.kept_spin = e.rigid->getAngularVelocity();
            world.removeRigidBody(e.rigid.get());
            e.rigid.reset();
        }
        if (e.fixed) {
            world.removeCollisionObject(e.fixed.get());
            e.fixed.reset();
        }
        if (held_up_something) {
            wake_bodies_in(lo, hi);
        }
        if (e.sensor) {
            world.removeCollisionObject(e.sensor.get());
            e.sensor.reset();
        }
        e.solid_shape = nullptr;
        e.solid_compound.reset();
        e.sensor_shape.reset();
        e.bare_shape.reset();
        e.child_shapes.clear();
        e.solids.clear();
        e.sensors.clear();
    }

    btCollisionShape* add_child(Entry& e, btCompoundShape& compound, const Collider& c,
                                Vec3 scale) {
        std::unique_ptr<btCollisionShape> shape;
        if (c.shape() == ColliderShape::Sphere) {
            const Vec3 s = abs(scale);
            shape = std::make_unique<btSphereShape>(c.radius() * std::max({s.x, s.y, s.z}));
        } else {
            const Vec3 h = abs(scaled(c.half_extents(), scale));
            shape = std::make_unique<btBoxShape>(btVector3(std::max(h.x, kMinHalfExtent),
                                                           std::max(h.y, kMinHalfExtent),
                                                           std::max(h.z, kMinHalfExtent)));
        }
        btTransform offset = btTransform::getIdentity();
        offset.setOrigin(to_bt(scaled(c.center(), scale)));
        compound.addChildShape(offset, shape.get());
        e.child_shapes.push_back(std::move(shape));
        return e.child_shapes.back().get();
    }

    /// The smallest size of a body's only solid, for the sweep test; 0 turns the test off.
    static float sweep_size(const Entry& e) {
        const btCollisionShape* shape = e.solid_shape;
        if (shape == nullptr || !shape->isConvex()) {
            return 0; // the swept sphere sits at the origin and must lie inside the shape
        }
        if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
            return static_cast<const btSphereShape*>(shape)->getRadius();
        }
        const btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        return std::min({h.x(), h.y(), h.z()});
    }

    void build(Entry& e) {
        teardown(e);
        GameObject& object = *e.object;
        const Vec3 scale = world_scale(object);
        e.position = object.world_position();
        e.rotation = object.world_rotation();
        const btTransform pose(to_bt(e.rotation), to_bt(e.position));

        for (Collider* c : e.colliders) {
            if (c->is_trigger()) {
                if (!e.sensor_shape) {
                    e.sensor_shape = std::make_unique<btCompoundShape>();
                }
                add_child(e, *e.sensor_shape, *c, scale);
                e.sensors.push_back(c);
            } else {
                if (!e.solid_compound) {
                    e.solid_compound = std::make_unique<btCompoundShape>();
                }
                e.solid_shape = add_child(e, *e.solid_compound, *c, scale);
                e.solids.push_back(c);
            }
        }
        if (e.solids.size() != 1 || !(e.solids[0]->center() == Vec3{})) {
            // Bullet sweeps only convex bodies against tunnelling, so a lone centred shape
            // stands for itself; anything else goes in the compound.
            e.solid_shape = e.solid_compound.get();
        }

        if (e.body != nullptr) {
            build_body(e, pose);
        } else if (e.solid_shape) {
            e.fixed = std::make_unique<btCollisionObject>();
            e.fixed->setCollisionShape(e.solid_shape);
            e.fixed->setWorldTransform(pose);
            e.fixed->setUserPointer(&e);
            e.fixed->setUserIndex(static_cast<int>(Part::Solid));
            // Asleep for good, as Bullet keeps its static bodies: a pair of it and a sleeping
            // body is then skipped, so panes resting on the ground cost nothing. It is moved,
            // and what it touches woken, only by the game (see place_fixed).
            e.fixed->setActivationState(ISLAND_SLEEPING);
            world.addCollisionObject(e.fixed.get(), kFixedGroup, kFixedMask);
            btVector3 lo, hi;
            bounds_of(*e.fixed, lo, hi);
            wake_bodies_in(lo, hi); // a solid that appears inside a sleeping body pushes it out
        }
        if (e.sensor_shape) {
            e.sensor = std::make_unique<btCollisionObject>();
            e.sensor->setCollisionShape(e.sensor_shape.get());
            e.sensor->setCollisionFlags(e.sensor->getCollisionFlags() |
                                        btCollisionObject::CF_NO_CONTACT_RESPONSE);
            e.sensor->setWorldTransform(pose);
            e.sensor->setUserPointer(&e);
            e.sensor->setUserIndex(static_cast<int>(Part::Sensor));
            // Never in a pair: its bounds are refreshed by hand where it moves, for rays.
            e.sensor->setActivationState(ISLAND_SLEEPING);
            world.addCollisionObject(e.sensor.get(), 0, 0);
        }

        e.dirty = false;
        e.built_revision = revision_sum(e);
        e.built_scale = scale;
    }

    void build_body(Entry& e, const btTransform& pose) {
        Rigidbody& b = *e.body;
        const bool kinematic = b.is_kinematic();
        e.held = false;
        btCollisionShape* shape = e.solid_shape;
        if (shape == nullptr) {
            e.bare_shape = std::make_unique<btEmptyShape>();
            shape = e.bare_shape.get();
        }
        const btScalar mass = kinematic ? 0.0f : b.mass();
        btVector3 inertia(0, 0, 0);
        if (!kinematic) {
            if (e.solid_shape != nullptr) {
                e.solid_shape->calculateLocalInertia(mass, inertia);
            } else {
                inertia = btVector3(1, 1, 1) * (mass / 6.0f); // a unit cube's
            }
        }
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform = pose;
        e.rigid = std::make_unique<btRigidBody>(info);
        btRigidBody& r = *e.rigid;
        r.setUserPointer(&e);
        r.setUserIndex(static_cast<int>(e.solid_shape ? Part::Solid : Part::Bare));
        r.setSleepingThresholds(kSleepSpeed, kSleepSpin);
        // Bodies sleep once they rest; wherever the game sets a pose, a velocity, a force or a
        // constraint the body is woken first (see take_in_scene and take_in_motion).
        if (kinematic) {
            r.setCollisionFlags(r.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        }
        if (kinematic || !b.use_gravity()) {
            r.setFlags(r.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            r.setGravity(btVector3(0, 0, 0));
        }
        if (!kinematic) {
            if (const float size = sweep_size(e); size > 0) {
                r.setCcdMotionThreshold(size * kSweepThreshold);
                r.setCcdSweptSphereRadius(size * kSweptSphere);
            }
        }
        const int group = kinematic ? kFixedGroup : kMovingGroup;
        const int mask = !e.solid_shape ? 0 : kinematic ? kFixedMask : kMovingMask;
        world.addRigidBody(&r, group, mask);

        apply_constraints(e);
        r.setLinearVelocity(to_bt(b.velocity()) * r.getLinearFactor());
        r.setAngularVelocity(e.kept_spin * r.getAngularFactor());
        e.kept_spin = btVector3(0, 0, 0);
        hold(e, held_still(b));
    }

    /// Flags a dynamic body kinematic while it is frozen on every axis, and back when let go.
    static void hold(Entry& e, bool still) {
        btRigidBody& r = *e.rigid;
        if (still == e.held) {
            return;
        }
        e.held = still;
        if (still) {
            r.setCollisionFlags(r.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        } else {
            // Woken by the constraint change that let it go.
            r.setCollisionFlags(r.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        }
    }

    void apply_constraints(Entry& e) {
        btRigidBody& r = *e.rigid;
        const Constraints set = e.body->constraints();
        r.setLinearFactor(linear_factors(set));
        r.setAngularFactor(angular_factors(set));
        r.setLinearVelocity(r.getLinearVelocity() * r.getLinearFactor());
        r.setAngularVelocity(r.getAngularVelocity() * r.getAngularFactor());
        e.applied_constraints = set;
    }

    // --- taking the scene in --------------------------------------------------------------

    /// Builds what changed shape and moves what the game moved.
    void take_in_scene() {
        for (auto& p : entries) {
            Entry& e = *p;
            if (e.dirty || e.built_revision != revision_sum(e) ||
                !(e.built_scale == world_scale(*e.object))) {
                build(e);
                stirred = true;
                continue;
            }
            const Vec3 position = e.object->world_position();
            const Quat rotation = e.object->world_rotation();
            if (position == e.position && rotation == e.rotation) {
                continue;
            }
            stirred = true;
            e.position = position;
            e.rotation = rotation;
            const btTransform pose(to_bt(rotation), to_bt(position));
            if (e.rigid) {
                e.rigid->activate(true);
                if (e.dynamic()) {
                    e.rigid->setCenterOfMassTransform(pose); // a teleport, not a sweep
                } else {
                    e.rigid->setWorldTransform(pose); // kinematic: the move gives it a velocity
                }
            }
            if (e.fixed) {
                place_fixed(*e.fixed, pose);
            }
            if (e.sensor) {
                place(*e.sensor, pose);
            }
        }
    }

    /// Moves an object Bullet does not move itself, bounds included.
    void place(btCollisionObject& o, const btTransform& pose) {
        o.setWorldTransform(pose);
        world.updateSingleAabb(&o);
    }

    /// Moves a fixed solid and wakes the sleeping bodies at its old place and at its new one:
    /// one may have rested on it, another it now cuts into.
    void place_fixed(btCollisionObject& o, const btTransform& pose) {
        btVector3 lo, hi;
        bounds_of(o, lo, hi);
        wake_bodies_in(lo, hi);
        place(o, pose);
        bounds_of(o, lo, hi);
        wake_bodies_in(lo, hi);
    }

    /// Wakes every sleeping dynamic body whose bounds meet [lo, hi].
    void wake_bodies_in(const btVector3& lo, const btVector3& hi) {
        for (auto& p : entries) {
            Entry& o = *p;
            if (!o.dynamic() || o.rigid->isActive() || !o.solid_shape) {
                continue;
            }
            btVector3 olo, ohi;
            bounds_of(*o.rigid, olo, ohi);
            if (TestAabbAgainstAabb2(lo, hi, olo, ohi)) {
                o.rigid->activate(true);
            }
        }
    }

    /// Velocities the game set, forces it added, constraints it changed.
    void take_in_motion() {
        for (auto& p : entries) {
            Entry& e = *p;
            if (!e.rigid) {
                continue;
            }
            Rigidbody& b = *e.body;
            if (b.constraints() != e.applied_constraints) {
                e.rigid->activate(true);
                apply_constraints(e);
                if (e.dynamic()) {
                    hold(e, held_still(b));
                }
            }
            if (PhysicsRegistry::take_velocity_set(b)) {
                const btVector3 velocity = to_bt(b.velocity()) * e.rigid->getLinearFactor();
                // Told to stand still while it stands still, a body is neither woken nor kept
                // awake: the ball that the game holds at rest each frame sleeps until thrown.
                if (!(velocity.isZero() && e.rigid->getLinearVelocity().isZero())) {
                    e.rigid->activate(true);
                    e.rigid->setLinearVelocity(velocity);
                }
            }
            const Vec3 force = PhysicsRegistry::take_force(b);
            if (e.dynamic() && !(force == Vec3{})) {
                e.rigid->activate(true);
                e.rigid->applyCentralForce(to_bt(force)); // Bullet turns it into F·Δt/m
            }
        }
    }

    /// Whether any body may move in the next step.
    bool anything_awake() const {
        return std::any_of(entries.begin(), entries.end(), [](const auto& e) {
            return e->rigid != nullptr && e->rigid->isActive();
        });
    }

    // --- writing the scene back -----------------------------------------------------------

    void write_back() {
        for (auto& p : entries) {
            Entry& e = *p;
            if (!e.dynamic()) {
                continue;
            }
            const btRigidBody& r = *e.rigid;
            // A sleeping body stays where its last step left it, with no velocity: once
            // written after it fell asleep there is nothing more to write.
            if (!r.isActive()) {
                if (e.written_asleep) {
                    continue;
                }
                e.written_asleep = true;
            } else {
                e.written_asleep = false;
            }
            const Constraints set = e.body->constraints();
            const btTransform& pose = r.getWorldTransform();
            PhysicsRegistry::store_velocity(*e.body, from_bt(r.getLinearVelocity()));

            // A frozen pose is left exactly as the game set it: read back through Bullet's
            // matrices it would come back a rounding error off.
            GameObject& object = *e.object;
            if (!has_all(set, Constraints::FreezePosition)) {
                object.set_world_position(from_bt(pose.getOrigin()));
            }
            if (!has_all(set, Constraints::FreezeRotation)) {
                const Quat rotation = normalized(from_bt(pose.getRotation()));
                const GameObject* parent = object.parent();
                object.set_local_rotation(
                    parent == nullptr ? rotation
                                      : normalized(conjugate(parent->world_rotation()) * rotation));
            }
            // What the object reports now, after the round trip through its parents.
            e.position = object.world_position();
            e.rotation = object.world_rotation();
            if (e.sensor) {
                place(*e.sensor, pose);
            }
        }
    }

    // --- trigger contacts -----------------------------------------------------------------

    /// The world bounds of a simulated object now, widened by the contact margin so that
    /// anything the closest-points test could find touching lies inside.
    static void bounds_of(const btCollisionObject& o, btVector3& lo, btVector3& hi) {
        o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
        const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold,
                               gContactBreakingThreshold);
        lo -= margin;
        hi += margin;
    }

    /// The narrow-phase test of a trigger against one object, kept from step to step while
    /// their bounds overlap, so a step builds no collision algorithm.
    bool touches(btCollisionObject& sensor, btCollisionObject& other) {
        const btCollisionObjectWrapper a(nullptr, sensor.getCollisionShape(), &sensor,
                                         sensor.getWorldTransform(), -1, -1);
        const btCollisionObjectWrapper b(nullptr, other.getCollisionShape(), &other,
                                         other.getWorldTransform(), -1, -1);
        auto it = std::find_if(sensor_pairs.begin(), sensor_pairs.end(), [&](const SensorPair& p) {
            return p.sensor == &sensor && p.other == &other;
        });
        if (it == sensor_pairs.end()) {
            SensorPair pair;
            pair.sensor = &sensor;
            pair.other = &other;
            pair.algorithm =
                sensor_dispatcher.findAlgorithm(&a, &b, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
            sensor_pairs.push_back(pair);
            it = sensor_pairs.end() - 1;
        }
        it->seen = true;
        if (it->algorithm == nullptr) {
            return false;
        }
        // A pane asleep in the landing volume, a volume that stands still: no test to redo.
        if (it->tested && it->sensor_at == sensor.getWorldTransform() &&
            it->other_at == other.getWorldTransform()) {
            return it->touching;
        }
        TouchResult result(&a, &b);
        it->algorithm->processCollision(&a, &b, world.getDispatchInfo(), &result);
        it->tested = true;
        it->touching = result.touching;
        it->sensor_at = sensor.getWorldTransform();
        it->other_at = other.getWorldTransform();
        return result.touching;
    }

    void free_pair(SensorPair& p) {
        if (p.algorithm != nullptr) {
            p.algorithm->~btCollisionAlgorithm();
            sensor_dispatcher.freeCollisionAlgorithm(p.algorithm);
            p.algorithm = nullptr;
        }
    }

    /// Drops the kept tests of an object whose simulated parts are going.
    void forget_pairs(Entry& e) {
        const auto mine = [&](const btCollisionObject* o) {
            return o != nullptr && (o == e.rigid.get() || o == e.fixed.get() || o == e.sensor.get());
        };
        std::erase_if(sensor_pairs, [&](SensorPair& p) {
            if (mine(p.sensor) || mine(p.other)) {
                free_pair(p);
                return true;
            }
            return false;
        });
    }

    void find_contacts(std::vector<ContactBegan>& began) {
        // The step left every awake body where it ends; triggers of moved bodies were put there
        // by write_back. Bounds are read from those poses directly: no second bounds pass.
        current.clear();
        for (SensorPair& p : sensor_pairs) {
            p.seen = false;
        }
        for (auto& p : entries) {
            Entry& e = *p;
            if (!e.sensor) {
                continue;
            }
            btVector3 lo, hi;
            bounds_of(*e.sensor, lo, hi);
            for (auto& q : entries) {
                Entry& other = *q;
                if (&other == &e || (e.body == nullptr && other.body == nullptr)) {
                    continue; // two fixed things never meet
                }
                btCollisionObject* parts[] = {other.rigid.get(), other.fixed.get(),
                                              other.sensor.get()};
                for (btCollisionObject* o : parts) {
                    if (o == nullptr || part_of(o) == Part::Bare) {
                        continue;
                    }
                    btVector3 olo, ohi;
                    bounds_of(*o, olo, ohi);
                    if (!TestAabbAgainstAabb2(lo, hi, olo, ohi) || !touches(*e.sensor, *o)) {
                        continue;
                    }
                    Pair pair{e.serial, other.serial, e.object, other.object};
                    if (pair.second < pair.first) {
                        std::swap(pair.first, pair.second);
                        std::swap(pair.a, pair.b);
                    }
                    current.push_back(pair);
                    break; // one part of the other object touching is enough
                }
            }
        }
        // Tests of pairs that have drifted apart go back to the pool.
        std::erase_if(sensor_pairs, [&](SensorPair& p) {
            if (!p.seen) {
                free_pair(p);
                return true;
            }
            return false;
        });
        std::sort(current.begin(), current.end());
        current.erase(std::unique(current.begin(), current.end()), current.end());
        for (const Pair& pair : current) {
            if (!std::binary_search(previous.begin(), previous.end(), pair)) {
                began.push_back(
                    ContactBegan{Handle<GameObject>(*pair.a), Handle<GameObject>(*pair.b)});
            }
        }
        previous.swap(current);
    }

    // Bullet's parts, in the order they must be built (and the reverse of their teardown).
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btCollisionDispatcher sensor_dispatcher; // the trigger tests' own, apart from the solver's
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;

    std::vector<std::unique_ptr<Entry>> entries; // creation order
    std::uint64_t next_serial = 0;
    std::vector<Pair> previous;   // overlapping pairs after the last step, sorted
    std::vector<Pair> current;    // scratch
    std::vector<SensorPair> sensor_pairs; // trigger tests kept while their bounds overlap
    bool stirred = true; // the game built, moved or took out something since the last step
};

// ---------------------------------------------------------------------------------------------
// The seam
// ---------------------------------------------------------------------------------------------

BulletWorld::BulletWorld(BulletWorldDef def) : impl_(std::make_unique<Impl>(def)) {}

BulletWorld::~BulletWorld() = default;

void BulletWorld::step(float dt, std::vector<ContactBegan>& began) {
    impl_->take_in_scene();
    impl_->take_in_motion();
    if (!impl_->stirred && !impl_->anything_awake()) {
        // Everything sleeps where the last step left it and the game changed nothing: a step
        // would move nothing, write nothing back and find the same contacts.
        return;
    }
    impl_->stirred = false;
    impl_->world.stepSimulation(dt, 0, dt);
    impl_->write_back();
    impl_->find_contacts(began);
}

std::optional<RayHit> BulletWorld::raycast(Vec3 origin, Vec3 direction, float max_distance) {
    const float length_of_direction = length(direction);
    if (!(length_of_direction > 0.0f) || !(max_distance > 0.0f)) {
        return std::nullopt;
    }
    impl_->take_in_scene();
    impl_->world.updateAabbs();
    const Vec3 end = origin + direction * (max_distance / length_of_direction);
    NearestTarget nearest;
    impl_->world.rayTest(to_bt(origin), to_bt(end), nearest);
    const Entry* e = entry_of(nearest.m_collisionObject);
    if (e == nullptr) {
        return std::nullopt;
    }
    return RayHit{Handle<GameObject>(*e->object), nearest.m_closestHitFraction * max_distance};
}

void BulletWorld::add_body(Rigidbody& body) {
    Entry& e = impl_->entry_for(body.game_object());
    if (e.body != nullptr && e.body != &body) {
        throw ConfigError("\"" + body.game_object().name() +
                          "\" carries two live Rigidbody components; keep one");
    }
    e.body = &body;
    impl_->changed(e, false);
}

void BulletWorld::remove_body(Rigidbody& body) {
    Entry* e = impl_->find(&body.game_object());
    if (e != nullptr && e->body == &body) {
        e->body = nullptr;
        impl_->changed(*e, true);
    }
}

void BulletWorld::add_collider(Collider& collider) {
    Entry& e = impl_->entry_for(collider.game_object());
    if (std::find(e.colliders.begin(), e.colliders.end(), &collider) == e.colliders.end()) {
        e.colliders.push_back(&collider);
    }
    impl_->changed(e, false);
}

void BulletWorld::remove_collider(Collider& collider) {
    Entry* e = impl_->find(&collider.game_object());
    if (e != nullptr) {
        std::erase(e->colliders, &collider);
        impl_->changed(*e, true);
    }
}

std::size_t BulletWorld::object_count() const { return impl_->entries.size(); }

BulletWorld::Activity BulletWorld::activity() const {
    Activity activity;
    for (const auto& e : impl_->entries) {
        if (e->rigid && e->rigid->isActive()) {
            ++activity.awake_bodies;
        }
    }
    btOverlappingPairCache& cache = *impl_->broadphase.getOverlappingPairCache();
    for (int i = 0; i < cache.getNumOverlappingPairs(); ++i) {
        const btBroadphasePair& pair = cache.getOverlappingPairArray()[i];
        const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if (impl_->dispatcher.needsCollision(a, b)) {
            ++activity.tested_pairs;
        }
    }
    return activity;
}

} // namespace platform
