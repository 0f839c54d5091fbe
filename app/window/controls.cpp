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

void Controls::see_bubbles(const app::FrameModel& model) {
    bubbles_.clear();
    for (const app::ModelBubble* b : model.bubbles_on_show()) {
        auto* o = const_cast<platform::GameObject*>(b->object);
        if (o->destroy_pending() || o->get_component<platform::Collider>() == nullptr || !b->target) {
            continue;
        }
        const platform::UiRect& t = *b->target;
        if (engine_.ui_covers(t.x + t.width / 2, t.y + t.height / 2)) {
            continue; // under a panel (the pause's): a tap would not reach it
        }
        bubbles_.emplace_back(*o);
    }
}

platform::GameObject* Controls::focused_bubble(const std::vector<UiItem>& ui) const {
    platform::GameObject* first = nullptr;
    for (const auto& h : bubbles_) {
        if (platform::GameObject* o = h.get()) {
            if (focus_.generation != 0 && o->id() == focus_) {
                return o;
            }
            first = first != nullptr ? first : o;
        }
    }
    // Nothing chosen on show: a question's bubbles are what the player is looking at.
    return by_id(ui, focus_) != nullptr ? nullptr : first;
}

const UiItem* Controls::focused(const std::vector<UiItem>& ui) const {
    if (const UiItem* f = by_id(ui, focus_)) {
        return f;
    }
    if (focused_bubble(ui) != nullptr) {
        return nullptr;
    }
    // Unchosen, the focus is on the first button of the panel drawn last (the one the player is
    // looking at): the first of the last run of buttons that hang from one object.
    const UiItem* first = nullptr;
    const platform::GameObject* panel = nullptr;
    // The game's pause button is never the focus unchosen: Esc and a pad's Start have it, and a
    // player pressing Enter or A on through a round would pause it by the way.
    for (const UiItem& item : ui) {
        if (item.kind != UiKind::Button || item.object->name() == kPauseButton) {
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
    // One ring: the buttons in drawing order, then the bubbles by key.
    std::vector<platform::ObjectId> ring;
    for (const UiItem& item : ui) {
        if (item.kind == UiKind::Button) {
            ring.push_back(item.object->id());
        }
    }
    for (const auto& h : bubbles_) {
        if (const platform::GameObject* o = h.get()) {
            ring.push_back(o->id());
        }
    }
    if (ring.empty()) {
        return;
    }
    const platform::GameObject* bubble = focused_bubble(ui);
    const UiItem* button = focused(ui);
    const platform::ObjectId now = bubble != nullptr ? bubble->id()
                                   : button != nullptr ? button->object->id()
                                                       : platform::ObjectId{};
    const auto at = std::find(ring.begin(), ring.end(), now);
    const auto n = static_cast<int>(ring.size());
    const int index = at == ring.end() ? 0 : static_cast<int>(at - ring.begin());
    focus_ = ring[static_cast<std::size_t>(((index + step) % n + n) % n)];
}

void Controls::key(Key key, const std::vector<UiItem>& ui) {
    switch (key) {
    case Key::Enter:
        if (platform::GameObject* b = focused_bubble(ui)) {
            give_(app::Command::tap(*b));
        } else if (const UiItem* f = focused(ui)) {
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

void Controls::pause(const std::vector<UiItem>& ui) {
    // The pause panel's Resume first: the pause button may still be drawn under it.
    if (const UiItem* resume = button_named(ui, kResumeButton)) {
        press(*resume);
    } else if (const UiItem* pause = button_named(ui, kPauseButton)) {
        press(*pause);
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
