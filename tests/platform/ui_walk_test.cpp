// A button is a fingertip on the player's screen: once the front end says how many of its
// pixels the canvas covers, the walk grows each button about its middle to kMinTouchPixels each
// way, keeps it off the canvas's edge, scales the least with its panel, and the engine's own
// hit tests read the grown rect.

#include "platform/engine.hpp"
#include "platform/ui.hpp"
#include "platform/ui_walk.hpp"

#include <gtest/gtest.h>

namespace {

using platform::UiRect;

TEST(TouchRect, GrowsAButtonAboutItsMiddleToAFingertipAndKeepsItOnTheCanvas) {
    // A 390-pixel-high picture: a fingertip is 48 / 390 of the canvas's height.
    const platform::UiPixels phone{844, 390};
    const float tall = platform::kMinTouchPixels / 390.0f * platform::kCanvasSize;
    struct Row {
        const char* name;
        UiRect placed;
        float scale;
        platform::UiPixels pixels;
        UiRect grown;
    };
    const Row rows[] = {
        {"no picture: as laid out", {350, 450, 300, 60}, 1, {}, {350, 450, 300, 60}},
        {"big enough: as laid out", {350, 450, 300, 200}, 1, phone, {350, 450, 300, 200}},
        {"too low: grows about its middle", {350, 450, 300, 60}, 1, phone,
         {350, 480 - tall / 2, 300, tall}},
        {"near the top: kept its own gap from the edge", {870, 8, 110, 60}, 1, phone,
         {870, 8, 110, tall}},
        {"pushed over the top: kept the margin", {870, 20, 110, 60}, 1, phone,
         {870, platform::kTouchEdgeMargin, 110, tall}},
        {"pushed over the bottom: kept the margin", {350, 950, 300, 30}, 1, phone,
         {350, platform::kCanvasSize - platform::kTouchEdgeMargin - tall, 300, tall}},
        {"half shown: half the least", {350, 450, 150, 30}, 0.5f, phone,
         {350, 465 - tall / 4, 150, tall / 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const UiRect r = platform::touch_rect(row.placed, row.scale, row.pixels);
        EXPECT_NEAR(r.x, row.grown.x, 1e-3f);
        EXPECT_NEAR(r.y, row.grown.y, 1e-3f);
        EXPECT_NEAR(r.width, row.grown.width, 1e-3f);
        EXPECT_NEAR(r.height, row.grown.height, 1e-3f);
    }
}

TEST(TouchRect, TheEnginesHitTestsReadTheGrownButton) {
    platform::Engine engine;
    platform::GameObject& o = engine.create_object("Small");
    auto& button = o.add_component<platform::Button>("Go", UiRect{450, 450, 100, 40});
    (void)button;
    // Just below the laid-out button: the UI's only where the grown one reaches.
    const float x = 500, below = 495;
    EXPECT_FALSE(engine.ui_covers(x, below));
    engine.set_ui_pixels({844, 390});
    EXPECT_TRUE(engine.ui_covers(x, below)) << "a tap at the drawn button's edge is the button's";
    EXPECT_FALSE(engine.ui_covers(x, 470 + 62 + 1)) << "and no further";
}

} // namespace
