// The window's projection and picking: its view transform lands scene points where the engine's
// own camera says they are, the ray back through a pixel passes through the point, polygons are
// cut to the view volume, the picture is letterboxed, and a click picks the nearest collider
// under it through the physics world, in a bare scene and in the classroom.

#include "window_fixture.hpp"

#include "app/model/frame_model.hpp"
#include "app/model/input_router.hpp"
#include "app/window/view_math.hpp"
#include "platform/bullet_world.hpp"
#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/journal.hpp"
#include "platform/physics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::Vec3;
using window::Point2;
using window::Viewport;

float distance_to_ray(const platform::Ray& ray, Vec3 p) {
    const Vec3 d = p - ray.origin;
    const float along = platform::dot(d, ray.direction);
    return platform::length(d - ray.direction * along);
}

struct CameraPose {
    Vec3 position;
    float pitch = 0, yaw = 0; // degrees
    float fov = 60;           // degrees, vertical
};

class WindowProjection : public ::testing::Test {
protected:
    platform::Camera& place(const CameraPose& pose) {
        platform::GameObject& o = engine.create_object("Eye");
        o.set_local_position(pose.position);
        o.set_local_rotation(platform::euler_degrees(pose.pitch, pose.yaw, 0));
        return o.add_component<platform::Camera>(platform::CameraDef{.field_of_view = pose.fov});
    }
    platform::Engine engine;
};

TEST_F(WindowProjection, ProjectsEveryPointWhereTheEngineCameraDoes) {
    struct Row {
        const char* what;
        CameraPose camera;
        Vec3 point;
        bool in_front;
    };
    const Row rows[] = {
        {"straight ahead", {{0, 0, 0}}, {0, 0, -5}, true},
        {"up and to the right", {{0, 0, 0}}, {1.5f, 1.0f, -4}, true},
        {"beside, off the picture", {{0, 0, 0}}, {30, 0, -2}, true},
        {"behind", {{0, 0, 0}}, {0, 0, 5}, false},
        {"on the eye's own plane", {{0, 0, 0}}, {3, 0, 0}, false},
        {"just inside the near plane", {{0, 0, 0}}, {0, 0, -0.05f}, false},
        {"turned towards -x, as the classroom camera", {{11.5f, 2.3f, 2}, -8, 90}, {1.5f, 1, 2}, true},
        {"the same camera, a point behind it", {{11.5f, 2.3f, 2}, -8, 90}, {14, 1, 2}, false},
        {"a narrow lens looking down", {{6, 4, 26}, -35, 0, 30}, {6, 0, 20}, true},
        {"a wide lens, point far to the side", {{2, 1, 3}, 10, -150, 90}, {9, 1, 4}, true},
    };
    // Pictures wide enough for the camera's own lens, and narrow ones seen through a wider lens:
    // there a point lands nearer the middle, by the widening, than the camera alone puts it.
    struct Box {
        Viewport vp;
        float widening;
    };
    const Box boxes[] = {{{0, 0, 1280, 720}, 1.0f},
                         {{60, 0, 1280, 720}, 1.0f},
                         {{0, 35, 900, 720}, 1.0f}, // 5:4, the narrowest the lens fills
                         {{0, 35, 640, 640}, 1.25f},
                         {{30, 0, 405, 720}, 1.25f * 720 / 405}};
    for (const Row& row : rows) {
        platform::Camera& camera = place(row.camera);
        for (const auto& [vp, widening] : boxes) {
            SCOPED_TRACE(std::string(row.what) + " in a " + std::to_string(vp.width) + "x" +
                         std::to_string(vp.height) + " picture at " + std::to_string(vp.x) + "," +
                         std::to_string(vp.y));
            const window::View view = window::make_view(camera, vp);
            EXPECT_NEAR(view.widening, widening, 1e-5f);
            const auto engine_says = camera.project(row.point, vp.width, vp.height);
            const auto window_says = window::project_point(view, row.point);
            ASSERT_EQ(engine_says.has_value(), row.in_front);
            ASSERT_EQ(window_says.has_value(), row.in_front);
            if (row.in_front) {
                const Point2 mid{vp.width / 2, vp.height / 2};
                EXPECT_NEAR(window_says->x, vp.x + mid.x + (engine_says->x - mid.x) / widening,
                            1e-2f * std::max(1.0f, std::fabs(engine_says->x) / 1000));
                EXPECT_NEAR(window_says->y, vp.y + mid.y + (engine_says->y - mid.y) / widening,
                            1e-2f * std::max(1.0f, std::fabs(engine_says->y) / 1000));
                EXPECT_NEAR(window_says->depth, engine_says->depth, 1e-4f);
            }
        }
        camera.game_object().destroy();
        engine.tick(1.0 / 60.0);
    }
}

TEST_F(WindowProjection, KnownPointsLandOnKnownPixels) {
    // A 60° lens at the origin looking down -z: the top edge of the picture is at 30° up.
    const platform::Camera& camera = place({{0, 0, 0}});
    const window::View view = window::make_view(camera, {100, 20, 800, 400});
    const float edge = std::tan(30.0f * std::numbers::pi_v<float> / 180.0f) * 10.0f; // height of the top edge at 10 m
    struct Row {
        const char* what;
        Vec3 point;
        Point2 pixel;
    };
    const Row rows[] = {
        {"centre", {0, 0, -10}, {500, 220}},
        {"top edge", {0, edge, -10}, {500, 20}},
        {"bottom edge", {0, -edge, -10}, {500, 420}},
        {"right edge (twice as wide as high)", {2 * edge, 0, -10}, {900, 220}},
        {"left edge", {-2 * edge, 0, -10}, {100, 220}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto p = window::project_point(view, row.point);
        ASSERT_TRUE(p.has_value());
        EXPECT_NEAR(p->x, row.pixel.x, 0.01f);
        EXPECT_NEAR(p->y, row.pixel.y, 0.01f);
        EXPECT_NEAR(p->depth, 10.0f, 1e-4f);
    }
}

TEST_F(WindowProjection, ANarrowPictureSeesAsFarAcrossAsTheNarrowestTheLensFills) {
    // A 60° lens at the origin looking down -z; at 10 m the picture's top edge is `up` high, and
    // a picture of the narrowest shape the lens fills reaches `across` to either side.
    const platform::Camera& camera = place({{0, 0, 0}});
    const float up = std::tan(30.0f * std::numbers::pi_v<float> / 180.0f) * 10.0f;
    const float across = up * window::kNarrowestLens;
    struct Row {
        const char* what;
        Viewport vp;
        Vec3 point;
        Point2 pixel;
    };
    const Row rows[] = {
        // As narrow as the lens goes: its own edges.
        {"5:4, right edge", {0, 0, 1000, 800}, {across, 0, -10}, {1000, 400}},
        {"5:4, top edge", {0, 0, 1000, 800}, {0, up, -10}, {500, 0}},
        // Narrower: the same reach across, and more up and down.
        {"1:1, right edge", {0, 0, 800, 800}, {across, 0, -10}, {800, 400}},
        {"1:1, the lens's top edge", {0, 0, 800, 800}, {0, up, -10}, {400, 400 - 400 / 1.25f}},
        {"9:16, left edge", {20, 0, 540, 960}, {-across, 0, -10}, {20, 480}},
        {"9:16, top edge a long way up", {20, 0, 540, 960}, {0, across * 960 / 540, -10}, {290, 0}},
        // Wider: the camera's own lens, seeing further across.
        {"16:9, top edge", {0, 0, 1280, 720}, {0, up, -10}, {640, 0}},
        {"16:9, right edge", {0, 0, 1280, 720}, {up * 16 / 9, 0, -10}, {1280, 360}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const window::View view = window::make_view(camera, row.vp);
        const auto p = window::project_point(view, row.point);
        ASSERT_TRUE(p.has_value());
        EXPECT_NEAR(p->x, row.pixel.x, 0.05f);
        EXPECT_NEAR(p->y, row.pixel.y, 0.05f);
        // The ray back through that pixel passes through the point.
        EXPECT_LT(distance_to_ray(window::pixel_ray(view, row.pixel), row.point), 1e-3f);
    }
}

TEST(WindowLetterbox, ThePictureFillsTheWindowBetweenTheNarrowestAndWidestShapes) {
    struct Row {
        int width, height;
        float aspect;
    };
    const Row rows[] = {
        {1280, 720, 16.0f / 9.0f}, {540, 960, 0.5625f},       {333, 777, 333.0f / 777.0f},
        {2560, 1080, 2560.0f / 1080.0f}, {400, 1000, window::kNarrowestPicture},
        {64, 16384, window::kNarrowestPicture}, {16384, 64, window::kWidestPicture},
        {0, 720, 16.0f / 9.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        EXPECT_FLOAT_EQ(window::picture_aspect(row.width, row.height), row.aspect);
    }
    // Beyond the narrowest, bars above and below; the picture is as wide as the window.
    const Viewport v = window::letterbox(64, 16384, window::picture_aspect(64, 16384));
    EXPECT_FLOAT_EQ(v.width, 64);
    EXPECT_FLOAT_EQ(v.height, 160);
    EXPECT_FLOAT_EQ(v.y, (16384 - 160) / 2);
    // The engine's check of a key's tap is told the shape whose reach across the window shows.
    EXPECT_FLOAT_EQ(window::engine_picture_aspect({0, 0, 540, 960}), window::kNarrowestLens);
    EXPECT_FLOAT_EQ(window::engine_picture_aspect({0, 0, 1280, 720}), 16.0f / 9.0f);
}

TEST_F(WindowProjection, TheRayThroughAPixelPassesThroughThePointSeenThere) {
    const platform::Camera& camera = place({{3, 2, 5}, -12, 35, 55});
    const Viewport vp{40, 0, 1200, 675};
    const window::View view = window::make_view(camera, vp);
    for (const Vec3 p : {Vec3{0, 1, -3}, Vec3{2, 0.5f, -1}, Vec3{-4, 3, -8}, Vec3{1, 2, 0}}) {
        const auto s = window::project_point(view, p);
        ASSERT_TRUE(s.has_value());
        const platform::Ray ray = window::pixel_ray(view, {s->x, s->y});
        EXPECT_LT(distance_to_ray(ray, p), 1e-3f);
        // The engine's own ray, for the picture without its offset, is the same ray.
        const platform::Ray engine_ray = camera.screen_ray(s->x - vp.x, s->y - vp.y, vp.width, vp.height);
        EXPECT_LT(platform::length(engine_ray.direction - ray.direction), 1e-4f);
        EXPECT_LT(platform::length(engine_ray.origin - ray.origin), 1e-5f);
    }
}

TEST(WindowClipping, CutsPolygonsToTheNearPlaneAndTheGuardBand) {
    const window::View view =
        window::make_view({0, 0, 0}, {}, 60.0f, 0.1f, 100.0f, {0, 0, 1280, 720});
    struct Row {
        const char* what;
        std::vector<Vec3> polygon; // camera space
        bool kept;                 // some of it is in view
    };
    const Row rows[] = {
        {"wholly ahead", {{-1, -1, -5}, {1, -1, -5}, {0, 1, -5}}, true},
        {"wholly behind", {{-1, -1, 5}, {1, -1, 5}, {0, 1, 5}}, false},
        {"one corner behind", {{-1, -1, -5}, {1, -1, -5}, {0, 0, 2}}, true},
        {"two corners behind", {{-1, -1, -5}, {1, -1, 2}, {0, 1, 2}}, true},
        {"a floor running under the eye", {{-50, -2, 50}, {50, -2, 50}, {50, -2, -50}, {-50, -2, -50}}, true},
        {"far off to one side", {{500, 0, -5}, {600, 0, -5}, {550, 1, -5}}, false},
    };
    const float half_w = view.aspect / view.focal, half_h = 1.0f / view.focal;
    const auto inside = [&](Vec3 p) {
        return -p.z >= view.near_plane - 1e-4f &&
               std::fabs(p.x) <= -p.z * half_w * window::kGuardBand + 1e-3f &&
               std::fabs(p.y) <= -p.z * half_h * window::kGuardBand + 1e-3f;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        window::ClipPolygon poly{};
        for (std::size_t i = 0; i < row.polygon.size(); ++i) {
            poly[i].p = row.polygon[i];
        }
        const std::size_t n = window::clip_to_view(view, poly, row.polygon.size());
        EXPECT_EQ(n >= 3, row.kept);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_TRUE(inside(poly[i].p)) << "vertex " << i << " is outside the view volume";
        }
        // What was in view stays: every corner inside the volume is still a corner.
        for (const Vec3 corner : row.polygon) {
            if (!inside(corner)) {
                continue;
            }
            bool found = false;
            for (std::size_t i = 0; i < n; ++i) {
                found = found || platform::length(poly[i].p - corner) < 1e-5f;
            }
            EXPECT_TRUE(found);
        }
    }
    // Texture coordinates are cut with the positions: half way along an edge, half way in uv.
    window::ClipPolygon card{};
    card[0] = {{-1, 0, -4}, 0, 0};
    card[1] = {{1, 0, -4}, 1, 0};
    card[2] = {{1, 0, 3.8f}, 1, 1};
    card[3] = {{-1, 0, 3.8f}, 0, 1};
    const std::size_t n = window::clip_to_view(view, card, 4);
    ASSERT_GE(n, 3u);
    for (std::size_t i = 0; i < n; ++i) {
        const float along = (-4.0f - card[i].p.z) / (-4.0f - 3.8f); // 0 at the far edge
        EXPECT_NEAR(card[i].v, along, 1e-4f);
        EXPECT_NEAR(card[i].u, (card[i].p.x + 1) / 2, 1e-4f);
    }
}

TEST(WindowLetterbox, KeepsThePictureShapeInAnyWindow) {
    struct Row {
        int width, height;
        Viewport expected;
    };
    const Row rows[] = {
        {1280, 720, {0, 0, 1280, 720}},   // the shape it was made for
        {1400, 720, {60, 0, 1280, 720}},  // wider: bars at the sides
        {1280, 1000, {0, 140, 1280, 720}}, // taller: bars above and below
        {640, 360, {0, 0, 640, 360}},
        {0, 720, {0, 0, 0, 720}},          // a minimised window draws nothing
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        const Viewport v = window::letterbox(row.width, row.height, 16.0f / 9.0f);
        EXPECT_FLOAT_EQ(v.x, row.expected.x);
        EXPECT_FLOAT_EQ(v.y, row.expected.y);
        EXPECT_FLOAT_EQ(v.width, row.expected.width);
        EXPECT_FLOAT_EQ(v.height, row.expected.height);
    }
    // Canvas corners land on the picture's corners, and back.
    const Viewport v = window::letterbox(1400, 720, 16.0f / 9.0f);
    const Point2 corner = window::canvas_to_pixels(v, {1000, 1000});
    EXPECT_FLOAT_EQ(corner.x, 1340);
    EXPECT_FLOAT_EQ(corner.y, 720);
    const Point2 back = window::pixels_to_canvas(v, window::canvas_to_pixels(v, {250, 600}));
    EXPECT_NEAR(back.x, 250, 1e-3f);
    EXPECT_NEAR(back.y, 600, 1e-3f);
}

// ---- picking --------------------------------------------------------------------------------

/// A camera and spheres in a physics world; clicks go through the window's controls.
class WindowPicking : public ::testing::Test {
protected:
    WindowPicking() {
        engine.set_physics(std::make_unique<platform::BulletWorld>());
        platform::GameObject& eye = engine.create_object("Eye");
        eye.set_local_position({0, 1.5f, 6});
        eye.set_local_rotation(platform::euler_degrees(-5, 10, 0));
        camera = &eye.add_component<platform::Camera>(platform::CameraDef{.field_of_view = 60, .depth = 2});
    }
    void sphere(const std::string& name, Vec3 at, float radius) {
        platform::GameObject& o = engine.create_object(name);
        o.set_local_position(at);
        o.add_component<platform::Collider>(
            platform::ColliderDef{.shape = platform::ColliderShape::Sphere, .radius = radius});
    }
    /// Clicks where `at` is seen; returns what was tapped.
    std::vector<std::string> click_at(Vec3 at) {
        engine.tick(1.0 / 60.0); // colliders join the world, transforms are read
        const auto p = window::project_point(window::make_view(*camera, viewport), at);
        EXPECT_TRUE(p.has_value());
        const std::vector<window::UiItem> no_ui;
        controls.pointer_down({p->x, p->y}, no_ui, viewport);
        controls.pointer_up({p->x, p->y}, no_ui);
        journal.clear();
        engine.tick(1.0 / 60.0);
        return journal.of(platform::EffectKind::Tapped);
    }

    platform::Engine engine;
    platform::Camera* camera = nullptr;
    platform::JournalRecorder journal{engine.journal()};
    app::FrameModelBuilder models{engine};
    app::InputRouter router{engine};
    window::Controls controls{engine, [this](const app::Command& c) { router.give(c, models.model()); }};
    const Viewport viewport = window::letterbox(1400, 720, 16.0f / 9.0f); // offset by the bars
};

TEST_F(WindowPicking, AClickOnABubblesCentreTapsIt) {
    sphere("Left", {-1.5f, 1.2f, 0}, 0.4f);
    sphere("Right", {1.5f, 1.8f, 0}, 0.4f);
    EXPECT_EQ(click_at({1.5f, 1.8f, 0}), std::vector<std::string>{"Right"});
    EXPECT_EQ(click_at({-1.5f, 1.2f, 0}), std::vector<std::string>{"Left"});
}

TEST_F(WindowPicking, OfTwoOnTheSameLineTheNearestIsTapped) {
    const Vec3 eye = camera->game_object().world_position();
    const Vec3 far{2, 1, -6};
    const Vec3 near = eye + (far - eye) * 0.5f; // half way, on the line of sight
    sphere("Far", far, 0.6f);
    sphere("Near", near, 0.3f);
    EXPECT_EQ(click_at(far), std::vector<std::string>{"Near"});
}

TEST_F(WindowPicking, AClickBesideEveryColliderTapsNothing) {
    sphere("Only", {0, 1, 0}, 0.4f);
    EXPECT_TRUE(click_at({3, 1, 0}).empty());
}

TEST(WindowClassroomPicking, TheRayThroughEachBubblesCentreHitsThatBubble) {
    window_test::Classroom room;
    room.to_first_question();
    const window::View view = room.view();
    const std::vector<platform::GameObject*> bubbles = room.bubbles_on_show();
    ASSERT_EQ(bubbles.size(), 5u);
    for (const platform::GameObject* b : bubbles) {
        SCOPED_TRACE(b->name());
        const Vec3 centre = b->to_world(b->require_component<platform::Collider>().center());
        const auto p = window::project_point(view, centre);
        ASSERT_TRUE(p.has_value());
        EXPECT_TRUE(p->x > view.viewport.x && p->x < view.viewport.x + view.viewport.width);
        EXPECT_TRUE(p->y > view.viewport.y && p->y < view.viewport.y + view.viewport.height);
        const platform::Ray ray = window::pixel_ray(view, {p->x, p->y});
        const auto hit = room.engine.physics()->raycast(ray.origin, ray.direction, 100.0f);
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->object.get(), b);
    }
    // And a real click on the third one taps it, through the controls.
    const auto third = window::project_point(
        view, bubbles[2]->to_world(bubbles[2]->require_component<platform::Collider>().center()));
    const auto ui = room.ui();
    room.controls.pointer_down({third->x, third->y}, ui, room.viewport);
    room.controls.pointer_up({third->x, third->y}, ui);
    room.tick();
    EXPECT_TRUE(room.journaled(platform::EffectKind::Tapped, bubbles[2]->name()));
}

} // namespace
