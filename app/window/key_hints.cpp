/*
 * Works out the boxes and words that show which key or pad button acts on the focused control, and
 * the full help sheet. Nothing is drawn here: the functions return lists of LayerBox in output
 * pixels, with backgrounds put before the words that belong on them. Tags are placed around a
 * control's pixel rectangle, while the sheet is laid out on the 1000 × 1000 canvas and converted
 * by at_canvas. Both take their text sizes from type_scale.
 */
#include "app/window/key_hints.hpp"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>

namespace window {

namespace {

using platform::Color;

constexpr Color kTag{20, 20, 35, 225};
constexpr Color kTagInk{255, 255, 255, 255};
constexpr Color kRing{255, 255, 255, 255};
constexpr Color kShade{10, 12, 24, 215};
constexpr Color kSheet{250, 248, 240, 255};
constexpr Color kInk{35, 35, 55, 255};
constexpr Color kSoftInk{95, 95, 115, 255};
constexpr Color kKeyInk{150, 60, 20, 255};

// Places on the 1000 × 1000 canvas.
constexpr platform::UiRect kHelpSheet{60, 60, 880, 880};
// Nine keyboard rows end at 200 + 8 × 68 + 56 = 800, clear of the foot line at 860. A tenth would
// end at 868 and run into it.
constexpr float kHelpTitleTop = 80, kHelpFirstRow = 200, kHelpRow = 68, kHelpText = 56;
// The keyboard column spans 90 to 90 + 150 + 240 = 480, short of the pad's column at 510, which
// ends at 900 inside the sheet's right edge of 940.
constexpr float kKeysLeft = 90, kKeysWidth = 150, kDoesWidth = 240; // each column: keys, what
constexpr float kPadColumn = 510;                                    // the pad's column's left
constexpr float kHelpFootTop = 860;

// Converts both corners and subtracts, so the size follows the viewport's scale as well as the
// position.
PixelRect at_canvas(const Viewport& v, float x, float y, float w, float h) {
    const Point2 a = canvas_to_pixels(v, {x, y});
    const Point2 b = canvas_to_pixels(v, {x + w, y + h});
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

LayerBox box(LayerBox::Kind kind, PixelRect r, Color c, std::string role) {
    LayerBox b;
    b.kind = kind;
    b.rect = r;
    b.color = c;
    b.role = std::move(role);
    return b;
}

LayerBox text(PixelRect r, Color c, std::string words, std::string role, float size, bool left) {
    LayerBox b = box(LayerBox::Kind::Text, r, c, std::move(role));
    b.text = std::move(words);
    b.size = size;
    b.left = left;
    return b;
}

// The comparisons are strict, so rectangles that merely share an edge do not overlap.
bool overlaps(const PixelRect& a, const PixelRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool inside(const PixelRect& r, const Viewport& v) {
    return r.x >= v.x && r.y >= v.y && r.x + r.width <= v.x + v.width && r.y + r.height <= v.y + v.height;
}

/// The tag by `control`, at the first of `sides` that lies in the picture clear of the other
/// buttons of `ui` (else the first of them, pulled into the picture).
enum class Side : std::uint8_t { Right, Left, Under, Over };
void add_tag(std::vector<LayerBox>& out, const PixelRect& control, const std::string& words,
             std::initializer_list<Side> sides, const KeyHintState& state, const Viewport& v) {
    const TypeScale type = type_scale(v, state.pixels, state.text_size);
    const float h = type.caption * 1.7f;
    // The width is estimated from the number of characters, not measured. With a caption of 20
    // pixels h is 34, and "Enter" gets 34 × (0.8 + 0.42 × 5) = 98.6.
    const float w = h * (0.8f + 0.42f * static_cast<float>(words.size()));
    const float gap = h * 0.25f;
    const auto at = [&](Side side) -> PixelRect {
        const float mid_x = control.x + (control.width - w) / 2;
        const float mid_y = control.y + (control.height - h) / 2;
        switch (side) {
        case Side::Right: return {control.x + control.width + gap, mid_y, w, h};
        case Side::Left: return {control.x - gap - w, mid_y, w, h};
        case Side::Under: return {mid_x, control.y + control.height + gap, w, h};
        case Side::Over: return {mid_x, control.y - gap - h, w, h};
        }
        return {};
    };
    // Tests buttons only, so a tag may still cover a bubble. The focused button is recognised by
    // its address, which means state.button has to point into the list state.ui refers to.
    const auto clear = [&](const PixelRect& r) {
        if (!inside(r, v)) {
            return false;
        }
        if (state.ui != nullptr) {
            for (const UiItem& item : *state.ui) {
                if (item.kind == UiKind::Button && item.button != nullptr && &item != state.button &&
                    overlaps(item.rect, r)) {
                    return false;
                }
            }
        }
        return true;
    };
    // Reads the first side without a test, so the list must not be empty. This place stands when
    // no side is clear.
    PixelRect r = at(*sides.begin());
    for (const Side side : sides) {
        if (clear(at(side))) {
            r = at(side);
            break;
        }
    }
    // std::clamp needs its lower bound not above its upper one, so the tag has to fit within the
    // viewport both ways.
    r.x = std::clamp(r.x, v.x, v.x + v.width - w);
    r.y = std::clamp(r.y, v.y, v.y + v.height - h);
    out.push_back(box(LayerBox::Kind::Fill, r, kTag, "key hint"));
    out.push_back(text(r, kTagInk, words, "key hint", type.caption, false));
}

} // namespace

// The pad's answer comes first, as A serves both buttons and bubbles. A bubble key outside 1…5
// falls through to the hotkey, and a hotkey of 0 to plain Enter; 'v' gives "V or Enter".
std::string key_hint_text(Hands hands, char hotkey, int bubble_key) {
    if (hands == Hands::Pad) {
        return "A";
    }
    if (bubble_key >= 1 && bubble_key <= 5) {
        return std::to_string(bubble_key) + " or Enter";
    }
    if (hotkey != 0) {
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char may hold.
        return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(hotkey)))) +
               " or Enter";
    }
    return "Enter";
}

// A focused bubble takes precedence over a focused button, so at most one tag comes out; with the
// pointer in use the list is empty.
std::vector<LayerBox> key_hints(const KeyHintState& state, const Viewport& viewport) {
    std::vector<LayerBox> out;
    if (state.hands == Hands::Pointer) {
        return out;
    }
    if (state.bubble) {
        const PixelRect& b = *state.bubble;
        // A twentieth of the bubble's height, at least 3 pixels: a height of 200 gives 10, while
        // 40 would give 2 and gets 3. The rectangle grows by this much on each side, so the ring
        // surrounds the bubble.
        const float width = std::max(3.0f, b.height * 0.05f);
        out.push_back(box(LayerBox::Kind::Ring,
                          {b.x - width, b.y - width, b.width + 2 * width, b.height + 2 * width}, kRing,
                          "focus ring"));
        out.back().width = width;
        add_tag(out, b, key_hint_text(state.hands, 0, state.bubble_key), {Side::Under, Side::Over},
                state, viewport);
    } else if (state.button != nullptr && state.button->button != nullptr) {
        add_tag(out, state.button->rect, key_hint_text(state.hands, state.button->button->hotkey(), 0),
                {Side::Right, Side::Left, Side::Under, Side::Over}, state, viewport);
    }
    return out;
}

// Built on the first call and kept for the program's life, so the reference stays valid. The order
// here is the order of rows in each column. These are plain words, not tied to the key handling,
// so a changed binding has to be changed here too.
const std::vector<HelpLine>& help_lines() {
    static const std::vector<HelpLine> lines{
        {"1 – 5", "answer with that bubble"},
        {"Tab, arrows", "move the focus"},
        {"Enter", "press or answer"},
        {"Esc", "back, pause, resume"},
        {"v", "the round review"},
        {"?", "this help"},
        {"F11", "full screen"},
        {"F12", "screenshot"},
        {"Ctrl+Q", "quit"},
        {"Stick, d-pad", "move the focus", true},
        {"A", "press or answer", true},
        {"B", "back", true},
        {"Start", "pause, resume", true},
        {"Y", "the round review", true},
        {"Back", "this help", true},
    };
    return lines;
}

std::vector<LayerBox> help_sheet(const Viewport& v, platform::UiPixels pixels, int text_size) {
    std::vector<LayerBox> out;
    const TypeScale type = type_scale(v, pixels, text_size);
    // The shade covers the whole viewport and has to come before the sheet, which would otherwise
    // be darkened with the game.
    out.push_back(box(LayerBox::Kind::Fill, {v.x, v.y, v.width, v.height}, kShade, "help shade"));
    out.push_back(box(LayerBox::Kind::Fill,
                      at_canvas(v, kHelpSheet.x, kHelpSheet.y, kHelpSheet.width, kHelpSheet.height),
                      kSheet, "help sheet"));
    out.push_back(text(at_canvas(v, 80, kHelpTitleTop, 840, 62), kInk, "Keys and pad", "help title",
                       type.title, false));
    out.push_back(text(at_canvas(v, kKeysLeft, kHelpFirstRow - 60, 400, 50), kSoftInk, "Keyboard",
                       "help heading", type.body, true));
    out.push_back(text(at_canvas(v, kPadColumn, kHelpFirstRow - 60, 400, 50), kSoftInk, "Gamepad",
                       "help heading", type.body, true));
    // One row counter for each column, so keyboard and pad lines could be mixed in the list
    // without leaving gaps. The third keyboard line lands at 200 + 2 × 68 = 336.
    int row[2] = {0, 0};
    for (const HelpLine& line : help_lines()) {
        const int column = line.pad ? 1 : 0;
        const float x = line.pad ? kPadColumn : kKeysLeft;
        const float y = kHelpFirstRow + static_cast<float>(row[column]++) * kHelpRow;
        // Both texts of a row carry the same role, such as "help pad Start", so a search by role
        // finds the keys and their meaning together.
        const std::string role = std::string("help ") + (line.pad ? "pad " : "key ") + line.keys;
        out.push_back(text(at_canvas(v, x, y, kKeysWidth, kHelpText), kKeyInk, line.keys, role,
                           type.body, true));
        out.push_back(text(at_canvas(v, x + kKeysWidth, y, kDoesWidth, kHelpText), kInk, line.does,
                           role, type.body, true));
    }
    out.push_back(text(at_canvas(v, 80, kHelpFootTop, 840, 56), kSoftInk,
                       "?, Esc, a tap or the pad's A or B closes this", "help close", type.caption, false));
    return out;
}

} // namespace window
