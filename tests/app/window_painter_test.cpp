// The painter and the classroom's shapes: far parts are drawn before near ones, faces turned
// away are dropped, the layers go in the order the camera's side of the wall needs, textures
// split the batches; and the shapes read from the classroom follow the scene: every animator
// state the figures are drawn from has a pose, the props appear when the round calls for them,
// and the panes are drawn where the physics world has thrown them.

#include "window_fixture.hpp"

#include "app/window/classroom_model.hpp"
#include "app/window/draw_list.hpp"
#include "app/window/figures.hpp"
#include "app/window/span_fill.hpp"
#include "classroom/gmanager.hpp"
#include "platform/animator.hpp"
#include "platform/physics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using platform::Color;
using platform::Vec3;
using window::DrawList;
using window::Layer;

constexpr Color kRed{200, 0, 0, 255};
constexpr Color kBlue{0, 0, 200, 255};

/// The eye at `eye` looking down -z, a 1280 × 720 picture.
window::View looking_down_minus_z(Vec3 eye) {
    return window::make_view(eye, {}, 60.0f, 0.1f, 100.0f, {0, 0, 1280, 720});
}

/// The colours of the painted triangles, in drawing order, one entry per part drawn.
std::vector<std::string> drawn(const window::Painted& p) {
    std::vector<std::string> out;
    for (std::size_t b = 0; b < p.batch_count; ++b) {
        const auto& v = p.batches[b].vertices;
        for (std::size_t i = 0; i < v.size(); i += 3) {
            const std::string name = v[i].color.r > v[i].color.b ? "red" : "blue";
            if (out.empty() || out.back() != name) {
                out.push_back(name);
            }
        }
    }
    return out;
}

void unlit_box(DrawList& l, Layer layer, Vec3 at, Color c) {
    l.begin_part(layer, at);
    l.box({at}, {0.5f, 0.5f, 0.5f}, c, window::Lighting::Unlit);
}

const window::RoomBounds kRoom{{0, 0, 0}, {10, 5, 10}};

TEST(WindowPainter, DrawsFarPartsBeforeNearOnes) {
    struct Row {
        const char* what;
        Vec3 eye;
        std::vector<std::string> order;
    };
    // A red box at z 2 and a blue one at z 6, added red first; inside the room.
    const Row rows[] = {
        {"from z 9, the red box is further", {5, 1, 9}, {"red", "blue"}},
        {"between them, looking at the red box only", {5, 1, 4}, {"red"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DrawList list;
        unlit_box(list, Layer::Inside, {5, 1, 2}, kRed);
        unlit_box(list, Layer::Inside, {5, 1, 6}, kBlue);
        window::Painted painted;
        window::paint(list, looking_down_minus_z(row.eye), kRoom, painted);
        EXPECT_EQ(drawn(painted), row.order);
    }
}

TEST(WindowPainter, DropsFacesTurnedAwayUnlessTwoSided) {
    struct Row {
        const char* what;
        bool facing_the_eye;
        bool cull;
        std::size_t triangles;
    };
    const Row rows[] = {{"facing", true, true, 2},
                        {"turned away", false, true, 0},
                        {"turned away, two-sided", false, false, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DrawList list;
        list.begin_part(Layer::Inside, {0, 0, -5});
        const Vec3 a{-1, -1, -5}, b{1, -1, -5}, c{1, 1, -5}, d{-1, 1, -5};
        if (row.facing_the_eye) {
            list.polygon({a, b, c, d}, kRed, window::Lighting::Unlit, row.cull);
        } else {
            list.polygon({d, c, b, a}, kRed, window::Lighting::Unlit, row.cull);
        }
        window::Painted painted;
        window::paint(list, looking_down_minus_z({0, 0, 0}), {{-1, -1, -1}, {1, 1, 1}}, painted);
        EXPECT_EQ(painted.triangles, row.triangles);
    }
}

TEST(WindowPainter, OrdersTheLayersByWhichSideOfTheWallTheCameraIs) {
    // A wall face seen from outside (blue) and a box inside the room behind it (red), and a
    // box outside in the yard (also blue, in front of the wall).
    struct Row {
        const char* what;
        Vec3 eye;
        std::vector<std::string> order;
    };
    const Row rows[] = {
        // Outside, the inside is drawn first and the wall over it.
        {"outside the building", {5, 1, 20}, {"red", "blue"}},
        // Inside, the outer face is behind the eye; only the room's own part shows.
        {"inside the room", {5, 1, 8}, {"red"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DrawList list;
        unlit_box(list, Layer::Inside, {5, 1, 3}, kRed); // added first, drawn as its layer says
        list.begin_part(Layer::ShellOuter, {5, 2.5f, 10});
        list.polygon({{0, 0, 10}, {10, 0, 10}, {10, 5, 10}, {0, 5, 10}}, kBlue, window::Lighting::Unlit);
        unlit_box(list, Layer::Outside, {5, 1, 14}, kBlue);
        window::Painted painted;
        window::paint(list, looking_down_minus_z(row.eye), kRoom, painted);
        EXPECT_EQ(drawn(painted), row.order);
    }
    EXPECT_EQ(window::layer_order(true).back(), Layer::Inside);
    EXPECT_EQ(window::layer_order(false).back(), Layer::Outside);
}

TEST(WindowPainter, MarksWhatLiesBeyondTheWallsOnlyWhenTheEyeIsInTheRoom) {
    for (const bool inside : {true, false}) {
        SCOPED_TRACE(inside ? "from inside" : "from outside");
        DrawList list;
        list.begin_part(Layer::Background, {5, 0, -20});
        list.polygon({{-50, -1, -40}, {60, -1, -40}, {60, -1, 30}, {-50, -1, 30}}, kBlue,
                     window::Lighting::Unlit, false); // the yard
        unlit_box(list, Layer::Outside, {5, 1, -15}, kBlue);
        unlit_box(list, Layer::Inside, {5, 1, 3}, kRed);
        window::Painted painted;
        window::paint(list, looking_down_minus_z(inside ? Vec3{5, 1, 8} : Vec3{5, 1, 20}), kRoom, painted);
        ASSERT_GT(painted.batch_count, 0u);
        for (std::size_t b = 0; b < painted.batch_count; ++b) {
            const auto& batch = painted.batches[b];
            const bool red = batch.vertices.front().color.r > batch.vertices.front().color.b;
            EXPECT_EQ(batch.beyond, inside && !red) << "batch " << b;
        }
    }
    // The window opening seen from inside, on screen: where those batches may draw.
    const window::View view = looking_down_minus_z({5, 1, 8});
    const Vec3 ahead[] = {{6, 0.5f, 0}, {4, 0.5f, 0}, {4, 2, 0}, {6, 2, 0}};
    const auto bounds = window::screen_bounds(view, ahead, 4);
    ASSERT_TRUE(bounds.has_value());
    EXPECT_GT(bounds->x, 0);
    EXPECT_LT(bounds->x + bounds->width, 1280);
    EXPECT_LT(bounds->width, 1280 / 2);
    const Vec3 behind[] = {{6, 0.5f, 12}, {4, 0.5f, 12}, {4, 2, 12}, {6, 2, 12}};
    EXPECT_FALSE(window::screen_bounds(view, behind, 4).has_value());
}

TEST(WindowPainter, KeepsUntexturedPartsInOneBatchAndGivesEachTextureItsOwn) {
    DrawList list;
    unlit_box(list, Layer::Inside, {0, 0, -9}, kRed);
    unlit_box(list, Layer::Inside, {1, 0, -8}, kRed);
    list.begin_part(Layer::Inside, {0, 0, -7}, 0, 4);
    list.textured_quad({-1, 1, -7}, {-1, -1, -7}, {1, -1, -7}, {1, 1, -7}, kBlue, true);
    unlit_box(list, Layer::Inside, {0, 0, -6}, kRed);
    window::Painted painted;
    window::paint(list, looking_down_minus_z({0, 0, 0}), {{-20, -20, -20}, {20, 20, 20}}, painted);
    ASSERT_EQ(painted.batch_count, 3u);
    EXPECT_EQ(painted.batches[0].texture, -1);
    EXPECT_EQ(painted.batches[1].texture, 4);
    EXPECT_EQ(painted.batches[2].texture, -1);
    // The card's corners carry the texture's corners.
    const auto& card = painted.batches[1].vertices;
    ASSERT_EQ(card.size(), 6u);
    float min_u = 1, max_u = 0;
    for (const auto& v : card) {
        min_u = std::min(min_u, v.u);
        max_u = std::max(max_u, v.u);
    }
    EXPECT_FLOAT_EQ(min_u, 0);
    EXPECT_FLOAT_EQ(max_u, 1);
}

TEST(WindowPainter, DrawsNothingOfWhatIsBehindTheEyeAndOnlyFinitePointsOfWhatCrossesIt) {
    DrawList list;
    unlit_box(list, Layer::Inside, {0, 0, 5}, kRed); // behind
    list.begin_part(Layer::Background, {0, 0, 0});
    list.polygon({{-100, -1, 100}, {100, -1, 100}, {100, -1, -100}, {-100, -1, -100}}, kBlue,
                 window::Lighting::Unlit); // the ground, under the eye
    window::Painted painted;
    window::paint(list, looking_down_minus_z({0, 0, 0}), {{-200, -2, -200}, {200, 5, 200}}, painted);
    EXPECT_EQ(drawn(painted), std::vector<std::string>{"blue"});
    for (std::size_t b = 0; b < painted.batch_count; ++b) {
        for (const auto& v : painted.batches[b].vertices) {
            EXPECT_LT(std::fabs(v.x), 1280.0f * 3);
            EXPECT_LT(std::fabs(v.y), 720.0f * 3);
        }
    }
}

// ---- the classroom's shapes ---------------------------------------------------------------

std::vector<std::string> state_names(const platform::GameObject& o) {
    std::vector<std::string> out;
    if (const auto* a = o.get_component<platform::Animator>(); a != nullptr && a->controller() != nullptr) {
        for (const auto& s : a->controller()->states) {
            out.push_back(s.name);
        }
    }
    return out;
}

TEST(WindowFigures, EveryStateTheirAnimatorsCanEnterHasAPose) {
    window_test::Classroom room;
    std::vector<std::string> own = state_names(room.object("Quillon"));
    std::vector<std::string> body = state_names(room.object("QuillonBody"));
    for (int p = 1; p <= 4; ++p) {
        platform::GameObject& pupil = room.object("Pupil" + std::to_string(p));
        for (const std::string& s : state_names(pupil)) {
            own.push_back(s);
        }
        for (const std::string& s : state_names(*pupil.find_descendant("Body"))) {
            body.push_back(s);
        }
    }
    ASSERT_FALSE(own.empty());
    ASSERT_FALSE(body.empty());
    const window::Pose idle = window::pose_for({"Idle", 0.5, "Idle", 0.5});
    const auto differs = [&](const window::Pose& p) {
        return p.right.raise != idle.right.raise || p.left.raise != idle.left.raise ||
               p.lean != idle.lean || p.nod != idle.nod || p.prop != idle.prop;
    };
    for (const std::string& s : own) {
        SCOPED_TRACE("own state " + s);
        EXPECT_TRUE(window::knows_state(s));
        if (s != "Idle") {
            EXPECT_TRUE(differs(window::pose_for({s, 0.5, "Idle", 0})));
        }
    }
    for (const std::string& s : body) {
        SCOPED_TRACE("body state " + s);
        EXPECT_TRUE(window::knows_sub_state(s));
        if (s != "Idle") {
            EXPECT_TRUE(differs(window::pose_for({"Idle", 0.5, s, 0.5})));
        }
    }
    // The class laughs in any of the classmates' laughing states.
    for (const std::string& s : state_names(room.object("Classmates"))) {
        SCOPED_TRACE("classmates state " + s);
        EXPECT_TRUE(s == "Idle" || s.rfind("Laugh", 0) == 0);
    }
}

/// Builds the frame's shapes as the window would, text cards made up.
struct Shapes {
    window::ClassroomModel model;
    app::Stage stage;
    DrawList list;
    window::StartTimes particles;
    window::ModelCounts build(const window_test::Classroom& room) {
        const window::TextCards cards = [](std::string_view t) {
            return window::TextCard{static_cast<int>(t.size()), 3.0f};
        };
        stage.update(room.engine);
        return model.build(room.engine, stage, {}, room.view(), cards, particles, list);
    }
    bool has_part_at(Vec3 p) const {
        for (const auto& part : list.parts()) {
            if (platform::length(part.centre - p) < 1e-3f) {
                return true;
            }
        }
        return false;
    }
};

TEST(WindowShapes, FollowTheRoundFromTheMenuToTheRulerAndTheThrow) {
    window_test::Classroom room;
    Shapes shapes;
    window::ModelCounts n = shapes.build(room);
    EXPECT_TRUE(n.room);
    EXPECT_EQ(n.figures, 9); // the teacher, four pupils, four classmates
    EXPECT_EQ(n.panes, 4);
    EXPECT_EQ(n.bubbles, 0);
    EXPECT_FALSE(n.ruler);
    EXPECT_EQ(n.labels, 1); // the blackboard

    room.to_first_question();
    n = shapes.build(room);
    EXPECT_EQ(n.bubbles, 5);
    EXPECT_EQ(n.labels, 6); // five answers and the board
    EXPECT_EQ(n.key_labels, 5) << "each bubble shows the key that answers with it";

    // A wrong first answer: the ruler comes out, then its hit.
    for (platform::GameObject* b : room.bubbles_on_show()) {
        if (b->tag() == "FalseAnswer") {
            room.engine.tap(*b);
            break;
        }
    }
    room.run_until([&] { return room.object("Ruler").active_in_hierarchy(); }, "the ruler");
    n = shapes.build(room);
    EXPECT_TRUE(n.ruler);
    EXPECT_EQ(n.bubbles, 0);
    room.run_until([&] { return room.object("HitFX").active_in_hierarchy(); }, "the hit");
    n = shapes.build(room);
    EXPECT_TRUE(n.hit_effect);
}

TEST(WindowShapes, ThrowConfettiFromEveryBurstTheRoundsEndSetsOff) {
    window_test::Classroom room;
    Shapes shapes;
    const auto& bursts =
        room.object("Canvas").require_component<game::Gmanager>().WinConfetti;
    ASSERT_GE(bursts.size(), 2U);
    EXPECT_EQ(shapes.build(room).confetti, 0) << "none before a win";

    bursts[0].set_active(true);
    room.tick();
    const int one = shapes.build(room).confetti;
    ASSERT_GT(one, 0);
    for (std::size_t k = 1; k < bursts.size(); ++k) {
        bursts[k].set_active(true);
    }
    room.tick();
    EXPECT_EQ(shapes.build(room).confetti, one * static_cast<int>(bursts.size()))
        << "every burst the controller switches on throws its paper";
}

TEST(WindowShapes, DrawThePanesAndTheBallWhereverTheyAreNow) {
    window_test::Classroom room;
    Shapes shapes;
    // Knocked out: one pane out in the yard and turned, one still in the opening, the ball in
    // flight outside; another pane fallen through the ground, where it is not seen.
    platform::GameObject& out_pane = room.object("Window1");
    out_pane.set_world_position({11.4f, 0.6f, 10.5f});
    out_pane.set_local_rotation(platform::euler_degrees(40, 10, 25));
    platform::GameObject& buried = room.object("Window4");
    buried.set_world_position({10.0f, -3.0f, 12.0f});
    platform::GameObject& ball = room.object("Ball");
    ball.set_world_position({10.5f, 1.5f, 9.0f});
    shapes.build(room);
    const auto centre = [](const platform::GameObject& o) {
        return o.to_world(o.require_component<platform::Collider>().center());
    };
    EXPECT_TRUE(shapes.has_part_at(centre(out_pane)));
    EXPECT_TRUE(shapes.has_part_at(centre(room.object("Window2"))));
    EXPECT_FALSE(shapes.has_part_at(centre(buried)));
    EXPECT_TRUE(shapes.has_part_at(centre(ball)));
    // Outside the building they are drawn with the yard, after the walls from the menu's side.
    for (const auto& part : shapes.list.parts()) {
        if (platform::length(part.centre - centre(out_pane)) < 1e-3f ||
            platform::length(part.centre - centre(ball)) < 1e-3f) {
            EXPECT_EQ(part.layer, Layer::Outside);
        }
    }
}

// ---- filling opaque faces straight into the picture ----------------------------------------

/// A picture of `w` × `h` counters, for how many times each pixel was filled.
struct Counts {
    int w, h;
    std::vector<std::uint32_t> px = std::vector<std::uint32_t>(static_cast<std::size_t>(w * h));
    window::SpanTarget all() { return {px.data(), w, 0, 0, w, h}; }
    std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y * w + x)]; }
};

/// Fills one triangle into a blank copy of `counts`' size and adds it in.
void add(Counts& counts, window::SpanTarget clip, window::ScreenVertex a, window::ScreenVertex b,
         window::ScreenVertex c) {
    Counts one{counts.w, counts.h};
    clip.pixels = one.px.data();
    window::fill_triangle(clip, a, b, c, 1);
    for (std::size_t i = 0; i < one.px.size(); ++i) {
        counts.px[i] += one.px[i];
    }
}

window::ScreenVertex at(float x, float y) { return {x, y, {}, 0, 0}; }

TEST(WindowSpanFill, FacesSharingEdgesCoverEachPixelOfTheirShapeOnce) {
    // A fan of eleven triangles about a point off the middle (an eleven-sided polygon with
    // fractional corners, both windings), and a strip of slivers: every pixel whose centre is
    // inside is filled once, none outside, none twice.
    Counts counts{64, 64};
    std::vector<window::ScreenVertex> rim;
    for (int i = 0; i < 11; ++i) {
        const float t = static_cast<float>(i) * 6.2831853f / 11.0f;
        rim.push_back(at(31.3f + 25.7f * std::cos(t), 30.6f + 24.9f * std::sin(t)));
    }
    const window::ScreenVertex centre = at(27.15f, 33.8f);
    for (std::size_t i = 0; i < rim.size(); ++i) {
        const auto& next = rim[(i + 1) % rim.size()];
        if (i % 2 == 0) {
            add(counts, counts.all(), centre, rim[i], next);
        } else {
            add(counts, counts.all(), next, rim[i], centre);
        }
    }
    const auto inside = [&](float x, float y, float margin) {
        for (std::size_t i = 0; i < rim.size(); ++i) {
            const auto& a = rim[i];
            const auto& b = rim[(i + 1) % rim.size()];
            const float ex = b.x - a.x, ey = b.y - a.y;
            const float cross = (ex * (y - a.y) - ey * (x - a.x)) / std::hypot(ex, ey);
            if (cross < margin) {
                return false;
            }
        }
        return true;
    };
    int filled = 0;
    for (int y = 0; y < counts.h; ++y) {
        for (int x = 0; x < counts.w; ++x) {
            const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
            const std::uint32_t n = counts.at(x, y);
            ASSERT_LE(n, 1u) << "pixel " << x << ", " << y << " filled twice";
            if (inside(cx, cy, 1e-3f)) {
                ASSERT_EQ(n, 1u) << "pixel " << x << ", " << y << " is a crack";
            } else if (!inside(cx, cy, -1e-3f)) {
                ASSERT_EQ(n, 0u) << "pixel " << x << ", " << y << " is outside";
            }
            filled += static_cast<int>(n);
        }
    }
    EXPECT_GT(filled, 1500);

    // A strip of thin slanted triangles sharing long edges.
    Counts strip{64, 64};
    for (int i = 0; i < 20; ++i) {
        const float x = 2.2f + static_cast<float>(i) * 2.9f;
        add(strip, strip.all(), at(x, 1.3f), at(x + 2.9f, 1.3f), at(x + 9.7f, 62.1f));
        add(strip, strip.all(), at(x + 2.9f, 1.3f), at(x + 12.6f, 62.1f), at(x + 9.7f, 62.1f));
    }
    for (const std::uint32_t n : strip.px) {
        ASSERT_LE(n, 1u);
    }
}

TEST(WindowSpanFill, KeepsToTheClipWhereverTheCornersAre) {
    struct Row {
        const char* what;
        window::ScreenVertex a, b, c;
        int expected; ///< pixels filled in the 20 × 10 clip at (10, 20)
    };
    const float big = 1e12f, nan = std::numeric_limits<float>::quiet_NaN();
    const Row rows[] = {
        {"a face far larger than the picture", at(-big, -big), at(big, -big), at(0, big), 200},
        {"a face around the clip", at(-5, -5), at(200, -5), at(-5, 200), 200},
        {"half the clip (centres under the long edge)", at(10, 20), at(30, 20), at(10, 30), 100},
        {"a face beside the clip", at(40, 0), at(60, 0), at(40, 60), 0},
        {"flat", at(0, 25), at(60, 25), at(30, 25), 0},
        {"a corner not a number", at(nan, 0), at(200, 0), at(0, 200), 0},
        {"a corner at infinity", at(std::numeric_limits<float>::infinity(), 0), at(200, 0), at(0, 200), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Counts counts{64, 64};
        window::SpanTarget clip = counts.all();
        clip.clip_x = 10;
        clip.clip_y = 20;
        clip.clip_width = 20;
        clip.clip_height = 10;
        add(counts, clip, row.a, row.b, row.c);
        int inside = 0;
        for (int y = 0; y < counts.h; ++y) {
            for (int x = 0; x < counts.w; ++x) {
                const bool in_clip = x >= 10 && x < 30 && y >= 20 && y < 30;
                if (!in_clip) {
                    ASSERT_EQ(counts.at(x, y), 0u) << "outside the clip at " << x << ", " << y;
                }
                inside += static_cast<int>(counts.at(x, y));
            }
        }
        EXPECT_EQ(inside, row.expected);
    }
}

TEST(WindowSpanFill, SeeThroughFacesBlendTheirColourByItsOpacityInThePicturesByteOrder) {
    // One face over a 4 × 4 picture of one colour; what a covered pixel becomes, with red at the
    // top byte and at the bottom one; the fourth byte is kept.
    struct Row {
        const char* what;
        std::uint32_t under;
        platform::Color color;
        window::ChannelShifts shifts;
        std::uint32_t expected;
    };
    const Row rows[] = {
        {"opaque", 0xFF000000u, {200, 100, 50, 255}, {}, 0xFFC86432u},
        {"half over black", 0xFF000000u, {200, 100, 50, 128}, {}, 0xFF643219u},
        {"a quarter over white", 0x00FFFFFFu, {0, 0, 0, 64}, {}, 0x00BFBFBFu},
        {"clear", 0x12345678u, {255, 255, 255, 0}, {}, 0x12345678u},
        {"red in the low byte", 0xFF000000u, {200, 100, 50, 255}, {0, 8, 16}, 0xFF3264C8u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::uint32_t> px(16, row.under);
        const window::SpanTarget all{px.data(), 4, 0, 0, 4, 4};
        window::blend_triangle(all, at(0, 0), at(4, 0), at(0, 4), row.color, row.shifts);
        EXPECT_EQ(px[0], row.expected) << std::hex << px[0];
        EXPECT_EQ(px[15], row.under) << "the corner past the long edge is not covered";
    }
}

} // namespace
