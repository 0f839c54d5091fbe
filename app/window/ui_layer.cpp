/*
 * Walks the engine's object tree depth first and flattens the live UI components it meets into one
 * list, with each rectangle already in output pixels. List order is drawing order, so the hit test
 * searches from the back while the lookup by name searches from the front. Items point into the
 * scene's objects, so the list has to be read again once those change.
 */
#include "app/window/ui_layer.hpp"

#include "platform/ui_visibility.hpp"

namespace window {

namespace {

void read(const platform::GameObject& o, const Viewport& viewport, std::vector<UiItem>& out) {
    if (!platform::ui_visible(o)) {
        // Leaving before the loop over children drops the whole subtree, whatever the children's
        // own state.
        return;
    }
    const float scale = platform::world_scale(o);
    for (const auto& c : o.components()) {
        if (!c->live()) {
            continue;
        }
        if (const auto* image = dynamic_cast<const platform::UIImage*>(c.get())) {
            UiItem item;
            item.kind = image->sprite() ? UiKind::Picture : UiKind::Fill;
            item.object = &o;
            item.rect = place(image->rect(), scale, viewport);
            item.scale = scale;
            item.color = image->color();
            item.sprite = image->sprite();
            out.push_back(item);
        } else if (const auto* text = dynamic_cast<const platform::UIText*>(c.get())) {
            // An empty label adds no item, while a button is listed even without a label, so it
            // can still be hit.
            if (!text->text().empty()) {
                UiItem item;
                item.kind = UiKind::Text;
                item.object = &o;
                item.rect = place(text->rect(), scale, viewport);
                item.scale = scale;
                item.text = text->text();
                out.push_back(item);
            }
        } else if (auto* button = dynamic_cast<platform::Button*>(c.get())) {
            UiItem item;
            item.kind = UiKind::Button;
            item.object = &o;
            item.rect = place(button->rect(), scale, viewport);
            item.scale = scale;
            item.text = button->label();
            item.button = button;
            out.push_back(item);
        }
    }
    // Children come after their parent's own items, so they draw over it and win in button_at.
    for (const platform::GameObject* child : o.children()) {
        read(*child, viewport, out);
    }
}

} // namespace

// Maps two opposite corners and subtracts. At scale 0.5 a rect at (400, 200) sized 200 × 100 spans
// (450, 100) to (550, 150) on the canvas.
PixelRect place(const platform::UiRect& r, float scale, const Viewport& viewport) {
    const Point2 a = canvas_to_pixels(
        viewport, {kPanelPivot.x + (r.x - kPanelPivot.x) * scale,
                   kPanelPivot.y + (r.y - kPanelPivot.y) * scale});
    const Point2 b = canvas_to_pixels(
        viewport, {kPanelPivot.x + (r.x + r.width - kPanelPivot.x) * scale,
                   kPanelPivot.y + (r.y + r.height - kPanelPivot.y) * scale});
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

void read_ui(const platform::Engine& engine, const Viewport& viewport, std::vector<UiItem>& out) {
    out.clear();
    for (const platform::GameObject* root : engine.roots()) {
        read(*root, viewport, out);
    }
}

// The result points into `ui`, so it is good only until that vector is next refilled.
const UiItem* button_at(const std::vector<UiItem>& ui, Point2 pixel) {
    for (auto it = ui.rbegin(); it != ui.rend(); ++it) {
        if (it->kind == UiKind::Button && it->rect.contains(pixel)) {
            return &*it;
        }
    }
    return nullptr;
}

const UiItem* button_named(const std::vector<UiItem>& ui, std::string_view name) {
    for (const UiItem& item : ui) {
        if (item.kind == UiKind::Button && item.object->name() == name) {
            return &item;
        }
    }
    return nullptr;
}

} // namespace window
