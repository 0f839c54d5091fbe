/*
 * Builds the classroom's list of lessons as one hidden panel, with its rows dealt out over page
 * objects and buttons to move between pages or go back. Each button sends its message to the
 * panel, even the one that opens it from the lesson panel. The panel's LessonList is handed the
 * lessons, the controller, the pages and the two paging buttons here. A row carries its lesson's
 * index in the whole list, so rows and lessons must keep the same order.
 */
#include "scenes/lesson_list_panel.hpp"

#include "classroom/gmanager.hpp"
#include "classroom/lesson_list.hpp"
#include "platform/engine.hpp"
#include "platform/ui.hpp"
#include "scenes/scene_kit.hpp"

#include <vector>

namespace scenes {

namespace {

using platform::GameObject;
using platform::UiRect;

/// The panel's places, in canvas units.
constexpr UiRect kMoreLessonsRect{190, 720, 300, 80}; // beside Back, under the three lessons
constexpr UiRect kBackdropRect{80, 90, 840, 820};
constexpr UiRect kTitleRect{200, 100, 600, 80};
constexpr UiRect kPageTextRect{150, 180, 700, 84};
// Four rows fit above the buttons at the foot: the fourth runs from 655 to 765 and the buttons
// begin at 805, while a fifth would start at 785 and overlap them.
constexpr float kRowsTop = 265, kRowPitch = 130, kRowHeight = 110; // the rows' first y, step, height
constexpr float kRowLeft = 100, kRowWidth = 800;
constexpr UiRect kEarlierRect{120, 805, 220, 80};
constexpr UiRect kBackRect{390, 805, 220, 80};
constexpr UiRect kLaterRect{660, 805, 220, 80};

} // namespace

std::string lesson_row_label(const game::LessonBank& lesson) {
    const std::size_t n = lesson.questions.size();
    return lesson.title + " (" + std::to_string(n) + (n == 1 ? " question)" : " questions)");
}

void add_lesson_list(platform::Engine& e, GameObject& canvas, GameObject& lesson_panel,
                     const GameSettings& settings) {
    GameObject& panel =
        make(e, {.name = names::kLessonListPanel, .parent = &canvas, .active = false});
    add_button(e, lesson_panel, names::kMoreLessonsButton, "More lessons", kMoreLessonsRect, 'l',
               panel, "MoreLessons");
    panel.add_component<platform::UIImage>(nullptr, platform::Color{30, 30, 50, 235}, kBackdropRect);
    GameObject& title = make(e, {.name = "LessonListTitle", .parent = &panel});
    title.add_component<platform::UIText>("More lessons", kTitleRect, platform::TypeStep::Title);
    GameObject& page_text = make(e, {.name = "LessonListPage", .parent = &panel});
    auto& list = panel.add_component<game::LessonList>();
    list.PageText =
        page_text.add_component<platform::UIText>("", kPageTextRect, platform::TypeStep::Caption);
    list.lessons = settings.lessons;
    // Looked up at once, so the canvas needs its Gmanager before this function runs.
    list.manager = canvas.require_component<game::Gmanager>();
    list.SecondMenuPanel = lesson_panel;

    std::vector<GameObject*> page_objects;
    // A null list counts as empty: no page or row is made, but the panel and its other buttons
    // still are.
    const std::size_t count = settings.lessons == nullptr ? 0 : settings.lessons->size();
    for (std::size_t k = 0; k < count; ++k) {
        // Index 0 opens the first page, so back() below has a page to give. The number is taken
        // before the page is added, hence the + 1.
        if (k % game::kLessonRowsPerPage == 0) {
            const std::string n = std::to_string(page_objects.size() + 1);
            page_objects.push_back(
                &make(e, {.name = "LessonPage " + n, .parent = &panel, .active = false}));
        }
        // The height restarts on each page, the third row sitting at 265 + 2 * 130 = 525, while
        // the button's last argument stays k, the index over all pages.
        const auto row = static_cast<float>(k % game::kLessonRowsPerPage);
        add_button(e, *page_objects.back(), names::lesson_row(k), lesson_row_label(*(*settings.lessons)[k]),
                   {kRowLeft, kRowsTop + row * kRowPitch, kRowWidth, kRowHeight}, 0, panel,
                   "PickLesson", static_cast<int>(k));
    }
    std::vector<platform::Handle<GameObject>> pages;
    for (GameObject* p : page_objects) {
        pages.emplace_back(*p);
    }
    list.Pages = pages;
    list.EarlierButton = add_button(e, panel, names::kLessonsEarlierButton, "Earlier", kEarlierRect,
                                    '<', panel, "LessonsEarlier")
                             .game_object();
    list.LaterButton = add_button(e, panel, names::kLessonsLaterButton, "Later", kLaterRect, '>',
                                  panel, "LessonsLater")
                           .game_object();
    add_button(e, panel, names::kLessonsBackButton, "Back", kBackRect, 'b', panel, "LessonsBack");
    // On the panel rather than an object of its own: the round keeps it while the panel is away.
    list.quiz = panel.add_component<game::LessonQuiz>();
}

} // namespace scenes
