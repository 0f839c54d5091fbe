#pragma once
// The one walk of the UI: every visible image, label and button of the world in drawing order
// (scene order: a later object draws over an earlier one, a child over its parent), each placed
// on the canvas at its panel's scale. Panels show and hide by scaling about the top middle of
// the canvas, so a shrunken panel sits small at the top. The engine's own rules (what covers a
// tap, what hides a button) and every front end's picture of the UI come from this walk.

#include "platform/game_object.hpp"
#include "platform/ui.hpp"
#include "platform/ui_visibility.hpp"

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

/// A rect of the canvas as a panel scaled by `scale` shows it.
inline UiRect place_on_canvas(const UiRect& r, float scale) {
    return {kPanelPivotX + (r.x - kPanelPivotX) * scale, kPanelPivotY + (r.y - kPanelPivotY) * scale,
            r.width * scale, r.height * scale};
}

inline bool canvas_contains(const UiRect& r, float x, float y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

namespace detail {

template <class Visit> bool walk_ui_under(const GameObject& o, int& layer, Visit& visit) {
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
            piece.rect = place_on_canvas(button->rect(), scale);
        } else {
            continue;
        }
        if (visit(piece)) {
            return true;
        }
    }
    for (const GameObject* child : o.children()) {
        if (walk_ui_under(*child, layer, visit)) {
            return true;
        }
    }
    return false;
}

} // namespace detail

/// Calls `visit(const UiPiece&)` for every visible piece of UI under `roots`, in drawing order,
/// until it returns true. Returns whether it stopped early.
template <class Visit> bool walk_ui(const std::vector<GameObject*>& roots, Visit&& visit) {
    int layer = 0;
    for (const GameObject* root : roots) {
        if (detail::walk_ui_under(*root, layer, visit)) {
            return true;
        }
    }
    return false;
}

} // namespace platform
