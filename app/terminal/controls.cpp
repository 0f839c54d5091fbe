#include "app/terminal/controls.hpp"

#include "platform/game_object.hpp"
#include "platform/ui_visibility.hpp"

#include <algorithm>

namespace terminal {

namespace {

using platform::GameObject;

/// The pause button's hotkey, which Esc stands for.
constexpr char kPauseKey = 'p';

void collect_buttons(GameObject& o, int& layer, std::vector<Control>& out) {
    if (!platform::ui_visible(o)) {
        return; // nor can anything under it be seen
    }
    ++layer;
    for (const auto& c : o.components()) {
        if (auto* b = dynamic_cast<platform::Button*>(c.get()); b != nullptr && b->live()) {
            out.push_back({Control::Kind::Button, o.id(), &o, b, b->label(), b->hotkey(), 0, layer});
        }
    }
    for (GameObject* child : o.children()) {
        collect_buttons(*child, layer, out);
    }
}

std::optional<std::size_t> index_of(const std::vector<Control>& controls, platform::ObjectId id) {
    for (std::size_t k = 0; k < controls.size(); ++k) {
        if (controls[k].id == id) {
            return k;
        }
    }
    return std::nullopt;
}

/// The topmost button with this hotkey: the one drawn last.
const Control* by_hotkey(const std::vector<Control>& controls, char32_t key) {
    const Control* best = nullptr;
    for (const Control& c : controls) {
        if (c.kind == Control::Kind::Button && c.hotkey != 0 &&
            static_cast<char32_t>(static_cast<unsigned char>(c.hotkey)) == key &&
            (best == nullptr || c.layer > best->layer)) {
            best = &c;
        }
    }
    return best;
}

Command use(const Control& c) {
    return {c.kind == Control::Kind::Button ? Command::Kind::Press : Command::Kind::Tap, c};
}

} // namespace

std::vector<Control> visible_controls(const platform::Engine& engine, const app::Stage& stage) {
    std::vector<Control> buttons;
    int layer = 0;
    for (GameObject* root : engine.roots()) {
        collect_buttons(*root, layer, buttons);
    }
    std::stable_sort(buttons.begin(), buttons.end(), [](const Control& a, const Control& b) {
        const platform::UiRect ra = a.button->rect();
        const platform::UiRect rb = b.button->rect();
        return ra.y != rb.y ? ra.y < rb.y : ra.x < rb.x;
    });
    for (const app::StageBubble* bubble : stage.bubbles_on_show()) {
        GameObject* b = bubble->object.get();
        buttons.push_back({Control::Kind::Bubble, b->id(), b, nullptr, b->name(),
                           static_cast<char>('0' + bubble->number), bubble->number, ++layer});
    }
    return buttons;
}

std::optional<platform::ObjectId> KeyboardPlayer::focus(const std::vector<Control>& controls) const {
    if (focus_ && index_of(controls, *focus_)) {
        return focus_;
    }
    return std::nullopt; // gone with its control: Enter does nothing until a key or a newcomer
}

void KeyboardPlayer::observe(const std::vector<Control>& controls) {
    for (const Control& c : controls) {
        if (std::find(seen_.begin(), seen_.end(), c.id) == seen_.end()) {
            focus_ = c.id; // the first newcomer in reading order
            break;
        }
    }
    seen_.clear();
    for (const Control& c : controls) {
        seen_.push_back(c.id);
    }
}

Command KeyboardPlayer::handle(Key key, const std::vector<Control>& controls, bool held) {
    using K = Key::Kind;
    if (key.kind == K::Resize) {
        return {Command::Kind::Redraw, {}};
    }
    if (asking_to_quit_) {
        if (key.kind == K::Char && (key.ch == 'y' || key.ch == 'Y')) {
            return {Command::Kind::Quit, {}};
        }
        if (key.kind == K::Escape ||
            (key.kind == K::Char && (key.ch == 'n' || key.ch == 'N' || key.ch == 'q'))) {
            asking_to_quit_ = false;
            return {Command::Kind::Redraw, {}};
        }
        return {};
    }
    if (held) {
        if (key.kind == K::Char && (key.ch == 'q' || key.ch == 'Q')) {
            asking_to_quit_ = true;
            return {Command::Kind::Redraw, {}};
        }
        return {};
    }
    const std::optional<platform::ObjectId> current = focus(controls);
    const std::optional<std::size_t> at = current ? index_of(controls, *current) : std::nullopt;
    switch (key.kind) {
    case K::Up:
    case K::Left:
    case K::BackTab:
    case K::Down:
    case K::Right:
    case K::Tab: {
        if (controls.empty()) {
            return {};
        }
        const bool forward = key.kind == K::Down || key.kind == K::Right || key.kind == K::Tab;
        const std::size_t n = controls.size();
        if (!at) {
            focus_ = (forward ? controls.front() : controls.back()).id;
        } else {
            focus_ = controls[forward ? (*at + 1) % n : (*at + n - 1) % n].id;
        }
        return {Command::Kind::Redraw, {}};
    }
    case K::Enter:
        if (at) {
            focus_ = controls[*at].id;
            return use(controls[*at]);
        }
        return {};
    case K::Escape:
        if (const Control* pause = by_hotkey(controls, static_cast<char32_t>(kPauseKey))) {
            return use(*pause);
        }
        return {};
    case K::Char:
        if (key.ch == 'q' || key.ch == 'Q') {
            asking_to_quit_ = true;
            return {Command::Kind::Redraw, {}};
        }
        if (key.ch >= '1' && key.ch <= '9') {
            for (const Control& c : controls) {
                if (c.kind == Control::Kind::Bubble && c.number == static_cast<int>(key.ch - '0')) {
                    return use(c);
                }
            }
        }
        if (const Control* c = by_hotkey(controls, key.ch)) {
            return use(*c);
        }
        return {};
    default:
        return {};
    }
}

bool perform(platform::Engine& engine, const Command& command) {
    const Control& c = command.target;
    if (c.object == nullptr || !engine.alive(c.id)) {
        return false;
    }
    if (command.kind == Command::Kind::Press && c.button != nullptr) {
        engine.press(*c.button);
        return true;
    }
    if (command.kind == Command::Kind::Tap) {
        engine.tap(*c.object);
        return true;
    }
    return false;
}

bool ReviewScreen::handle(Key key, bool offered) {
    if (!open_) {
        if (offered && key.kind == Key::Kind::Char && (key.ch == U'v' || key.ch == U'V')) {
            open_ = true;
            return true;
        }
        return false;
    }
    if (key.kind == Key::Kind::Escape) {
        open_ = false;
        return true;
    }
    // q still asks about quitting; everything else stays with the review.
    return !(key.kind == Key::Kind::Char && (key.ch == U'q' || key.ch == U'Q'));
}

} // namespace terminal
