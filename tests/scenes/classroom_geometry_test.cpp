// The classroom's bodies stand where the shared measures say, which is what the front ends draw
// the room from: the panes in the window wall at their size, the ball at its radius. The UI's
// full-screen panels span the canvas the engine's hit tests work in.

#include "platform/physics.hpp"
#include "platform/ui.hpp"
#include "scenes/room_geometry.hpp"
#include "scenes/scene_names.hpp"
#include "tests/scenes/classroom_fixture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using classroom_test::Classroom;
namespace names = scenes::names;
namespace room = scenes::room;

TEST(ClassroomGeometry, PanesAndBallAreBuiltToTheRoomsMeasures) {
    Classroom c;
    c.load();
    for (int p = 1; p <= names::kPanes; ++p) {
        SCOPED_TRACE(names::pane(p));
        const platform::GameObject& pane = c.object(names::pane(p));
        const auto& collider = pane.require_component<platform::Collider>();
        EXPECT_FLOAT_EQ(pane.world_position().z, room::kWindowWallZ);
        EXPECT_FLOAT_EQ(collider.half_extents().x, room::kPaneHalfExtents.x);
        EXPECT_FLOAT_EQ(collider.half_extents().y, room::kPaneHalfExtents.y);
        EXPECT_FLOAT_EQ(collider.half_extents().z, room::kPaneHalfExtents.z);
        // The glass sits within the wall's width, above the floor and under the ceiling.
        const platform::Vec3 at = pane.world_position();
        EXPECT_GT(at.x - room::kPaneHalfExtents.x, room::kRoomLow.x);
        EXPECT_LT(at.x + room::kPaneHalfExtents.x, room::kRoomHigh.x);
        EXPECT_GT(at.y - room::kPaneHalfExtents.y, room::kRoomLow.y);
        EXPECT_LT(at.y + room::kPaneHalfExtents.y, room::kRoomHigh.y);
    }
    const platform::GameObject& ball = c.object(std::string(names::kBall));
    EXPECT_FLOAT_EQ(ball.require_component<platform::Collider>().radius(), room::kBallRadius);
    // The ball waits inside the room, in front of the window wall.
    EXPECT_LT(ball.world_position().z + room::kBallRadius, room::kWindowWallZ);
}

TEST(ClassroomGeometry, ThePausePanelCoversTheWholeCanvasAndNoMore) {
    Classroom c;
    c.load();
    constexpr float kIn = 0.5f; // canvas units inside an edge
    constexpr float kFar = platform::kCanvasSize - kIn;
    EXPECT_FALSE(c.engine.ui_covers(kIn, kFar)) << "the classroom's lower left is the scene's";
    platform::GameObject& pause = c.object("PausePanel");
    pause.set_active(true);
    const platform::UiRect r = pause.require_component<platform::UIImage>().rect();
    EXPECT_FLOAT_EQ(r.width, platform::kCanvasSize);
    EXPECT_FLOAT_EQ(r.height, platform::kCanvasSize);
    for (const auto& [x, y] : {std::pair{kIn, kIn}, std::pair{kFar, kIn}, std::pair{kIn, kFar},
                               std::pair{kFar, kFar}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        EXPECT_TRUE(c.engine.ui_covers(x, y));
    }
    EXPECT_FALSE(c.engine.ui_covers(platform::kCanvasSize, kIn));
    EXPECT_FALSE(c.engine.ui_covers(kIn, platform::kCanvasSize));
}

} // namespace
