/*
 * Runs a paged list of lessons and hands the picked one to the quiz. Opening the list and both
 * page turns go through show_page, which records the page and brings the row objects, turn buttons
 * and caption into line with it. A pick loads the quiz, closes the list and passes control to the
 * manager.
 */
#include "classroom/lesson_list.hpp"

#include "classroom/gmanager.hpp"
#include "classroom/wiring.hpp"
#include "platform/engine.hpp"
#include "platform/ui.hpp"

#include <string>

namespace game {

std::span<const platform::Operation> LessonList::operations() const {
    using platform::op;
    static constexpr platform::Operation kOps[] = {
        op<&LessonList::MoreLessons>("MoreLessons"),
        op<&LessonList::LessonsBack>("LessonsBack"),
        op<&LessonList::LessonsEarlier>("LessonsEarlier"),
        op<&LessonList::LessonsLater>("LessonsLater"),
        op<&LessonList::PickLesson>("PickLesson"),
    };
    return kOps;
}

void LessonList::MoreLessons() {
    engine().haptic(platform::HapticKind::Selection);
    set_trigger(*SecondMenuPanel, "hide");
    game_object().set_active(true);
    // page_ keeps its value while the list is closed, so reopening must reset it.
    show_page(0);
}

void LessonList::LessonsBack() {
    game_object().set_active(false);
    set_trigger(*SecondMenuPanel, "show");
}

void LessonList::LessonsEarlier() {
    if (page_ > 0) {
        show_page(page_ - 1);
    }
}

void LessonList::LessonsLater() {
    // Adding to page_ rather than subtracting from the size avoids unsigned wraparound when there
    // are no pages.
    if (page_ + 1 < Pages.handles().size()) {
        show_page(page_ + 1);
    }
}

void LessonList::PickLesson(int index) {
    // A bad index leaves the list open and the quiz untouched.
    if (lessons == nullptr || index < 0 || static_cast<std::size_t>(index) >= lessons->size()) {
        return;
    }
    // The quiz must hold the lesson before the manager draws the round from it.
    quiz->use_lesson((*lessons)[static_cast<std::size_t>(index)]);
    game_object().set_active(false);
    manager->Lesson(*quiz);
}

void LessonList::show_page(std::size_t page) {
    const auto& pages = Pages.handles();
    page_ = page;
    for (std::size_t k = 0; k < pages.size(); ++k) {
        // Null entries are skipped, and only pages whose state changes are switched: from page 0
        // to 1 of 3, page 2 is left alone.
        if (platform::GameObject* p = pages[k].get(); p != nullptr && p->active_self() != (k == page)) {
            p->set_active(k == page);
        }
    }
    const std::size_t count = lessons == nullptr ? 0 : lessons->size();
    // Of 3 pages, the first offers only Later, the last only Earlier; with none, both are hidden.
    EarlierButton->set_active(page > 0);
    LaterButton->set_active(page + 1 < pages.size());
    if (count == 0) {
        PageText->set_text("No lessons yet: put lesson files (.toml or .csv) in\n"
                           "~/.local/share/quillon/lessons");
    } else if (pages.size() > 1) {
        PageText->set_text("Page " + std::to_string(page + 1) + " of " + std::to_string(pages.size()));
    } else {
        PageText->set_text(count == 1 ? "1 lesson" : std::to_string(count) + " lessons");
    }
}

} // namespace game
