/*
 * Decides what one command does, and replays the presses of a restarted lesson over the frames
 * that follow. give() lets the layers on top take a command first and leaves the rest to
 * to_game(), which hands presses and taps to the engine. A press on the restart button also makes
 * plan_replay() note the names to press, the scene load count and the engine's frame; frame()
 * compares those with each later model to wait, give up or press the next name. Names are kept and
 * not pointers, because they are looked up again in a model taken after the reload.
 */
#include "app/model/input_router.hpp"

#include "app/model/classroom_board.hpp"
#include "classroom/lesson_list.hpp"
#include "platform/ui.hpp"
#include "scenes/lesson_list_panel.hpp"
#include "scenes/scene_names.hpp"

#include <algorithm>

namespace app {

namespace {

using K = Command::Kind;
using Result = InputRouter::Result;

/// The topmost visible button that goes back: the pause key's or a Back's.
platform::Button* back_button(const FrameModel& model) {
    // Walked from the back, so the last matching piece wins: with a pause button at index 2 and a
    // panel's Back at index 7, the Back is returned.
    for (auto it = model.ui().rbegin(); it != model.ui().rend(); ++it) {
        if (platform::Button* b = it->button();
            b != nullptr && (b->hotkey() == kPauseKey || b->hotkey() == kBackKey)) {
            return b;
        }
    }
    return nullptr;
}

/// The lesson list of the scene on show, or null.
const game::LessonList* lesson_list(const platform::Engine& engine) {
    // The panel may be a root itself or lie under one, so both are tried. The first panel found
    // decides: if it lacks the component the result is null, and later roots are not searched.
    for (const platform::GameObject* root : engine.roots()) {
        const platform::GameObject* panel = root->name() == scenes::names::kLessonListPanel
                                                ? root
                                                : root->find_descendant(scenes::names::kLessonListPanel);
        if (panel != nullptr) {
            return panel->get_component<game::LessonList>();
        }
    }
    return nullptr;
}

/// The presses after Start that choose `quiz` (a frame model's name of it) again; none when
/// nothing of the scene offers it.
std::vector<std::string> presses_for(std::string_view quiz, const platform::Engine& engine) {
    namespace names = scenes::names;
    if (quiz == "math") {
        return {std::string(names::kMathButton)};
    }
    if (quiz == "capitals") {
        return {std::string(names::kCapitalsButton)};
    }
    if (quiz == "countries") {
        return {std::string(names::kCountriesButton)};
    }
    const game::LessonList* list = lesson_list(engine);
    if (list == nullptr || list->lessons == nullptr) {
        return {};
    }
    const auto& lessons = *list->lessons;
    // Null entries are passed over but still count, so the index found is the lesson's row in the
    // whole list.
    const auto it = std::find_if(lessons.begin(), lessons.end(), [&](const auto& lesson) {
        return lesson != nullptr && lesson_quiz_name(lesson->file) == quiz;
    });
    if (it == lessons.end()) {
        return {};
    }
    // Whole pages before the row become presses of the later button. If a page held 5 rows, row 12
    // would give 12 / 5 = 2 of them between the More press and the row's own.
    const auto row = static_cast<std::size_t>(it - lessons.begin());
    std::vector<std::string> out{std::string(names::kMoreLessonsButton)};
    out.insert(out.end(), row / game::kLessonRowsPerPage, std::string(names::kLessonsLaterButton));
    out.push_back(names::lesson_row(row));
    return out;
}

} // namespace

void InputRouter::plan_replay(const FrameModel& model) {
    // Cleared first, so a second restart replaces an unfinished plan and a quiz without presses
    // leaves none.
    replay_.clear();
    std::vector<std::string> lesson = presses_for(model.quiz, engine_);
    if (lesson.empty()) {
        return; // the classroom again, on its main menu
    }
    replay_.emplace_back(scenes::names::kStartButton);
    replay_.insert(replay_.end(), lesson.begin(), lesson.end());
    // The baseline frame() measures against: if 4 loads were counted here, 4 means still waiting,
    // 5 is the reload and 6 ends the plan.
    replay_after_ = model.scene_loads;
    replay_asked_ = engine_.frame();
}

void InputRouter::frame(const FrameModel& model, HostLayers host) {
    if (replay_.empty()) {
        return;
    }
    if (model.scene_loads == replay_after_) {
        // The frame must be a later one: in the frame of the request the press is still queued, so
        // the lack of a pending scene says nothing yet.
        if (engine_.frame() > replay_asked_ && !engine_.pending_scene()) {
            replay_.clear(); // the press was delivered and dropped: no reload is coming
        }
        return;
    }
    if (model.scene_loads != replay_after_ + 1 ||
        model.scene_name != engine_.scene_name(scenes::scene_index::kClassroom)) {
        replay_.clear(); // something else loaded a scene on the way: the player went elsewhere
        return;
    }
    // These cases return with the plan intact, so the same button is tried again on the next call.
    if (host.share_showing || host.holding || review_open_ || !model.fully_shown(replay_.front())) {
        return;
    }
    const platform::UiPiece* piece = model.button_named(replay_.front());
    if (piece == nullptr || piece->button() == nullptr) {
        return;
    }
    // One press a call, since the next button may appear only after this one is delivered.
    engine_.press(*piece->button());
    replay_.erase(replay_.begin());
}

Result InputRouter::give(const Command& c, const FrameModel& model, HostLayers host) {
    if (c.kind == K::Quit) {
        return Result::Quit;
    }
    // Settled before the layers are looked at, so a review that is no longer offered cannot
    // swallow this command.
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
                // A plan is made only when the button takes a press and no UI hides it; otherwise
                // the router would wait for a reload nobody asked for. The press goes to the
                // engine either way.
                if (o->name() == scenes::names::kRestartLessonButton && button->takes_press() &&
                    !engine_.ui_hides(*button)) {
                    plan_replay(model);
                }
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
