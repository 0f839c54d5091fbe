// What an answer looks like in the window, drawn by SDL's software renderer: the verdict badge
// is a rounded square whose edges blend into what lies under them (no stair-steps), the tapped
// answer's pop is drawn in its bubble's colour where the bubble stood from the frame of the tap
// and is gone once its time is up, and the score's bump draws the label larger.

#include "window_fixture.hpp"

#include "app/window/bubble_colours.hpp"
#include "app/window/frame_record.hpp"
#include "app/window/overlays.hpp"
#include "app/window/sdl_draw.hpp"
#include "classroom/my_character.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <functional>
#include <set>
#include <tuple>

namespace {

using window_test::Classroom;

/// A software renderer drawing into a picture of the fixture's window size, and the font.
struct Canvas {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<window::TextCache> text;
    std::unique_ptr<window::SpriteCache> sprites;
    Canvas() {
        EXPECT_EQ(TTF_Init(), 0) << TTF_GetError();
        surface = SDL_CreateRGBSurfaceWithFormat(0, window_test::kOutputWidth, window_test::kOutputHeight,
                                                 32, SDL_PIXELFORMAT_RGBA32);
        renderer = SDL_CreateSoftwareRenderer(surface);
        text = std::make_unique<window::TextCache>(
            renderer, std::vector<std::string>{"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                               "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
        sprites = std::make_unique<window::SpriteCache>(renderer);
        clear();
    }
    ~Canvas() {
        text.reset();
        sprites.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
        TTF_Quit();
    }
    void clear() {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }
    platform::Color at(int x, int y) const {
        SDL_RenderFlush(renderer);
        const auto* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    /// Pixels within `slack` of `c` in each channel, and how far they spread.
    struct Found {
        int count = 0;
        int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
    };
    Found find(platform::Color c, int slack) const {
        Found f;
        for (int y = 0; y < surface->h; ++y) {
            for (int x = 0; x < surface->w; ++x) {
                const platform::Color p = at(x, y);
                if (std::abs(p.r - c.r) <= slack && std::abs(p.g - c.g) <= slack &&
                    std::abs(p.b - c.b) <= slack) {
                    ++f.count;
                    f.left = std::min(f.left, x);
                    f.right = std::max(f.right, x);
                    f.top = std::min(f.top, y);
                    f.bottom = std::max(f.bottom, y);
                }
            }
        }
        return f;
    }
    int lit() const { return surface->w * surface->h - find({0, 0, 0, 255}, 0).count; }
};

/// Question 1 answered wrong in the fixture, the model read every frame as the window does.
void answer_wrong(Classroom& room) {
    room.to_first_question();
    room.run_for(0.3);
    room.models.model();
    for (platform::GameObject* b : room.bubbles_on_show()) {
        if (b->tag() == "FalseAnswer") {
            room.engine.tap(*b);
            break;
        }
    }
    room.tick();
}

TEST(WindowFeelDraw, TheVerdictBadgeIsRoundedAndItsEdgesBlend) {
    Canvas canvas;
    Classroom room;
    answer_wrong(room);
    const app::FrameModel& model = room.models.model();
    ASSERT_NE(model.pieces.verdict_badge, nullptr);
    std::vector<window::UiItem> ui;
    window::ui_items(model.ui(), room.viewport, ui);
    const window::UiItem* badge = nullptr;
    for (const window::UiItem& item : ui) {
        if (item.object == model.pieces.verdict_badge) {
            badge = &item;
        }
    }
    ASSERT_NE(badge, nullptr) << "the badge is up after the answer";
    ASSERT_EQ(badge->color, game::kWrongColor);
    window::draw_ui(canvas.renderer, ui, {}, *canvas.text, *canvas.sprites, {&model.pieces, {}});

    // Drawn square, in the middle of its box.
    const window::PixelRect& box = badge->rect;
    const float side = std::min(box.width, box.height);
    const window::PixelRect r{box.x + (box.width - side) / 2, box.y + (box.height - side) / 2, side, side};
    const int mid_y = static_cast<int>(r.y + r.height / 2);
    // Its colour is kept: the middle of its left side is the badge's red.
    const platform::Color inside = canvas.at(static_cast<int>(r.x + 4), mid_y);
    EXPECT_EQ(std::tie(inside.r, inside.g, inside.b),
              std::tie(game::kWrongColor.r, game::kWrongColor.g, game::kWrongColor.b));
    // Across its left and top edges the colour goes through shades between the picture under
    // it (black here) and the badge: no hard step.
    std::set<int> shades;
    for (int x = static_cast<int>(r.x) - 3; x <= static_cast<int>(r.x) + 3; ++x) {
        shades.insert(canvas.at(x, mid_y).r);
    }
    const int mid_x = static_cast<int>(r.x + r.width / 2);
    for (int y = static_cast<int>(r.y) - 3; y <= static_cast<int>(r.y) + 3; ++y) {
        shades.insert(canvas.at(mid_x, y).r);
    }
    const auto between = std::count_if(shades.begin(), shades.end(), [](int v) {
        return v > 20 && v < game::kWrongColor.r - 20;
    });
    EXPECT_GE(between, 1) << "an anti-aliased edge has shades between";
    // Its corners are rounded: the rectangle's very corner stays the picture under it.
    const platform::Color corner = canvas.at(static_cast<int>(r.x + 1), static_cast<int>(r.y + 1));
    EXPECT_LT(corner.r, 40) << "the corner of a rounded badge";
    // The mark is drawn in its ink on it.
    EXPECT_GT(canvas.find(game::kMarkInk, 6).count, 50);
}

TEST(WindowFeelDraw, TheTappedAnswerBurstsInItsColourWhereItStoodInTheFirstFrames) {
    Canvas canvas;
    Classroom room;
    answer_wrong(room);
    const app::Moments& m = room.models.model().moments;
    ASSERT_TRUE(m.answered && m.answered->where);
    const app::Answered given = *m.answered;
    const platform::Color colour = window::bubble_colour(given.colour);
    const window::Point2 stood = window::canvas_to_pixels(
        room.viewport, {given.where->x + given.where->width / 2, given.where->y + given.where->height / 2});
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame) + " after the tap");
        const double now = given.at + frame / 60.0;
        canvas.clear();
        window::draw_answer_pop(canvas.renderer, room.viewport, given, window::answer_pop(given, now),
                                *canvas.text);
        const Canvas::Found burst = canvas.find(colour, 3);
        EXPECT_GT(burst.count, 400) << "the bubble's colour, popped";
        EXPECT_LE(burst.left, stood.x);
        EXPECT_GE(burst.right, stood.x);
        EXPECT_LE(burst.top, stood.y);
        EXPECT_GE(burst.bottom, stood.y);
        EXPECT_GT(canvas.find(game::kWrongColor, 3).count, 50) << "the verdict's colour with it";
    }
    canvas.clear();
    window::draw_answer_pop(canvas.renderer, room.viewport, given,
                            window::answer_pop(given, given.at + window::kPopTime), *canvas.text);
    EXPECT_EQ(canvas.lit(), 0) << "nothing once the pop's time is up";
}

TEST(WindowFeelDraw, TheScoresBumpDrawsItLargerAndGold) {
    Canvas canvas;
    Classroom room;
    room.to_first_question();
    const app::FrameModel& model = room.models.model();
    ASSERT_NE(model.pieces.score_label, nullptr);
    std::vector<window::UiItem> ui;
    window::ui_items(model.ui(), room.viewport, ui);
    std::vector<window::UiItem> score;
    for (const window::UiItem& item : ui) {
        if (item.object == model.pieces.score_label) {
            score.push_back(item);
        }
    }
    ASSERT_EQ(score.size(), 1u);
    const auto drawn = [&](window::ScoreLook look) {
        canvas.clear();
        window::draw_ui(canvas.renderer, score, {}, *canvas.text, *canvas.sprites, {&model.pieces, look});
        return canvas.find({255, 255, 255, 255}, 60);
    };
    const Canvas::Found rest = drawn({.shown = 0, .scale = 1.0f, .glow = 0.0f});
    const Canvas::Found bumped = drawn({.shown = 0, .scale = 1.4f, .glow = 0.0f});
    ASSERT_GT(rest.count, 0);
    EXPECT_GT(bumped.right - bumped.left, (rest.right - rest.left) * 5 / 4);
    EXPECT_GT(bumped.bottom - bumped.top, (rest.bottom - rest.top) * 5 / 4);
    canvas.clear();
    window::draw_ui(canvas.renderer, score, {}, *canvas.text, *canvas.sprites,
                    {&model.pieces, {.shown = 0, .scale = 1.0f, .glow = 1.0f}});
    EXPECT_GT(canvas.find({255, 205, 70, 255}, 40).count, 20) << "gold while it glows";
}

// The window leaves a frame undrawn when its record is the screen's, and draws small motion of
// the 3D picture one frame in a few. The pop, the score's bump and the scare's breath are drawn
// over the picture: every frame of theirs must record something new and be drawn at once, even
// right after a frame that started a rest, or the animation would stand still on screen.
TEST(WindowFeelDraw, APopABumpAndABreathChangeTheRecordEveryFrameTheyRun) {
    Canvas canvas;
    Classroom room;
    answer_wrong(room);
    const app::FrameModel& model = room.models.model();
    ASSERT_TRUE(model.moments.answered);
    const app::Answered given = *model.moments.answered;
    std::vector<window::UiItem> ui;
    window::ui_items(model.ui(), room.viewport, ui);
    std::vector<window::UiItem> score;
    for (const window::UiItem& item : ui) {
        if (item.object == model.pieces.score_label) {
            score.push_back(item);
        }
    }
    ASSERT_EQ(score.size(), 1u);
    window::ScoreCounter counter;
    counter.seen(0, 0.0);
    counter.seen(1, 10.0);
    constexpr double kScareSince = 20.0;
    const window::Viewport picture = room.viewport;
    // A red panel and the face on it, as the window places and tints them while the scare runs.
    const auto scare = [&](window::Canvas c, double now) {
        const window::ScareLook look = window::scare_look(kScareSince, now);
        window::Viewport shaken = picture;
        shaken.x += look.shake.x * picture.height;
        shaken.y += look.shake.y * picture.height;
        window::UiItem red;
        red.rect = window::place({0, 0, 1000, 1000}, 1.0f, shaken);
        red.color = window::scare_glow({140, 20, 0, 255}, look);
        window::UiItem face;
        face.rect = window::scare_face_rect(red.rect, shaken, look);
        face.color = {240, 240, 230, 255};
        window::draw_ui(c, {red, face}, {}, *canvas.text, *canvas.sprites);
        if (look.dim > 0) {
            c.blend(SDL_BLENDMODE_BLEND);
            c.draw_color({0, 0, 0, static_cast<Uint8>(look.dim * 255)});
            c.fill({picture.x, picture.y, picture.width, picture.height});
        }
    };
    const struct {
        const char* name;
        double from, to; ///< engine time it runs over
        std::function<void(window::Canvas, double)> draw;
    } rows[] = {
        {"the answer's pop", given.at, given.at + window::kPopTime,
         [&](window::Canvas c, double now) {
             if (const window::AnswerPop pop = window::answer_pop(given, now); pop.on) {
                 window::draw_answer_pop(c, picture, given, pop, *canvas.text);
             }
         }},
        {"the score's bump", 10.0, 10.0 + window::kBumpTime,
         [&](window::Canvas c, double now) {
             window::draw_ui(c, score, {}, *canvas.text, *canvas.sprites, {&model.pieces, counter.look(now)});
         }},
        {"the scare's breath", kScareSince + 0.75, kScareSince + 3.0, scare},
    };
    // Each frame as the window records it: the room (none here), its mark, what lies over it.
    const auto record = [](window::FrameRecord& r, const auto& draw, double now) {
        r.clear();
        r.mark();
        draw(window::Canvas(nullptr, r), now);
    };
    constexpr double kFrame = 1.0 / 60;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        window::FrameRecord shown, drawn;
        // The picture under it moved a few pixels, so the window now rests its small motion.
        window::DrawChoice choice;
        ASSERT_TRUE(choice.draw(window::FrameRecord::Difference::Corners, false));
        ASSERT_TRUE(choice.present(window::FrameRecord::Difference::Corners, false, 10, 1000000));
        ASSERT_TRUE(choice.resting());
        record(shown, row.draw, row.from);
        int frames = 0;
        for (double now = row.from + kFrame; now < row.to - kFrame / 2; now += kFrame, ++frames) {
            record(drawn, row.draw, now);
            const window::FrameRecord::Difference d = drawn.compare(shown);
            ASSERT_EQ(d, window::FrameRecord::Difference::Whole) << "frame " << frames << " at " << now;
            ASSERT_TRUE(choice.draw(d, false)) << "frame " << frames << " left undrawn";
            ASSERT_TRUE(choice.present(d, false, std::nullopt, 0));
            std::swap(drawn, shown);
        }
        EXPECT_GT(frames, 10);
    }
    // Once over, they draw the same picture frame after frame and nothing is drawn.
    for (const auto& row : {rows[0], rows[1]}) {
        window::FrameRecord a, b;
        record(a, row.draw, row.to + 0.1);
        record(b, row.draw, row.to + 0.6);
        EXPECT_EQ(a.compare(b), window::FrameRecord::Difference::None) << row.name << " once over";
    }
}


// A player who chose reduced motion: what the window lays over the game stands still. Each
// frame is recorded as the window records it (the picture shaken by the haptic pulse and the
// scare, the UI placed on it with the score and the scare's face and red put at their looks,
// the answer's pop, the scare's light). With the choice on, every frame of the pop, the score's
// rise, the scare from its first frame and a haptic pulse records the calls of the first, no
// white flash among them, and the score and the pulse draw what they settle to; with it off the
// same frames move and the scare flashes, so the check would see them.
TEST(WindowFeelDraw, WithReducedMotionNothingOverTheGameMovesFlashesOrShakes) {
    using window::Motion;
    Canvas canvas;
    Classroom room;
    window::Overlays overlays({});
    const auto listener = room.engine.journal().subscribe(
        [&](const platform::Effect& e) { overlays.on_effect(e); });
    answer_wrong(room);
    const double pulse_at = room.engine.time();
    room.engine.haptic(platform::HapticKind::MediumImpact);
    const app::FrameModel& model = room.models.model();
    ASSERT_TRUE(model.moments.answered);
    window::ScoreCounter counter;
    counter.seen(0, 0.0);
    counter.seen(1, 10.0);
    // The scare's red panel and the face on it, as the scare's scene has them.
    platform::Engine scene;
    platform::GameObject& red = scene.create_object("JumpscarePanel");
    platform::GameObject& face = scene.create_object("Face", &red);
    constexpr double kScareSince = 20.0;
    const window::Viewport picture = room.viewport;

    struct Over {
        std::optional<app::Answered> given = std::nullopt;
        bool score = false;
        std::optional<double> scare_since = std::nullopt;
        bool pulse = false;
    };
    const auto frame = [&](window::Canvas c, double now, Motion motion, const Over& over) {
        const window::ScareLook look = window::scare_look(over.scare_since, now, motion);
        const window::Point2 shake = over.pulse ? overlays.shake(now, motion) : window::Point2{};
        const window::Viewport shaken = window::shaken_picture(picture, shake, look);
        std::vector<window::UiItem> ui;
        if (over.score) {
            std::vector<window::UiItem> all;
            window::ui_items(model.ui(), shaken, all);
            for (const window::UiItem& item : all) {
                if (item.object == model.pieces.score_label) {
                    ui.push_back(item);
                }
            }
        }
        if (over.scare_since) {
            window::UiItem panel;
            panel.object = &red;
            panel.rect = window::place({0, 0, 1000, 1000}, 1.0f, shaken);
            panel.color = {140, 20, 0, 255};
            window::UiItem mask = panel;
            mask.object = &face;
            mask.rect = window::place({300, 200, 400, 600}, 1.0f, shaken);
            mask.color = {240, 240, 230, 255};
            ui.push_back(panel);
            ui.push_back(mask);
        }
        if (over.pulse) {
            window::UiItem board;
            board.rect = window::place({100, 100, 300, 200}, 1.0f, shaken);
            board.color = {30, 90, 60, 255};
            ui.push_back(board);
        }
        window::put_scare_look(ui, &face, shaken, look);
        window::draw_ui(c, ui, {}, *canvas.text, *canvas.sprites,
                        {&model.pieces, counter.look(now, motion)});
        if (over.given) {
            window::draw_answer_pop(c, shaken, *over.given, window::answer_pop(over.given, now, motion),
                                    *canvas.text);
        }
        window::draw_scare_light(c, picture, look);
    };
    const auto record = [&](window::FrameRecord& r, double now, Motion motion, const Over& over) {
        r.clear();
        r.mark();
        frame(window::Canvas(nullptr, r), now, motion, over);
    };
    const auto flashes = [](const window::FrameRecord& r) {
        return std::any_of(r.ops().begin(), r.ops().end(), [](const window::FrameRecord::Op& op) {
            return op.kind == window::FrameRecord::Kind::DrawColor && op.color.a > 0 &&
                   op.color.r == window::kScareFlash.r && op.color.g == window::kScareFlash.g &&
                   op.color.b == window::kScareFlash.b;
        });
    };
    const struct {
        const char* name;
        double from, to; ///< engine time it runs over
        Over over;
        bool settles; ///< it ends at rest, and a still one draws that rest throughout
    } rows[] = {
        {"the answer's pop", model.moments.answered->at, model.moments.answered->at + window::kPopTime,
         {.given = model.moments.answered}, false},
        {"the score's rise", 10.0, 10.0 + window::kBumpTime, {.score = true}, true},
        {"the scare, from its lunge", kScareSince, kScareSince + 3.0, {.scare_since = kScareSince}, false},
        {"a haptic pulse", pulse_at, pulse_at + window::kShakeTime, {.pulse = true}, true},
    };
    constexpr double kFrame = 1.0 / 60;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const Motion motion : {Motion::Full, Motion::Reduced}) {
            SCOPED_TRACE(motion == Motion::Reduced ? "reduced motion" : "full motion");
            window::FrameRecord first, drawn;
            record(first, row.from, motion, row.over);
            bool flashed = flashes(first);
            int moved = 0, frames = 0;
            for (double now = row.from + kFrame; now < row.to - kFrame / 2; now += kFrame, ++frames) {
                record(drawn, now, motion, row.over);
                moved += drawn.same_as(first) ? 0 : 1;
                flashed = flashed || flashes(drawn);
            }
            ASSERT_GT(frames, 5);
            if (motion == Motion::Full) {
                EXPECT_GT(moved, frames / 2) << "the check sees it move";
                continue;
            }
            EXPECT_EQ(moved, 0) << "of " << frames << " frames";
            EXPECT_FALSE(flashed);
            if (row.settles) {
                window::FrameRecord rest;
                record(rest, row.to + 0.5, Motion::Full, row.over);
                EXPECT_TRUE(first.same_as(rest)) << "drawn as it settles";
            }
        }
    }
    window::FrameRecord lunge;
    record(lunge, kScareSince + kFrame, Motion::Full, rows[2].over);
    EXPECT_TRUE(flashes(lunge)) << "the full scare flashes, so the check would see a flash";
    room.engine.journal().unsubscribe(listener);
}

} // namespace
