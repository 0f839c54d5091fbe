#include "app/window/controls.hpp"

#include "platform/physics.hpp"
#include "platform/ui_visibility.hpp"

#include <algorithm>

namespace window {

namespace {

const UiItem* by_id(const std::vector<UiItem>& ui, platform::ObjectId id) {
    if (id.generation == 0) {
        return nullptr;
    }
    for (const UiItem& item : ui) {
        if (item.kind == UiKind::Button && item.object->id() == id) {
            return &item;
        }
    }
    return nullptr;
}

/// The panel a button belongs to: the object it hangs from.
const platform::GameObject* panel_of(const platform::GameObject& o) { return o.parent(); }

} // namespace

std::vector<platform::GameObject*> Controls::bubbles_on_show(const app::FrameModel& model) {
    // Tappable: on show, live, and with a collider for the tap to hit; left to right, by key.
    std::vector<platform::GameObject*> out;
    for (const app::ModelBubble* b : model.bubbles_on_show()) {
        auto* o = const_cast<platform::GameObject*>(b->object);
        if (!o->destroy_pending() && o->get_component<platform::Collider>() != nullptr) {
            out.push_back(o);
        }
    }
    return out;
}

void Controls::pointer_down(Point2 pixel, const std::vector<UiItem>& ui, const Viewport& viewport) {
    pointer_ = pixel;
    if (const UiItem* b = button_at(ui, pixel)) {
        held_ = b->object->id();
        return;
    }
    held_ = {};
    tap_scene(pixel, viewport);
}

void Controls::tap_scene(Point2 pixel, const Viewport& viewport) {
    const std::vector<platform::Camera*> cameras = engine_.cameras_in_render_order();
    if (cameras.empty() || viewport.width <= 0 || viewport.height <= 0) {
        return;
    }
    const View view = make_view(*cameras.back(), viewport);
    if (view.widening <= 1.0f) {
        // The window shows what the camera's own lens sees: the engine picks.
        give_(app::Command::tap_screen(pixel.x - viewport.x, pixel.y - viewport.y, viewport.width,
                                       viewport.height));
        return;
    }
    // Through the widened lens the engine's camera would aim elsewhere: the window casts the ray
    // the player sees down, with the engine's rules (the UI in front, the nearest collider).
    // The engine's tap then checks the UI at the object's own centre too, as a key's tap is.
    const Point2 canvas = pixels_to_canvas(viewport, pixel);
    if (engine_.ui_covers(canvas.x, canvas.y) || engine_.physics() == nullptr) {
        return;
    }
    const platform::Ray ray = pixel_ray(view, pixel);
    if (auto hit = engine_.physics()->raycast(ray.origin, ray.direction, view.far_plane)) {
        if (platform::GameObject* o = hit->object.get()) {
            give_(app::Command::tap(*o));
        }
    }
}

void Controls::pointer_up(Point2 pixel, const std::vector<UiItem>& ui) {
    pointer_ = pixel;
    const UiItem* b = button_at(ui, pixel);
    if (b != nullptr && held_.generation != 0 && b->object->id() == held_) {
        focus_ = held_;
        press(*b);
    }
    held_ = {};
}

const UiItem* Controls::held(const std::vector<UiItem>& ui) const { return by_id(ui, held_); }

const UiItem* Controls::focused(const std::vector<UiItem>& ui) const {
    if (const UiItem* f = by_id(ui, focus_)) {
        return f;
    }
    // Unchosen, the focus is on the first button of the panel drawn last (the one the player is
    // looking at): the first of the last run of buttons that hang from one object.
    const UiItem* first = nullptr;
    const platform::GameObject* panel = nullptr;
    for (const UiItem& item : ui) {
        if (item.kind != UiKind::Button) {
            continue;
        }
        const platform::GameObject* p = panel_of(*item.object);
        if (first == nullptr || p != panel) {
            first = &item;
            panel = p;
        }
    }
    return first;
}

void Controls::move_focus(const std::vector<UiItem>& ui, int step) {
    std::vector<const UiItem*> buttons;
    for (const UiItem& item : ui) {
        if (item.kind == UiKind::Button) {
            buttons.push_back(&item);
        }
    }
    if (buttons.empty()) {
        return;
    }
    const UiItem* now = focused(ui);
    const auto at = std::find(buttons.begin(), buttons.end(), now);
    const auto n = static_cast<int>(buttons.size());
    const int index = at == buttons.end() ? 0 : static_cast<int>(at - buttons.begin());
    focus_ = buttons[static_cast<std::size_t>(((index + step) % n + n) % n)]->object->id();
}

void Controls::key(Key key, const std::vector<UiItem>& ui) {
    switch (key) {
    case Key::Enter:
        if (const UiItem* f = focused(ui)) {
            press(*f);
        }
        return;
    case Key::Tab:
    case Key::Next:
        move_focus(ui, 1);
        return;
    case Key::BackTab:
    case Key::Previous:
        move_focus(ui, -1);
        return;
    case Key::Escape:
        give_(app::Command::of(app::Command::Kind::Back));
        return;
    }
}

void Controls::typed(char c, const std::vector<UiItem>& ui) {
    if (c >= '1' && c <= '5') {
        give_(app::Command::answer_key(c - '0')); // the bubble with that key, if one is on show
        return;
    }
    for (auto it = ui.rbegin(); it != ui.rend(); ++it) {
        if (it->kind == UiKind::Button && it->button->hotkey() == c) {
            press(*it);
            return;
        }
    }
}

void Controls::focus_lost(const std::vector<UiItem>& ui) {
    if (const UiItem* pause = button_named(ui, kPauseButton)) {
        press(*pause, app::Command::Source::Computer); // the window's own pause, not the player's hands
        return;
    }
    time_stopped_ = true;
}

} // namespace window
