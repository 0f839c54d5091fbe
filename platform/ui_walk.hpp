#pragma once
// The one walk of the UI: every visible image, label and button of the world in drawing order
// (scene order: a later object draws over an earlier one, a child over its parent), each placed
// on the canvas at its panel's scale. Panels show and hide by scaling about the top middle of
// the canvas, so a shrunken panel sits small at the top. The engine's own rules (what covers a
// tap, what hides a button) and every front end's picture of the UI come from this walk.
//
// The canvas is stretched over whatever picture the player has, so a button laid out for a big
// screen can come out too small for a finger on a phone held sideways. When the front end says
// how many of the player's pixels the canvas covers, the walk grows every button about its
// middle to at least kMinTouchPixels each way (kept on the canvas): the engine's hit tests and
// every drawing read the one grown rect, so a tap on a drawn button's edge presses it.

#include "platform/game_object.hpp"
#include "platform/ui.hpp"
#include "platform/ui_visibility.hpp"

#include <utility>
#include <vector>

namespace platform {

/// One visible piece of UI.
struct UiPiece {
    enum class Kind : std::uint8_t { Image, Text, Button };
    Kind kind = Kind::Image;
    const GameObject* object = nullptr;
    const Component* component = nullptr; ///< the UIImage, UIText or Button
    UiRect rect;        ///< placed: in canvas units, at the panel's scale
    float scale = 1.0f; ///< the scale its panels give it
    int layer = 0;      ///< its object's place among the visible objects in drawing order, from 1

    const UIImage* image() const { return kind == Kind::Image ? static_cast<const UIImage*>(component) : nullptr; }
    const UIText* text() const { return kind == Kind::Text ? static_cast<const UIText*>(component) : nullptr; }
    Button* button() const {
        return kind == Kind::Button ? const_cast<Button*>(static_cast<const Button*>(component)) : nullptr;
    }
};

/// The least a button measures each way on the player's screen, in the player's pixels: a
/// fingertip, on a phone held sideways too.
inline constexpr float kMinTouchPixels = 48.0f;

/// A rect of the canvas as a panel scaled by `scale` shows it.
inline UiRect place_on_canvas(const UiRect& r, float scale) {
    return {kPanelPivotX + (r.x - kPanelPivotX) * scale, kPanelPivotY + (r.y - kPanelPivotY) * scale,
            r.width * scale, r.height * scale};
}

/// How near the canvas's edge growing may bring a button that stood further in, in canvas
/// units: a shaking picture must not push it off the screen.
inline constexpr float kTouchEdgeMargin = 20.0f;

/// A button's placed rect grown about its middle to the least a finger needs, that least scaled
/// down with its panel (a panel growing in or shrinking away keeps its shape), and moved back
/// in where growing pushed it over the canvas's edge (or nearer it than kTouchEdgeMargin).
inline UiRect touch_rect(const UiRect& placed, float scale, UiPixels pixels) {
    if (pixels.width <= 0 || pixels.height <= 0) {
        return placed;
    }
    const float k = scale < 1.0f ? scale : 1.0f;
    const auto grow = [](float at, float side, float least) {
        if (side >= least) {
            return std::pair{at, side};
        }
        const float low = at < kTouchEdgeMargin ? (at > 0 ? at : 0) : kTouchEdgeMargin;
        const float end = kCanvasSize - (at + side);
        const float high = kCanvasSize - (end < kTouchEdgeMargin ? (end > 0 ? end : 0) : kTouchEdgeMargin);
        float start = at - (least - side) / 2;
        start = start < low ? low : start + least > high ? high - least : start;
        return std::pair{start, least};
    };
    const auto [x, w] = grow(placed.x, placed.width, kMinTouchPixels / pixels.width * kCanvasSize * k);
    const auto [y, h] = grow(placed.y, placed.height, kMinTouchPixels / pixels.height * kCanvasSize * k);
    return {x, y, w, h};
}

inline bool canvas_contains(const UiRect& r, float x, float y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

namespace detail {

template <class Visit>
bool walk_ui_under(const GameObject& o, int& layer, UiPixels pixels, Visit& visit) {
    if (!ui_visible(o)) {
        return false; // nor can anything under it be seen
    }
    ++layer;
    const float scale = world_scale(o);
    for (const auto& c : o.components()) {
        if (!c->live()) {
            continue;
        }
        UiPiece piece;
        piece.object = &o;
        piece.component = c.get();
        piece.scale = scale;
        piece.layer = layer;
        if (const auto* image = dynamic_cast<const UIImage*>(c.get())) {
            piece.kind = UiPiece::Kind::Image;
            piece.rect = place_on_canvas(image->rect(), scale);
        } else if (const auto* text = dynamic_cast<const UIText*>(c.get())) {
            piece.kind = UiPiece::Kind::Text;
            piece.rect = place_on_canvas(text->rect(), scale);
        } else if (const auto* button = dynamic_cast<const Button*>(c.get())) {
            piece.kind = UiPiece::Kind::Button;
            piece.rect = touch_rect(place_on_canvas(button->rect(), scale), scale, pixels);
        } else {
            continue;
        }
        if (visit(piece)) {
            return true;
        }
    }
    for (const GameObject* child : o.children()) {
        if (walk_ui_under(*child, layer, pixels, visit)) {
            return true;
        }
    }
    return false;
}

} // namespace detail

/// Calls `visit(const UiPiece&)` for every visible piece of UI under `roots`, in drawing order,
/// until it returns true, buttons grown for a finger on a picture of `pixels`. Returns whether it
/// stopped early.
template <class Visit>
bool walk_ui(const std::vector<GameObject*>& roots, UiPixels pixels, Visit&& visit) {
    int layer = 0;
    for (const GameObject* root : roots) {
        if (detail::walk_ui_under(*root, layer, pixels, visit)) {
            return true;
        }
    }
    return false;
}

} // namespace platform
