// The class's big screen in the window, as the boxes the layer paints: the QR code they draw
// reads back as the join address through a QR reader, the room code and names are there as
// text, the tally's bars are as long as their counts in their bubbles' colours with the right
// one outlined, the podium stands second-first-third, and nothing runs past the picture.

#include "app/class_mode/big_screen.hpp"
#include "app/window/bubble_colours.hpp"
#include "app/window/class_layer.hpp"
#include "app/window/frame_record.hpp"
#include "app/window/sdl_draw.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <gtest/gtest.h>
#include <zbar.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

using class_mode::ClassView;
using window::LayerBox;
using Phase = ClassView::Phase;

// Width and height follow the x and y of the corner. The third picture is square and starts 100
// pixels in, so a layer that forgot the viewport's offset would fail there while passing in the
// first two.
const window::Viewport kViewports[] = {{0, 0, 1280, 720}, {0, 0, 1920, 1080}, {100, 0, 1080, 1080}};

// Matches by the start of the role, in the order the boxes are painted: "bar 1" would also take in
// "bar 1 right". The pointers look into `boxes`, so that vector must outlive the result and stay
// unchanged.
std::vector<const LayerBox*> with_role(const std::vector<LayerBox>& boxes, const std::string& prefix) {
    std::vector<const LayerBox*> out;
    for (const LayerBox& b : boxes) {
        if (b.role.rfind(prefix, 0) == 0) {
            out.push_back(&b);
        }
    }
    return out;
}

// The first box whose role is exactly `role`. A missing one is marked as a failure, and an empty
// static box is returned so the caller's remaining checks still run. Otherwise the reference
// points into `boxes`, which must outlive it.
const LayerBox& only(const std::vector<LayerBox>& boxes, const std::string& role) {
    const auto found = std::find_if(boxes.begin(), boxes.end(), [&](const LayerBox& b) { return b.role == role; });
    if (found == boxes.end()) {
        ADD_FAILURE() << "no box " << role;
        static const LayerBox none;
        return none;
    }
    return *found;
}

/// Every QR code a QR reader finds in a grey picture.
std::vector<std::string> read_codes(std::vector<unsigned char>& grey, int w, int h) {
    zbar::ImageScanner scanner;
    // ZBAR_NONE sets the option for every kind of code, so all are switched off before QR alone is
    // switched on. In the other order the QR reader would be off too.
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    // Y800 is one grey byte per pixel, row after row, w * h bytes in all. The image works on the
    // caller's buffer rather than a copy of its own.
    zbar::Image image(static_cast<unsigned>(w), static_cast<unsigned>(h), "Y800", grey.data(), grey.size());
    scanner.scan(image);
    std::vector<std::string> found;
    for (auto s = image.symbol_begin(); s != image.symbol_end(); ++s) {
        found.push_back(s->get_data());
    }
    // The vector owns the pixels, so the image lets go of them before it is destroyed. The texts
    // found are already copied into strings.
    image.set_data(nullptr, 0);
    return found;
}

/// The Fill boxes painted into a grey picture of the viewport, then read by a QR reader.
std::vector<std::string> read_painted(const std::vector<LayerBox>& boxes, const window::Viewport& v) {
    const int w = static_cast<int>(v.width), h = static_cast<int>(v.height);
    // Mid grey wherever no opaque box is painted, so bare ground counts as neither a black module
    // nor a white one.
    std::vector<unsigned char> grey(static_cast<std::size_t>(w * h), 128);
    for (const LayerBox& b : boxes) {
        // Translucent fills are left out since nothing is blended here, and so are the boxes of
        // other kinds, such as words.
        if (b.kind != LayerBox::Kind::Fill || b.color.a < 255) {
            continue;
        }
        const auto level = static_cast<unsigned char>((b.color.r + b.color.g + b.color.b) / 3);
        // Positions are taken from the viewport's corner, as the picture begins there. Both edges
        // are rounded, not the width, so neighbours meet without a gap or overlap: a box from 10.4
        // to 14.6 fills pixels 10 to 14, and one starting at 14.6 begins at 15.
        const int x0 = static_cast<int>(std::lround(b.rect.x - v.x)), y0 = static_cast<int>(std::lround(b.rect.y - v.y));
        const int x1 = static_cast<int>(std::lround(b.rect.x + b.rect.width - v.x));
        const int y1 = static_cast<int>(std::lround(b.rect.y + b.rect.height - v.y));
        // The part of a box beyond the picture is cut off, which keeps the writes within `grey`. A
        // later box overwrites an earlier one, so the vector's order is the painting order.
        for (int y = std::max(0, y0); y < std::min(h, y1); ++y) {
            for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
                grey[static_cast<std::size_t>(y * w + x)] = level;
            }
        }
    }
    return read_codes(grey, w, h);
}

// The view the other tests start from before changing its phase. Its three names are counted on
// later, in "1 of 3 answered" and in the crowded lobby's 123. The third holds an escape sequence,
// to show that control characters stay out of the drawn text.
ClassView lobby_view() {
    ClassView v;
    v.join_address = "http://192.168.1.20:8765/";
    v.room_code = "4821";
    v.names = {"Ana", "Bo", "\x1b[2JZed"};
    return v;
}

/// Whether `r` keeps off the canvas box `c` (the game's own controls), in the viewport `v`.
bool apart(const window::PixelRect& r, const platform::UiRect& c, const window::Viewport& v) {
    const window::Point2 a = window::canvas_to_pixels(v, {c.x, c.y});
    const window::Point2 b = window::canvas_to_pixels(v, {c.x + c.width, c.y + c.height});
    // It is enough to be clear on one side, and boxes that just touch count as apart. A box from x
    // 0 to 100 is apart from one that starts at 100, but not from one that starts at 99 in the
    // same rows.
    return r.x >= b.x || r.x + r.width <= a.x || r.y >= b.y || r.y + r.height <= a.y;
}

// The classroom's controls the teacher uses while the class's boxes are up, on the canvas:
// Pause, Next question, and the strip of the five answers after a miss.
const platform::UiRect kPause{820, 20, 160, 60}, kNextQuestion{650, 820, 320, 90},
    kAnswerStrip{60, 640, 875, 150};

// Half a pixel of slack on each side allows for float rounding. The checks don't stop at the first
// failure, so each box that runs over is named by its role.
void expect_inside(const std::vector<LayerBox>& boxes, const window::Viewport& v) {
    for (const LayerBox& b : boxes) {
        EXPECT_GE(b.rect.x, v.x - 0.5f) << b.role;
        EXPECT_GE(b.rect.y, v.y - 0.5f) << b.role;
        EXPECT_LE(b.rect.x + b.rect.width, v.x + v.width + 0.5f) << b.role;
        EXPECT_LE(b.rect.y + b.rect.height, v.y + v.height + 0.5f) << b.role;
    }
}

TEST(ClassLayer, LobbyShowsTheCodeThatReadsAsTheAddressTheRoomCodeAndTheNames) {
    const ClassView view = lobby_view();
    const class_mode::QrMatrix qr = class_mode::qr_matrix(view.join_address);
    for (const window::Viewport& v : kViewports) {
        SCOPED_TRACE(std::to_string(v.width) + "x" + std::to_string(v.height));
        const std::vector<LayerBox> boxes = window::class_layer(view, qr, v);
        EXPECT_EQ(read_painted(boxes, v), std::vector<std::string>{view.join_address});
        const LayerBox& code = only(boxes, "qr");
        // The box takes in the quiet border on both sides, hence twice kQuietModules. With a code
        // of 25 modules and a border of 4, for example, a box 165 pixels wide would give 165 / 33
        // = 5 pixels a module.
        const float module = code.rect.width / static_cast<float>(qr.size + 2 * class_mode::kQuietModules);
        EXPECT_EQ(module, std::floor(module)) << "each module whole pixels, so none blurs";
        EXPECT_GE(module, 4.0f) << "large enough to read from the back of a room";
        EXPECT_EQ(only(boxes, "room code").text, "Room code 4821");
        EXPECT_EQ(only(boxes, "class line 1").text, view.join_address);
        const auto names = with_role(boxes, "name ");
        ASSERT_EQ(names.size(), 3u);
        // Compared with shown_name and then searched for the escape byte itself, so the test would
        // also fail if shown_name let the byte through.
        EXPECT_EQ(names[2]->text, class_mode::shown_name(view.names[2]));
        EXPECT_EQ(names[2]->text.find('\x1b'), std::string::npos);
        expect_inside(boxes, v);
    }
    // No code (an address too long for one): the words still say where to go.
    const std::vector<LayerBox> bare = window::class_layer(view, {}, kViewports[0]);
    EXPECT_TRUE(with_role(bare, "qr").empty());
    EXPECT_EQ(only(bare, "class line 1").text, view.join_address);
}

TEST(ClassLayer, ACrowdedLobbySaysHowManyMoreThanFit) {
    ClassView view = lobby_view();
    for (int i = 0; i < 120; ++i) {
        view.names.push_back("Pupil " + std::to_string(i));
    }
    const window::Viewport v = kViewports[0];
    const std::vector<LayerBox> boxes = window::class_layer(view, class_mode::qr_matrix(view.join_address), v);
    const auto names = with_role(boxes, "name ");
    const LayerBox& more = only(boxes, "class more");
    // 120 pupils on top of the three in the lobby view make 123. If 40 names had boxes, the line
    // would have to read "+83 more"; the number that fit is left to the layer.
    EXPECT_EQ(more.text, "+" + std::to_string(123 - names.size()) + " more");
    expect_inside(boxes, v);
}

TEST(ClassLayer, TallyBarsAreAsLongAsTheirCountsInTheirBubblesColours) {
    ClassView view = lobby_view();
    view.phase = Phase::Tally;
    view.question = 4;
    // Key k's count stands at index k - 1. Key 3 has the most, 4, so its bar is the measure: key 1
    // with 2 gets half its length and key 4 with 1 a quarter.
    view.counts = {2, 0, 4, 1, 0};
    // The class's choice and the right key differ, so an outline that followed the most chosen
    // answer would be caught below.
    view.class_key = 3;
    view.right_key = 1;
    // Out of key order on purpose: bar 1 must take colour 4 and bar 3 colour 0. With 0 to 4 in
    // order, a layer that coloured the bars by key would pass as well.
    view.colours = {4, 2, 0, 1, 3}; // as the bubbles stand this time
    view.top = {{"Ana", 900, 2}, {"Bo", 800, 0}};
    const window::Viewport v = kViewports[0];
    const std::vector<LayerBox> boxes = window::class_layer(view, {}, v);
    const float longest = only(boxes, "bar 3").rect.width;
    EXPECT_NEAR(only(boxes, "bar 1").rect.width, longest / 2, 1.0f);
    EXPECT_NEAR(only(boxes, "bar 4").rect.width, longest / 4, 1.0f);
    EXPECT_LT(only(boxes, "bar 2").rect.width, 3.0f) << "nobody: a sliver";
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(only(boxes, "bar " + std::to_string(k)).color,
                  window::bubble_colour(view.colours[static_cast<std::size_t>(k - 1)]))
            << "each bar in its bubble's colour, which goes by the bubble's place";
    }
    EXPECT_EQ(with_role(boxes, "bar 1 right").size(), 1u);
    EXPECT_EQ(with_role(boxes, "bar 3 right").size(), 0u);
    // The arrow goes with the key the class chose, here 3, while the outline checked above goes
    // with the right key, 1.
    EXPECT_EQ(only(boxes, "bar 3 count").text, "4 ←");
    EXPECT_EQ(only(boxes, "class title").text, "Question 4: the class chose 3");
    EXPECT_EQ(only(boxes, "top 1").text, "1. Ana 900 · 2 in a row");
    // The classroom stays in sight on the left: the panel starts past the middle, and it keeps
    // off the controls the teacher goes on with.
    const window::PixelRect panel = only(boxes, "class panel").rect;
    EXPECT_GT(panel.x, v.width / 2);
    for (const platform::UiRect& control : {kPause, kNextQuestion, kAnswerStrip}) {
        EXPECT_TRUE(apart(panel, control, v)) << "over the control at " << control.x << "," << control.y;
    }
    // This looks at top and bottom against the panel; the sides are held to the whole picture by
    // expect_inside.
    for (const LayerBox& box : boxes) {
        EXPECT_TRUE(box.rect.y >= panel.y && box.rect.y + box.rect.height <= panel.y + panel.height + 0.5f)
            << box.role << " runs out of the panel";
    }
    expect_inside(boxes, v);
}

TEST(ClassLayer, QuestionIsABandOverTheClassroom) {
    ClassView view = lobby_view();
    view.phase = Phase::Question;
    view.question = 2;
    // Just over seven seconds must read as 8: the time is rounded up, where rounding to the
    // nearest would say 7.
    view.seconds_left = 7.01;
    view.answered = 1;
    const window::Viewport v = kViewports[1];
    const std::vector<LayerBox> boxes = window::class_layer(view, {}, v);
    EXPECT_LT(only(boxes, "class panel").rect.height, v.height / 5);
    EXPECT_TRUE(apart(only(boxes, "class panel").rect, kPause, v)) << "Pause stays in sight";
    EXPECT_EQ(only(boxes, "class line 1").text, "8 s left");
    EXPECT_EQ(only(boxes, "class line 2").text, "1 of 3 answered");
    expect_inside(boxes, v);
}

TEST(ClassLayer, PodiumStandsSecondFirstThirdWithTheFirstHighest) {
    ClassView view = lobby_view();
    view.phase = Phase::Podium;
    // The third name looks like markup and has to come out letter for letter.
    view.top = {{"Ana", 5400, 0}, {"Bo", 3000, 0}, {"<b>Cy</b>", 2400, 0}};
    view.table = view.top;
    // A fourth pupil is in the table but not among the top three, so the table must have four rows
    // beside the three blocks.
    view.table.push_back({"Dee", 10, 0});
    for (const window::Viewport& v : kViewports) {
        const std::vector<LayerBox> boxes = window::class_layer(view, {}, v);
        const LayerBox &first = only(boxes, "podium 1"), &second = only(boxes, "podium 2"),
                       &third = only(boxes, "podium 3");
        EXPECT_LT(second.rect.x, first.rect.x);
        EXPECT_LT(first.rect.x, third.rect.x);
        // Pixel y grows downwards, so the smaller y is the higher block.
        EXPECT_LT(first.rect.y, second.rect.y) << "the first stands highest";
        EXPECT_LT(second.rect.y, third.rect.y);
        EXPECT_EQ(only(boxes, "podium 3 name").text, "<b>Cy</b>");
        EXPECT_EQ(with_role(boxes, "table ").size(), 4u);
        // Each name stands on its block, above the picture's top.
        EXPECT_GT(only(boxes, "podium 1 name").rect.y, v.y);
        expect_inside(boxes, v);
    }
}

TEST(ClassLayer, TeachAClassStandsClearOfTheMenusButtonsAndSaysWhyItCannot) {
    // The main menu's title and buttons (Settings on the left of Start), on the 1000 × 1000
    // canvas, as the scene lays them out.
    const platform::UiRect menu[] = {{100, 120, 800, 120}, {350, 400, 300, 110}, {190, 580, 290, 80},
                                     {520, 580, 290, 80}, {60, 415, 240, 80}};
    const struct {
        const char* name;
        window::Viewport v;
        platform::UiPixels pixels;
    } rows[] = {{"a laptop's window", {0, 0, 1280, 720}, {}},
                {"a small window, buttons grown for a finger", {0, 0, 640, 360}, {640, 360}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The button's place depends on the viewport and on the pixel size given, so both rows are
        // tried: one with that size left at its default, one with it set to the small window's.
        const window::PixelRect teach = window::teach_button_rect(row.v, row.pixels);
        for (const platform::UiRect& r : menu) {
            const window::Point2 a = window::canvas_to_pixels(row.v, {r.x, r.y});
            const window::Point2 b = window::canvas_to_pixels(row.v, {r.x + r.width, r.y + r.height});
            const bool apart = teach.x >= b.x || teach.x + teach.width <= a.x || teach.y >= b.y ||
                               teach.y + teach.height <= a.y;
            EXPECT_TRUE(apart) << "over the menu's box at " << r.x << "," << r.y << ": the button at " << teach.x << "," << teach.y << " " << teach.width << "x" << teach.height;
        }
        // With no reason to tell, the layer draws the button where teach_button_rect puts it and
        // no notice at all.
        const auto quiet = window::teach_layer("", false, false, row.v, row.pixels);
        EXPECT_EQ(only(quiet, "teach button").rect.x, teach.x);
        EXPECT_TRUE(with_role(quiet, "teach notice").empty());
        const std::string why = "No private network address: join the room's Wi-Fi first";
        const auto told = window::teach_layer(why, false, true, row.v, row.pixels);
        const auto notice = with_role(told, "teach notice");
        // The notice is two boxes, and its words are in the second. The size is asserted first
        // because the next line indexes into it.
        ASSERT_EQ(notice.size(), 2u);
        EXPECT_EQ(notice[1]->text, why);
        EXPECT_EQ(with_role(told, "teach button")[2]->text, "Teach a class (t)") << "its key, once keys are used";
        expect_inside(told, row.v);
    }
}

/// The four phases drawn by SDL's software renderer over a classroom-coloured picture, as the
/// window draws them: the lobby's picture reads as the address, every phase draws its text, and
/// each picture is written to the build folder (class_shots/) to be looked at.
TEST(ClassLayer, DrawnPicturesOfEachPhase) {
    constexpr int kW = 1280, kH = 720;
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    // RGBA32 keeps the bytes in memory as red, green, blue, alpha on any machine, which the grey
    // conversion below relies on. The software renderer draws straight into this surface, so no
    // window is needed.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    {
        // The text cache lives in this inner block so that it is gone before the renderer is
        // destroyed and SDL_ttf is shut down.
        window::TextCache text(renderer, {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                          "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
        ClassView tally = lobby_view();
        tally.phase = Phase::Tally;
        tally.question = 3;
        tally.counts = {1, 0, 2, 0, 0};
        tally.class_key = 3;
        tally.right_key = 1;
        tally.top = {{"Ana", 1812, 3}, {"Bo", 950, 0}, {"Zed", 10, 0}};
        ClassView question = tally;
        question.phase = Phase::Question;
        question.seconds_left = 12.5;
        question.answered = 2;
        ClassView podium = tally;
        podium.phase = Phase::Podium;
        podium.table = podium.top;
        const struct {
            const char* name;
            ClassView view;
        } rows[] = {{"lobby", lobby_view()}, {"question", question}, {"tally", tally}, {"podium", podium}};
        const std::filesystem::path shots = std::filesystem::path(QUILLON_CLASS_SHOTS_DIR);
        std::filesystem::create_directories(shots);
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            SDL_SetRenderDrawColor(renderer, 120, 90, 60, 255); // the classroom's wood, more or less
            SDL_RenderClear(renderer);
            const window::Viewport v{0, 0, kW, kH};
            // Each phase is handed the address's code, though the lobby alone may draw it; the
            // check of `codes` below fails if another phase does.
            const class_mode::QrMatrix qr = class_mode::qr_matrix(row.view.join_address);
            const std::vector<LayerBox> boxes = window::class_layer(row.view, qr, v);
            window::draw_round_layer(window::Canvas(renderer), boxes, text);
            // SDL may hold drawing commands back in a batch, so they are flushed before the
            // surface's pixels are read directly.
            SDL_RenderFlush(renderer);
            std::vector<unsigned char> grey(static_cast<std::size_t>(kW * kH));
            const auto* px = static_cast<const Uint8*>(surface->pixels);
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) {
                    // A row takes `pitch` bytes, which may be more than four per pixel, so rows
                    // are stepped by pitch and not by width.
                    const Uint8* p = px + y * surface->pitch + x * 4;
                    grey[static_cast<std::size_t>(y * kW + x)] = static_cast<unsigned char>((p[0] + p[1] + p[2]) / 3);
                }
            }
            // The title's box holds ink: some pixels in it differ from its first.
            const LayerBox& title = only(boxes, "class title");
            int inked = 0;
            const int x0 = static_cast<int>(title.rect.x), y0 = static_cast<int>(title.rect.y);
            // The pixel at the box's top left corner is taken as the background, and each pixel of
            // another grey counts as ink.
            const unsigned char ground = grey[static_cast<std::size_t>(y0 * kW + x0)];
            for (int y = y0; y < static_cast<int>(title.rect.y + title.rect.height); ++y) {
                for (int x = x0; x < static_cast<int>(title.rect.x + title.rect.width); ++x) {
                    inked += grey[static_cast<std::size_t>(y * kW + x)] != ground;
                }
            }
            EXPECT_GT(inked, 200) << "the title is drawn";
            const std::vector<std::string> codes = read_codes(grey, kW, kH);
            EXPECT_EQ(codes, row.view.phase == Phase::Lobby ? std::vector<std::string>{row.view.join_address}
                                                            : std::vector<std::string>{});
            // The checks above don't end the test when they fail, so the picture is written for a
            // failing phase too.
            SDL_SaveBMP(surface, (shots / (std::string(row.name) + ".bmp")).c_str());
        }
    }
    // The renderer draws into the surface, so it goes first.
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    TTF_Quit();
}

} // namespace
