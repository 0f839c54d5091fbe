#pragma once
// The lesson list of the classroom: the "More lessons" button under the lesson panel's three, and
// the panel it opens, a page of rows at a time (classroom/lesson_list.hpp), with its lesson quiz.

#include "scenes/game_settings.hpp"

#include <string>
#include <string_view>

namespace platform {
class Engine;
class GameObject;
} // namespace platform

namespace scenes {

namespace names {
inline constexpr std::string_view kMoreLessonsButton = "MoreLessonsButton";
inline constexpr std::string_view kLessonListPanel = "LessonListPanel";
inline constexpr std::string_view kLessonsBackButton = "LessonsBackButton";
inline constexpr std::string_view kLessonsEarlierButton = "LessonsEarlierButton";
inline constexpr std::string_view kLessonsLaterButton = "LessonsLaterButton";
/// The row button of lesson `index` (from 0) of the list.
inline std::string lesson_row(std::size_t index) { return "Lesson " + std::to_string(index + 1); }
} // namespace names

/// A row's label: the lesson's title and question count.
std::string lesson_row_label(const game::LessonBank& lesson);

/// Adds the "More lessons" button to the lesson panel `lesson_panel` and, on `canvas`, the list
/// it opens of `settings.lessons`, hidden until then; the list's rows start rounds through the
/// classroom's controller on `canvas`.
void add_lesson_list(platform::Engine& engine, platform::GameObject& canvas,
                     platform::GameObject& lesson_panel, const GameSettings& settings);

} // namespace scenes
