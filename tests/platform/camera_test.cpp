// Cameras: which one is "the main camera" as cameras are built, switched and reordered, and the
// projection the window front end draws with: points in front of, behind and beside the camera,
// and rays back through the screen.

#include "tests/platform/probe.hpp"

#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/math.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::Camera;
using platform::CameraDef;
using platform::EffectKind;
using platform::Engine;
using platform::GameObject;
using platform::Vec3;
using quillon_test::Scene;
using ::testing::ElementsAre;

using platform::kFrame; // seconds per test frame

// Builds one object with a camera on it, tagging it before the camera is added. It returns the
// object rather than the camera, so a case can go on to switch the object off or fetch the
// component from it.
GameObject& camera_object(Engine& e, const char* name, bool tagged, CameraDef def = {},
                          GameObject* parent = nullptr) {
    GameObject& o = e.create_object(name, parent);
    if (tagged) {
        o.set_tag("MainCamera");
    }
    o.add_component<Camera>(def);
    return o;
}

// Turns the lookup into text so that a table row can expect the absence of a main camera as
// "none", and a failed check prints names instead of addresses. No test object may be called
// "none".
std::string main_name(const Engine& e) {
    const Camera* c = e.main_camera();
    return c == nullptr ? "none" : c->game_object().name();
}

struct MainCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; whatever a
    // row needs it must build from the engine it is given.
    void (*build)(Engine&);
    const char* main;
};

const MainCase kMainCases[] = {
    {"first tagged camera in scene order",
     [](Engine& e) {
         camera_object(e, "Untagged", false);
         camera_object(e, "Front", true);
         camera_object(e, "Back", true);
     },
     "Front"},
    {"untagged cameras are never the main one", [](Engine& e) { camera_object(e, "Side", false); },
     "none"},
    {"a disabled camera is passed over",
     [](Engine& e) {
         camera_object(e, "Front", true, {.enabled = false});
         camera_object(e, "Back", true);
     },
     "Back"},
    {"a camera on an inactive object is passed over",
     [](Engine& e) {
         camera_object(e, "Front", true).set_active(false);
         camera_object(e, "Back", true);
     },
     "Back"},
    {"scene order, not the order the cameras were added in",
     [](Engine& e) {
         // Both objects exist before either has a camera, and the cameras then go on in reverse. A
         // lookup that followed the order of adding would answer "Back", while the objects' own
         // order gives "Front".
         GameObject& front = e.create_object("Front");
         GameObject& back = e.create_object("Back");
         front.set_tag("MainCamera");
         back.set_tag("MainCamera");
         back.add_component<Camera>();
         front.add_component<Camera>();
     },
     "Front"},
    {"a camera on a child comes before the next root",
     [](Engine& e) {
         // Back is created before OnRig but is the second root. Walking the scene parent first
         // gives Rig, OnRig, Back, so the child is met first although it is the newest object.
         GameObject& rig = e.create_object("Rig");
         GameObject& back = camera_object(e, "Back", true);
         camera_object(e, "OnRig", true, {}, &rig);
         (void)back;
     },
     "OnRig"},
    {"depth does not decide",
     [](Engine& e) {
         // Front has the lower depth and Back the higher, so a choice of the highest depth would
         // give "Back" here.
         camera_object(e, "Front", true, {.depth = -1});
         camera_object(e, "Back", true, {.depth = 5});
     },
     "Front"},
};

TEST(MainCamera, IsTheFirstLiveTaggedCameraInSceneOrder) {
    for (const MainCase& row : kMainCases) {
        SCOPED_TRACE(row.name);
        // Each row gets its own scene, so tagged cameras of one row cannot become the main camera
        // of the next.
        Scene s;
        s.load(0, row.build);
        s.engine.tick(kFrame);
        EXPECT_EQ(main_name(s.engine), row.main);
    }
}

TEST(MainCamera, DisablingItHandsTheRoleToTheNextOne) {
    Scene s;
    Camera* front = nullptr;
    // The pointer is taken while the scene is being built and used after the tick. It may be used
    // only until the tick that commits the destroy below.
    s.load(0, [&front](Engine& e) {
        front = camera_object(e, "Front", true).get_component<Camera>();
        camera_object(e, "Back", true);
    });
    s.engine.tick(kFrame);
    // No tick follows the two switches: the lookup has to reflect the enabled state at once,
    // unlike a destroy, which waits for the commit.
    front->set_enabled(false);
    EXPECT_EQ(main_name(s.engine), "Back");
    front->set_enabled(true);
    EXPECT_EQ(main_name(s.engine), "Front");
    front->game_object().destroy();
    EXPECT_EQ(main_name(s.engine), "Front"); // it exists until the commit
    s.engine.tick(kFrame);
    EXPECT_EQ(main_name(s.engine), "Back");
    // The journal holds one entry for each explicit switch. Neither the camera's initial enabled
    // state nor its destruction may add another, or these lists would have more than one element.
    EXPECT_THAT(s.journal.of(EffectKind::CameraDisabled), ElementsAre("Front"));
    EXPECT_THAT(s.journal.of(EffectKind::CameraEnabled), ElementsAre("Front"));
}

TEST(Cameras, RenderOrderIsByDepthThenSceneOrder) {
    Scene s;
    s.load(0, [](Engine& e) {
        GameObject& a = e.create_object("A");
        GameObject& b = e.create_object("B");
        GameObject& c = e.create_object("C");
        // The cameras are added as C, B, A so that the order of adding differs from the expected
        // result. A and C tie at depth 0 and fall back to scene order, and B at depth 1 comes
        // last.
        c.add_component<Camera>(CameraDef{.depth = 0});
        b.add_component<Camera>(CameraDef{.depth = 1});
        a.add_component<Camera>(CameraDef{.depth = 0});
        // With depth -3 this camera would head the list if disabled cameras were included, so its
        // absence from the result is a real check.
        camera_object(e, "Off", false, {.depth = -3, .enabled = false});
    });
    s.engine.tick(kFrame);
    std::vector<std::string> order;
    for (const Camera* c : s.engine.cameras_in_render_order()) {
        order.push_back(c->game_object().name());
    }
    EXPECT_THAT(order, ElementsAre("A", "C", "B"));
}

// ---------------------------------------------------------------------------------------------
// Projection
// ---------------------------------------------------------------------------------------------

struct ProjectCase {
    const char* name;
    Vec3 camera_at;
    platform::Quat camera_turn;
    float width, height; // pixels
    Vec3 point;
    // Empty when the point has no place on the screen. Otherwise x and y are pixels with y growing
    // downwards, and depth is the distance along the viewing direction.
    std::optional<platform::ScreenPoint> expected;
};

// With a 90 degree view the half-angle's tangent is 1, so a point 5 to the side at depth 5 lies
// half a screen height from the centre: 50 + 50 = 100 on a 100 by 100 screen. At 200 by 100 the
// same point gives 100 + 50 = 150, because the angle spans the height and extra width only shows
// more. Points at depth zero or behind give no result.
const ProjectCase kProjectCases[] = {
    {"straight ahead lands in the centre", {0, 0, 0}, {}, 100, 100, {0, 0, -5}, {{50, 50, 5}}},
    {"right edge of a 90 degree view", {0, 0, 0}, {}, 100, 100, {5, 0, -5}, {{100, 50, 5}}},
    {"above is towards the top of the screen", {0, 0, 0}, {}, 100, 100, {0, 5, -5}, {{50, 0, 5}}},
    {"a wide screen widens the view", {0, 0, 0}, {}, 200, 100, {5, 0, -5}, {{150, 50, 5}}},
    {"behind the camera is not on screen", {0, 0, 0}, {}, 100, 100, {0, 0, 5}, std::nullopt},
    {"beside the camera is not on screen", {0, 0, 0}, {}, 100, 100, {5, 0, 0}, std::nullopt},
    {"a moved camera sees from where it is", {0, 0, 10}, {}, 100, 100, {0, 0, 5}, {{50, 50, 5}}},
    {"a camera turned to the left looks down -x",
     {10, 0, 0},
     platform::euler_degrees(0, 90, 0),
     100,
     100,
     {5, 0, 0},
     {{50, 50, 5}}},
    {"what was ahead is beside a turned camera",
     {10, 0, 0},
     platform::euler_degrees(0, 90, 0),
     100,
     100,
     {10, 0, -5},
     std::nullopt},
};

TEST(CameraProjection, PlacesPointsOnTheScreen) {
    for (const ProjectCase& row : kProjectCases) {
        SCOPED_TRACE(row.name);
        Engine engine;
        GameObject& o = engine.create_object("Cam");
        o.set_local_position(row.camera_at);
        o.set_local_rotation(row.camera_turn);
        const Camera& cam = o.add_component<Camera>(CameraDef{.field_of_view = 90});
        const auto got = cam.project(row.point, row.width, row.height);
        // Both sides must agree on whether there is a result before either is read. A mismatch
        // leaves the whole test, so the rows after it are not run.
        ASSERT_EQ(got.has_value(), row.expected.has_value());
        if (got) {
            EXPECT_NEAR(got->x, row.expected->x, 1e-3f);
            EXPECT_NEAR(got->y, row.expected->y, 1e-3f);
            EXPECT_NEAR(got->depth, row.expected->depth, 1e-3f);
        }
    }
}

TEST(CameraProjection, ScreenRayGoesBackThroughTheSamePixel) {
    Engine engine;
    // The camera sits under a moved and turned parent, so the ray and the projection must both use
    // the world transform. Its local offset (0, 1, 0) lies on the parent's turning axis, which
    // puts it at (1, 3, 3) in the world.
    GameObject& rig = engine.create_object("Rig");
    rig.set_local_position({1, 2, 3});
    rig.set_local_rotation(platform::euler_degrees(0, 30, 0));
    GameObject& o = engine.create_object("Cam", &rig);
    o.set_local_position({0, 1, 0});
    o.set_local_rotation(platform::euler_degrees(-20, 0, 0));
    const Camera& cam = o.add_component<Camera>(CameraDef{.field_of_view = 60});

    const Vec3 forward = platform::rotate(o.world_rotation(), {0, 0, -1});
    const platform::Ray centre = cam.screen_ray(540, 1170, 1080, 2340);
    // For unit vectors a dot product of 1 means the same direction, so the ray through the middle
    // pixel must run along the camera's forward axis, local -z.
    EXPECT_NEAR(platform::dot(centre.direction, forward), 1.0f, 1e-5f);
    EXPECT_NEAR(platform::length(centre.origin - o.world_position()), 0.0f, 1e-5f);

    // Two opposite corners and two uneven points: a swapped axis or a wrong aspect ratio would not
    // show at the centre.
    const float kPixels[][2] = {{0, 0}, {1080, 2340}, {200, 1900}, {1000, 30}};
    for (const auto& px : kPixels) {
        SCOPED_TRACE(std::to_string(px[0]) + "," + std::to_string(px[1]));
        const platform::Ray ray = cam.screen_ray(px[0], px[1], 1080, 2340);
        EXPECT_NEAR(platform::length(ray.direction), 1.0f, 1e-5f);
        // The distance 7 is arbitrary, since each point ahead on the ray projects to the same
        // pixel. A ray pointing backwards would give no projection and fail the next check.
        const auto back = cam.project(ray.origin + ray.direction * 7.0f, 1080, 2340);
        ASSERT_TRUE(back.has_value());
        EXPECT_NEAR(back->x, px[0], 0.05f);
        EXPECT_NEAR(back->y, px[1], 0.05f);
    }
}

} // namespace
