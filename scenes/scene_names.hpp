#pragma once
// The scenes' names, written once: the objects, animator states, triggers and tags that the
// scene builders give and that everything reading a scene (the front ends, the autoplayer, the
// round review) looks for. A name changed here changes on both sides at once; nothing outside
// scenes/ spells one of these as a literal. Numbered objects ("Bubble 3.2", "Window4") are made
// by the small functions at the end, from the same pieces the builder uses.

#include <string>
#include <string_view>

namespace scenes {

/// Build indices of the three scenes.
namespace scene_index {
inline constexpr int kClassroom = 0;
inline constexpr int kRewards = 1;
inline constexpr int kJumpScare = 2;
} // namespace scene_index

/// Scene objects, by the name the builder gives them.
namespace names {
// The classroom's canvas and its panels.
inline constexpr std::string_view kCanvas = "Canvas";
inline constexpr std::string_view kStartButton = "StartButton";
inline constexpr std::string_view kMathButton = "MathButton";
inline constexpr std::string_view kCapitalsButton = "CapitalsButton";
inline constexpr std::string_view kCountriesButton = "CountriesButton";
inline constexpr std::string_view kBackButton = "BackButton";
inline constexpr std::string_view kPauseButton = "uiMenuBtn";
inline constexpr std::string_view kResumeButton = "ResumeButton";
/// The pause panel's way back to the main menu, and to the same lesson from its start.
inline constexpr std::string_view kPauseMainMenuButton = "PauseMainMenuButton";
inline constexpr std::string_view kRestartLessonButton = "RestartLessonButton";
inline constexpr std::string_view kSkipButton = "SkipButton";
inline constexpr std::string_view kWinPanel = "WinPanel";
inline constexpr std::string_view kGameOverPanel = "GameOverPanel";
inline constexpr std::string_view kWinRestart = "WinRestart";
inline constexpr std::string_view kWinRewards = "WinRewards";
inline constexpr std::string_view kGameOverRestart = "GameOverRestart";
inline constexpr std::string_view kGameOverRewards = "GameOverRewards";

// The room.
inline constexpr std::string_view kTeacher = "Quillon";
inline constexpr std::string_view kTeacherBody = "QuillonBody";
inline constexpr std::string_view kRuler = "Ruler";
inline constexpr std::string_view kHitFx = "HitFX";
inline constexpr std::string_view kClassmates = "Classmates";
inline constexpr std::string_view kPupilPrefix = "Pupil";
/// A pupil's second animator sits on this child, as the teacher's does on kTeacherBody.
inline constexpr std::string_view kPupilBody = "Body";
inline constexpr std::string_view kBoardText = "BlackBoardText";
inline constexpr std::string_view kPartyLights = "PartyLights";
inline constexpr std::string_view kConfettiPrefix = "WinConfetti";
inline constexpr std::string_view kPanePrefix = "Window";
inline constexpr std::string_view kBall = "Ball";
/// "Bubbles 3" holds the five bubbles of question 3, "Bubble 3.1" … "Bubble 3.5".
inline constexpr std::string_view kBubblesPrefix = "Bubbles ";
inline constexpr std::string_view kBubblePrefix = "Bubble ";
/// A bubble's answer text sits on this child.
inline constexpr std::string_view kAnswer = "Answer";

// Cameras.
inline constexpr std::string_view kSchoolCamera = "SchoolCamera";
inline constexpr std::string_view kClassroomCamera = "ClassroomBackCamera";
inline constexpr std::string_view kCinematicPrefix = "Cinematic";
inline constexpr std::string_view kCloseUpPrefix = "CloseUp";
inline constexpr std::string_view kReactionCameraPrefix = "ReactionCamera";
inline constexpr std::string_view kThrowCamera = "ThrowCamera";

// The rewards screen and the jump scare.
inline constexpr std::string_view kRewardsBackButton = "RewardsBackButton";
inline constexpr std::string_view kJumpscareButton = "JumpscareButton";
inline constexpr std::string_view kJumpscarePanel = "JumpscarePanel";
inline constexpr std::string_view kJumpscareImage = "Character_JumpscareImage";
inline constexpr std::string_view kJumpscareSound = "JumpscareSound";
/// Gentle mode's hello on the jump-scare panel; no such object on the scary one.
inline constexpr std::string_view kJumpscareHello = "JumpscareHello";
/// Gentle mode's hand, on the face.
inline constexpr std::string_view kWavingHand = "WavingHand";

/// Rounds have seven questions, a question five bubbles; the room four pupils and four panes,
/// and a won round three confetti bursts (the stage reads however many the scene makes).
inline constexpr int kPupils = 4;
inline constexpr int kPanes = 4;
inline constexpr int kConfettiBursts = 3;

inline std::string numbered(std::string_view prefix, int n) {
    return std::string(prefix) + std::to_string(n);
}
/// "Pupil1" … "Pupil4".
inline std::string pupil(int p) { return numbered(kPupilPrefix, p); }
/// "Window1" … "Window4": the panes the ball breaks.
inline std::string pane(int p) { return numbered(kPanePrefix, p); }
/// "WinConfetti1" … "WinConfetti3".
inline std::string confetti(int c) { return numbered(kConfettiPrefix, c); }
/// "Bubbles 1" … "Bubbles 7".
inline std::string bubbles(int question) { return numbered(kBubblesPrefix, question); }
/// "Bubble 1.1" … "Bubble 7.5".
inline std::string bubble(int question, int k) {
    return numbered(kBubblePrefix, question) + "." + std::to_string(k);
}
/// "Go 1" … "Go 7": the button on a question's panel.
inline std::string go_button(int question) { return numbered("Go ", question); }
/// "Character 1 Button" … on the rewards screen.
inline std::string character_button(int c) { return numbered("Character ", c) + " Button"; }
} // namespace names

/// Animator states, as the controllers name them.
namespace states {
inline constexpr std::string_view kIdle = "Idle";
// The teacher's first controller.
inline constexpr std::string_view kWave = "Wave";
inline constexpr std::string_view kDab = "Dab";
inline constexpr std::string_view kRulerSlap = "RulerSlap";
inline constexpr std::string_view kBroom = "Broom";
inline constexpr std::string_view kThrow = "Throw";
// Everyone's second controller (on kTeacherBody and each pupil's kPupilBody).
inline constexpr std::string_view kHitHead = "HitHead";
inline constexpr std::string_view kStayStill = "StayStill";
inline constexpr std::string_view kFinalFail = "FinalFail";
inline constexpr std::string_view kFinalWin = "FinalWin";
// The classmates' laughs.
inline constexpr std::string_view kLaugh = "Laugh";
inline constexpr std::string_view kLaugh2 = "Laugh2";
} // namespace states

/// Animator triggers that code outside the clips sets or listens for.
namespace triggers {
// Panels.
inline constexpr std::string_view kShow = "show";
inline constexpr std::string_view kHide = "hide";
inline constexpr std::string_view kGo = "go";
/// The skip panel's reset: the skip sets it, and nothing else does.
inline constexpr std::string_view kReset = "reset";
// The teacher's first controller.
inline constexpr std::string_view kBackToIdle = "backtoidle";
inline constexpr std::string_view kWave = "wave";
inline constexpr std::string_view kDab = "dab";
inline constexpr std::string_view kRulerSlap = "ruler_slap";
inline constexpr std::string_view kBroom = "broom";
inline constexpr std::string_view kThrow = "throw";
// Everyone's second controller.
inline constexpr std::string_view kHitHead = "hithead";
inline constexpr std::string_view kStayStill = "staystill";
inline constexpr std::string_view kFinalFail = "final_fail";
inline constexpr std::string_view kFinalWin = "final_win";
// The classmates.
inline constexpr std::string_view kLaugh = "laugh";
inline constexpr std::string_view kLaugh2 = "laugh2";
} // namespace triggers

/// Tags the scenes give.
namespace tags {
inline constexpr std::string_view kRightAnswer = "TrueAnswer";
inline constexpr std::string_view kWrongAnswer = "FalseAnswer";
inline constexpr std::string_view kMusic = "Music";
inline constexpr std::string_view kMainCamera = "MainCamera";
} // namespace tags

} // namespace scenes
