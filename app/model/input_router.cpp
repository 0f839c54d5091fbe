#include "app/model/input_router.hpp"

#include "platform/ui.hpp"

namespace app {

namespace {

using K = Command::Kind;
using Result = InputRouter::Result;

/// The topmost visible button that goes back: the pause key's or a Back's.
platform::Button* back_button(const FrameModel& model) {
    for (auto it = model.ui().rbegin(); it != model.ui().rend(); ++it) {
        if (platform::Button* b = it->button();
            b != nullptr && (b->hotkey() == kPauseKey || b->hotkey() == kBackKey)) {
            return b;
        }
    }
    return nullptr;
}

} // namespace

Result InputRouter::give(const Command& c, const FrameModel& model, HostLayers host) {
    if (c.kind == K::Quit) {
        return Result::Quit;
    }
    review_open_ = review_open_ && model.moments.review_offered;
    if (host.share_showing) {
        const bool puts_away = c.kind == K::DismissShare || c.kind == K::Back ||
                               c.kind == K::TapScreen || c.kind == K::Tap || c.kind == K::Press;
        return puts_away ? Result::ShareDismissed : Result::Dropped;
    }
    if (review_open_) {
        if (c.kind == K::Back || c.kind == K::CloseReview) {
            review_open_ = false;
            return Result::Taken;
        }
        return Result::Dropped;
    }
    if (host.holding && c.source == Command::Source::Player) {
        return Result::Dropped;
    }
    return to_game(c, model);
}

Result InputRouter::to_game(const Command& c, const FrameModel& model) {
    switch (c.kind) {
    case K::OpenReview:
        if (!model.moments.review_offered) {
            return Result::Dropped;
        }
        review_open_ = true;
        return Result::Taken;
    case K::Press:
        if (platform::GameObject* o = c.target.get()) {
            if (auto* button = o->get_component<platform::Button>()) {
                engine_.press(*button);
                return Result::Taken;
            }
        }
        return Result::Dropped;
    case K::Tap:
        if (platform::GameObject* o = c.target.get()) {
            engine_.tap(*o);
            return Result::Taken;
        }
        return Result::Dropped;
    case K::AnswerKey:
        if (const ModelBubble* b = model.bubble_for_key(c.number)) {
            engine_.tap(*const_cast<platform::GameObject*>(b->object));
            return Result::Taken;
        }
        return Result::Dropped;
    case K::TapScreen:
        engine_.tap_screen(c.x, c.y, c.width, c.height);
        return Result::Taken;
    case K::Back:
        if (platform::Button* pause = back_button(model)) {
            engine_.press(*pause);
            return Result::Taken;
        }
        return Result::Dropped;
    case K::ClassEndWait:
    case K::ClassEnd: return Result::Taken; // the host hands it to the class's round
    case K::CloseReview:
    case K::DismissShare:
    case K::Quit: return Result::Dropped;
    }
    return Result::Dropped;
}

} // namespace app
