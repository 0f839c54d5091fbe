// Rigid bodies, colliders and trigger volumes on the Bullet world, driven through the engine's
// frame loop as the game drives them: forces and velocities set between frames, objects moved
// through their transforms, taps resolved by rays. Scenes are built by hand, a few objects each;
// gravity is off unless a case is about it, so only what the case does moves anything.

#include "tests/platform/probe.hpp"

#include "platform/bullet_world.hpp"
#include "platform/camera.hpp"
#include "platform/config_error.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/math.hpp"
#include "platform/physics.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::BulletWorld;
using platform::Collider;
using platform::ColliderDef;
using platform::ColliderShape;
using platform::Constraints;
using platform::GameObject;
using platform::kPhysicsStep;
using platform::Quat;
using platform::Rigidbody;
using platform::RigidbodyDef;
using platform::Vec3;
using quillon_test::HookLog;
using quillon_test::Scene;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr float kTolerance = 1e-4f;   // metres, metres per second
using platform::kFrame; // seconds per test frame
// BallEntersTheLandingVolumeOncePerVisit spells this name out in its expected log line, so a
// change here needs the same change in that literal.
constexpr const char* kLandingName = "Window Ball Respawner";

// The default body for body(): with gravity off it keeps its place until a velocity, a force, a
// contact or a transform write moves it, which lets tests compare resting positions exactly.
constexpr RigidbodyDef kFloating{.mass = 1.0f, .use_gravity = false};

ColliderDef sphere(float radius) { return {.shape = ColliderShape::Sphere, .radius = radius}; }
ColliderDef box(Vec3 half_extents) {
    return {.shape = ColliderShape::Box, .half_extents = half_extents};
}
// Takes the definition by value, so it wraps sphere() or box() in one expression and leaves the
// caller's own definition as it was.
ColliderDef trigger(ColliderDef def) {
    def.is_trigger = true;
    return def;
}

// For values that have been through the solver's float arithmetic. Where a value must not have
// changed at all, the tests use EXPECT_EQ instead, so that even a tiny drift fails.
void expect_near(Vec3 actual, Vec3 expected, float tolerance = kTolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

/// An engine with a Bullet world and helpers to put things in it.
class PhysicsTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each TEST_F, so each starts with an empty world. The
    // rows of a table inside one test share that world, which is why those loops destroy their
    // objects before going on.
    PhysicsTest() { s.engine.set_physics(std::make_unique<BulletWorld>()); }

    // The position is local to the parent; without a parent it is also the world position.
    GameObject& object(std::string name, Vec3 at, GameObject* parent = nullptr) {
        GameObject& o = s.engine.create_object(std::move(name), parent);
        o.set_local_position(at);
        return o;
    }
    /// A fixed collider.
    GameObject& fixed(std::string name, Vec3 at, ColliderDef def) {
        GameObject& o = object(std::move(name), at);
        o.add_component<Collider>(def);
        return o;
    }
    /// A body with one collider.
    GameObject& body(std::string name, Vec3 at, ColliderDef def,
                     RigidbodyDef body_def = kFloating) {
        GameObject& o = object(std::move(name), at);
        o.add_component<Rigidbody>(body_def);
        o.add_component<Collider>(def);
        return o;
    }
    // One tick is exactly one physics step long, so the count is also the number of steps
    // simulated. At 0.02 s a step, steps(10) is 0.2 s.
    void steps(int count) {
        for (int i = 0; i < count; ++i) {
            s.engine.tick(kPhysicsStep);
        }
    }
    // Asks the world directly, with no tick in between, so a test can see whether a change made
    // since the last step already shows.
    std::optional<platform::RayHit> ray(Vec3 origin, Vec3 direction, float max = 100.0f) {
        return s.engine.physics()->raycast(origin, direction, max);
    }
    /// Name of what the ray hits first, or "" for nothing.
    std::string hit_name(Vec3 origin, Vec3 direction, float max = 100.0f) {
        // A hit whose object handle is null also gives "", so an empty name does not tell that
        // case from a plain miss.
        const auto hit = ray(origin, direction, max);
        return hit && hit->object.get() != nullptr ? hit->object.get()->name() : "";
    }
    // Filters the whole log, which grows through the test. Tests that loop over rows therefore
    // clear it first, and a count after a second visit includes the first one. Objects without a
    // probe leave no line here.
    HookLog enters() const { return quillon_test::only(s.log, "trigger-enter"); }

    Scene s;
};

// ---------------------------------------------------------------------------------------------
// Forces and velocities
// ---------------------------------------------------------------------------------------------

struct ForceCase {
    const char* name;
    float mass;                    // kilograms
    double frame;                  // seconds per tick
    // Runs in parallel with velocity_z: the loop goes over calls and reads velocity_z at the same
    // index, so both lists need the same length.
    std::vector<int> calls;        // add_force calls before each tick
    std::vector<float> velocity_z; // after each tick, metres per second
};

// F = 900 N along z, as the ball's throw pushes it: each call is worth 900·0.02/m.
const ForceCase kForceCases[] = {
    {"one call, one step", 60.0f, 0.02, {1}, {0.3f}},
    {"twice the mass, half the change", 120.0f, 0.02, {1}, {0.15f}},
    {"calls in one frame add up", 60.0f, 0.02, {3}, {0.9f}},
    {"a frame without a step keeps it", 60.0f, 0.01, {1, 1, 0, 0}, {0, 0.6f, 0.6f, 0.6f}},
    {"a force acts in one step only", 60.0f, 0.02, {1, 0, 0}, {0.3f, 0.3f, 0.3f}},
    {"a frame of two steps takes it in the first", 60.0f, 0.04, {1}, {0.3f}},
    {"nothing before the first step, then all of it", 9.0f, 0.005, {1, 1, 1, 1}, {0, 0, 0, 8.0f}},
};

// Worked from the table: two calls over two 0.01 s ticks wait for the one step, 1800·0.02/60 =
// 0.6. Four calls at 0.005 s on 9 kg give 3600·0.02/9 = 8. The 0.04 s tick holds two steps, yet
// its one call is worth 0.3 and not 0.6, because the first step uses the force up.
TEST_F(PhysicsTest, ForceAddsForceTimesStepOverMassAtTheNextStep) {
    for (const ForceCase& c : kForceCases) {
        SCOPED_TRACE(c.name);
        // Each row starts its ball at the origin in the same world. The ticks of a row add up to
        // whole steps (4·0.01 = 0.04, 4·0.005 = 0.02), so no part of a step is left over to make
        // the next row's first step come early.
        GameObject& ball = body(c.name, {}, sphere(0.1f), {.mass = c.mass, .use_gravity = false});
        Rigidbody& rb = ball.require_component<Rigidbody>();
        for (std::size_t frame = 0; frame < c.calls.size(); ++frame) {
            for (int k = 0; k < c.calls[frame]; ++k) {
                rb.add_force({0, 0, 900.0f});
            }
            s.engine.tick(c.frame);
            SCOPED_TRACE("after tick " + std::to_string(frame + 1));
            expect_near(rb.velocity(), {0, 0, c.velocity_z[frame]});
        }
        // Left in place, this ball would overlap the next row's ball at the origin and the two
        // would push each other apart.
        ball.destroy();
        s.engine.tick(0); // commits the destroy
    }
}

// Covers both orders: a force already waiting when the object goes inactive, and one added while
// it is. Either of them, if kept, would show as 900·0.02/1 = 18 m/s once the ball is active again.
TEST_F(PhysicsTest, ForcesOnInactiveObjectsAreDropped) {
    GameObject& ball = body("Ball", {}, sphere(0.1f));
    Rigidbody& rb = ball.require_component<Rigidbody>();

    rb.add_force({0, 0, 900.0f}); // waiting for a step when the ball goes away
    ball.set_active(false);
    rb.add_force({0, 0, 900.0f}); // made while inactive
    EXPECT_EQ(rb.pending_force(), Vec3{});
    // A step passes while the ball is away, and two more follow its return, so a force held back
    // for later would have had its chance to act.
    steps(1);
    ball.set_active(true);
    steps(2);

    EXPECT_EQ(rb.velocity(), Vec3{});
    EXPECT_EQ(ball.world_position(), Vec3{});
}

TEST_F(PhysicsTest, SetVelocityActsAtOnceAndMovesTheBodyFromTheNextStep) {
    GameObject& ball = body("Ball", {1, 2, 3}, sphere(0.1f));
    Rigidbody& rb = ball.require_component<Rigidbody>();
    rb.add_force({0, 0, 900.0f});

    rb.set_velocity({0, 0, 5});

    EXPECT_EQ(rb.velocity(), (Vec3{0, 0, 5})); // no step needed to read it back
    steps(1);
    expect_near(rb.velocity(), {0, 0, 5 + 18.0f}); // the pending force still counts
    // The step moves the body by the velocity it has after the force is added: 0.02·(5 + 18) =
    // 0.46 m. With the old velocity it would be only 0.1 m.
    expect_near(ball.world_position(), {1, 2, 3 + 0.02f * 23.0f});

    rb.set_velocity({});
    steps(3);
    EXPECT_EQ(rb.velocity(), Vec3{});
}

// velocity_y also chooses the position check: a negative value means the body must have dropped,
// and zero means it must be exactly where it was put.
struct GravityCase {
    const char* name;
    RigidbodyDef def;
    float velocity_y; // after one step, metres per second
};

const GravityCase kGravityCases[] = {
    {"a body using gravity falls", {.mass = 2.0f, .use_gravity = true}, -9.81f * 0.02f},
    {"a body not using it floats", {.mass = 2.0f, .use_gravity = false}, 0.0f},
    {"a kinematic body stays where the game puts it", {.mass = 2.0f, .is_kinematic = true}, 0.0f},
};

TEST_F(PhysicsTest, GravityActsOnBodiesThatUseIt) {
    for (const GravityCase& c : kGravityCases) {
        SCOPED_TRACE(c.name);
        GameObject& o = body(c.name, {0, 10, 0}, box({0.5f, 0.5f, 0.5f}), c.def);
        // The velocity is read after a single step, when gravity is worth 9.81·0.02 = 0.1962 m/s.
        // Nine more steps follow so that the fall is large enough to measure.
        steps(1);
        EXPECT_NEAR(o.require_component<Rigidbody>().velocity().y, c.velocity_y, kTolerance);
        steps(9);
        // After ten steps the drop is 0.1962·0.02·(1 + 2 + … + 10), about 0.216 m, so a limit of
        // 0.1 m tells a fall from noise with room to spare.
        if (c.velocity_y < 0) {
            EXPECT_LT(o.world_position().y, 10.0f - 0.1f);
        } else {
            EXPECT_EQ(o.world_position(), (Vec3{0, 10, 0}));
        }
        o.destroy();
        s.engine.tick(0); // commits the destroy before the next row's body takes its place
    }
}

TEST_F(PhysicsTest, SwitchingGravityOnMidFlightStartsTheFall) {
    GameObject& o = body("Ball", {0, 10, 0}, sphere(0.5f));
    Rigidbody& rb = o.require_component<Rigidbody>();
    steps(5);
    EXPECT_EQ(o.world_position(), (Vec3{0, 10, 0}));

    // The velocity after the next step must be one step's worth of gravity. More would mean that
    // the five floating steps had been saved up and paid out late.
    rb.set_use_gravity(true);
    steps(1);

    EXPECT_NEAR(rb.velocity().y, -9.81f * 0.02f, kTolerance);
}

// ---------------------------------------------------------------------------------------------
// Constraints: the window panes
// ---------------------------------------------------------------------------------------------

TEST_F(PhysicsTest, FrozenAxesKeepTheirValueAndLoseTheirVelocity) {
    // Gravity is on and y is frozen, so two things pull at the same axis below: gravity in each
    // step and the 4 m/s that the test sets.
    GameObject& o =
        body("Pane", {1, 2, 3}, box({0.5f, 0.5f, 0.05f}),
             {.mass = 1.0f, .use_gravity = true, .constraints = Constraints::FreezePositionY});
    Rigidbody& rb = o.require_component<Rigidbody>();

    rb.set_velocity({1, 4, 2});
    // The frozen component is dropped as the velocity is set, so it already reads zero before a
    // step has run.
    EXPECT_EQ(rb.velocity(), (Vec3{1, 0, 2}));
    steps(10);
    EXPECT_EQ(o.world_position().y, 2.0f); // gravity and the set velocity both held off
    // The free axes are not slowed by the frozen one: ten steps are 0.2 s, which gives 1·0.2 along
    // x and 2·0.2 along z.
    expect_near(o.world_position(), {1 + 0.2f, 2, 3 + 0.4f});

    // The new mask replaces the old one and is not added to it, so FreezePositionY has to be named
    // again to stay in force.
    rb.set_constraints(Constraints::FreezePositionX | Constraints::FreezePositionY);
    EXPECT_EQ(rb.velocity(), (Vec3{0, 0, 2})); // the newly frozen axis stops at once
    const float x = o.world_position().x;
    steps(5);
    EXPECT_EQ(o.world_position().x, x);
}

struct PaneCase {
    const char* name;
    bool frozen;
};

const PaneCase kPaneCases[] = {{"frozen pane stays put", true},
                               {"free pane is knocked loose", false}};

// The window frame stands turned in the room, so a pane's pose goes through its parent both ways.
TEST(PhysicsPanes, BallKnocksOutOnlyPanesThatAreFree) {
    for (const PaneCase& c : kPaneCases) {
        SCOPED_TRACE(c.name);
        // A scene and world per row: the loose pane and the ball of one row must not be in the way
        // of the next.
        Scene fresh;
        fresh.engine.set_physics(std::make_unique<BulletWorld>());
        GameObject& frame = fresh.engine.create_object("Window");
        frame.set_local_position({0, 1, 0});
        frame.set_local_rotation(platform::euler_degrees(0, 30, 0));
        GameObject& pane = fresh.engine.create_object("Window1", &frame);
        // Two metres along the frame's own z axis. The ball starts at the frame's origin and is
        // thrown along that same axis, so it heads for the middle of the pane whatever the frame's
        // turn.
        pane.set_local_position({0, 0, 2});
        pane.set_local_rotation(platform::euler_degrees(10, 20, 30));
        Rigidbody& pane_body =
            pane.add_component<Rigidbody>(RigidbodyDef{.mass = 0.5f, .use_gravity = true});
        pane.add_component<Collider>(box({0.5f, 0.5f, 0.05f}));
        if (c.frozen) {
            // Frozen after the pose is set and before any step runs, so gravity has no step in
            // which to pull the pane down.
            pane_body.freeze_all();
        }
        const Vec3 throw_direction = platform::rotate(frame.world_rotation(), {0, 0, 1});
        GameObject& ball = fresh.engine.create_object("Ball");
        ball.set_local_position({0, 1, 0});
        ball.add_component<Rigidbody>(RigidbodyDef{.mass = 1.0f, .use_gravity = false});
        ball.add_component<Collider>(sphere(0.2f));
        ball.require_component<Rigidbody>().set_velocity(throw_direction * 8.0f);
        // Taken before the run, as the reference for both outcomes. World position and local
        // rotation are compared exactly later, so a pose that drifted on its way through the
        // turned parent would fail.
        const Vec3 rest = pane.world_position();
        const Quat turned = pane.local_rotation();
        // Signed distance past the pane's resting place along the throw: negative on the thrower's
        // side, positive beyond it.
        const auto ahead_of_rest = [&](const GameObject& o) {
            return platform::dot(o.world_position() - rest, throw_direction);
        };

        // At 8 m/s an unhindered ball would cover 4.8 m in this time and end 2.8 m past the pane's
        // place, so a ball still short of it at the end must have been stopped.
        fresh.engine.run_for(0.6, kFrame);

        if (c.frozen) {
            EXPECT_EQ(pane.world_position(), rest);
            EXPECT_EQ(pane.local_rotation(), turned);
            EXPECT_EQ(pane_body.velocity(), Vec3{});
            EXPECT_LT(ahead_of_rest(ball), 0.0f); // it bounced off
        } else {
            EXPECT_GT(ahead_of_rest(pane), 0.5f);
            EXPECT_GT(platform::dot(pane_body.velocity(), throw_direction), 1.0f);
            EXPECT_LT(pane.world_position().y, rest.y); // and falls once loose
        }
    }
}

TEST_F(PhysicsTest, FreeingAFrozenPaneLetsItGo) {
    GameObject& pane =
        body("Window1", {0, 0, 2}, box({0.5f, 0.5f, 0.05f}),
             {.mass = 0.5f, .use_gravity = true, .constraints = Constraints::FreezeAll});
    Rigidbody& rb = pane.require_component<Rigidbody>();
    steps(10);
    EXPECT_EQ(pane.world_position(), (Vec3{0, 0, 2}));

    // The pane has spent ten steps frozen with gravity on. Once let go it needs about 0.2 m of
    // fall in the next ten steps to pass the check, which uses half of that as its limit.
    rb.freeze_none();
    steps(10);

    EXPECT_LT(pane.world_position().y, -0.1f);
}

// ---------------------------------------------------------------------------------------------
// Moving things through their transforms
// ---------------------------------------------------------------------------------------------

TEST_F(PhysicsTest, TeleportedBodyGoesOnFromWhereTheGamePutIt) {
    GameObject& ball = body("Ball", {}, sphere(0.1f));
    Rigidbody& rb = ball.require_component<Rigidbody>();
    rb.set_velocity({0, 0, 5});
    steps(4);

    // The four steps before have carried the ball to z = 0.4. The next step must add its 5·0.02 =
    // 0.1 m to the new place and not to that old one.
    ball.set_world_position({10.5f, 1.47f, 5.98f});
    steps(1);

    expect_near(ball.world_position(), {10.5f, 1.47f, 5.98f + 0.1f});
    expect_near(rb.velocity(), {0, 0, 5}); // a teleport keeps the velocity
}

// Bodies at rest fall asleep and cost the solver nothing; whatever the game does to a body
// must wake it, or a sleeping one would ignore it.
struct WakeCase {
    const char* name;
    Vec3 start;       // where the crate lies asleep
    Constraints held; // what holds it there
    void (*act)(GameObject& crate);
    // Gets the positions before and after the half second that follows the action. The rows that
    // expect a fall ignore the first, because the crate is either put at y = 3 or held there, and
    // compare with 2.9.
    bool (*moved)(Vec3 before, Vec3 after);
};

// The crate's half height above a ground whose top is at y = 0, so it starts in contact and has no
// drop to settle from.
constexpr Vec3 kOnTheGround{0, 0.5f, 0};
// Nothing supports the crate here. The rows that start in the air hold it by a constraint, so it
// can sleep there and must fall when that constraint goes.
constexpr Vec3 kInTheAir{0, 3, 0};

const WakeCase kWakeCases[] = {
    {"a velocity", kOnTheGround, Constraints::None,
     [](GameObject& o) { o.require_component<Rigidbody>().set_velocity({0, 0, 2}); },
     [](Vec3 b, Vec3 a) { return a.z > b.z + 0.5f; }},
    {"a force", kOnTheGround, Constraints::None,
     [](GameObject& o) {
         // All five calls fall in one frame and add up: 2500 N over one 0.02 s step is worth 50
         // m/s on 1 kg, far more than is needed to pass the 0.01 m check against friction.
         for (int i = 0; i < 5; ++i) {
             o.require_component<Rigidbody>().add_force({0, 0, 500});
         }
     },
     [](Vec3 b, Vec3 a) { return a.z > b.z + 0.01f; }},
    {"a pose in the air", kOnTheGround, Constraints::None,
     [](GameObject& o) { o.set_world_position(kInTheAir); },
     [](Vec3, Vec3 a) { return a.y < 2.9f; }}, // it falls from where it was put
    {"a constraint let go", kInTheAir, Constraints::FreezePositionY,
     [](GameObject& o) { o.require_component<Rigidbody>().set_constraints(Constraints::None); },
     [](Vec3, Vec3 a) { return a.y < 2.9f; }},
    {"a pane frozen on every axis let go", kInTheAir, Constraints::FreezeAll,
     [](GameObject& o) { o.require_component<Rigidbody>().freeze_none(); },
     [](Vec3, Vec3 a) { return a.y < 2.9f; }},
};

TEST_F(PhysicsTest, ASleepingBodyWakesForWhatTheGameDoesToIt) {
    for (const WakeCase& c : kWakeCases) {
        SCOPED_TRACE(c.name);
        Scene fresh;
        fresh.engine.set_physics(std::make_unique<BulletWorld>());
        GameObject& ground = fresh.engine.create_object("Ground");
        ground.set_local_position({0, -0.5f, 0});
        ground.add_component<Collider>(box({20, 0.5f, 20}));
        GameObject& crate = fresh.engine.create_object("Crate");
        crate.set_local_position(c.start);
        crate.add_component<Rigidbody>(
            RigidbodyDef{.mass = 1.0f, .use_gravity = true, .constraints = c.held});
        crate.add_component<Collider>(box({0.5f, 0.5f, 0.5f}));
        fresh.engine.run_for(4.0, kPhysicsStep); // at rest long enough to fall asleep
        // Read once the crate has settled, so the small movements of coming to rest are not taken
        // for an effect of the action.
        const Vec3 before = crate.world_position();
        c.act(crate);
        // Half a second of free fall is about 1.3 m, which takes a crate from y = 3 well below the
        // 2.9 limit.
        fresh.engine.run_for(0.5, kPhysicsStep);
        EXPECT_TRUE(c.moved(before, crate.world_position()))
            << "it stayed at " << crate.world_position().x << ", " << crate.world_position().y
            << ", " << crate.world_position().z;
    }
}

/// A ground of 40 × 40 m whose top is at y = 0, and a crate of 1 m lying on it, both made
/// in `scene` with a fresh world; run until the crate is asleep.
struct RestingCrate {
    explicit RestingCrate(quillon_test::Scene& scene) {
        auto world = std::make_unique<BulletWorld>();
        // Kept before the world is moved into the engine, which owns it from then on. Tests need
        // the concrete type to call activity().
        physics = world.get();
        scene.engine.set_physics(std::move(world));
        ground = &scene.engine.create_object("Ground");
        ground->set_local_position({0, -0.5f, 0});
        ground->add_component<Collider>(box({20, 0.5f, 20}));
        crate = &scene.engine.create_object("Crate");
        crate->set_local_position(kOnTheGround);
        crate->add_component<Rigidbody>(RigidbodyDef{.mass = 1.0f, .use_gravity = true});
        crate->add_component<Collider>(box({0.5f, 0.5f, 0.5f}));
        scene.engine.run_for(2.0, kPhysicsStep);
    }
    BulletWorld* physics = nullptr;
    GameObject* ground = nullptr;
    GameObject* crate = nullptr;
};

// A classroom after a throw: panes lying on the ground, a bubble, and the ball that the game
// holds at its place each frame. Nothing moves, so the steps must cost nothing: no body awake
// and no pair of them tested, the ground included.
TEST(PhysicsSleep, ASceneAtRestHasNothingToSimulate) {
    Scene s;
    RestingCrate room(s);
    std::vector<GameObject*> panes;
    for (int i = 0; i < 3; ++i) {
        GameObject& pane = s.engine.create_object("Window" + std::to_string(i + 1));
        // Two metres apart, with panes 0.94 m wide, so they land clear of each other, and 4 m from
        // the crate. Contact between them would make the settling depend on more than the ground.
        pane.set_local_position({2.0f * static_cast<float>(i), 0.5f, 4});
        pane.set_local_rotation(platform::euler_degrees(80, 0, 0)); // toppling as it lands
        pane.add_component<Rigidbody>(RigidbodyDef{.mass = 0.5f, .use_gravity = true});
        pane.add_component<Collider>(box({0.47f, 0.47f, 0.03f}));
        panes.push_back(&pane);
    }
    // A collider without a body, and the ball below floats free of everything, so the scene at
    // rest holds more than bodies lying on the ground.
    GameObject& bubble = s.engine.create_object("Bubble");
    bubble.set_local_position({0, 2, -3});
    bubble.add_component<Collider>(sphere(0.4f));
    GameObject& ball = s.engine.create_object("Ball");
    ball.set_local_position({0, 1, -6});
    Rigidbody& held = ball.add_component<Rigidbody>(kFloating);
    ball.add_component<Collider>(sphere(0.15f));
    // Writes the same place and a zero velocity in each frame, as a game holding its ball would.
    // Such writes change nothing, so they must not wake the ball, or the scene would not come to
    // rest.
    const auto hold_the_ball = [&] {
        ball.set_world_position({0, 1, -6});
        held.set_velocity({});
    };

    for (int frame = 0; frame < 150; ++frame) { // three seconds
        hold_the_ball();
        s.engine.tick(kPhysicsStep);
    }

    // Zero awake bodies and zero pairs tested. The ball was written to in this very frame, just
    // before the last tick, and still has to count as asleep.
    EXPECT_EQ(room.physics->activity(), (BulletWorld::Activity{0, 0}));
    for (GameObject* pane : panes) {
        SCOPED_TRACE(pane->name());
        // A pane lying flat has its centre 0.03 m up, while one standing on its edge would have it
        // at 0.47 m, so this shows that it toppled over and did not merely stop.
        EXPECT_LT(pane->world_position().y, 0.1f); // down on the ground
        // A sleeping body reads as standing still, exactly.
        EXPECT_EQ(pane->require_component<Rigidbody>().velocity(), Vec3{});
    }

    held.set_velocity({0, 0, 5}); // the throw
    s.engine.tick(kPhysicsStep);
    // Exactly one: the throw wakes the ball and leaves the crate and the panes asleep.
    EXPECT_EQ(room.physics->activity().awake_bodies, 1u);
    EXPECT_GT(ball.world_position().z, -6.0f);
}

// Sleep is for bodies left alone: one the game drives, however slowly, keeps moving.
TEST_F(PhysicsTest, ABodyTheGameDrivesSlowlyNeverFallsAsleep) {
    GameObject& drone = body("Drone", {}, sphere(0.2f));
    Rigidbody& rb = drone.require_component<Rigidbody>();
    for (int frame = 0; frame < 150; ++frame) {
        // At this speed a step covers only 0.001 m, so a body put to sleep for being slow would
        // soon fall behind the 0.15 m expected after 150 steps.
        rb.set_velocity({0, 0, 0.05f});
        steps(1);
    }
    EXPECT_NEAR(drone.world_position().z, 150 * 0.05f * static_cast<float>(kPhysicsStep), 1e-3f);
}

struct SupportCase {
    const char* name;
    void (*act)(GameObject& ground);
};

// A crate asleep on a fixed solid must not sleep on in the air when the solid goes.
const SupportCase kSupportCases[] = {
    {"the ground moved away", [](GameObject& g) { g.set_world_position({50, -0.5f, 0}); }},
    {"the ground's collider disabled",
     [](GameObject& g) { g.require_component<Collider>().set_enabled(false); }},
    {"the ground made a trigger",
     [](GameObject& g) { g.require_component<Collider>().set_trigger(true); }},
    {"the ground's object deactivated", [](GameObject& g) { g.set_active(false); }},
};

TEST(PhysicsSleep, ACrateAsleepOnAFixedSolidFallsWhenTheSolidGoes) {
    for (const SupportCase& c : kSupportCases) {
        SCOPED_TRACE(c.name);
        Scene s;
        RestingCrate room(s);
        // Without this the case would prove nothing: a crate that was still awake would fall
        // anyway.
        ASSERT_EQ(room.physics->activity(), (BulletWorld::Activity{0, 0}));

        c.act(*room.ground);
        s.engine.run_for(0.5, kPhysicsStep);

        // The centre starts at y = 0.5, so it must drop more than a metre, to below where the
        // ground's top was. Half a second of free fall gives about 1.3 m.
        EXPECT_LT(room.crate->world_position().y, -0.5f);
    }
}

struct IntrusionCase {
    const char* name;
    bool moved; // or else switched on where it stands
};

// And a solid the game puts where a crate sleeps pushes it aside.
const IntrusionCase kIntrusionCases[] = {
    {"a wall moved into the crate", true},
    {"a wall switched on inside the crate", false},
};

TEST(PhysicsSleep, AFixedSolidPutIntoASleepingCratePushesItAside) {
    for (const IntrusionCase& c : kIntrusionCases) {
        SCOPED_TRACE(c.name);
        Scene s;
        RestingCrate room(s);
        GameObject& wall = s.engine.create_object("Wall");
        // The wall is 0.5 m thick on either side of its centre. At x = -3 its face is at -2.5, two
        // metres from the crate's side at -0.5; at x = -0.9 the face is at -0.4, already 0.1 m
        // inside the crate.
        wall.set_local_position(c.moved ? Vec3{-3, 0.5f, 0} : Vec3{-0.9f, 0.5f, 0});
        Collider& solid = wall.add_component<Collider>(box({0.5f, 2, 2}));
        if (!c.moved) {
            // Switched off before the first step, so the overlapping wall cannot push the crate
            // while the scene settles.
            solid.set_enabled(false);
        }
        s.engine.run_for(1.0, kPhysicsStep);
        // The wall's arrival must have left the crate asleep; otherwise the push below would not
        // test the waking.
        ASSERT_EQ(room.physics->activity().awake_bodies, 0u);
        const float before = room.crate->world_position().x;

        if (c.moved) {
            wall.set_world_position({-0.9f, 0.5f, 0}); // 0.1 m into the crate
        } else {
            solid.set_enabled(true);
        }
        s.engine.run_for(0.5, kPhysicsStep);

        // The overlap is 0.1 m, and half of it is asked for, which leaves the solver some freedom
        // in how fully it separates the two.
        EXPECT_GT(room.crate->world_position().x, before + 0.05f);
    }
}

struct NearMissCase {
    const char* name;
    bool move_the_trigger; // or else the crate
};

// A small trigger sphere just off the sleeping crate's top corner: their bounds overlap, the
// shapes do not. Whichever of the two the game then moves into touch, the contact begins.
const NearMissCase kNearMissCases[] = {
    {"the trigger moved onto the crate", true},
    {"the crate moved under the trigger", false},
};

TEST(PhysicsSleep, ATriggerBesideASleepingCrateEntersOnceEitherMovesIntoTouch) {
    for (const NearMissCase& c : kNearMissCases) {
        SCOPED_TRACE(c.name);
        Scene s;
        RestingCrate room(s);
        s.probe(*room.crate, "Crate");
        // The crate's top corner at (0.5, 1, 0.5). A sphere off a corner can have a bounding box
        // that reaches into the crate while the sphere itself stays clear.
        const Vec3 corner = kOnTheGround + Vec3{0.5f, 0.5f, 0.5f};
        GameObject& sensor = s.engine.create_object("Sensor");
        // The distance is √3·0.25 = 0.43 m, beyond the radius, but the sphere's bounds reach 0.3 m
        // back along each axis and so overlap the crate's by 0.05 m.
        sensor.set_local_position(corner + Vec3{0.25f, 0.25f, 0.25f}); // 0.43 m off, radius 0.3
        sensor.add_component<Collider>(trigger(sphere(0.3f)));
        s.engine.run_for(0.5, kPhysicsStep);
        // Overlapping bounds alone must not count as a contact. It also makes sure that the entry
        // found later comes from the move.
        ASSERT_THAT(quillon_test::only(s.log, "trigger-enter"), IsEmpty());

        if (c.move_the_trigger) {
            sensor.set_world_position(corner + Vec3{0.1f, 0.1f, 0.1f}); // 0.17 m off
        } else {
            // Brings the corner 0.15 m closer on each axis, leaving an offset of 0.1: the same
            // 0.17 m from the sensor's centre as in the other row.
            room.crate->set_world_position(kOnTheGround + Vec3{0.15f, 0.15f, 0.15f});
        }
        s.engine.run_for(0.1, kPhysicsStep);

        // Only the crate has a probe, so one entry gives one line. A second line would mean the
        // contact had begun twice.
        EXPECT_THAT(quillon_test::only(s.log, "trigger-enter"),
                    ElementsAre("Crate:trigger-enter Sensor"));
    }
}

TEST_F(PhysicsTest, BodyUnderATurnedParentMovesInWorldAxes) {
    GameObject& frame = object("Window", {5, 0, 0});
    frame.set_local_rotation(platform::euler_degrees(0, 90, 0));
    frame.set_local_scale({2, 2, 2});
    GameObject& pane = object("Window1", {1, 0, 0}, &frame);
    pane.add_component<Rigidbody>(kFloating);
    pane.add_component<Collider>(box({0.5f, 0.5f, 0.05f}));
    const Vec3 start = pane.world_position();
    // The parent's scale doubles the local x of 1, and its quarter turn about y takes +x to -z, so
    // the pane stands at (5, 0, 0) + (0, 0, -2).
    expect_near(start, {5, 0, -2});

    pane.require_component<Rigidbody>().set_velocity({1, 0, 0});
    steps(1);
    // The velocity is in world axes: the pane moves along world x and by 0.02 m, neither turned
    // nor scaled by its parent.
    expect_near(pane.world_position(), start + Vec3{0.02f, 0, 0});
    EXPECT_NEAR(pane.local_rotation().w, 1.0f, kTolerance); // no spin: its own turn stays none

    frame.set_local_position({6, 0, 0}); // the game moves the window; the pane goes with it
    steps(1);
    // Since the start: one step of 0.02 m, one metre carried along by the window, and another step
    // of 0.02 m.
    expect_near(pane.world_position(), start + Vec3{1.04f, 0, 0});
}

TEST_F(PhysicsTest, PaneSetBackByItsLocalTransformIsWhereTheWorldSeesIt) {
    GameObject& frame = object("Window", {0, 1, 4});
    GameObject& pane = object("Window1", {11, 0, 0}, &frame);
    pane.add_component<Rigidbody>(RigidbodyDef{.mass = 0.5f, .use_gravity = true});
    pane.add_component<Collider>(box({0.5f, 0.5f, 0.05f}));
    steps(20); // falls away

    // The pane started at local x = 11 and is put back at 10, so the ray below, at world x = 10,
    // finds its centre only if the world took the new pose. With the parent at (0, 1, 4) that is
    // world (10, 1, 4).
    pane.set_local_position({10, 0, 0});
    pane.set_local_rotation({});
    // Freezing comes after the pose is written, so the place it is held at is the new one. It also
    // stops the speed gained in the fall, so three more steps leave the local position exact.
    pane.require_component<Rigidbody>().freeze_all();
    steps(3);

    EXPECT_EQ(pane.local_position(), (Vec3{10, 0, 0}));
    EXPECT_EQ(hit_name({10, 1, 0}, {0, 0, 1}), "Window1");
}

TEST_F(PhysicsTest, FixedColliderMovedByTheGameIsHitWhereItIsNow) {
    GameObject& bubble = fixed("Bubble", {0, 0, -5}, sphere(0.5f));
    EXPECT_EQ(hit_name({}, {0, 0, -1}), "Bubble");

    // Moved three metres aside with a radius of 0.5, so a ray along the old line and one along the
    // new line cannot both hit it.
    bubble.set_world_position({3, 0, -5});

    EXPECT_EQ(hit_name({}, {0, 0, -1}), ""); // no step needed
    EXPECT_EQ(hit_name({3, 0, 0}, {0, 0, -1}), "Bubble");
}

TEST_F(PhysicsTest, ColliderSizesFollowTheObjectsScale) {
    GameObject& board = fixed("Board", {0, 0, -5}, box({0.5f, 0.5f, 0.5f}));
    board.set_local_scale({1, 1, 4});
    // The scale of 4 stretches the half depth from 0.5 to 2 m, so the near face is at z = -3. Back
    // at scale 1 it is at -4.5, which is the second distance.
    EXPECT_NEAR(ray({}, {0, 0, -1})->distance, 3.0f, 1e-3f);

    board.set_local_scale({1, 1, 1});

    EXPECT_NEAR(ray({}, {0, 0, -1})->distance, 4.5f, 1e-3f);
}

// ---------------------------------------------------------------------------------------------
// Trigger contacts
// ---------------------------------------------------------------------------------------------

TEST_F(PhysicsTest, BallEntersTheLandingVolumeOncePerVisit) {
    constexpr float kRadius = 0.25f;     // metres
    constexpr float kVolumeFront = 1.5f; // z of the volume's near face
    GameObject& ball = body("Ball", {}, sphere(kRadius));
    s.probe(ball, "Ball");
    GameObject& landing = fixed(kLandingName, {0, 0, 2}, trigger(box({1, 1, 0.5f})));
    s.probe(landing, "Landing");
    ball.require_component<Rigidbody>().set_velocity({0, 0, 5});

    // First visit: reported in the step after which the ball first overlaps the volume.
    float before = ball.world_position().z;
    // Stops after the first step that logs an entry, so `before` holds the position from just
    // before that step. The ASSERT ends the test if no entry comes, which keeps the loop from
    // running for ever.
    while (enters().empty()) {
        ASSERT_LT(before, 3.0f) << "the ball never entered";
        before = ball.world_position().z;
        steps(1);
    }
    EXPECT_LT(before + kRadius, kVolumeFront);
    EXPECT_GE(ball.world_position().z + kRadius, kVolumeFront);
    // Both objects have a probe, so one visit gives two lines, and their order is part of what is
    // checked.
    EXPECT_THAT(enters(), ElementsAre("Ball:trigger-enter Window Ball Respawner",
                                      "Landing:trigger-enter Ball"));

    // Flying on through and out: the overlap goes on, and then ends, without a word.
    steps(40);
    EXPECT_GT(ball.world_position().z, 3.0f);
    EXPECT_EQ(enters().size(), 2u);

    // Back to the start and in again: a new visit.
    ball.set_world_position({});
    // The teleport keeps the 5 m/s, so twenty steps carry the ball 2 m, into the volume but not
    // out of it.
    steps(20);
    EXPECT_EQ(enters().size(), 4u);
}

// What the object carries besides its collider: the Fixed kinds have no Rigidbody, and the
// kinematic one has a body with a solid collider.
enum class Kind { FixedSolid, FixedTrigger, BodySolid, BodyTrigger, Kinematic };

struct PairCase {
    const char* name;
    Kind a;
    Kind b;
    bool reported;
};

const PairCase kPairCases[] = {
    {"trigger volume and a body", Kind::FixedTrigger, Kind::BodySolid, true},
    {"trigger on a body and a wall", Kind::BodyTrigger, Kind::FixedSolid, true},
    {"trigger on a body and a trigger volume", Kind::BodyTrigger, Kind::FixedTrigger, true},
    {"kinematic body in a trigger volume", Kind::FixedTrigger, Kind::Kinematic, true},
    {"two fixed colliders, one a trigger", Kind::FixedTrigger, Kind::FixedSolid, false},
    {"two fixed triggers", Kind::FixedTrigger, Kind::FixedTrigger, false},
    {"two bodies, neither a trigger", Kind::BodySolid, Kind::BodySolid, false},
};

// The rule behind the table: a contact is reported when at least one side is a trigger and at
// least one has a body. A kinematic body counts as a body; two fixed objects, or two solid ones,
// stay silent.
TEST_F(PhysicsTest, TriggerEnterNeedsATriggerAndABody) {
    const auto make = [this](const char* name, Kind kind, Vec3 at) -> GameObject& {
        GameObject& o = object(name, at);
        if (kind == Kind::BodySolid || kind == Kind::BodyTrigger) {
            o.add_component<Rigidbody>(kFloating);
        }
        if (kind == Kind::Kinematic) {
            o.add_component<Rigidbody>(RigidbodyDef{.is_kinematic = true});
        }
        const bool is_trigger = kind == Kind::FixedTrigger || kind == Kind::BodyTrigger;
        o.add_component<Collider>(is_trigger ? trigger(sphere(0.25f)) : sphere(0.25f));
        s.probe(o, name);
        return o;
    };
    for (const PairCase& c : kPairCases) {
        SCOPED_TRACE(c.name);
        s.log.clear();
        GameObject& a = make("A", c.a, {0, 0, 0});
        // Centres 0.3 m apart with radii of 0.25 overlap by 0.2 m.
        GameObject& b = make("B", c.b, {0, 0, 0.3f}); // overlapping from the start

        steps(3);

        if (c.reported) {
            EXPECT_THAT(enters(), ElementsAre("A:trigger-enter B", "B:trigger-enter A"));
        } else {
            EXPECT_THAT(enters(), IsEmpty());
        }
        // The next row uses the same names and places, so this pair must be gone from the world
        // first; the step after commits it.
        a.destroy();
        b.destroy();
        steps(1);
    }
}

struct HiddenCase {
    const char* name;
    // Called with false and then true on the same volume, so each row has to undo exactly what it
    // did.
    void (*set_shown)(GameObject& volume, bool shown);
};

const HiddenCase kHiddenCases[] = {
    {"collider disabled",
     [](GameObject& v, bool shown) { v.require_component<Collider>().set_enabled(shown); }},
    {"object inactive", [](GameObject& v, bool shown) { v.set_active(shown); }},
    {"parent inactive", [](GameObject& v, bool shown) { v.parent()->set_active(shown); }},
};

TEST_F(PhysicsTest, DisabledCollidersAndInactiveObjectsAreNeverHitNorTouched) {
    for (const HiddenCase& c : kHiddenCases) {
        SCOPED_TRACE(c.name);
        s.log.clear();
        // A parent for the volume, so that one row can hide it by deactivating something above it
        // while the volume itself is left untouched.
        GameObject& room = object("Room", {});
        GameObject& volume = object(kLandingName, {0, 0, -5}, &room);
        volume.add_component<Collider>(trigger(box({1, 1, 1})));
        GameObject& ball = body("Ball", {0, 0, -5}, sphere(0.25f)); // inside the volume
        s.probe(ball, "Ball");

        // Hidden before the first step, so no contact can have begun earlier and the log must stay
        // empty.
        c.set_shown(volume, false);
        steps(3);
        EXPECT_THAT(enters(), IsEmpty());
        EXPECT_EQ(hit_name({}, {0, 0, -1}), "Ball"); // seen through the hidden volume

        c.set_shown(volume, true);
        // Asked before any step: the volume answers rays as soon as it is shown. Its near face at
        // z = -4 lies in front of the ball's at -4.75, so it is hit first.
        EXPECT_EQ(hit_name({}, {0, 0, -1}), kLandingName);
        steps(3);
        // Showing the volume around a ball that is already inside counts as an entry, although
        // nothing has moved.
        EXPECT_THAT(enters(), ElementsAre(std::string("Ball:trigger-enter ") + kLandingName));

        // The volume goes with its parent. If it stayed, the next row's ball would touch it while
        // its own volume is still hidden.
        room.destroy();
        ball.destroy();
        steps(1);
    }
}

struct ReentryCase {
    const char* name;
    void (*hide_and_show)(GameObject& ball, GameObject& volume);
};

// However briefly a part is gone, the contact it had is over; back, it begins anew.
const ReentryCase kReentryCases[] = {
    {"ball deactivated for a step",
     [](GameObject& ball, GameObject&) {
         // A step has to run while the ball is away, so this row ticks the engine itself; the
         // other two rows switch off and on with no step between.
         ball.set_active(false);
         ball.engine().tick(kPhysicsStep);
         ball.set_active(true);
     }},
    {"volume collider off and on within a frame",
     [](GameObject&, GameObject& volume) {
         // No step sees the collider switched off, so comparing the overlaps of one step with the
         // next would miss the gap. The switch itself has to end the contact.
         volume.require_component<Collider>().set_enabled(false);
         volume.require_component<Collider>().set_enabled(true);
     }},
    {"ball's body off and on within a frame",
     [](GameObject& ball, GameObject&) {
         ball.require_component<Rigidbody>().set_enabled(false);
         ball.require_component<Rigidbody>().set_enabled(true);
     }},
};

TEST_F(PhysicsTest, OverlapHiddenAndShownAgainEntersAgain) {
    for (const ReentryCase& c : kReentryCases) {
        SCOPED_TRACE(c.name);
        s.log.clear();
        GameObject& ball = body("Ball", {}, sphere(0.25f));
        s.probe(ball, "Ball");
        GameObject& volume = fixed(kLandingName, {}, trigger(box({1, 1, 1})));
        steps(2);
        // One line for the first entry, because only the ball has a probe. The second entry is
        // then counted on top of it.
        ASSERT_EQ(enters().size(), 1u);

        c.hide_and_show(ball, volume);
        steps(2);

        EXPECT_EQ(enters().size(), 2u);
        ball.destroy();
        volume.destroy();
        steps(1);
    }
}

// ---------------------------------------------------------------------------------------------
// Rays and taps
// ---------------------------------------------------------------------------------------------

struct RayCase {
    const char* name;
    Vec3 origin;
    Vec3 direction;
    float max_distance;
    // An empty string marks a row that expects a miss; its distance is not looked at.
    const char* hit; // "" for none
    float distance;
};

// Distances run from the origin to the near face: Near's centre at z = -5 less its half depth
// gives 4.5, and from z = -7 to Far's face at -9.5 is 2.5. They are metres along the ray, so the
// direction of length 7 still gives 4.5.
const RayCase kRayCases[] = {
    {"nearest of two boxes, the glass seen through", {}, {0, 0, -1}, 100, "Near", 4.5f},
    {"direction need not be unit length", {}, {0, 0, -7}, 100, "Near", 4.5f},
    {"from between them, the far one", {0, 0, -7}, {0, 0, -1}, 100, "Far", 2.5f},
    {"a trigger bubble answers rays", {3, 0, 0}, {0, 0, -1}, 100, "Bubble", 4.5f},
    {"a board's covered half is seen through", {-1, 0, 0}, {0, 0, -1}, 100, "Wall", 19.5f},
    {"its other half answers", {1, 0, 0}, {0, 0, -1}, 100, "Board", 3.5f},
    {"pointing away misses", {}, {0, 0, 1}, 100, "", 0},
    {"too short misses", {}, {0, 0, -1}, 4.0f, "", 0},
    {"no direction misses", {}, {}, 100, "", 0},
};

TEST_F(PhysicsTest, RaycastFindsTheNearestRayTarget) {
    fixed("Far", {0, 0, -10}, box({0.5f, 0.5f, 0.5f})); // made first, hit second
    fixed("Near", {0, 0, -5}, box({0.5f, 0.5f, 0.5f}));
    ColliderDef glass = trigger(box({2, 2, 0.1f}));
    // Still a trigger, but left out of rays. It hangs in front of the boxes, so any ray that
    // noticed it would report it first.
    glass.raycast_target = false;
    fixed("Glass", {0, 0, -3}, glass);
    fixed("Bubble", {3, 0, -5}, trigger(sphere(0.5f)));
    GameObject& board = fixed("Board", {0, 0, -4}, {.center = {1, 0, 0}});
    // A second collider on the same object, to show that being a ray target is decided per
    // collider: the ray at x = -1 passes through this half to the wall, while the one at x = 1
    // stops at the other.
    board.add_component<Collider>(ColliderDef{.center = {-1, 0, 0}, .raycast_target = false});
    fixed("Wall", {0, 0, -20}, box({5, 5, 0.5f}));

    for (const RayCase& c : kRayCases) {
        SCOPED_TRACE(c.name);
        const auto hit = ray(c.origin, c.direction, c.max_distance);
        if (*c.hit == '\0') {
            EXPECT_FALSE(hit.has_value());
            // There is no hit to read in these rows, so the checks on the name and distance below
            // must be skipped.
            continue;
        }
        ASSERT_TRUE(hit.has_value());
        ASSERT_NE(hit->object.get(), nullptr);
        EXPECT_EQ(hit->object.get()->name(), c.hit);
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
    }
}

TEST_F(PhysicsTest, ScreenTapGoesToTheBubbleUnderThePointer) {
    GameObject& eye = object("Main Camera", {0, 1, 0});
    eye.add_component<platform::Camera>();
    // Straight ahead of the camera: same height and x, six metres along -z, so the middle of the
    // 800 × 600 screen maps onto it.
    GameObject& bubble = fixed("Answer Bubble 7", {0, 1, -6}, sphere(0.5f));
    s.probe(bubble, "Bubble");
    s.engine.tick(kFrame);

    s.engine.tap_screen(400, 300, 800, 600); // the middle of the screen
    s.engine.tap_screen(20, 20, 800, 600);   // a corner: nothing there
    // The taps are made between frames and the log is read after this tick. The corner tap must
    // leave no line, so exactly one is expected.
    s.engine.tick(kFrame);

    EXPECT_THAT(quillon_test::only(s.log, "tap"), ElementsAre("Bubble:tap"));
}

// ---------------------------------------------------------------------------------------------
// Lifetimes and determinism
// ---------------------------------------------------------------------------------------------

TEST_F(PhysicsTest, WorldForgetsObjectsThatAreGone) {
    // The cast holds because the fixture installed a BulletWorld; object_count() is asked of that
    // concrete type.
    auto& world = static_cast<BulletWorld&>(*s.engine.physics());
    GameObject& ball = body("Ball", {}, sphere(0.1f));
    GameObject& wall = fixed("Wall", {0, 0, -5}, box({1, 1, 1}));
    // A body together with its collider counts once, and so does a collider without a body.
    EXPECT_EQ(world.object_count(), 2u);

    ball.destroy();
    // The wall object itself lives on. With its only collider disabled it has nothing left for the
    // world to hold.
    wall.require_component<Collider>().set_enabled(false);
    steps(1);

    EXPECT_EQ(world.object_count(), 0u);
    EXPECT_EQ(hit_name({}, {0, 0, -1}), "");
}

TEST_F(PhysicsTest, ComponentsOutliveAReplacedWorld) {
    GameObject& ball = body("Ball", {}, sphere(0.1f));
    // The ball's components were joined to the old world. From here on, setting a velocity or
    // destroying the ball must work without touching it.
    s.engine.set_physics(std::make_unique<BulletWorld>()); // the old one goes with the ball in it

    ball.require_component<Rigidbody>().set_velocity({0, 0, 1});
    ball.destroy();
    steps(2); // nothing may reach the old world

    EXPECT_EQ(static_cast<BulletWorld&>(*s.engine.physics()).object_count(), 0u);
}

TEST_F(PhysicsTest, MassMustBePositive) {
    GameObject& o = object("Ball", {});
    EXPECT_THROW(o.add_component<Rigidbody>(RigidbodyDef{.mass = 0.0f}), platform::ConfigError);
    Rigidbody& rb = o.add_component<Rigidbody>();
    EXPECT_THROW(rb.set_mass(-1.0f), platform::ConfigError);
    // The refused mass must leave the old one in place, here the default of 1.
    EXPECT_EQ(rb.mass(), 1.0f);
}

// The first Rigidbody stays in charge. The second remains a usable component that takes calls, but
// its 9 m/s has no effect: the ball moves 0.02 m a step, from the first one's 1 m/s.
TEST_F(PhysicsTest, SecondRigidbodyIsReportedAndLeftOut) {
    GameObject& ball = body("Ball", {}, sphere(0.1f));
    Rigidbody& second =
        ball.add_component<Rigidbody>(RigidbodyDef{.mass = 5.0f, .use_gravity = false});

    second.set_velocity({0, 0, 9});
    ball.require_component<Rigidbody>().set_velocity({0, 0, 1});
    steps(1);

    // Exactly one report, although both components were used and a step has run.
    EXPECT_THAT(s.log_lines(),
                ElementsAre(::testing::HasSubstr("carries two live Rigidbody components")));
    expect_near(ball.world_position(), {0, 0, 0.02f}); // the first one moves it
    second.set_enabled(false); // leaving the world it never joined disturbs nothing
    steps(1);
    expect_near(ball.world_position(), {0, 0, 0.04f});
}

// Without a world, the calls still store their values, and toggling a collider or tapping the
// screen has to work with nothing behind it.
TEST(PhysicsWithoutWorld, ComponentsAreDataAndNothingMoves) {
    Scene s;
    GameObject& ball = s.engine.create_object("Ball");
    Rigidbody& rb = ball.add_component<Rigidbody>();
    Collider& collider = ball.add_component<Collider>(sphere(0.1f));

    rb.set_velocity({0, 0, 5});
    rb.add_force({0, 0, 900});
    rb.add_force({0, 0, 900});
    s.engine.run_for(0.5);
    collider.set_enabled(false);
    collider.set_enabled(true);
    s.engine.tap_screen(1, 1, 2, 2);
    s.engine.tick(kFrame);

    EXPECT_EQ(rb.velocity(), (Vec3{0, 0, 5}));
    // No step ever takes the forces, so both calls are still waiting after half a second: 2·900 =
    // 1800.
    EXPECT_EQ(rb.pending_force(), (Vec3{0, 0, 1800}));
    EXPECT_EQ(ball.world_position(), Vec3{});
}

/// The throw gag: a ball pushed along z every frame through four loose panes.
std::vector<Vec3> throw_through_panes() {
    Scene s;
    s.engine.set_physics(std::make_unique<BulletWorld>());
    GameObject& ball = s.engine.create_object("Ball");
    ball.set_local_position({0, 1.5f, 0});
    Rigidbody& rb = ball.add_component<Rigidbody>(RigidbodyDef{.mass = 10.0f});
    ball.add_component<Collider>(sphere(0.15f));
    std::vector<GameObject*> panes;
    for (int i = 0; i < 4; ++i) {
        GameObject& pane = s.engine.create_object("Window" + std::to_string(i + 1));
        // The centres are at x = -0.6, -0.2, 0.2 and 0.6, and each pane is 0.4 m wide, so they
        // stand edge to edge. The ball at x = 0 spans -0.15 to 0.15 and therefore meets the second
        // and third.
        pane.set_local_position({-0.6f + 0.4f * static_cast<float>(i), 1.5f, 2.0f});
        pane.add_component<Rigidbody>(RigidbodyDef{.mass = 0.5f});
        pane.add_component<Collider>(box({0.2f, 0.4f, 0.02f}));
        panes.push_back(&pane);
    }
    for (int frame = 0; frame < 45; ++frame) {
        rb.add_force({0, 0, 900});
        s.engine.tick(kFrame);
    }
    // The ball comes first and the panes follow in order, so index 2 is the second pane and index
    // 3 the third.
    std::vector<Vec3> out{ball.world_position()};
    for (GameObject* pane : panes) {
        out.push_back(pane->world_position());
    }
    return out;
}

TEST(PhysicsDeterminism, SameThrowSameResult) {
    // Each call builds its own scene and world, so the second run inherits nothing from the first
    // and any difference comes from the simulation itself.
    const std::vector<Vec3> first = throw_through_panes();
    const std::vector<Vec3> second = throw_through_panes();

    EXPECT_EQ(first, second); // exactly: not one bit apart
    // And the throw did something worth comparing: the panes in its path were hit.
    EXPECT_GT(first[2].z, 2.1f);
    EXPECT_GT(first[3].z, 2.1f);
}

} // namespace
