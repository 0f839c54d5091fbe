/*
 * Turns the buttons and bubbles of a frame into a list of controls, and a key into a command or a
 * redraw. visible_controls() builds the list afresh from the model; observe() compares its ids
 * with those of the last look to move the focus, and handle() resolves a key against the list it
 * is given. The focus is held as an object id, not an index, so it still finds its control when
 * the list is rebuilt in another order. A new control takes the focus only through observe(),
 * which therefore belongs after each frame.
 */
#include "app/terminal/controls.hpp"

#include "platform/ui.hpp"

#include <algorithm>

namespace terminal {

namespace {

using platform::GameObject;
using K = Key::Kind;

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
        // Only a strictly higher layer replaces the best so far, so between equals the first in
        // the list stays. The hotkey goes through unsigned char because a plain char may be
        // signed, and a negative one would widen to a huge char32_t.
        if (c.kind == Control::Kind::Button && c.hotkey != 0 &&
            static_cast<char32_t>(static_cast<unsigned char>(c.hotkey)) == key &&
            (best == nullptr || c.layer > best->layer)) {
            best = &c;
        }
    }
    return best;
}

/// A control used as a pointer would use it: a button pressed, a bubble tapped.
KeyAction use(const Control& c) {
    GameObject* o = c.object.get();
    if (o == nullptr) {
        return {};
    }
    return {c.kind == Control::Kind::Button ? app::Command::press(*o) : app::Command::tap(*o)};
}

KeyAction command(app::Command::Kind kind) { return {app::Command::of(kind)}; }

/// The model's objects are the scene's; a control keeps a handle, which a command needs.
platform::Handle<GameObject> handle_of(const GameObject* o) {
    return platform::Handle<GameObject>(const_cast<GameObject*>(o));
}

} // namespace

std::vector<Control> visible_controls(const app::FrameModel& model) {
    std::vector<Control> controls;
    if (model.moments.review_open) {
        return controls; // the review covers everything the keys could reach
    }
    std::vector<const platform::UiPiece*> buttons;
    // The highest layer of every piece, not just of the buttons: bubbles are numbered on from it.
    // With a top of 4, the first bubble gets 5 and the next 6.
    int top = 0;
    for (const platform::UiPiece& piece : model.ui()) {
        top = std::max(top, piece.layer);
        if (piece.kind == platform::UiPiece::Kind::Button) {
            buttons.push_back(&piece);
        }
    }
    // Heights are compared exactly, so a button at x 300, y 10 comes before one at x 20, y 11.
    // Buttons at the same spot keep the model's order, as the sort is stable.
    std::stable_sort(buttons.begin(), buttons.end(), [](const auto* a, const auto* b) {
        return a->rect.y != b->rect.y ? a->rect.y < b->rect.y : a->rect.x < b->rect.x;
    });
    for (const platform::UiPiece* piece : buttons) {
        const platform::Button& b = *piece->button();
        controls.push_back({Control::Kind::Button, handle_of(piece->object), piece->object->id(),
                            b.label(), b.hotkey(), 0, piece->layer});
    }
    for (const app::ModelBubble* bubble : model.bubbles_on_show()) {
        controls.push_back({Control::Kind::Bubble, handle_of(bubble->object), bubble->object->id(),
                            bubble->answer, 0, bubble->key, ++top});
    }
    return controls;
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
    // Replaced, not added to, so a control that goes away for one look and comes back counts as a
    // newcomer and can take the focus again.
    seen_.clear();
    for (const Control& c : controls) {
        seen_.push_back(c.id);
    }
}

KeyAction KeyboardPlayer::handle(Key key, const std::vector<Control>& controls, bool held) {
    const bool quit_key = key.kind == K::Char && (key.ch == 'q' || key.ch == 'Q');
    if (key.kind == K::Resize) {
        return {std::nullopt, true};
    }
    // While the question is open it swallows the other keys, Enter included, so none of them
    // reaches the game behind it. A second q closes the question and does not confirm it.
    if (asking_to_quit_) {
        if (key.kind == K::Char && (key.ch == 'y' || key.ch == 'Y')) {
            return command(app::Command::Kind::Quit);
        }
        if (key.kind == K::Escape || quit_key ||
            (key.kind == K::Char && (key.ch == 'n' || key.ch == 'N'))) {
            asking_to_quit_ = false;
            return {std::nullopt, true};
        }
        return {};
    }
    if (quit_key) {
        asking_to_quit_ = true;
        return {std::nullopt, true};
    }
    // Stands after the quit question and before everything else, so a held player can still quit
    // or answer the question but cannot move the focus or send other commands.
    if (held) {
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
        // With nothing focused, a forward key enters the list at its first control and a backward
        // key at its last.
        if (!at) {
            focus_ = (forward ? controls.front() : controls.back()).id;
        } else {
            // Both ends wrap. Adding n first keeps the unsigned index from going below zero: with
            // 4 controls, back from 0 gives (0 + 4 - 1) % 4 = 3, and forward from 3 gives 0.
            focus_ = controls[forward ? (*at + 1) % n : (*at + n - 1) % n].id;
        }
        return {std::nullopt, true};
    }
    case K::Enter: return at ? use(controls[*at]) : KeyAction{};
    case K::Escape: return command(app::Command::Kind::Back);
    case K::Char:
        if (key.ch == 'v' || key.ch == 'V') {
            return command(app::Command::Kind::OpenReview);
        }
        if (key.ch >= '1' && key.ch <= '9') {
            // A number answers with the bubble of that key while one is on show; elsewhere
            // (the rewards screen's characters) it is a button's hotkey like any other.
            const int number = static_cast<int>(key.ch - '0');
            for (const Control& c : controls) {
                if (c.kind == Control::Kind::Bubble && c.key == number) {
                    return {app::Command::answer_key(number)};
                }
            }
        }
        // Hotkeys come last and match case exactly; q and v, in either case, have been taken above
        // and do not get this far.
        if (const Control* c = by_hotkey(controls, key.ch)) {
            return use(*c);
        }
        return {};
    default: return {};
    }
}

} // namespace terminal
