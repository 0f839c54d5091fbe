// The captions' line in the window and the page, over a recorded frame: the strip lies at the
// foot of the picture, centred, and hugs its text; the text is one line on the body step of the
// type scale (never under its least), inside the strip, for a short caption and for the longest
// the game makes, on a phone held sideways, a laptop's window and a large screen. And whether the
// line is shown: where the game is not heard, unless the player turned captions off.

#include "app/model/captions.hpp"
#include "app/window/captions_layer.hpp"
#include "app/window/frame_record.hpp"
#include "app/window/round_layer.hpp"
#include "app/window/sdl_draw.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using window::FrameRecord;

struct Size {
    int width, height;
    platform::UiPixels pixels; ///< the player's pixels: a phone's are fewer than its backing's
};

class WindowCaptions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(surface_, nullptr) << SDL_GetError();
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(renderer_, nullptr) << SDL_GetError();
        cache_ = std::make_unique<window::TextCache>(
            renderer_, std::vector<std::string>{"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                                "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
        ASSERT_TRUE(cache_->has_font()) << "the DejaVu font (fonts-dejavu-core) is needed";
    }
    void TearDown() override {
        cache_.reset();
        if (renderer_ != nullptr) {
            SDL_DestroyRenderer(renderer_);
        }
        if (surface_ != nullptr) {
            SDL_FreeSurface(surface_);
        }
        TTF_Quit();
    }

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<window::TextCache> cache_;
};

TEST_F(WindowCaptions, TheLineIsOneLineOnTheBodyStepAtTheFootOfThePicture) {
    const std::vector<std::string> captions{"♪ question jingle", "~ tap",
                                            "! the preferences could not be saved"};
    for (const Size size : {Size{1688, 780, {844, 390}}, Size{1280, 720, {}}, Size{1920, 1080, {}}}) {
        const window::Viewport v =
            window::letterbox(size.width, size.height, window::picture_aspect(size.width, size.height));
        const float step = window::type_scale(v, size.pixels).body;
        const float least = window::least_type_scale(v, size.pixels).body;
        for (const std::string& text : captions) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " " + text);
            FrameRecord record;
            window::draw_caption_line(window::Canvas(renderer_, record), {text, app::CaptionKind::Sound},
                                      v, size.pixels, *cache_);
            const FrameRecord::Op* strip = nullptr;
            const FrameRecord::Op* words = nullptr;
            for (const FrameRecord::Op& op : record.ops()) {
                if (op.kind == FrameRecord::Kind::Fill) {
                    EXPECT_EQ(strip, nullptr) << "one strip";
                    strip = &op;
                } else if (op.kind == FrameRecord::Kind::Copy) {
                    EXPECT_EQ(words, nullptr) << "one picture of text: one line";
                    words = &op;
                }
            }
            ASSERT_NE(strip, nullptr);
            ASSERT_NE(words, nullptr);
            const auto [sx, sy, sw, sh] = strip->rect;
            const auto [wx, wy, ww, wh] = words->rect;
            // At the foot, centred, inside the picture.
            EXPECT_GE(sy, v.y + 0.8f * v.height);
            EXPECT_LE(sy + sh, v.y + v.height);
            EXPECT_NEAR(sx + sw / 2, v.x + v.width / 2, 1.0f);
            EXPECT_LE(sw, v.width * window::kCaptionStripMost + 0.5f);
            // The text inside it, whole, and the strip about it rather than across the picture.
            EXPECT_GE(wx, sx);
            EXPECT_LE(wx + ww, sx + sw);
            EXPECT_GE(wy, sy);
            EXPECT_LE(wy + wh, sy + sh);
            EXPECT_LE(sw, ww + 4 * step) << "the strip hugs its text";
            // One line, drawn at the step (the font's largest size not above it), never under its
            // least: a line of text is a little taller than its size, two lines twice that.
            EXPECT_LE(wh, 1.5f * step);
            EXPECT_GE(wh, std::max(0.8f * step, least));
        }
    }
}

TEST_F(WindowCaptions, TheSameCaptionRecordsTheSameFrameAndAnotherADifferentOne) {
    // What the window compares to skip a frame: a caption kept draws no new picture, the next
    // one does.
    const window::Viewport v = window::letterbox(1280, 720, window::picture_aspect(1280, 720));
    const auto recorded = [&](const std::string& text) {
        FrameRecord record;
        window::draw_caption_line(window::Canvas(renderer_, record), {text, app::CaptionKind::Sound}, v, {},
                                  *cache_);
        return record;
    };
    EXPECT_TRUE(recorded("♪ laughter").same_as(recorded("♪ laughter")));
    EXPECT_FALSE(recorded("♪ laughter").same_as(recorded("♪ buzzer")));
}

TEST(WindowCaptionsPlace, RisesAboveTheGamesOwnWordsAtTheFootAsFarAsTheMiddle) {
    const window::Viewport v = window::letterbox(1280, 720, window::picture_aspect(1280, 720));
    const app::ShownCaption caption{"♪ spooky sting", app::CaptionKind::Sound};
    const auto strip_of = [&](std::vector<window::PixelRect> clear_of) {
        const auto boxes = window::captions_layer(caption, v, {}, 200, clear_of);
        EXPECT_EQ(boxes.front().role, "caption strip");
        return boxes.front().rect;
    };
    const auto overlap = [](const window::PixelRect& a, const window::PixelRect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    const window::PixelRect foot = strip_of({});
    // The cinematic's line at the foot, and a button beside where the strip would go next.
    const window::PixelRect watching{480, 660, 320, 34};
    const window::PixelRect skip{560, 560, 160, 70};
    const window::PixelRect aside{40, 660, 200, 40}; // not under the strip: nothing to clear
    const struct {
        const char* name;
        std::vector<window::PixelRect> clear_of;
        bool at_foot;
        bool at_top = false;
    } rows[] = {
        {"nothing at the foot", {aside}, true},
        {"a line of the game's at the foot", {watching, aside}, false},
        {"a line and a button above it", {watching, skip}, false},
        {"a box from the middle down: at the top, which is clear", {{300, 300, 680, 420}}, false, true},
        {"boxes from the middle down and at the top: over them at the foot",
         {{300, 300, 680, 420}, {300, 0, 680, 120}}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const window::PixelRect strip = strip_of(row.clear_of);
        EXPECT_FLOAT_EQ(strip.x, foot.x);
        if (row.at_foot) {
            EXPECT_FLOAT_EQ(strip.y, foot.y);
            continue;
        }
        if (row.at_top) {
            EXPECT_LT(strip.y + strip.height, v.y + v.height / 2);
            EXPECT_GE(strip.y, v.y);
            EXPECT_FALSE(overlap(strip, row.clear_of.front()));
            continue;
        }
        EXPECT_LT(strip.y, foot.y);
        EXPECT_GE(strip.y, v.y + v.height / 2);
        for (const window::PixelRect& r : row.clear_of) {
            EXPECT_FALSE(overlap(strip, r)) << r.x << "," << r.y;
        }
    }
}

TEST(WindowCaptionsChoice, AutoShowsThemWhereTheGameIsNotHeard) {
    using Choice = scenes::PlayerChoices::Captions;
    const struct {
        const char* name;
        window::AudioLevels started;
        scenes::PlayerChoices chosen;
        bool no_device;
        bool heard;
    } rows[] = {
        {"sound playing", {}, {}, false, true},
        {"muted at the start", {.mute = true}, {}, false, false},
        {"muted in the settings", {}, {.mute = true}, false, false},
        {"no sound device", {}, {}, true, false},
        {"both levels at 0 at the start", {.music = 0, .effects = 0}, {}, false, false},
        {"both levels at 0 in the settings", {}, {.music = 0, .effects = 0}, false, false},
        {"only the music at 0: the effects are heard", {}, {.music = 0}, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(window::sound_heard(row.started, row.chosen, row.no_device), row.heard);
        scenes::PlayerChoices chosen = row.chosen;
        chosen.captions = Choice::Auto;
        EXPECT_EQ(app::captions_on(chosen, window::sound_heard(row.started, chosen, row.no_device)), !row.heard);
        chosen.captions = Choice::Off;
        EXPECT_FALSE(app::captions_on(chosen, window::sound_heard(row.started, chosen, row.no_device)));
    }
}

} // namespace
