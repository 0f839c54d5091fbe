/*
 * Walks the scene tree for the classroom's controller and the jump scare, and copies out handles
 * to the bubbles, panels and labels they hold. Later lookups by object id go through these copied
 * arrays without searching the scene again. The quiz is not copied: lesson() and quiz() ask the
 * controller through its handle at each call, so they follow a choice made after read().
 */
#include "app/model/classroom_board.hpp"

#include "classroom/gmanager.hpp"
#include "classroom/my_character.hpp"
#include "platform/ui.hpp"
#include "quiz/countries_quiz.hpp"
#include "quiz/geography_quiz.hpp"
#include "quiz/lesson_quiz.hpp"
#include "quiz/math_quiz.hpp"
#include "scenes/scene_names.hpp"
#include "screens/jump_scare_manager.hpp"

namespace app {

namespace {

using platform::GameObject;

/// The first component of type T in the scene, depth first, or null.
template <class T> T* find_first(const GameObject& object) {
    // The object's own component is tried before its children, so a parent wins over its
    // descendants.
    if (auto* c = object.get_component<T>()) {
        return c;
    }
    for (const GameObject* child : object.children()) {
        if (auto* c = find_first<T>(*child)) {
            return c;
        }
    }
    return nullptr;
}

template <class T> T* find_first(const platform::Engine& engine) {
    for (const GameObject* root : engine.roots()) {
        if (T* c = find_first<T>(*root)) {
            return c;
        }
    }
    return nullptr;
}

} // namespace

ClassroomBoard ClassroomBoard::read(const platform::Engine& engine) {
    ClassroomBoard board;
    // Read before the controller is looked for, because a scene without one returns early below
    // and would otherwise lose the jump scare's panel.
    if (const auto* scare = find_first<game::JumpScareManager>(engine)) {
        board.scare_panel = scare->JumpscarePanel.handle();
        if (const GameObject* panel = scare->JumpscarePanel.handle().get()) {
            // Gentle mode is told by a named descendant of the panel; with no panel the flag stays
            // false.
            board.scare_gentle = panel->find_descendant(scenes::names::kJumpscareHello) != nullptr;
        }
        if (const platform::UIImage* face = scare->Character_JumpscareImage.handle().get()) {
            board.scare_face = face->game_object();
        }
    }
    game::Gmanager* g = find_first<game::Gmanager>(engine);
    if (g == nullptr) {
        return board;
    }
    // The position in this array is the question number, which also indexes the groups and panels,
    // so the order must follow the questions.
    const std::array<const platform::RefList<GameObject> game::Gmanager::*, kQuestions> lists = {
        &game::Gmanager::Bubbles1, &game::Gmanager::Bubbles2, &game::Gmanager::Bubbles3,
        &game::Gmanager::Bubbles4, &game::Gmanager::Bubbles5, &game::Gmanager::Bubbles6,
        &game::Gmanager::Bubbles7};
    board.gmanager = *g;
    const auto& groups = g->Bubbles.handles();
    const auto& panels = g->Math_Questions_Panels.handles();
    for (std::size_t q = 0; q < kQuestions; ++q) {
        // Each list is checked by its own length: with five groups, groups[5] and groups[6] stay
        // unassigned while the panels and bubbles of those questions are still read.
        if (q < groups.size()) {
            board.groups[q] = groups[q];
        }
        if (q < panels.size()) {
            board.question_panels[q] = panels[q];
        }
        const auto& bubbles = (g->*lists[q]).handles();
        // Copies at most kBubbles: a list of three fills places 0 to 2 and leaves the rest
        // unassigned, and a sixth entry is dropped.
        std::copy_n(bubbles.begin(), std::min(bubbles.size(), kBubbles), board.bubbles[q].begin());
    }
    board.score_label = g->_UI_score.handle();
    board.final_score = g->_UI_scorefinal.handle();
    // The badge and its marks are taken from the first bubble of the first question to stand for
    // all; without that bubble the three stay empty.
    if (const GameObject* first = board.bubbles[0][0].get()) {
        if (const auto* bubble = first->get_component<game::MyCharacter>()) {
            board.verdict_badge = bubble->Question_Result.handle();
            board.tick = bubble->tick;
            board.cross = bubble->cross;
        }
    }
    board.menu_panel = g->MainMenuPanel.handle();
    board.lesson_panel = g->SecondMenuPanel.handle();
    board.skip_panel = g->SkipPanel.handle();
    // The controller holds this panel by its Animator, so the object is reached through it;
    // without an Animator the handle stays empty.
    if (const platform::Animator* win = g->WinPanel.handle().get()) {
        board.win_panel = win->game_object();
    }
    if (const platform::Animator* over = g->GameOverPanel.handle().get()) {
        board.game_over_panel = over->game_object();
    }
    return board;
}

std::optional<std::pair<std::size_t, std::size_t>> ClassroomBoard::find_bubble(platform::ObjectId id) const {
    for (std::size_t q = 0; q < kQuestions; ++q) {
        for (std::size_t k = 0; k < kBubbles; ++k) {
            // Unassigned slots are skipped before the ids are compared, so a place left out by a
            // short list never matches.
            if (bubbles[q][k].assigned() && bubbles[q][k].id() == id) {
                return std::pair{q, k};
            }
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> ClassroomBoard::find_group(platform::ObjectId id) const {
    for (std::size_t q = 0; q < kQuestions; ++q) {
        if (groups[q].assigned() && groups[q].id() == id) {
            return q;
        }
    }
    return std::nullopt;
}

const game::LessonBank* ClassroomBoard::lesson() const {
    const game::Gmanager* g = gmanager.get();
    // A dynamic_cast of null gives null, so no controller, no chosen quiz and a built-in quiz all
    // end in the same null result.
    const auto* quiz = dynamic_cast<const game::LessonQuiz*>(g != nullptr ? g->chosen_quiz() : nullptr);
    return quiz != nullptr ? quiz->lesson() : nullptr;
}

std::string ClassroomBoard::quiz() const {
    // A lesson is named by its file, so "fractions.toml" gives "lesson:fractions.toml"; the
    // built-in quizzes are told apart by type alone.
    if (const game::LessonBank* l = lesson()) {
        return lesson_quiz_name(l->file);
    }
    const game::Gmanager* g = gmanager.get();
    const game::QuizBase* quiz = g != nullptr ? g->chosen_quiz() : nullptr;
    if (dynamic_cast<const game::MathQuiz*>(quiz) != nullptr) {
        return "math";
    }
    if (dynamic_cast<const game::GeographyQuiz*>(quiz) != nullptr) {
        return "capitals";
    }
    if (dynamic_cast<const game::CountriesQuiz*>(quiz) != nullptr) {
        return "countries";
    }
    // Also the end for a null `quiz`, as every cast above then fails.
    return {};
}

std::string shown_answer(const GameObject& bubble) {
    // Tested first because child(0) needs a child to exist; a first child without 3D text also
    // gives "", and later children are not tried.
    if (bubble.child_count() == 0) {
        return {};
    }
    const auto* text = bubble.child(0).get_component<platform::Text3D>();
    return text != nullptr ? text->text() : std::string{};
}

} // namespace app
