/*
 * Turns the engine's UI pieces into a flat list of items in output pixels and searches that list.
 * read_ui gathers the pieces of one walk and passes them to ui_items, which gives each its kind,
 * content and place. The list keeps the order of the pieces, and button_at relies on that order to
 * find what is on top.
 */
#include "app/window/ui_layer.hpp"

namespace window {

PixelRect place(const platform::UiRect& r, float scale, const Viewport& viewport) {
    // Opposite corners are each scaled about the pivot, so the size shrinks with the position. At
    // scale 0.5 the canvas point (300, 200) goes to (400, 100).
    const Point2 a = canvas_to_pixels(
        viewport, {kPanelPivot.x + (r.x - kPanelPivot.x) * scale,
                   kPanelPivot.y + (r.y - kPanelPivot.y) * scale});
    const Point2 b = canvas_to_pixels(
        viewport, {kPanelPivot.x + (r.x + r.width - kPanelPivot.x) * scale,
                   kPanelPivot.y + (r.y + r.height - kPanelPivot.y) * scale});
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

void ui_items(const std::vector<platform::UiPiece>& pieces, const Viewport& viewport,
              std::vector<UiItem>& out) {
    out.clear();
    for (const platform::UiPiece& piece : pieces) {
        UiItem item;
        item.object = piece.object;
        item.scale = piece.scale;
        // The piece is placed on the canvas already, at its panels' scale.
        item.rect = place(piece.rect, 1.0f, viewport);
        if (const platform::UIImage* image = piece.image()) {
            item.kind = image->sprite() ? UiKind::Picture : UiKind::Fill;
            item.color = image->color();
            item.sprite = image->sprite();
        } else if (const platform::UIText* text = piece.text()) {
            if (text->text().empty()) {
                // Nothing is pushed for an empty label, so an item's index in the list can differ
                // from its piece's index.
                continue;
            }
            item.kind = UiKind::Text;
            item.text = text->text();
            item.step = text->step();
        } else if (platform::Button* button = piece.button()) {
            item.kind = UiKind::Button;
            item.text = button->label();
            item.button = button;
            item.step = platform::TypeStep::Button;
        } else {
            continue;
        }
        out.push_back(std::move(item));
    }
}

void read_ui(const platform::Engine& engine, const Viewport& viewport, std::vector<UiItem>& out) {
    std::vector<platform::UiPiece> pieces;
    platform::walk_ui(engine.roots(), engine.ui_pixels(), [&](const platform::UiPiece& piece) {
        pieces.push_back(piece);
        return false;
    });
    ui_items(pieces, viewport, out);
}

const platform::GameObject* panel_of(const platform::GameObject* object) {
    if (object == nullptr) {
        return nullptr;
    }
    return object->children().empty() ? object->parent() : object;
}

const UiItem* button_at(const std::vector<UiItem>& ui, Point2 pixel) {
    // Searched from the back because later items are drawn over earlier ones. Only buttons are
    // tested, so a label or picture on top of a button does not block it.
    for (auto it = ui.rbegin(); it != ui.rend(); ++it) {
        if (it->kind == UiKind::Button && it->rect.contains(pixel)) {
            return &*it;
        }
    }
    return nullptr;
}

const UiItem* button_named(const std::vector<UiItem>& ui, std::string_view name) {
    for (const UiItem& item : ui) {
        // With duplicate names the earliest in drawing order wins. The object is dereferenced
        // unchecked, so each button item needs one.
        if (item.kind == UiKind::Button && item.object->name() == name) {
            return &item;
        }
    }
    return nullptr;
}

} // namespace window
