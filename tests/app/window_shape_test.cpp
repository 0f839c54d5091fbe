// Every shape of window shows the whole game. From a phone held upright to a wide monitor, a
// round played through the window's own picture sees all five bubbles of each of the seven
// questions whole, the teacher from her feet to her head, and every button it presses inside the
// picture; a click on a bubble's middle taps that bubble and a click on a button presses it, the
// number keys still answer, and the pause panel holds clicks and keys alike.

#include "window_fixture.hpp"

#include "app/window/controls.hpp"
#include "app/window/round_layer.hpp"
#include "app/window/ui_layer.hpp"
#include "app/window/view_math.hpp"
#include "platform/physics.hpp"
#include "scenes/scene_names.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

using platform::EffectKind;
using platform::Vec3;
using window::Point2;
using window::Viewport;
using window_test::Classroom;

struct Shape {
    const char* name;
    int width, height;
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.width << "x" << shape.height; }

const Shape kShapes[] = {
    {"9x16", 720, 1280},
    {"3x4", 768, 1024},
    {"1x1", 800, 800},
    {"4x3", 1024, 768},
    {"16x10", 1280, 800},
    {"16x9", 1280, 720},
    {"21x9", 2520, 1080},
    {"phone_540x960", 540, 960},
    {"tall_phone_1080x2400", 1080, 2400},
    {"wide_2560x1080", 2560, 1080},
    {"odd_333x777", 333, 777},
    // Beyond the narrowest and the widest pictures: bars, and the whole game between them.
    {"sliver_200x2000", 200, 2000},
    {"strip_4000x500", 4000, 500},
    // Phones held sideways, and the narrowest and widest pictures at a phone's smaller side.
    {"phone_sideways_844x390", 844, 390},
    {"phone_sideways_640x360", 640, 360},
    {"upright_2x5_400x1000", 400, 1000},
    {"wide_4x1_1440x360", 1440, 360},
};

/// A window narrower or lower than this is no phone: its buttons cannot all be a fingertip
/// wide and still leave the bubbles free, and are not asked to be.
constexpr float kSmallestPhoneSide = 360.0f; // pixels

constexpr float kTeacherHeight = 1.9f; // metres, feet to the top of her hair, with room to spare

/// A round seen through one window shape.
class WindowShape : public ::testing::TestWithParam<Shape> {
protected:
    WindowShape()
        : picture(window::letterbox(GetParam().width, GetParam().height,
                                    window::picture_aspect(GetParam().width, GetParam().height))) {
        // As the window tells the engine every frame.
        room.engine.set_picture_aspect(window::engine_picture_aspect(picture));
        room.engine.set_ui_pixels({picture.width, picture.height});
    }

    std::vector<window::UiItem> ui() const {
        std::vector<window::UiItem> out;
        window::read_ui(room.engine, picture, out);
        return out;
    }
    window::View view() const {
        const auto cameras = room.engine.cameras_in_render_order();
        if (cameras.empty()) {
            throw std::runtime_error("no camera is on");
        }
        return window::make_view(*cameras.back(), picture);
    }

    /// Every button on show lies inside the picture.
    void expect_buttons_inside(const std::string& when) const {
        for (const window::UiItem& item : ui()) {
            if (item.kind != window::UiKind::Button) {
                continue;
            }
            const window::PixelRect& r = item.rect;
            EXPECT_TRUE(r.x >= picture.x - 0.5f && r.y >= picture.y - 0.5f &&
                        r.x + r.width <= picture.x + picture.width + 0.5f &&
                        r.y + r.height <= picture.y + picture.height + 0.5f)
                << when << ": button " << item.object->name() << " at " << r.x << "," << r.y
                << " " << r.width << "x" << r.height << " is not inside the picture";
        }
    }

    /// Every button on show at full size is at least a fingertip each way, on a picture of a
    /// phone's size or more.
    void expect_fingertip_buttons(const std::string& when) const {
        if (std::min(picture.width, picture.height) < kSmallestPhoneSide) {
            return;
        }
        std::vector<window::UiItem> shown;
        for (const window::UiItem& item : ui()) {
            if (item.kind == window::UiKind::Button && item.scale >= 0.99f) {
                shown.push_back(item);
            }
        }
        for (std::size_t a = 0; a < shown.size(); ++a) {
            const window::PixelRect& r = shown[a].rect;
            EXPECT_GE(std::min(r.width, r.height) + 0.01f, platform::kMinTouchPixels)
                << when << ": button " << shown[a].object->name() << " is " << r.width << "x"
                << r.height << " pixels";
            for (std::size_t b = a + 1; b < shown.size(); ++b) { // grown, they still stand apart
                const window::PixelRect& o = shown[b].rect;
                EXPECT_FALSE(r.x < o.x + o.width && o.x < r.x + r.width && r.y < o.y + o.height &&
                             o.y < r.y + r.height)
                    << when << ": buttons " << shown[a].object->name() << " and "
                    << shown[b].object->name() << " overlap";
            }
        }
    }

    /// The verdict over the end panel and the score under it leave the blackboard's writing
    /// (its middle, and a line's height about it) uncovered.
    void expect_verdict_clear_of_the_blackboard(std::string_view verdict) const {
        const auto p = window::project_point(view(), room.object(scenes::names::kBoardText).world_position());
        ASSERT_TRUE(p.has_value()) << "the blackboard is behind the end camera";
        const float line = picture.height * 0.03f;
        const window::PixelRect writing{p->x - line * 4, p->y - line, line * 8, line * 2};
        for (const window::UiItem& item : ui()) {
            if (item.kind != window::UiKind::Text ||
                (item.text != verdict && item.object->name() != "_UI_scorefinal")) {
                continue;
            }
            const window::PixelRect& u = item.rect;
            EXPECT_FALSE(u.x < writing.x + writing.width && writing.x < u.x + u.width &&
                         u.y < writing.y + writing.height && writing.y < u.y + u.height)
                << "\"" << item.text << "\" at " << u.x << "," << u.y << " " << u.width << "x"
                << u.height << " lies over the blackboard's writing at " << p->x << "," << p->y;
        }
    }

    /// The window's Review button, grown as the game's are, touches none of the end panel's.
    void expect_review_button_clear(std::string_view panel) const {
        const window::PixelRect review =
            window::review_button_rect(picture, {picture.width, picture.height});
        for (const window::UiItem& item : ui()) {
            if (item.kind == window::UiKind::Button && item.object->parent() != nullptr &&
                item.object->parent()->name() == panel) {
                const window::PixelRect& u = item.rect;
                EXPECT_FALSE(u.x < review.x + review.width && review.x < u.x + u.width &&
                             u.y < review.y + review.height && review.y < u.y + u.height)
                    << "the Review button overlaps " << item.object->name();
            }
        }
    }

    /// A sphere of the scene, whole, inside the picture.
    void expect_sphere_inside(const window::View& v, Vec3 centre, float radius,
                              const std::string& what) const {
        const auto p = window::project_point(v, centre);
        ASSERT_TRUE(p.has_value()) << what << " is behind the camera";
        const float r = radius * v.focal * picture.height / 2 / p->depth;
        EXPECT_TRUE(p->x - r >= picture.x && p->x + r <= picture.x + picture.width &&
                    p->y - r >= picture.y && p->y + r <= picture.y + picture.height)
            << what << " is drawn at " << p->x << "," << p->y << " radius " << r
            << ", not wholly inside the picture";
    }

    void expect_point_inside(const window::View& v, Vec3 at, const std::string& what) const {
        const auto p = window::project_point(v, at);
        ASSERT_TRUE(p.has_value()) << what << " is behind the camera";
        EXPECT_TRUE(p->x >= picture.x && p->x <= picture.x + picture.width && p->y >= picture.y &&
                    p->y <= picture.y + picture.height)
            << what << " is drawn at " << p->x << "," << p->y << ", outside the picture";
    }

    void click_at(Point2 at) {
        const auto items = ui();
        room.controls.pointer_down(at, items, picture);
        room.controls.pointer_up(at, items);
        room.tick();
    }
    /// Clicks the middle of a button, once it is fully on show, in this window's picture.
    void press(std::string_view button) {
        room.run_until(
            [&] {
                const auto items = ui();
                const auto* b = window::button_named(items, button);
                return b != nullptr && b->scale >= 0.99f;
            },
            button);
        expect_buttons_inside("before " + std::string(button));
        expect_fingertip_buttons("before " + std::string(button));
        room.journal.clear();
        click_at(window::button_named(ui(), button)->rect.centre());
        EXPECT_FALSE(room.entries(EffectKind::ButtonPressed).empty())
            << "a click on the middle of " << button << " pressed nothing";
    }

    /// Nothing of question `q`'s panel, shrunk to the top while its bubbles are up, lies over a
    /// bubble's disc (centre `middle`, radius `r`, pixels) or its key on the upper left rim.
    void expect_clear_of_question_panel(int q, Point2 middle, float r, const std::string& what) const {
        const float aspect = picture.width / picture.height;
        if (aspect < 9.0f / 16.0f - 0.01f || aspect > 21.0f / 9.0f + 0.01f) {
            return;
        }
        const std::string panel = "Question " + std::to_string(q) + " Panel";
        // The key's card: centred kKeyRim radii up and left of the middle, kKeyHeight radii tall
        // (app/window/classroom_model.cpp), with room to spare for its width.
        constexpr float kKeyRim = 0.78f, kKeyHalf = 0.35f;
        const window::PixelRect key{middle.x - (kKeyRim + kKeyHalf) * r,
                                    middle.y - (kKeyRim + kKeyHalf) * r, 2 * kKeyHalf * r,
                                    2 * kKeyHalf * r};
        for (const window::UiItem& item : ui()) {
            const platform::GameObject* o = item.object;
            while (o != nullptr && o->name() != panel) {
                o = o->parent();
            }
            if (o == nullptr) {
                continue;
            }
            const window::PixelRect& u = item.rect;
            // The disc: the nearest point of the rect to the middle lies outside it.
            const float nx = std::clamp(middle.x, u.x, u.x + u.width);
            const float ny = std::clamp(middle.y, u.y, u.y + u.height);
            EXPECT_GT((nx - middle.x) * (nx - middle.x) + (ny - middle.y) * (ny - middle.y), r * r)
                << item.object->name() << " of the shrunk panel lies over " << what;
            EXPECT_FALSE(u.x < key.x + key.width && key.x < u.x + u.width &&
                         u.y < key.y + key.height && key.y < u.y + u.height)
                << item.object->name() << " of the shrunk panel lies over the key of " << what;
        }
    }

    /// Looks at the bubbles of question `q` through the top camera: each wholly in the picture,
    /// each under its middle pixel (no UI in front, the ray through it hits it first).
    struct Seen {
        std::string name;
        Point2 middle;
    };
    std::vector<Seen> check_bubbles(int q) {
        const window::View v = view();
        const std::vector<platform::GameObject*> bubbles = room.bubbles_on_show();
        EXPECT_EQ(bubbles.size(), 5u) << "question " << q;
        std::vector<Seen> middles;
        for (const platform::GameObject* b : bubbles) {
            const auto& collider = b->require_component<platform::Collider>();
            const Vec3 centre = b->to_world(collider.center());
            const float radius = collider.radius() * platform::world_scale(*b);
            expect_sphere_inside(v, centre, radius, b->name());
            const auto p = window::project_point(v, centre);
            if (!p) {
                continue;
            }
            const Point2 middle{p->x, p->y};
            middles.push_back({b->name(), middle});
            expect_clear_of_question_panel(q, middle, radius * v.focal * picture.height / 2 / p->depth,
                                           b->name());
            const Point2 canvas = window::pixels_to_canvas(picture, middle);
            EXPECT_FALSE(room.engine.ui_covers(canvas.x, canvas.y))
                << "the UI covers the middle of " << b->name();
            const platform::Ray ray = window::pixel_ray(v, middle);
            const auto hit = room.engine.physics()->raycast(ray.origin, ray.direction, v.far_plane);
            EXPECT_TRUE(hit.has_value() && hit->object.get() == b)
                << "the ray through the middle of " << b->name() << " hits "
                << (hit && hit->object.get() != nullptr ? hit->object.get()->name() : "nothing");
        }
        // The teacher, feet to head.
        const Vec3 feet = room.object(scenes::names::kTeacher).world_position();
        expect_point_inside(v, feet, "the teacher's feet");
        expect_point_inside(v, feet + Vec3{0, kTeacherHeight, 0}, "the teacher's head");
        return middles;
    }

    const Viewport picture;
    Classroom room;
};

TEST_P(WindowShape, ARoundShowsEveryBubbleTheTeacherAndTheButtonsAndTakesClicksAndKeys) {
    // Questions 1 to 5 are answered with a click, each on another of the five places; 6 and 7
    // with a number key, the shapes taking turns over which.
    const int shift = (GetParam().width + GetParam().height) % 5;
    expect_buttons_inside("the main menu");
    press(scenes::names::kStartButton);
    press(scenes::names::kMathButton);
    for (int q = 1; q <= 7; ++q) {
        SCOPED_TRACE("question " + std::to_string(q));
        press(scenes::names::go_button(q));
        room.run_until([&] { return room.shown(scenes::names::bubbles(q)); }, "the bubbles");
        check_bubbles(q); // as they appear
        room.run_for(0.4);
        const std::vector<Seen> middles = check_bubbles(q);
        ASSERT_EQ(middles.size(), 5u);
        expect_buttons_inside("question " + std::to_string(q));
        expect_fingertip_buttons("question " + std::to_string(q));

        if (q == 1) {
            // Paused, the panel over the whole picture holds every click and key, however far
            // out the widened lens puts a bubble.
            press(scenes::names::kPauseButton);
            room.run_until([&] { return room.shown("PausePanel"); }, "the pause panel");
            room.journal.clear();
            for (std::size_t b = 0; b < middles.size(); ++b) {
                room.controls.typed(static_cast<char>('1' + b), ui());
                room.tick();
                if (window::button_at(ui(), middles[b].middle) == nullptr) { // not on Resume
                    click_at(middles[b].middle);
                }
            }
            EXPECT_TRUE(room.shown("PausePanel"));
            ASSERT_EQ(room.entries(EffectKind::Tapped), std::vector<std::string>{})
                << "a bubble was tapped through the pause panel";
            press(scenes::names::kResumeButton);
            room.run_until([&] { return !room.shown("PausePanel"); }, "the pause panel gone");
        }
        const auto k = static_cast<std::size_t>((q - 1 + shift) % 5);
        room.journal.clear();
        if (q <= 5) {
            click_at(middles[k].middle);
            ASSERT_EQ(room.entries(EffectKind::Tapped), std::vector<std::string>{middles[k].name});
        } else {
            // Key 1 is the leftmost bubble on screen, 5 the rightmost, at every shape.
            std::vector<Seen> left_to_right = middles;
            std::stable_sort(left_to_right.begin(), left_to_right.end(),
                             [](const Seen& a, const Seen& b) { return a.middle.x < b.middle.x; });
            room.controls.typed(static_cast<char>('1' + k), ui());
            room.tick();
            ASSERT_EQ(room.entries(EffectKind::Tapped),
                      std::vector<std::string>{left_to_right[k].name});
        }
        if (q < 7) {
            press(scenes::names::kSkipButton);
        }
    }
    room.run_until([&] { return room.staged().end_panel_up(); }, "the end panel");
    const bool won = room.shown(scenes::names::kWinPanel);
    room.run_for(1.0);
    expect_verdict_clear_of_the_blackboard(won ? "WELL DONE!" : "GAME OVER");
    expect_review_button_clear(won ? scenes::names::kWinPanel : scenes::names::kGameOverPanel);
    press(won ? scenes::names::kWinRewards : scenes::names::kGameOverRewards);
}

INSTANTIATE_TEST_SUITE_P(Shapes, WindowShape, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& shape) { return std::string(shape.param.name); });

TEST(WindowNarrowPicture, AClickOnTheUiOverABubblesEdgeGoesToTheUiAndBelowItToTheBubble) {
    // An upright phone's picture, seen through the widened lens; a sticker of UI over the top of
    // the middle bubble, clear of its centre.
    Classroom room;
    const Viewport picture = window::letterbox(540, 960, window::picture_aspect(540, 960));
    room.engine.set_picture_aspect(window::engine_picture_aspect(picture));
    room.to_first_question();
    room.run_for(0.4);
    const auto cameras = room.engine.cameras_in_render_order();
    ASSERT_FALSE(cameras.empty());
    const window::View view = window::make_view(*cameras.back(), picture);
    ASSERT_GT(view.widening, 1.5f);
    const platform::GameObject* bubble = room.bubbles_on_show().at(2);
    const auto& collider = bubble->require_component<platform::Collider>();
    const auto p = window::project_point(view, bubble->to_world(collider.center()));
    ASSERT_TRUE(p.has_value());
    const float r = collider.radius() * view.focal * picture.height / 2 / p->depth;
    const Point2 top_left = window::pixels_to_canvas(picture, {p->x - r, p->y - r - 10});
    const Point2 bottom_right = window::pixels_to_canvas(picture, {p->x + r, p->y - r * 0.3f});
    platform::GameObject& sticker = room.engine.create_object("Sticker");
    sticker.add_component<platform::UIImage>(
        nullptr, platform::Color{255, 255, 255, 255},
        platform::UiRect{top_left.x, top_left.y, bottom_right.x - top_left.x,
                         bottom_right.y - top_left.y});
    room.tick();

    const auto click = [&](Point2 at) {
        std::vector<window::UiItem> ui;
        window::read_ui(room.engine, picture, ui);
        room.journal.clear();
        room.controls.pointer_down(at, ui, picture);
        room.controls.pointer_up(at, ui);
        room.tick();
        return room.entries(EffectKind::Tapped);
    };
    EXPECT_EQ(click({p->x, p->y - r * 0.6f}), std::vector<std::string>{})
        << "the click on the sticker reached the bubble behind it";
    EXPECT_EQ(click({p->x, p->y + r * 0.3f}), std::vector<std::string>{bubble->name()});
}

} // namespace
