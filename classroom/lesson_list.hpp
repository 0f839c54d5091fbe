#pragma once
// LessonList, on the "LessonListPanel": the teachers' lessons the game found, offered from the
// lesson panel's "More lessons". The list shows a page of rows at a time, each a button with the
// lesson's title and question count; "Earlier" and "Later" turn the pages. Picking a row hands
// that lesson to the lesson quiz and starts its round through the same steps as the Capitals
// button (Gmanager::Lesson), so a lesson's round is drawn, staged and judged as a built-in one.
//
// The rows are built with the scene, one button per lesson, on the page objects of `Pages`; a
// page is shown by making its object active, so every front end draws the list from the frame
// model's UI and every input the router takes reaches its buttons.

#include "platform/component.hpp"
#include "platform/game_object.hpp"
#include "platform/handle.hpp"
#include "platform/ui.hpp"
#include "quiz/lesson_quiz.hpp"

#include <cstddef>
#include <span>

namespace game {

class Gmanager;

/// Rows of the lesson list on one page.
inline constexpr std::size_t kLessonRowsPerPage = 4;

class LessonList final : public platform::Component {
public:
    platform::Ref<Gmanager> manager{"manager"};
    platform::Ref<LessonQuiz> quiz{"quiz"};
    platform::Ref<platform::GameObject> SecondMenuPanel{"SecondMenuPanel"};
    /// One object per page of rows, in page order (none when no lesson was found).
    platform::RefList<platform::GameObject> Pages{"Pages", 0};
    platform::Ref<platform::GameObject> EarlierButton{"EarlierButton"};
    platform::Ref<platform::GameObject> LaterButton{"LaterButton"};
    /// Says which page is shown, or how to add lessons when there are none.
    platform::Ref<platform::UIText> PageText{"PageText"};

    /// The lessons offered, in list order; set when the scene is built.
    LessonBanks lessons;

    /// "More lessons": hides the lesson panel and shows the list at its first page.
    void MoreLessons();
    /// "Back": the lesson panel again.
    void LessonsBack();
    void LessonsEarlier();
    void LessonsLater();
    /// Plays lesson `index` of the list (from 0).
    void PickLesson(int index);

    /// The page on show, from 0.
    std::size_t page() const { return page_; }

    std::span<const platform::Operation> operations() const override;

private:
    void show_page(std::size_t page);

    std::size_t page_ = 0;
};

} // namespace game
