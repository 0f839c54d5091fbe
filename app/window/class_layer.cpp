/*
 * Lays out, as a flat list of boxes in output pixels, what a running class shows over the picture,
 * and the main menu's button that starts a class. class_layer condenses the view once with
 * big_screen, then the view's phase picks one layout. Each layout appends to the same Boxes, panel
 * first and its words after, so the order of the list is the order of painting. The layouts walk a
 * y position down their panel, and the lists of names take the height that is left. Nothing is
 * drawn or remembered here; the picture depends on the arguments alone.
 */
#include "app/window/class_layer.hpp"

#include "app/class_mode/big_screen.hpp"
#include "app/window/bubble_colours.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace window {

namespace {

using class_mode::BigScreen;
using class_mode::ClassView;
using class_mode::QrMatrix;
using platform::Color;

constexpr Color kShade{16, 14, 32, 245};  // the lobby's panel, behind the podium
constexpr Color kPanel{16, 14, 32, 235};  // the question's band, the tally's panel
constexpr Color kInk{245, 242, 255, 255};
constexpr Color kSoftInk{190, 185, 215, 255};
constexpr Color kGold{255, 190, 110, 255};
constexpr Color kQrLight{255, 255, 255, 255};
constexpr Color kQrDark{0, 0, 0, 255};
constexpr Color kRight{70, 200, 90, 255};
// Indexed by place less one: first, second, third.
constexpr std::array<Color, 3> kBlocks{{{235, 190, 60, 255}, {190, 195, 210, 255}, {205, 135, 80, 255}}};

// Shares of the picture.
constexpr float kMargin = 0.04f;       // of the smaller side
// The panel's inner width limits the code too, so on a narrow picture the side comes out smaller
// than this share.
constexpr float kQrSide = 0.42f;       // of the height, at most
constexpr float kLobbyWidth = 0.42f;   // of the width: the lobby's panel
// On the 1000 × 1000 canvas, clear of the game's own controls: a question's band along the
// foot (the bubbles are higher, nothing else is up), the tally's panel right of the teacher,
// under Pause and over the strip of the answers after a miss, with Next question free below.
constexpr platform::UiRect kQuestionBand{0, 905, 1000, 95};
constexpr platform::UiRect kTallyPanel{680, 95, 310, 535};
constexpr int kNameColumns = 3;        // names in the lobby, side by side

// Maps two opposite corners and subtracts, so wherever the viewport starts moves the rectangle
// without changing its size.
PixelRect on_canvas(const Viewport& v, const platform::UiRect& r) {
    const Point2 a = canvas_to_pixels(v, {r.x, r.y});
    const Point2 b = canvas_to_pixels(v, {r.x + r.width, r.y + r.height});
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

// Gathers the boxes in painting order: what is added later lies over what came before, so a panel
// must be added ahead of its text. The role names a box by its part in the layout.
struct Boxes {
    std::vector<LayerBox> out;
    // Leaves the kind unset, so this relies on LayerBox's default kind being the filled one.
    void fill(PixelRect r, Color c, std::string role) {
        LayerBox box;
        box.rect = r;
        box.color = c;
        box.role = std::move(role);
        out.push_back(std::move(box));
    }
    void outline(PixelRect r, Color c, float width, std::string role) {
        LayerBox box;
        box.kind = LayerBox::Kind::Outline;
        box.rect = r;
        box.color = c;
        box.width = width;
        box.role = std::move(role);
        out.push_back(std::move(box));
    }
    void text(PixelRect r, Color c, std::string t, float size, std::string role, bool left = true) {
        // Designated initialisers must follow the order in which LayerBox declares its fields, so
        // moving a field there breaks this line.
        out.push_back({.kind = LayerBox::Kind::Text, .rect = r, .color = c, .text = std::move(t),
                       .left = left, .role = std::move(role), .size = size});
    }
};

/// The QR code on its light square (the quiet zone inside it), each module whole pixels.
void qr_code(Boxes& b, const QrMatrix& qr, float x, float y, float side) {
    const int modules = qr.size + 2 * class_mode::kQuietModules;
    // Rounded down so that every module is the same whole number of pixels, and never under 1,
    // even if the code then outgrows its side. For example, 37 modules (quiet zone counted) in
    // 453.6 pixels get 12 each, 444 in all, and the 9.6 left over is split between the two sides.
    const float m = std::max(1.0f, std::floor(side / static_cast<float>(modules)));
    const float drawn = m * static_cast<float>(modules);
    // The corner is rounded as well: with a whole module size, each module then starts and ends on
    // a pixel edge.
    const float x0 = std::round(x + (side - drawn) / 2), y0 = std::round(y + (side - drawn) / 2);
    b.fill({x0, y0, drawn, drawn}, kQrLight, "qr");
    const float q = static_cast<float>(class_mode::kQuietModules);
    for (int row = 0; row < qr.size; ++row) {
        for (int col = 0; col < qr.size;) {
            if (!qr.at(col, row)) {
                ++col;
                continue;
            }
            // Neighbouring dark modules in a row become one box, which keeps the list short and
            // leaves no seams between them. Dark columns 2, 3 and 4 give one box three modules
            // wide; the loop goes on at column 5.
            const int start = col;
            while (col < qr.size && qr.at(col, row)) {
                ++col;
            }
            b.fill({x0 + (q + static_cast<float>(start)) * m, y0 + (q + static_cast<float>(row)) * m,
                    static_cast<float>(col - start) * m, m},
                   kQrDark, "qr module");
        }
    }
}

/// The list under its title, in `columns` side by side, as many rows as fit; the last cell
/// says how many more there are.
void list(Boxes& b, const BigScreen& s, PixelRect area, float size, int columns, const char* role) {
    // The title decides whether there is a list at all; names without a title are not shown.
    if (s.list_title.empty()) {
        return;
    }
    const float line = size * 1.35f;
    // One line is set aside for the title. At size 20 a line is 27 pixels, so a height of 200
    // leaves 173, which is 6 rows. Callers pass whatever height remains, which may be too little
    // or negative; the check below catches that, and also keeps rows from being 0 where it divides
    // further down.
    const int rows = static_cast<int>((area.height - line) / line);
    if (rows < 1) {
        return; // no room under the title for one line: the count above says how many
    }
    b.text({area.x, area.y, area.width, line}, kGold, s.list_title, size, "class list");
    const int room = rows * columns;
    const int n = static_cast<int>(s.list.size());
    // When the names do not all fit, the last cell is given up for the count. With 6 rows in 3
    // columns there is room for 18: 18 names all show, while 20 names show 17 and "+3 more".
    const int shown = n <= room ? n : room - 1;
    const float column = area.width / static_cast<float>(columns);
    for (int i = 0; i < shown; ++i) {
        // Fills each column downwards before starting the next. With 6 rows, index 7 lands in the
        // second column, second row; the 1 added to the row skips the title's line.
        const float cx = area.x + column * static_cast<float>(i / rows);
        const float cy = area.y + line * static_cast<float>(1 + i % rows);
        b.text({cx, cy, column * 0.95f, line}, kInk, s.list[static_cast<std::size_t>(i)], size,
               std::string(role) + " " + std::to_string(i + 1));
    }
    if (shown < n) {
        // The first index not shown is the cell that was kept free, so the count follows straight
        // after the last name.
        const float cx = area.x + column * static_cast<float>(shown / rows);
        const float cy = area.y + line * static_cast<float>(1 + shown % rows);
        b.text({cx, cy, column * 0.95f, line}, kSoftInk, "+" + std::to_string(n - shown) + " more",
               size, "class more");
    }
}

// Each block moves y down by slightly more than its own height, so their order in the code is
// their order on the panel. The address and room code come from the view itself; of the condensed
// lines just the last is used, so there must be at least one.
void lobby(Boxes& b, const ClassView& view, const BigScreen& s, const QrMatrix& qr, const Viewport& v,
           const TypeScale& type) {
    // A panel on the right, so the teacher still sees the menus behind it (Start, the lessons)
    // while the class joins.
    const float margin = kMargin * std::min(v.width, v.height);
    const float w = v.width * kLobbyWidth;
    // On a 1920 × 1080 picture the margin is 43.2 and the panel 806.4 wide, starting at 1113.6;
    // its contents start at 1156.8 and are 720 wide.
    const float x = v.x + v.width - w + margin, width = w - 2 * margin;
    b.fill({v.x + v.width - w, v.y, w, v.height}, kShade, "class panel");
    float y = v.y + margin;
    b.text({x, y, width, type.title * 1.3f}, kGold, s.title, type.title, "class title");
    y += type.title * 1.5f;
    // Without a code nothing is reserved for it, and the address moves up under the title.
    if (!qr.empty()) {
        const float side = std::min(width, v.height * kQrSide);
        qr_code(b, qr, x + (width - side) / 2, y, side);
        y += side + type.body * 0.4f;
    }
    b.text({x, y, width, type.button * 1.3f}, kInk, view.join_address, type.button, "class line 1", false);
    y += type.button * 1.4f;
    // The room code as large as the title: it is what the pupils type.
    b.text({x, y, width, type.title * 1.3f}, kInk, "Room code " + view.room_code, type.title,
           "room code", false);
    y += type.title * 1.45f;
    b.text({x, y, width, type.body * 1.3f}, kSoftInk, s.lines.back(), type.body, "class line 3", false);
    y += type.body * 1.6f;
    // The names get what is left above the bottom margin, and are left out if that cannot hold the
    // title and one row.
    list(b, s, {x, y, width, v.y + v.height - margin - y}, type.caption, kNameColumns, "name");
}

void question(Boxes& b, const BigScreen& s, const Viewport& v, const TypeScale& type) {
    const PixelRect band = on_canvas(v, kQuestionBand);
    b.fill(band, kPanel, "class panel");
    const float margin = kMargin * std::min(v.width, v.height);
    const float quarter = (band.width - 2 * margin) / 4;
    b.text({band.x + margin, band.y, quarter * 1.2f, band.height}, kGold, s.title, type.button, "class title");
    for (std::size_t i = 0; i < s.lines.size(); ++i) {
        b.text({band.x + margin + quarter * (1.2f + static_cast<float>(i) * 0.93f), band.y, quarter * 0.9f,
                band.height},
               kInk, s.lines[i], type.button, "class line " + std::to_string(i + 1));
    }
}

void tally(Boxes& b, const BigScreen& s, const Viewport& v, const TypeScale& type) {
    const PixelRect panel = on_canvas(v, kTallyPanel);
    b.fill(panel, kPanel, "class panel");
    const float pad = type.body * 0.6f;
    const float x = panel.x + pad, width = panel.width - 2 * pad;
    float y = panel.y + pad * 0.5f;
    b.text({x, y, width, type.body * 1.4f}, kGold, s.title, type.body, "class title");
    y += type.body * 1.6f;
    const float bar_h = type.body * 1.25f;
    const float key_w = type.body * 1.4f, count_w = type.body * 3.2f;
    // What a full bar may take once the key and the count have their room. At share 1 the count's
    // box ends 0.3 of the body size beyond the inner width, still within the 0.6 of padding; a
    // share above 1 would push it further.
    const float longest = width - key_w - count_w;
    for (const class_mode::TallyBar& bar : s.bars) {
        const std::string role = "bar " + std::to_string(bar.key);
        b.text({x, y, key_w, bar_h}, kInk, std::to_string(bar.key), type.body, role + " key");
        // At least 2 pixels, so that an answer nobody gave still shows its colour.
        const float len = std::max(2.0f, longest * bar.share);
        const PixelRect r{x + key_w, y + bar_h * 0.1f, len, bar_h * 0.8f};
        b.fill(r, bubble_colour(bar.colour), role);
        if (bar.right) {
            b.outline(r, kRight, std::max(2.0f, bar_h * 0.1f), role + " right");
        }
        // A right answer is told by its tick as well as its colour and outline; one with 12
        // answers that is also chosen reads "12 ✓ ←".
        std::string tail = std::to_string(bar.count);
        if (bar.right) {
            tail += " ✓";
        }
        if (bar.chosen) {
            tail += " ←";
        }
        b.text({x + key_w + len + type.body * 0.3f, y, count_w, bar_h}, bar.right ? kRight : kInk, tail,
               type.body, role + " count");
        y += bar_h * 1.1f;
    }
    // Needs at least two lines from big_screen; neither index is checked.
    b.text({x, y, width, type.caption * 1.4f}, kSoftInk, s.lines[0] + " · " + s.lines[1], type.caption,
           "class line 1");
    y += type.caption * 1.8f;
    list(b, s, {x, y, width, panel.y + panel.height - pad * 0.5f - y}, type.caption, 1, "top");
}

void podium(Boxes& b, const BigScreen& s, const Viewport& v, const TypeScale& type) {
    b.fill({v.x, v.y, v.width, v.height}, kShade, "class shade");
    const float margin = kMargin * std::min(v.width, v.height);
    b.text({v.x + margin, v.y + margin, v.width * 0.55f, type.title * 1.3f}, kGold, s.title, type.title,
           "class title");
    // Second, first, third from the left, the first highest.
    constexpr std::array<float, 3> kHeight{0.42f, 0.30f, 0.22f}; // of the height, by place
    constexpr std::array<int, 3> kSlot{1, 0, 2};                  // the block's slot, by place
    const float area_w = v.width * 0.58f - margin;
    const float slot_w = area_w / 3;
    const float floor_y = v.y + v.height - margin;
    for (const class_mode::PodiumPlace& p : s.podium) {
        // Places must be 1 to 3, as this indexes the three-entry arrays unchecked. Place 1 gives
        // index 0: the middle slot and the tallest block.
        const std::size_t i = static_cast<std::size_t>(p.place - 1);
        const float bx = v.x + margin + slot_w * static_cast<float>(kSlot[i]);
        const float bh = v.height * kHeight[i];
        // The blocks share a floor and differ in how far they rise: on a picture 1080 high, 453.6,
        // 324 and 237.6 pixels.
        const PixelRect block{bx + slot_w * 0.06f, floor_y - bh, slot_w * 0.88f, bh};
        const std::string role = "podium " + std::to_string(p.place);
        b.fill(block, kBlocks[i], role);
        b.text({block.x, block.y + type.title * 0.3f, block.width, type.title * 1.3f}, Color{16, 14, 32, 255},
               std::to_string(p.place), type.title, role + " place", false);
        // Name and total stand on top of the block without overlapping: the name spans 2.9 to 1.5
        // button sizes above it, the total 1.5 to 0.2.
        b.text({block.x, block.y - type.button * 2.9f, block.width, type.button * 1.4f}, kInk, p.name,
               type.button, role + " name", false);
        b.text({block.x, block.y - type.button * 1.5f, block.width, type.button * 1.3f}, kSoftInk,
               std::to_string(p.total), type.body, role + " total", false);
    }
    // The blocks' area ends at 0.58 of the width, so the table starts clear of it.
    const float tx = v.x + v.width * 0.62f;
    list(b, s, {tx, v.y + margin, v.x + v.width - margin - tx, v.height - 2 * margin}, type.body, 1, "table");
}

// On the 1000 × 1000 canvas, right of Start, across from the menu's Settings on its left.
constexpr platform::UiRect kTeachButton{700, 415, 240, 80};
constexpr Color kButton{245, 215, 70, 255};
constexpr Color kButtonHover{255, 235, 120, 255};
constexpr Color kButtonInk{35, 35, 55, 255};
constexpr Color kNoticeBacking{20, 20, 35, 215};

} // namespace

// teach_layer draws the button at this same rectangle, so a pointer tested against it matches the
// picture as long as both get the same viewport and pixels.
PixelRect teach_button_rect(const Viewport& viewport, platform::UiPixels pixels) {
    return on_canvas(viewport, platform::touch_rect(kTeachButton, 1.0f, pixels));
}

// Hovering changes just the button's colour, and keys_shown just its label; an empty notice adds
// no boxes.
std::vector<LayerBox> teach_layer(const std::string& notice, bool hovered, bool keys_shown,
                                  const Viewport& viewport, platform::UiPixels pixels) {
    const TypeScale type = type_scale(viewport, pixels);
    const PixelRect button = teach_button_rect(viewport, pixels);
    Boxes b;
    b.fill(button, hovered ? kButtonHover : kButton, "teach button");
    b.outline(button, kButtonInk, std::max(2.0f, button.height * 0.04f), "teach button");
    b.text(button, kButtonInk, keys_shown ? "Teach a class (t)" : "Teach a class", type.button, "teach button",
           false);
    if (!notice.empty()) {
        // Under the button, as wide as the picture's right half: the reason in full.
        const float width = viewport.width * 0.5f;
        // Lines the notice's right edge up with the button's: if the button ends at 940 in a
        // picture 1000 wide, the notice runs from 440 to 940. The maximum keeps it from starting
        // left of the picture.
        const float x = std::max(viewport.x, button.x + button.width - width);
        const PixelRect area{x, button.y + button.height + type.caption * 0.5f, width, type.caption * 3.2f};
        b.fill(area, kNoticeBacking, "teach notice");
        b.text({area.x + type.caption * 0.5f, area.y, area.width - type.caption, area.height}, kInk, notice,
               type.caption, "teach notice");
    }
    // A member of a local is copied on return unless moved explicitly.
    return std::move(b.out);
}

// The lobby alone also needs the view and the QR code; the other phases are laid out from the
// condensed screen.
std::vector<LayerBox> class_layer(const ClassView& view, const QrMatrix& qr, const Viewport& viewport) {
    const BigScreen s = class_mode::big_screen(view);
    const TypeScale type = type_scale(viewport);
    Boxes b;
    // There is no default case: a phase without a case of its own would give an empty list, so a
    // new one needs its layout added here.
    switch (view.phase) {
    case ClassView::Phase::Lobby: lobby(b, view, s, qr, viewport, type); break;
    case ClassView::Phase::Question: question(b, s, viewport, type); break;
    case ClassView::Phase::Tally: tally(b, s, viewport, type); break;
    case ClassView::Phase::Podium: podium(b, s, viewport, type); break;
    }
    return std::move(b.out);
}

} // namespace window
