// The jump scare as the window draws it: after its lunge the face is whole on the screen at
// every shape the window allows, and it stays alive until the scream ends.

#include "app/model/frame_model.hpp"
#include "app/window/overlays.hpp"
#include "app/window/ui_layer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

namespace scare = app::scare;
constexpr double kSince = 2.0; // engine time the scare's panel came up
constexpr double kFrame = 1.0 / 60;

/// The face's rectangle as the window places it in a picture `width` × `height`: the whole
/// canvas, on the picture shaken by the look, scaled about the shaken picture's middle.
window::PixelRect face_at(float width, float height, const window::ScareLook& look) {
    window::Viewport shaken{0, 0, width, height};
    shaken.x += look.shake.x * height;
    shaken.y += look.shake.y * height;
    const window::PixelRect placed = window::place({0, 0, 1000, 1000}, 1.0f, shaken);
    return window::scare_face_rect(placed, shaken, look);
}

TEST(WindowScare, OnceBackFromItsLungeTheWholeFaceIsOnScreenAtEveryShape) {
    // From a tall phone (2:5) to a wide window (4:1).
    for (const float aspect : {0.4f, 9.0f / 16, 1.0f, 16.0f / 9, 21.0f / 9, 4.0f}) {
        const float height = 720, width = height * aspect;
        for (double t = scare::kLunge + scare::kSettle; t < 5.0; t += kFrame) {
            const window::PixelRect r = face_at(width, height, window::scare_look(kSince, kSince + t));
            const std::string where = "aspect " + std::to_string(aspect) + " at " + std::to_string(t) + " s";
            ASSERT_GE(r.x, 0.0f) << where;
            ASSERT_GE(r.y, 0.0f) << where;
            ASSERT_LE(r.x + r.width, width) << where;
            ASSERT_LE(r.y + r.height, height) << where;
            ASSERT_GT(r.width, 0.75f * width) << where << ": the face still fills the picture";
        }
    }
}

TEST(WindowScare, ThePictureStaysAliveUntilTheScreamEnds) {
    const auto look = [](double t) { return window::scare_look(kSince, kSince + t); };
    // Two frames well after the lunge are never the same picture.
    const window::ScareLook a = look(0.75), b = look(1.35);
    const window::PixelRect ra = face_at(1280, 720, a), rb = face_at(1280, 720, b);
    EXPECT_GT(std::fabs(ra.width - rb.width), 4.0f) << "the face breathes";
    EXPECT_NE(a.glow, b.glow) << "the red throbs";
    // Over any half second it breathes in and out, the picture trembles, the light flickers.
    for (double from = 0.5; from < 4.0; from += 0.5) {
        float low = 10, high = 0, glow_low = 1, glow_high = 0, dimmed = 0, moved = 0;
        for (double t = from; t < from + 0.5; t += kFrame) {
            const window::ScareLook l = look(t);
            ASSERT_TRUE(l.on);
            low = std::fmin(low, l.scale);
            high = std::fmax(high, l.scale);
            glow_low = std::fmin(glow_low, l.glow);
            glow_high = std::fmax(glow_high, l.glow);
            dimmed = std::fmax(dimmed, l.dim);
            moved = std::fmax(moved, std::hypot(l.shake.x, l.shake.y));
        }
        EXPECT_GT(high - low, 0.03f) << "breathing from " << from << " s";
        EXPECT_GT(glow_high - glow_low, 0.2f) << "throbbing from " << from << " s";
        EXPECT_GT(dimmed, 0.0f) << "a flicker from " << from << " s";
        EXPECT_GT(moved, 0.004f) << "trembling from " << from << " s";
    }
}

TEST(WindowScare, InGentleModeTheFaceWavesWholeOnScreenUnderItsHelloWithoutFlashOrShake) {
    constexpr float kHelloBottom = 0.15f; // of the picture's height: the hello's box, 40 to 150
    for (const float aspect : {0.4f, 9.0f / 16, 1.0f, 16.0f / 9, 21.0f / 9, 4.0f}) {
        const float height = 720, width = height * aspect;
        float left = width, right = 0, wag_low = 1, wag_high = 0;
        for (double t = 0; t < 1.5; t += kFrame) {
            const window::ScareLook l = window::wave_look(kSince, kSince + t);
            const std::string where = "aspect " + std::to_string(aspect) + " at " + std::to_string(t) + " s";
            ASSERT_TRUE(l.on) << where;
            ASSERT_EQ(l.flash, 0.0f) << where;
            ASSERT_EQ(l.dim, 0.0f) << where;
            ASSERT_EQ(l.glow, 1.0f) << where;
            ASSERT_EQ(l.shake.x, 0.0f) << where;
            ASSERT_EQ(l.shake.y, 0.0f) << where;
            const window::PixelRect r = face_at(width, height, l);
            ASSERT_GE(r.x, 0.0f) << where;
            ASSERT_GE(r.y, kHelloBottom * height) << where;
            ASSERT_LE(r.x + r.width, width) << where;
            ASSERT_LE(r.y + r.height, height) << where;
            left = std::fmin(left, r.x);
            right = std::fmax(right, r.x);
            wag_low = std::fmin(wag_low, l.wag);
            wag_high = std::fmax(wag_high, l.wag);
        }
        EXPECT_GT(right - left, 0.08f * width) << "it sways from side to side at aspect " << aspect;
        EXPECT_GT(wag_high - wag_low, 0.8f * scare::kWaveWag) << "its hand goes up and down";
    }
    // With reduced motion it stands still, at the same size and place, its hand down.
    for (double t = 0; t < 1.5; t += 0.1) {
        const window::ScareLook still = window::wave_look(kSince, kSince + t, window::Motion::Reduced);
        ASSERT_TRUE(still.on);
        EXPECT_EQ(still.sway.x, 0.0f);
        EXPECT_EQ(still.sway.y, scare::kWaveDrop);
        EXPECT_EQ(still.wag, 0.0f);
        EXPECT_EQ(still.scale, scare::kWaveScale);
    }
    EXPECT_FALSE(window::wave_look(std::nullopt, 1.0).on);
    EXPECT_FALSE(window::wave_look(kSince, kSince - kFrame).on);
}

TEST(WindowScare, TheRedBehindTheFaceDimsWithTheGlowAndKeepsItsAlpha) {
    window::ScareLook look;
    look.glow = 0.5f;
    const platform::Color c = window::scare_glow({140, 20, 0, 255}, look);
    EXPECT_EQ(c.r, 70);
    EXPECT_EQ(c.g, 10);
    EXPECT_EQ(c.b, 0);
    EXPECT_EQ(c.a, 255);
}

} // namespace
