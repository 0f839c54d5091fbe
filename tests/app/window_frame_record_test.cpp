// A frame's drawing, recorded: two frames that draw the same calls compare the same, one whose
// 3D picture alone moved differs only in its corners, anything else differs whole; a record
// played draws what drawing at once draws. And which frames are drawn and presented: an
// unchanged one neither, a changed one at once, motion that changes no pixel or few drawn one
// frame in three.

#include "app/window/frame_record.hpp"
#include "app/window/sdl_draw.hpp"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

namespace {

using window::Canvas;
using window::DrawChoice;
using window::FrameRecord;
using window::ScreenVertex;
using platform::Color;
using Difference = FrameRecord::Difference;

/// A little frame: a backdrop, a button's fill and one flat triangle at `corner`.
void draw_frame(Canvas canvas, float button_x, float corner) {
    // clear() takes no colour of its own, so the draw colour has to be set before it.
    canvas.draw_color({0, 0, 0, 255});
    canvas.clear();
    const SDL_Rect clip{0, 0, 64, 64};
    canvas.clip(&clip);
    window::draw_backdrop(canvas, {0, 0, 64, 64}, false);
    // The first corner is fixed at (2, 2) while `corner` moves the other two, so a new value
    // changes vertex positions and nothing else: the same calls in the same order, with the same
    // colours and clip.
    const std::vector<ScreenVertex> triangle{{2, 2, {200, 10, 10, 255}, 0, 0},
                                             {corner, 4, {200, 10, 10, 255}, 0, 0},
                                             {4, corner, {200, 10, 10, 255}, 0, 0}};
    canvas.flat_triangles(triangle, false, clip);
    canvas.draw_color({246, 178, 64, 255});
    // `button_x` goes into a fill's rectangle, not into a triangle's vertices, which is why moving
    // it must count as a whole difference even by one pixel.
    canvas.fill({button_x, 40, 20, 10});
    canvas.clip(nullptr);
}

FrameRecord recorded(float button_x, float corner) {
    FrameRecord record;
    // With a null renderer there is nothing to draw on, so the calls are just noted in the record
    // and the comparison tests need no surface.
    draw_frame(Canvas(nullptr, record), button_x, corner);
    return record;
}

TEST(WindowFrameRecord, ComparesWhatTwoFramesDraw) {
    const FrameRecord base = recorded(30, 30);
    const struct {
        const char* name;
        FrameRecord other;
        Difference expected;
    } rows[] = {
        {"the same drawing", recorded(30, 30), Difference::None},
        {"the 3D picture moved a corner", recorded(30, 31), Difference::Corners},
        {"a button moved", recorded(31, 30), Difference::Whole},
        {"nothing drawn", FrameRecord{}, Difference::Whole},
    };
    // Each pair is compared in both directions, since the answer must not depend on which record
    // is asked. The empty record checks this for two records of unequal length.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(base.compare(row.other), row.expected);
        EXPECT_EQ(row.other.compare(base), row.expected);
    }
    // The record first holds the button at 31, then is cleared and drawn with it at 30. Any call
    // left over from the first drawing would make it differ from `base`.
    FrameRecord reused = recorded(31, 30);
    reused.clear();
    draw_frame(Canvas(nullptr, reused), 30, 30);
    EXPECT_TRUE(reused.same_as(base)) << "a record cleared and drawn again is that drawing alone";
}

TEST(WindowFrameRecord, APlayedRecordDrawsWhatDrawingAtOnceDraws) {
    // Runs `draw` on a fresh 64 by 64 software surface and returns its pixels, so both ways of
    // drawing start from the same blank picture.
    const auto pixels_of = [](const auto& draw) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
        draw(renderer);
        // SDL may queue render commands, so they are flushed before the surface's memory is read;
        // without this the copy could miss the last calls.
        SDL_RenderFlush(renderer);
        std::vector<Uint32> out(64 * 64);
        // Rows are copied one by one because `pitch` is the row length in bytes and may exceed 64
        // * 4, while `out` is packed without gaps.
        for (int y = 0; y < 64; ++y) {
            std::memcpy(&out[static_cast<std::size_t>(y) * 64],
                        static_cast<const Uint8*>(surface->pixels) + y * surface->pitch, 64 * 4);
        }
        // The renderer draws into the surface, so it is destroyed first.
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
        return out;
    };
    const std::vector<Uint32> at_once = pixels_of([](SDL_Renderer* r) { draw_frame(r, 30, 30); });
    const std::vector<Uint32> played = pixels_of([](SDL_Renderer* r) {
        FrameRecord record;
        draw_frame(Canvas(r, record), 30, 30);
        record.play(r);
    });
    EXPECT_EQ(at_once, played);
    // Two equal pictures could both be blank, so two known pixels are checked as well. Index 45 *
    // 64 + 35 is x 35, y 45, inside the button at x 30 to 49, y 40 to 49; its colour 246, 178, 64
    // is F6B240 in hex. The mask drops the alpha byte.
    EXPECT_EQ(at_once[45 * 64 + 35] & 0xFFFFFFu, 0xF6B240u) << "the button is drawn";
    EXPECT_EQ(at_once[5 * 64 + 5] & 0xFFFFFFu, 0xC80A0Au) << "the triangle is drawn";
}

/// A frame a little busier: a backdrop, a pupil that sways by `sway`, a still desk, a
/// see-through panel over part of them, and a label's box clipped to the panel.
void draw_busy(Canvas canvas, float sway) {
    canvas.draw_color({0, 0, 0, 255});
    canvas.clear();
    const SDL_Rect picture{0, 0, 256, 160};
    canvas.clip(&picture);
    window::draw_backdrop(canvas, {0, 0, 256, 160}, true);
    const Color red{200, 10, 10, 255}, brown{90, 60, 20, 255};
    // Both triangles go in one call. `sway` shifts the three corners of the first and leaves the
    // second alone, so part of a single call's vertices changes and the rest stays put.
    const std::vector<ScreenVertex> shapes{
        {10 + sway, 10, red, 0, 0}, {30 + sway, 12, red, 0, 0}, {12 + sway, 40, red, 0, 0},
        {160, 90, brown, 0, 0},     {250, 100, brown, 0, 0},    {170, 150, brown, 0, 0}};
    canvas.flat_triangles(shapes, false, picture);
    canvas.blend(SDL_BLENDMODE_BLEND);
    canvas.draw_color({20, 20, 40, 160});
    // The panel spans x 20 to 69 and y 20 to 49, across the swaying triangle. Being half
    // transparent, it would come out darker if it were blended again over pixels that already hold
    // it, so a redrawn area has to be rebuilt from the background up.
    canvas.fill({20, 20, 50, 30});
    const SDL_Rect panel{20, 20, 50, 30};
    canvas.clip(&panel);
    canvas.draw_color({250, 250, 250, 255});
    // The box starts at x 15, five pixels left of the panel, so the clip must cut it at x 20.
    // Playing a record within an area has to respect this clip as well as the area.
    canvas.fill({15, 25, 30, 8});
    canvas.clip(nullptr);
}

std::vector<Uint32> pixels(SDL_Surface* surface) {
    std::vector<Uint32> out(static_cast<std::size_t>(surface->w) * static_cast<std::size_t>(surface->h));
    for (int y = 0; y < surface->h; ++y) {
        std::memcpy(&out[static_cast<std::size_t>(y * surface->w)],
                    static_cast<const Uint8*>(surface->pixels) + y * surface->pitch,
                    static_cast<std::size_t>(surface->w) * 4);
    }
    return out;
}

TEST(WindowFrameRecord, DrawingOnlyTheChangedAreasGivesTheWholeFramesPicture) {
    SDL_Surface* whole = SDL_CreateRGBSurfaceWithFormat(0, 256, 160, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* patched = SDL_CreateRGBSurfaceWithFormat(0, 256, 160, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* to_whole = SDL_CreateSoftwareRenderer(whole);
    SDL_Renderer* to_patched = SDL_CreateSoftwareRenderer(patched);
    ASSERT_NE(to_whole, nullptr);
    ASSERT_NE(to_patched, nullptr);
    FrameRecord before;
    draw_busy(Canvas(nullptr, before), 0);
    // Patching needs a complete picture to start from, so the whole first frame is played here
    // before any area is redrawn.
    before.play(to_patched);
    // The moves are 0 to 1, 1 to 3.5, 3.5 to 20 and 20 back to 0: a small step, one that ends
    // between pixels, a long one and a return.
    for (const float sway : {1.0f, 3.5f, 20.0f, 0.0f}) { // each from the one before
        SCOPED_TRACE(sway);
        FrameRecord after;
        draw_busy(Canvas(nullptr, after), sway);
        ASSERT_EQ(after.compare(before), Difference::Corners);
        // The areas must cover where the triangle was as well as where it is now; otherwise its
        // old edge would stay behind in the patched picture.
        const std::vector<SDL_Rect> areas = after.changed_areas(before, 256, 160);
        ASSERT_FALSE(areas.empty());
        std::size_t area_pixels = 0;
        for (const SDL_Rect& a : areas) {
            area_pixels += static_cast<std::size_t>(a.w * a.h);
            after.play(to_patched, a);
        }
        // The limit is 20480 pixels, half the picture. Overlapping areas would be counted twice,
        // so the sum never understates what is redrawn.
        EXPECT_LT(area_pixels, 256u * 160u / 2) << "the desk and most of the sky are not drawn again";
        after.play(to_whole);
        SDL_RenderFlush(to_whole);
        SDL_RenderFlush(to_patched);
        EXPECT_EQ(pixels(patched), pixels(whole));
        // The patched surface now shows `after`, so that record becomes the base for the next
        // comparison.
        before = after;
    }
    SDL_DestroyRenderer(to_whole);
    SDL_DestroyRenderer(to_patched);
    SDL_FreeSurface(whole);
    SDL_FreeSurface(patched);
}

TEST(WindowDrawChoice, DrawsAndPresentsOnlyWhatChanged) {
    struct Step {
        const char* name;
        Difference difference;
        bool must;
        std::optional<std::size_t> changed; ///< pixels changed, when the frame is drawn
        bool drawn;
        bool presented;
    };
    constexpr std::size_t kPixels = 10000;
    std::vector<Step> steps{
        {"the first picture", Difference::Whole, true, std::nullopt, true, true},
        {"the same record", Difference::None, false, 0, false, false},
        {"a button lit", Difference::Whole, false, 300, true, true},
        {"hidden motion is drawn, not presented", Difference::Corners, false, 0, true, false},
    };
    // Adds frames whose corners moved but which must be left out. Their zero for changed pixels is
    // never read, because present() is not asked about a frame that was not drawn.
    const auto rest = [&steps](int frames, const char* name) {
        for (int i = 0; i < frames; ++i) {
            steps.push_back({name, Difference::Corners, false, 0, false, false});
        }
    };
    // The frame just drawn counts as one of the kHiddenEvery, so one fewer is left out before the
    // next look.
    rest(DrawChoice::kHiddenEvery - 1, "then left out");
    steps.push_back({"and looked at again", Difference::Corners, false, 12, true, true});
    rest(DrawChoice::kIdleEvery - 1, "small motion is left out too, for fewer frames");
    steps.push_back({"and drawn again", Difference::Corners, false, 12, true, true});
    // The step before changed just 12 pixels, so another corner move would now be left out; a
    // whole difference is drawn at once all the same.
    steps.push_back({"but not what else changes", Difference::Whole, false, 40, true, true});
    // 5000 of 10000 pixels is large motion, unlike the 12 above, so the corner move that follows
    // is drawn with no frames left out between.
    steps.push_back({"a glide of the camera", Difference::Corners, false, 5000, true, true});
    steps.push_back({"runs at the full rate", Difference::Corners, false, 4000, true, true});
    steps.push_back({"the camera stops: nothing to draw", Difference::None, false, 0, false, false});
    // Without a pixel count nothing shows that the picture stayed the same, so the frame is
    // presented.
    steps.push_back({"a renderer that cannot be read", Difference::Corners, false, std::nullopt, true, true});
    steps.push_back({"an exposed window", Difference::None, true, 0, true, true});
    // One DrawChoice runs through all the steps and remembers earlier frames, so a row's expected
    // result depends on the rows before it. Inserting or reordering steps changes what later ones
    // should give.
    DrawChoice choice;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(::testing::Message() << "step " << i << ": " << step.name);
        // resting() is asked before draw() is told of the frame, as a caller would who wants to
        // know whether the 3D picture need be built at all.
        if (!step.drawn) {
            EXPECT_EQ(choice.resting(), step.difference == Difference::Corners)
                << "a frame left out with moving corners is one of rest";
        }
        const bool drawn = choice.draw(step.difference, step.must);
        EXPECT_EQ(drawn, step.drawn);
        if (drawn) {
            EXPECT_EQ(choice.present(step.difference, step.must, step.changed, kPixels), step.presented);
        }
    }
}

TEST(WindowFrameRecord, AFrameThatRestsKeepsTheScreensPictureUnderItsOwnLayers) {
    // The screen's record: its 3D picture, marked, then a button.
    FrameRecord shown;
    Canvas canvas(nullptr, shown);
    const std::vector<ScreenVertex> triangle{{2, 2, {200, 10, 10, 255}, 0, 0},
                                             {30, 4, {200, 10, 10, 255}, 0, 0},
                                             {4, 30, {200, 10, 10, 255}, 0, 0}};
    const SDL_Rect clip{0, 0, 64, 64};
    canvas.flat_triangles(triangle, false, clip);
    // The mark divides the record: what was drawn before it is the part start_from() carries over,
    // and the button drawn after it is left behind.
    shown.mark();
    canvas.draw_color({246, 178, 64, 255});
    canvas.fill({30, 40, 20, 10});
    // A frame that does not build its 3D picture and draws the same button is the same frame;
    // one whose button moved is not.
    FrameRecord resting;
    // Starting again replaces what `resting` held, so the second call leaves no trace of the first
    // one's button.
    const auto over = [&](float x) {
        resting.start_from(shown);
        Canvas layers(nullptr, resting);
        layers.draw_color({246, 178, 64, 255});
        layers.fill({x, 40, 20, 10});
    };
    over(30);
    EXPECT_TRUE(resting.same_as(shown));
    over(31);
    EXPECT_EQ(resting.compare(shown), Difference::Whole);
    // Twice in a row, from a record that was itself started from another.
    FrameRecord again;
    again.start_from(resting);
    Canvas(nullptr, again).fill({31, 40, 20, 10});
    // `resting` holds the 3D picture, a draw colour and a fill; `again` holds the picture and a
    // fill, one fewer. The mark must therefore have been carried over with the picture, or the
    // first button's calls would be counted too.
    EXPECT_EQ(again.ops().size(), resting.ops().size() - 1) << "only the 3D picture is kept";
}

TEST(WindowDrawChoice, CountsTheChangedPixelsAndKeepsThePicture) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 8, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, 0xFF102030u);
    std::vector<std::uint32_t> kept;
    // With `kept` empty there is no count to give, but the call still stores the picture, so the
    // next one finds 0 changes.
    EXPECT_EQ(window::changed_pixels(*surface, kept), std::nullopt) << "nothing kept to compare with";
    EXPECT_EQ(window::changed_pixels(*surface, kept), std::optional<std::size_t>(0));
    const SDL_Rect two{3, 1, 2, 1};
    SDL_FillRect(surface, &two, 0xFFFFFFFFu);
    EXPECT_EQ(window::changed_pixels(*surface, kept), std::optional<std::size_t>(2));
    EXPECT_EQ(window::changed_pixels(*surface, kept), std::optional<std::size_t>(0)) << "the new picture is kept";
    // Within parts only: a change outside them is neither counted nor kept; one inside is both.
    const SDL_Rect inside{1, 2, 1, 1}, outside{6, 3, 1, 1};
    SDL_FillRect(surface, &inside, 0xFF000000u);
    SDL_FillRect(surface, &outside, 0xFF000000u);
    // The parts cover x 0 to 2, y 0 to 2 and x 4 to 5, y 0 to 1. The pixel at (1, 2) lies in the
    // first; the one at (6, 3) lies in neither.
    const std::vector<SDL_Rect> parts{{0, 0, 3, 3}, {4, 0, 2, 2}};
    EXPECT_EQ(window::changed_pixels(*surface, kept, parts), 1u);
    EXPECT_EQ(window::changed_pixels(*surface, kept, parts), 0u) << "what changed in a part is kept";
    // Compared over the whole surface, the pixel at (6, 3) still differs from the kept picture,
    // which shows that the calls limited to parts left it alone there.
    EXPECT_EQ(window::changed_pixels(*surface, kept), std::optional<std::size_t>(1)) << "the rest is not";
    SDL_FreeSurface(surface);
}

} // namespace
