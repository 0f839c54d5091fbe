#pragma once
// Scene 0, the classroom: main menu, quiz-choice menu and the quiz rounds, built in code.

#include "platform/ui.hpp"
#include "scenes/game_settings.hpp"

namespace platform {
class Engine;
}

namespace scenes {

/// The scale a question panel shrinks to while its cinematic plays, about the top middle of the
/// canvas. In two of the lessons the panel is the only place the question is written, so shrunk
/// it still fills the top middle between the score and the restart button, and its text is drawn
/// at least as large as the smallest button label on screen.
inline constexpr float kQuestionPanelShrunk = 0.6f;
/// Where a question panel writes its question, in canvas units of the panel at full size.
inline constexpr platform::UiRect kQuestionTextRect{174, 128, 652, 322};

/// Builds the classroom into `engine` (called by the scene load).
void build_classroom(platform::Engine& engine, const GameSettings& settings);

} // namespace scenes
