// The classroom, as the scene assets would hold it: the "Canvas" with the controller and every
// panel, button and label; the cameras and their clips, whose last events hand the view on; the
// teacher, the classmates and their relays; the ruler, the party lights, the confetti; the ball,
// the four panes and the landing volume; the 35 answer bubbles; every sound.
//
// Layout of the room (scene units, y up; its measures are in room_geometry.hpp): the blackboard
// is on the wall x = 0, where the teacher stands; the pupils' desks face it; the windows are in
// the wall z = 8, next to the ball's spot at (10.5, 1.47, 5.98).
//
// Sections: helpers · canvas · cameras · characters · gag props · bubbles · sounds · wiring.

#include "scenes/classroom_scene.hpp"

#include "classroom/camera_handover.hpp"
#include "classroom/gmanager.hpp"
#include "classroom/main_menu_manager.hpp"
#include "classroom/my_character.hpp"
#include "platform/audio_source.hpp"
#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/physics.hpp"
#include "platform/ui.hpp"
#include "quiz/countries_quiz.hpp"
#include "quiz/geography_quiz.hpp"
#include "quiz/math_quiz.hpp"
#include "quiz/quiz_base.hpp"
#include "reactions/camera_shake.hpp"
#include "reactions/character.hpp"
#include "reactions/ruler.hpp"
#include "reactions/window_ball.hpp"
#include "scenes/classroom_sounds.hpp"
#include "scenes/lesson_list_panel.hpp"
#include "scenes/room_geometry.hpp"
#include "scenes/scene_kit.hpp"
#include "scenes/scene_names.hpp"
#include "scenes/settings_panel.hpp"
#include "scenes/side_services.hpp"

#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace scenes {

using platform::Animator;
using platform::AudioSource;
using platform::Camera;
using platform::GameObject;
using platform::Handle;
using platform::Quat;
using platform::TypeStep;
using platform::UiRect;
using platform::Vec3;
using game::Gmanager;

namespace {

// ---------------------------------------------------------------------------------------------
// [SECTION] helpers
// ---------------------------------------------------------------------------------------------

constexpr int kQuestions = static_cast<int>(game::kQuestionsPerRound);
constexpr int kBubblesPerQuestion = static_cast<int>(game::kAnswersPerQuestion);
/// Length of each cinematic camera's flight.
constexpr double kCinematicFlight = 2.4; // seconds
/// Length of the close-up that follows a flight on the cameras that hand over.
constexpr double kCloseUp = 1.6; // seconds
/// The throw gag's ball: heavy, so the throw's push carries it to the panes in over half a
/// second, long enough to be seen flying at the throw camera (and it still smashes them).
constexpr float kBallMass = 80.0f; // kg
/// What the cinematics look at: the teacher's face at the board, the faces of the front row
/// (the pupils at z 0.5 and 3.5), the middle of the blackboard, and a little above the window
/// wall's panes, so that they sit under the question's panel rather than behind it.
constexpr Vec3 kTeacherHead{1.5f, 1.6f, 2.0f};
constexpr std::array<Vec3, 2> kPupilFace{{{5.0f, 1.0f, 0.5f}, {5.0f, 1.0f, 3.5f}}};
constexpr Vec3 kBoardMiddle{0.05f, 2.2f, 2.0f};
constexpr Vec3 kAboveTheWindow{10.5f, 2.3f, 8.0f};
/// Where the classmates' group stands while they laugh, turned a quarter round: two of them up
/// at the front of the room, either side of the line from the reaction cameras to the teacher,
/// and two at the back wall, behind those cameras.
constexpr Vec3 kLaughAt{7.0f, 0.4f, 1.0f};
/// Where the throw camera stands and the point it looks at, between the ball's spot and the
/// panes.
constexpr Vec3 kThrowCameraAt{8.6f, 2.0f, 3.8f};
constexpr Vec3 kThrowCameraOn{10.3f, 1.4f, 7.0f};
/// Where the teacher throws from: a step behind the ball's spot, and where she winds up before
/// she steps in; facing the window.
constexpr Vec3 kThrowFrom{10.15f, 0.0f, 5.35f};
constexpr Vec3 kThrowWindUp{9.6f, 0.0f, 4.75f};
/// Where she hurries off to once the ball is gone, out past the side of the throw camera's
/// picture (and never across its lens).
constexpr Vec3 kThrowOff{11.8f, 0.0f, 3.6f};
/// Where the verdict badge sits on the canvas.
constexpr platform::UiRect kBadgeRect{40, 90, 110, 110};

Quat look(float pitch, float yaw) { return platform::euler_degrees(pitch, yaw, 0.0f); }

/// The turn that points a camera (which looks down its -z axis) from `from` at `to`, unrolled.
Quat look_at(Vec3 from, Vec3 to) {
    constexpr float kDegrees = 180.0f / std::numbers::pi_v<float>;
    const Vec3 d = to - from;
    const float yaw = std::atan2(-d.x, -d.z) * kDegrees;
    const float pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * kDegrees;
    return look(pitch, yaw);
}

using MutableClip = std::shared_ptr<platform::AnimationClip>;

MutableClip new_clip(std::string name, double length, bool loop = false) {
    auto c = std::make_shared<platform::AnimationClip>();
    c->name = std::move(name);
    c->length = length;
    c->loop = loop;
    return c;
}

/// A camera move from one placement to another over the clip.
void add_move(platform::AnimationClip& c, Vec3 from, Quat from_rot, Vec3 to, Quat to_rot) {
    platform::TransformTrack t;
    t.keys = {{0.0, from, from_rot}, {c.length, to, to_rot}};
    c.transforms.push_back(std::move(t));
}

/// A pose of the object: a little bob up and back, standing in for a character's animation.
/// The lean is about the figure's own sideways axis, so it keeps the way it faces (`facing`).
void add_pose(platform::AnimationClip& c, Vec3 rest, float lift, float lean_degrees,
              Quat facing = {}) {
    platform::TransformTrack t;
    const double half = c.length / 2;
    t.keys = {{0.0, rest, facing},
              {half, rest + Vec3{0, lift, 0}, facing * platform::euler_degrees(lean_degrees, 0, 0)},
              {c.length, rest, facing}};
    c.transforms.push_back(std::move(t));
}

AudioSource& add_sound(platform::Engine& engine, GameObject& parent, std::string name,
                       const std::shared_ptr<const platform::AudioClip>& sound, bool loop = false,
                       bool music = false) {
    GameObject& o = make(engine, {.name = std::move(name), .parent = &parent});
    return o.add_component<AudioSource>(
        platform::AudioSourceDef{.clip = sound, .loop = loop, .music = music});
}

std::shared_ptr<const platform::Sprite> badge_sprite(std::string name, std::vector<std::string> art,
                                                     platform::Color color) {
    auto s = std::make_shared<platform::Sprite>();
    s->name = std::move(name);
    s->art = std::move(art);
    s->palette = {{'#', color}};
    return s;
}

// The objects other parts of the build refer to.
struct Built {
    GameObject* canvas = nullptr;
    Gmanager* gmanager = nullptr;
    GameObject* teacher = nullptr;
    Animator* teacher_sub = nullptr;
    Animator* classmates = nullptr;
    GameObject* badge = nullptr;
    std::array<GameObject*, kQuestions> reaction_cameras{};
    game::WindowBall* ball = nullptr;
};

// ---------------------------------------------------------------------------------------------
// [SECTION] canvas: menus, panels, labels, buttons
// ---------------------------------------------------------------------------------------------

/// The panel controllers that several panels share.
struct PanelControllers {
    ControllerPtr show_hide = panel_controller("show-hide", false, {{"show", 1}, {"hide", 0}});
    ControllerPtr go_reset = panel_controller("go-reset", false, {{"go", 1}, {"reset", 0}});
    ControllerPtr go_only = panel_controller("go", false, {{"go", 1}});
};

/// The main menu, shown at start. Its buttons, like the lesson panel's, stand far enough apart
/// that grown to a fingertip on a phone held sideways they still do not touch.
void add_main_menu(platform::Engine& e, const GameSettings& settings, GameObject& canvas,
                   Gmanager& g) {
    GameObject& main_menu = make(e, {.name = "MainMenuPanel", .parent = &canvas});
    main_menu.add_component<platform::UIText>("GREMBLE QUILLON SCARY SCHOOL",
                                              UiRect{100, 120, 800, 120}, TypeStep::Title);
    add_button(e, main_menu, names::kStartButton, "Start", {350, 400, 300, 110}, 's', canvas,
               "MainMenu_Start");
    add_button(e, main_menu, "RateButton", "Rate us", {190, 580, 290, 80}, 'r', canvas, "RateUs");
    g.MainMenuPanel = main_menu;
    add_classroom_side_services(e, canvas, main_menu, settings);
}

/// The quiz choice, hidden until the start button.
void add_lesson_menu(platform::Engine& e, GameObject& canvas, Gmanager& g,
                     const PanelControllers& panels) {
    GameObject& second = make(e, {.name = "SecondMenuPanel", .parent = &canvas, .active = false});
    add_panel_animator(second, panels.show_hide, false);
    second.add_component<platform::UIText>("Choose your lesson", UiRect{200, 150, 600, 90},
                                           TypeStep::Title);
    add_button(e, second, names::kMathButton, "Math", {350, 270, 300, 100}, 'm', canvas, "Math");
    add_button(e, second, names::kCapitalsButton, "Capitals", {350, 410, 300, 100}, 'c', canvas,
               "Capitals");
    add_button(e, second, names::kCountriesButton, "Countries", {350, 550, 300, 100}, 'o', canvas,
               "Countries");
    add_button(e, second, names::kBackButton, "Back", {510, 720, 300, 80}, 'b', canvas,
               "BacktoMainMenu");
    g.SecondMenuPanel = second;
}

/// The in-round display: running score, restart, pause; and the caption under the cinematics.
void add_round_display(platform::Engine& e, GameObject& canvas, Gmanager& g,
                       const PanelControllers& panels) {
    GameObject& quiz_panel = make(e, {.name = "MathQuizPanel", .parent = &canvas});
    add_panel_animator(quiz_panel, panel_controller("show", false, {{"show", 1}}), false);
    GameObject& scoret = make(e, {.name = "_UI_scoret", .parent = &quiz_panel});
    scoret.add_component<platform::UIText>("Score", UiRect{20, 14, 160, 64}, TypeStep::Button);
    GameObject& score = make(e, {.name = "_UI_score", .parent = &quiz_panel});
    score.add_component<platform::UIText>("0/7", UiRect{180, 14, 120, 64}, TypeStep::Button);
    GameObject& restart = make(e, {.name = "UI_restart", .parent = &quiz_panel, .active = false});
    restart.add_component<platform::Button>("Restart", UiRect{700, 20, 115, 60}, 'R')
        .bind({Handle<GameObject>(canvas), "Restart", {}});
    GameObject& menu_btn = make(e, {.name = names::kPauseButton, .parent = &quiz_panel});
    menu_btn.add_component<platform::Button>("Pause", UiRect{820, 20, 160, 60}, 'p')
        .bind({Handle<GameObject>(canvas), "_pause", {}});
    g.MathQuizPanel = quiz_panel;
    g._UI_scoret = scoret;
    g._UI_score = score;
    g.UI_restart = restart;
    g.uiMenuBtn = menu_btn;

    GameObject& cinematic_panel = make(e, {.name = "MathCinematicPanel", .parent = &canvas});
    add_panel_animator(cinematic_panel, panels.show_hide, false);
    cinematic_panel.add_component<platform::UIText>("~ Quillon is watching you ~",
                                                    UiRect{0, 900, platform::kCanvasSize, 80},
                                                    TypeStep::Caption);
    g.MathCinematicPanel = cinematic_panel;
}

/// The little clock on each question panel, which starts ticking with the cinematic.
ControllerPtr clock_controller() {
    auto ticking = new_clip("clock-ticking", 1.0, true);
    platform::TransformTrack t;
    t.parts = platform::kRotation;
    t.keys = {{0.0, {}, {}}, {1.0, {}, platform::euler_degrees(0, 0, -359)}};
    ticking->transforms.push_back(std::move(t));
    return controller("clock", {{"", states::kIdle, nullptr, ""},
                                {"go", "Ticking", AnimClipPtr(ticking), ""}});
}

/// The seven question panels: 0 frame, 1 question text, 2 number, 3 the Go control, 4 the
/// clock.
void add_question_panels(platform::Engine& e, GameObject& canvas, Gmanager& g) {
    const ControllerPtr question_panel = panel_controller(
        "question-panel", false, {{"show", 1}, {"minimize", kQuestionPanelShrunk}});
    const ControllerPtr clock = clock_controller();
    static constexpr const char* kStartOps[kQuestions] = {
        "Switch_to_Camera2", "Question2_GO", "Question3_GO", "Question4_GO",
        "Question5_GO",      "Question6_GO", "Question7_GO"};
    std::vector<Handle<GameObject>> panels;
    std::vector<Handle<platform::UIText>> texts;
    for (int q = 1; q <= kQuestions; ++q) {
        const std::string n = std::to_string(q);
        GameObject& panel = make(e, {.name = "Question " + n + " Panel", .parent = &canvas});
        add_panel_animator(panel, question_panel, false);
        GameObject& frame = make(e, {.name = "Frame", .parent = &panel});
        // As wide as fits between the score and the restart button once shrunk, and no
        // taller than leaves the bubbles' row (their numbers on the upper rim included) clear
        // under it at every shape of picture, with room for a long question over four lines;
        // the Go control stands under the frame (it is gone once the panel shrinks).
        frame.add_component<platform::UIImage>(nullptr, platform::Color{40, 40, 60, 230},
                                               UiRect{170, 60, 660, 400});
        GameObject& text = make(e, {.name = "Question " + n + " Text", .parent = &panel});
        texts.emplace_back(text.add_component<platform::UIText>("", kQuestionTextRect));
        GameObject& number = make(e, {.name = "Number", .parent = &panel});
        number.add_component<platform::UIText>("Question " + n, UiRect{190, 62, 620, 66},
                                               TypeStep::Caption);
        add_button(e, panel, names::go_button(q), "Go!", {400, 475, 200, 80}, 'g', canvas,
                   kStartOps[q - 1]);
        GameObject& timer = make(e, {.name = "Clock", .parent = &panel});
        timer.add_component<Animator>(clock);
        panels.emplace_back(panel);
    }
    g.Math_Questions_Panels = panels;
    g.Math_Questions_Texts = texts;
}

/// After an answer: the skip control.
void add_skip_panel(platform::Engine& e, GameObject& canvas, Gmanager& g,
                    const PanelControllers& panels) {
    GameObject& skip = make(e, {.name = "SkipPanel", .parent = &canvas});
    add_panel_animator(skip, panels.go_reset, false);
    add_button(e, skip, names::kSkipButton, "Next question", {650, 820, 320, 90}, 'n', canvas,
               "SkipCinematic");
    g.SkipPanel = skip;
}

/// The pause panel's ways out of a round, under Resume (its Settings comes with the settings
/// panel): the main menu is the classroom loaded again, which opens on it; the same lesson again
/// is that, then Start and the lesson's button pressed for the player by the input router, which
/// knows the button by its name.
void add_pause_way_out(platform::Engine& e, GameObject& canvas, GameObject& pause) {
    add_button(e, pause, names::kPauseMainMenuButton, "Main menu", {350, 500, 300, 90}, 'M', canvas,
               "Restart");
    add_button(e, pause, names::kRestartLessonButton, "Restart lesson", {350, 640, 300, 90}, 'L',
               canvas, "Restart");
}

/// The pause panel dims the whole screen: it holds the player's input while the round's
/// sequences, animations and sounds go on behind it.
void add_pause_panel(platform::Engine& e, GameObject& canvas, Gmanager& g) {
    GameObject& pause = make(e, {.name = "PausePanel", .parent = &canvas, .active = false});
    pause.add_component<platform::UIImage>(nullptr, platform::Color{0, 0, 0, 170},
                                           UiRect{0, 0, platform::kCanvasSize, platform::kCanvasSize});
    pause.add_component<platform::UIText>("Paused", UiRect{350, 250, 300, 80}, TypeStep::Title);
    add_button(e, pause, names::kResumeButton, "Resume", {350, 360, 300, 90}, 'p', canvas,
               "_resume");
    add_pause_way_out(e, canvas, pause);
    g.PausePanel = pause;
}

/// The verdict badge: its colour says right or wrong, its first child shows tick or cross.
GameObject& add_verdict_badge(platform::Engine& e, GameObject& canvas) {
    GameObject& badge = make(e, {.name = "Question_Result", .parent = &canvas, .active = false});
    // It sits at the left under the score, clear of the question panel in both its states, the
    // bubbles and every button.
    badge.add_component<platform::UIImage>(nullptr, platform::Color{255, 255, 255, 255},
                                           kBadgeRect);
    GameObject& mark = make(e, {.name = "Mark", .parent = &badge});
    mark.add_component<platform::UIImage>(
        nullptr, platform::Color{},
        UiRect{kBadgeRect.x + 10, kBadgeRect.y + 10, kBadgeRect.width - 20, kBadgeRect.height - 20});
    return badge;
}

/// The two ends of a round: the game over and the win, each with restart and rewards. The
/// verdict and the score stand high, over the room's ceiling, so the blackboard's last question
/// reads below them.
void add_round_ends(platform::Engine& e, GameObject& canvas, Gmanager& g,
                    const PanelControllers& panels) {
    GameObject& over = make(e, {.name = names::kGameOverPanel, .parent = &canvas});
    g.GameOverPanel = add_panel_animator(over, panels.go_only, false);
    over.add_component<platform::UIText>("GAME OVER", UiRect{250, 50, 500, 110}, TypeStep::Title);
    add_button(e, over, names::kGameOverRestart, "Restart", {200, 600, 280, 90}, 'R', canvas,
               "Restart");
    add_button(e, over, names::kGameOverRewards, "Rewards", {520, 600, 280, 90}, 'w', canvas,
               "GoRewards");
    GameObject& win = make(e, {.name = names::kWinPanel, .parent = &canvas});
    g.WinPanel = add_panel_animator(win, panels.go_only, false);
    win.add_component<platform::UIText>("WELL DONE!", UiRect{250, 50, 500, 110}, TypeStep::Title);
    GameObject& final_score = make(e, {.name = "_UI_scorefinal", .parent = &win});
    final_score.add_component<platform::UIText>("Score: 0/7", UiRect{300, 165, 400, 70},
                                                TypeStep::Button);
    add_button(e, win, names::kWinRestart, "Restart", {200, 600, 280, 90}, 'R', canvas, "Restart");
    add_button(e, win, names::kWinRewards, "Rewards", {520, 600, 280, 90}, 'w', canvas,
               "GoRewards");
    g._UI_scorefinal = final_score;
    g.Results = {Handle<GameObject>(over), Handle<GameObject>(win)};
}

/// The "Canvas": the classroom controller with every menu, panel, label and button it drives.
void build_canvas(platform::Engine& e, const GameSettings& settings, Built& b) {
    GameObject& canvas = make(e, {.name = names::kCanvas});
    b.canvas = &canvas;
    Gmanager& g = canvas.add_component<Gmanager>();
    b.gmanager = &g;
    g.rate_app_id = settings.rate_app_id;

    const PanelControllers panels;
    add_main_menu(e, settings, canvas, g);
    add_lesson_menu(e, canvas, g, panels);
    add_lesson_list(e, canvas, *g.SecondMenuPanel, settings);
    add_round_display(e, canvas, g, panels);
    add_question_panels(e, canvas, g);
    add_skip_panel(e, canvas, g, panels);
    add_pause_panel(e, canvas, g);
    add_settings_panel(e, canvas, *g.MainMenuPanel, *g.PausePanel, settings);
    b.badge = &add_verdict_badge(e, canvas);
    add_round_ends(e, canvas, g, panels);

    // The menu camera's approach lives beside the controller.
    GameObject& target = make(e, {.name = "SchoolCameraTarget", .position = {6, 3, 14}});
    auto& menu = canvas.add_component<game::MainMenuManager>();
    menu.target = target;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] cameras
// ---------------------------------------------------------------------------------------------

// Cinematic cameras, by the clip their "go" starts: where the flight begins and ends.
struct Flight {
    const char* name;
    Vec3 from;
    Quat from_rot;
    Vec3 to;
    Quat to_rot;
};

/// A flight that looks at `from_on` as it starts and at `to_on` as it ends.
Flight flight(const char* name, Vec3 from, Vec3 from_on, Vec3 to, Vec3 to_on) {
    return {name, from, look_at(from, from_on), to, look_at(to, to_on)};
}

GameObject& cinematic_camera(platform::Engine& e, const Flight& f, std::string_view end_event,
                             double length) {
    GameObject& cam = make(e, {.name = f.name, .position = f.from, .rotation = f.from_rot});
    cam.add_component<Camera>(platform::CameraDef{.field_of_view = 50, .depth = 1, .enabled = false});
    auto fly = new_clip(std::string(f.name) + "-flight", length);
    add_move(*fly, f.from, f.from_rot, f.to, f.to_rot);
    fly->events.push_back({length, std::string(end_event), {}});
    cam.add_component<Animator>(
        controller(std::string(f.name) + "-controller",
                   {{"", states::kIdle, nullptr, ""}, {"go", "Flight", fly, "Idle"}}));
    return cam;
}

void build_cameras(platform::Engine& e, Built& b) {
    Gmanager& g = *b.gmanager;

    GameObject& school = make(e, {.name = names::kSchoolCamera, .position = {6, 4, 26},
                                  .rotation = look(-5, 0)});
    school.add_component<Camera>(platform::CameraDef{.field_of_view = 60, .depth = 0});
    g.SchoolCamera = school;
    b.canvas->require_component<game::MainMenuManager>().SchoolCamera = school;

    // The classroom view from the back of the room, looking at the board (-x).
    const Vec3 back{11.5f, 2.3f, 2.0f};
    GameObject& classroom = make(e, {.name = names::kClassroomCamera, .position = back,
                                     .rotation = look(-8, 90), .tag = tags::kMainCamera});
    classroom.add_component<Camera>(
        platform::CameraDef{.field_of_view = 60, .depth = 0, .enabled = false});
    auto enter = new_clip("classroom-enter", 1.5);
    add_move(*enter, {11.5f, 2.3f, 7.5f}, look(-8, 140), back, look(-8, 90));
    auto turn = new_clip("classroom-turn", 1.0);
    add_move(*turn, back, look(-8, 90), back, look(-12, 90));
    classroom.add_component<Animator>(controller(
        "classroom-camera",
        {{"", states::kIdle, nullptr, ""},
         {"go", "Enter", enter, ""},
         {"turn", "Turn", turn, ""}}));
    g.ClassroomBackCamera = classroom;

    // Cinematics: 1 and 3 hand over to a close-up (Camera2 → Camera3); 2 and 4 end themselves.
    // Each shows the class something: 1 glides in on the teacher and its close-up holds on her
    // glare; 2 runs along the front of the class as they turn to the board; 3 creeps up on the
    // ball on the sill by the window, and its close-up reads the board; 4 comes down the room
    // from the board to the teacher.
    const Flight f1 = flight("Cinematic1Camera", {7.5f, 2.4f, -1.0f}, kTeacherHead,
                             {4.0f, 1.8f, 0.8f}, kTeacherHead);
    const Flight f2 = flight("Cinematic2Camera", {2.3f, 1.5f, -1.2f}, kPupilFace[0],
                             {2.3f, 1.5f, 5.2f}, kPupilFace[1]);
    const Flight f3 = flight("Cinematic3Camera", {7.6f, 2.1f, 2.4f}, game::kBallRestPosition,
                             {8.9f, 1.8f, 4.1f}, kAboveTheWindow);
    const Flight f4 = flight("Cinematic4Camera", {4.6f, 2.6f, 5.6f}, kBoardMiddle,
                             {3.6f, 2.0f, 3.7f}, kTeacherHead);
    const Flight c1 = flight("CloseUp1Camera", {2.9f, 1.7f, 2.35f}, kTeacherHead,
                             {2.55f, 1.65f, 2.15f}, kTeacherHead);
    const Flight c3 = flight("CloseUp3Camera", {3.4f, 2.2f, 3.3f}, kBoardMiddle,
                             {2.7f, 2.2f, 2.7f}, kBoardMiddle);

    GameObject& cin1 = cinematic_camera(e, f1, "Switch_to_Camera3", kCinematicFlight);
    GameObject& cin2 = cinematic_camera(e, f2, "Switch_to_MainCamera", kCinematicFlight);
    GameObject& cin3 = cinematic_camera(e, f3, "Switch_to_Camera3", kCinematicFlight);
    GameObject& cin4 = cinematic_camera(e, f4, "Switch_to_MainCamera", kCinematicFlight);
    GameObject& close1 = cinematic_camera(e, c1, "Switch_to_MainCamera", kCloseUp);
    GameObject& close3 = cinematic_camera(e, c3, "Switch_to_MainCamera", kCloseUp);
    cin1.add_component<game::Camera2>().Camera3 = close1;
    cin3.add_component<game::Camera2>().Camera3 = close3;
    for (GameObject* last : {&cin2, &cin4, &close1, &close3}) {
        auto& hand_back = last->add_component<game::Camera3>();
        hand_back.Gmanager = *b.canvas;
        hand_back.MainCamera = classroom;
    }
    g.Cinematic1Camera = cin1;
    g.Cinematic2Camera = cin2;
    g.Cinematic3Camera = cin3;
    g.Cinematic4Camera = cin4;

    // The throw camera stands behind the ball's spot, to one side: the teacher beside the ball,
    // the ball's whole flight and the four panes it breaks are in the picture, even on a phone
    // held upright.
    GameObject& throw_cam = make(e, {.name = names::kThrowCamera, .position = kThrowCameraAt,
                                     .rotation = look_at(kThrowCameraAt, kThrowCameraOn)});
    throw_cam.add_component<Camera>(
        platform::CameraDef{.field_of_view = 65, .depth = 3, .enabled = false});

    // One reaction camera per question, each on the teacher from its own angle. They hang from
    // one rig, and the rig carries the camera shake: the ruler slap's shake comes while a
    // reaction camera is the view, and the rig moves whichever one it is. (On the classroom
    // camera a shake would not be seen then, and its held clips would undo it every frame.)
    GameObject& rig = make(e, {.name = "ReactionCameraRig"});
    rig.add_component<game::CameraShake>();
    const Vec3 teacher_head{1.5f, 1.6f, 2.0f};
    for (int q = 0; q < kQuestions; ++q) {
        const Vec3 at{4.0f + 0.2f * static_cast<float>(q), 1.9f,
                      2.0f + 0.3f * static_cast<float>(q - 3)};
        // Each camera turns to the teacher: a camera looks down its -z axis.
        const Vec3 to = teacher_head - at;
        const float yaw = std::atan2(-to.x, -to.z) * 180.0f / std::numbers::pi_v<float>;
        GameObject& cam = make(e, {.name = "ReactionCamera" + std::to_string(q + 1),
                                   .parent = &rig,
                                   .position = at,
                                   .rotation = look(-3, yaw)});
        cam.add_component<Camera>(
            platform::CameraDef{.field_of_view = 55, .depth = 2, .enabled = false});
        b.reaction_cameras[static_cast<std::size_t>(q)] = &cam;
    }

    // Everything that must be off in the classroom view; the throw camera at index 5.
    std::vector<Handle<GameObject>> all{cin1, cin2, cin3, cin4, close1, throw_cam, close3};
    for (GameObject* cam : b.reaction_cameras) {
        all.emplace_back(*cam);
    }
    g.Cameras = all;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] characters: the teacher, the pupils, the laughing class
// ---------------------------------------------------------------------------------------------

ControllerPtr sub_controller(const std::string& who) {
    auto pose = [&](const char* name, double length, float lift) {
        auto c = new_clip(who + "-" + name, length);
        add_pose(*c, {0, 1.6f, 0}, lift, 10);
        return AnimClipPtr(c);
    };
    return controller(
        who + "-sub",
        {{triggers::kBackToIdle, states::kIdle, nullptr, ""},
         {triggers::kHitHead, states::kHitHead, pose("hithead", 0.6, -0.1f)},
         {triggers::kDab, states::kDab, pose("dab", 0.8, 0.1f)},
         {triggers::kStayStill, states::kStayStill, nullptr, ""},
         {triggers::kFinalFail, states::kFinalFail, pose("final-fail", 1.5, -0.2f), ""},
         {triggers::kFinalWin, states::kFinalWin, pose("final-win", 1.5, 0.3f), ""}},
        {}, {"idle"});
}

/// The sounds of the reactions, which every character's relay plays.
struct ReactionSounds {
    AudioSource& slap;
    AudioSource& sweep;
    AudioSource& ball_throw;
    AudioSource& laugh1;
    AudioSource& laugh2;
};

ReactionSounds add_reaction_sounds(platform::Engine& e, const ClassroomSounds& s, Gmanager& g) {
    GameObject& audio = make(e, {.name = "Character Sounds"});
    const ReactionSounds sounds{add_sound(e, audio, "RulerSlap", s.ruler_slap),
                                add_sound(e, audio, "Sweep", s.sweep),
                                add_sound(e, audio, "Throw", s.ball_throw),
                                add_sound(e, audio, "Laugh1", s.laugh[0]),
                                add_sound(e, audio, "Laugh2", s.laugh[1])};
    g.Laugh1 = sounds.laugh1;
    g.Laugh2 = sounds.laugh2;
    return sounds;
}

/// A character's relay, with the reaction sounds it plays and its second controller.
game::character& add_relay(GameObject& who, Animator& subcharacter, const ReactionSounds& sounds) {
    auto& relay = who.add_component<game::character>();
    relay.subcharacter = subcharacter;
    relay.RulerSlap = sounds.slap;
    relay.Sweep = sounds.sweep;
    relay.Throw = sounds.ball_throw;
    relay.Laugh = sounds.laugh1;
    relay.Laugh2 = sounds.laugh2;
    return relay;
}

/// The classmates' laugh. They sit in the rows about their object, turned with it; the laugh
/// swings the group round a quarter turn and forward, which brings two of them up to the front
/// of the room, on either side of the teacher in the reaction cameras' pictures, and there they
/// rock with laughter. On its last frame the group is back in its rows.
void laugh_swing(platform::AnimationClip& c, Vec3 rest) {
    const Quat round = look(0, 90);
    const auto rock = [&](float degrees) { return round * platform::euler_degrees(degrees, 0, 0); };
    const Vec3 up{0, 0.08f, 0};
    platform::TransformTrack t;
    t.keys = {{0.0, kLaughAt, rock(0)},        {0.15, kLaughAt + up, rock(-12)},
              {0.4, kLaughAt, rock(8)},        {0.65, kLaughAt + up, rock(-12)},
              {0.9, kLaughAt, rock(8)},        {1.15, kLaughAt + up, rock(-8)},
              {c.length - 0.01, kLaughAt, rock(0)}, {c.length, rest, Quat{}}};
    c.transforms.push_back(std::move(t));
}

/// The classmates who laugh together.
Animator& add_classmates(platform::Engine& e) {
    constexpr Vec3 kRows{7, 0, 2};
    GameObject& class_laugh = make(e, {.name = names::kClassmates, .position = kRows});
    auto laugh_clip = [&](const char* name) {
        auto c = new_clip(name, 1.5);
        laugh_swing(*c, kRows);
        return AnimClipPtr(c);
    };
    return class_laugh.add_component<Animator>(
        controller("classmates",
                   {{triggers::kBackToIdle, states::kIdle, nullptr, ""},
                    {triggers::kLaugh, states::kLaugh, laugh_clip("laugh"), "Idle"},
                    {triggers::kLaugh2, states::kLaugh2, laugh_clip("laugh2"), "Idle"}}));
}

/// The ruler in the teacher's hand, hidden until a slap, with its hit effect and its sounds.
void add_ruler(platform::Engine& e, const ClassroomSounds& s, GameObject& teacher) {
    GameObject& ruler = make(e, {.name = names::kRuler,
                                 .parent = &teacher,
                                 .position = {0.4f, 1.2f, 0},
                                 .active = false});
    GameObject& hit_fx = make(e, {.name = names::kHitFx, .parent = &ruler, .active = false});
    hit_fx.add_component<platform::ParticleEffect>(0.5);
    auto swing = new_clip("ruler-swing", 1.2);
    swing->events = {{0.35, "HitSound", {}}, {0.35, "HitFX", {}}, {0.7, "FailSFX", {}},
                     {1.0, "CommentSFX", {}}};
    platform::TransformTrack arc;
    arc.parts = platform::kRotation;
    arc.keys = {{0.0, {}, platform::euler_degrees(0, 0, 60)},
                {0.35, {}, platform::euler_degrees(0, 0, -30)},
                {1.2, {}, platform::euler_degrees(0, 0, 0)}};
    swing->transforms.push_back(arc);
    ruler.add_component<Animator>(controller("ruler", {{"", "Swing", swing, ""}}));
    auto& ruler_relay = ruler.add_component<game::Ruler>();
    ruler_relay.hit_FX = hit_fx;
    GameObject& ruler_audio = make(e, {.name = "Ruler Sounds"});
    ruler_relay.Sound = add_sound(e, ruler_audio, "RulerHit", s.ruler_hit);
    ruler_relay.Fail = add_sound(e, ruler_audio, "Fail", s.fail);
    ruler_relay.Comment1 = add_sound(e, ruler_audio, "Comment1", s.comment[0]);
    ruler_relay.Comment2 = add_sound(e, ruler_audio, "Comment2", s.comment[1]);
}

/// The teacher's throw: she is at the ball as it goes, winding up a step behind it and stepping
/// into the throw; she watches it fly, then hurries off past the side of the throw camera's
/// picture. Her idle clip has her back at the board when this one ends.
void throw_walk(platform::AnimationClip& c) {
    const Quat to_window = look(0, 180);
    const Quat lean_in = to_window * platform::euler_degrees(-25, 0, 0);
    platform::TransformTrack t;
    t.keys = {{0.0, kThrowWindUp, to_window * platform::euler_degrees(10, 0, 0)},
              {0.15, kThrowFrom, lean_in},
              {0.75, kThrowFrom, to_window},
              {c.length, kThrowOff, look(0, -43)}}; // turned the way she hurries
    c.transforms.push_back(std::move(t));
}

/// The teacher's controller. Her clips call her relay on the frames that matter; the ruler is
/// switched on for the slap and off again at its end.
ControllerPtr teacher_controller(Vec3 at_board, Quat facing_class) {
    auto pose = [&](const char* name, double length, float lift, float lean) {
        auto c = new_clip(std::string("quillon-") + name, length);
        add_pose(*c, at_board, lift, lean, facing_class);
        return c;
    };
    auto idle = pose("idle", 2.0, 0.03f, 2);
    idle->loop = true;
    auto wave = pose("wave", 1.5, 0.1f, -5);
    wave->events = {{0.1, "anim_staystill", {}}};
    auto dab = pose("dab", 1.6, 0.25f, 20);
    dab->loop = true;
    dab->events = {{0.0, "anim_Dab", {}}};
    auto slap = pose("ruler-slap", 1.4, 0.0f, 25);
    // The hit effect goes off with the ruler, so that the next slap switches it on as the ruler
    // lands (switched on, it plays) rather than as the ruler appears.
    slap->active_keys = {{0.0, {1}, true}, {1.4, {1, 0}, false}, {1.4, {1}, false}};
    slap->events = {{0.35, "anim_RulerSlap", {}}, {0.4, "ShakeCamera", {}}};
    auto broom = pose("broom", 1.6, 0.05f, 30);
    broom->events = {{0.5, "anim_Sweep", {}}, {0.6, "anim_HitHead", {}}};
    auto throwing = new_clip("quillon-throw", 1.2);
    throw_walk(*throwing);
    throwing->events = {{0.15, "anim_Throw", {}}};
    return controller("quillon", {{triggers::kBackToIdle, states::kIdle, idle, ""},
                                  {triggers::kWave, states::kWave, wave},
                                  {triggers::kDab, states::kDab, dab, ""},
                                  {triggers::kRulerSlap, states::kRulerSlap, slap},
                                  {triggers::kBroom, states::kBroom, broom},
                                  {triggers::kThrow, states::kThrow, throwing}});
}

/// The teacher at the board, with the ruler in her hand.
GameObject& add_teacher(platform::Engine& e, const ClassroomSounds& s,
                        const ReactionSounds& sounds, Built& b) {
    const Vec3 at_board{1.5f, 0, 2};
    const Quat facing_class = look(0, -90);
    GameObject& teacher =
        make(e, {.name = names::kTeacher, .position = at_board, .rotation = facing_class});
    b.teacher = &teacher;
    GameObject& body = make(e, {.name = names::kTeacherBody, .parent = &teacher});
    b.teacher_sub = &body.add_component<Animator>(sub_controller("quillon"));
    add_ruler(e, s, teacher);
    teacher.add_component<Animator>(teacher_controller(at_board, facing_class));
    add_relay(teacher, *b.teacher_sub, sounds).Laugher = *b.classmates;
    b.gmanager->Quillon = teacher.require_component<Animator>();
    return teacher;
}

/// Four pupils at their desks; they go back to idle on every skip and take a bow at the end.
std::vector<Handle<GameObject>> add_pupils(platform::Engine& e, const ReactionSounds& sounds) {
    std::vector<Handle<GameObject>> pupils;
    for (int p = 0; p < 4; ++p) {
        const Vec3 seat{5.0f + 2.0f * static_cast<float>(p % 2), 0.0f,
                        0.5f + 3.0f * static_cast<float>(p / 2)};
        GameObject& pupil = make(e, {.name = names::pupil(p + 1), .position = seat,
                                     .rotation = look(0, 90)});
        GameObject& pupil_body = make(e, {.name = names::kPupilBody, .parent = &pupil});
        Animator& pupil_sub = pupil_body.add_component<Animator>(
            sub_controller("pupil" + std::to_string(p + 1)));
        auto sit = new_clip("pupil-idle", 3.0, true);
        add_pose(*sit, seat, 0.02f, 3, look(0, 90));
        pupil.add_component<Animator>(
            controller("pupil", {{triggers::kBackToIdle, states::kIdle, AnimClipPtr(sit), ""}}));
        add_relay(pupil, pupil_sub, sounds);
        pupils.emplace_back(pupil);
    }
    return pupils;
}

/// The teacher, the pupils, the laughing class and the blackboard.
void build_characters(platform::Engine& e, const ClassroomSounds& s, Built& b) {
    Gmanager& g = *b.gmanager;
    const ReactionSounds sounds = add_reaction_sounds(e, s, g);
    b.classmates = &add_classmates(e);
    GameObject& teacher = add_teacher(e, s, sounds, b);

    std::vector<Handle<GameObject>> characters{teacher};
    for (const Handle<GameObject>& pupil : add_pupils(e, sounds)) {
        characters.push_back(pupil);
    }
    g.Characters = characters;

    GameObject& board = make(e, {.name = names::kBoardText, .position = {0.05f, 2.2f, 2},
                                 .rotation = look(0, 90)});
    board.add_component<platform::Text3D>("Welcome to class!");
    g.BlackBoardText = board;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] gag props: party lights, confetti, ball, panes, landing volume
// ---------------------------------------------------------------------------------------------

void build_props(platform::Engine& e, Built& b) {
    Gmanager& g = *b.gmanager;

    GameObject& lights =
        make(e, {.name = names::kPartyLights, .position = {6, 3.8f, 2}, .active = false});
    auto party = new_clip("lights-party", 0.8, true);
    platform::TransformTrack spin;
    spin.parts = platform::kRotation;
    spin.keys = {{0.0, {}, {}}, {0.8, {}, platform::euler_degrees(0, 359, 0)}};
    party->transforms.push_back(spin);
    g.PartyLights = lights.add_component<Animator>(controller(
        "party-lights",
        {{"", "Off", nullptr, ""}, {"party", "Party", party, ""}, {"go", "Win", party, ""}}));

    std::vector<Handle<GameObject>> confetti;
    for (int c = 0; c < names::kConfettiBursts; ++c) {
        GameObject& burst = make(e, {.name = names::confetti(c + 1),
                                     .position = {3.0f + 3.0f * static_cast<float>(c), 3.5f, 2},
                                     .active = false});
        burst.add_component<platform::ParticleEffect>(3.0);
        confetti.emplace_back(burst);
    }
    g.WinConfetti = confetti;

    // Two window frames in the wall z = 8, each holding two panes side by side.
    std::array<GameObject*, 4> panes{};
    for (int frame = 0; frame < 2; ++frame) {
        GameObject& f = make(e, {.name = "WindowFrame" + std::to_string(frame + 1),
                                 .position = {0, 1.0f + static_cast<float>(frame), room::kWindowWallZ}});
        for (int side = 0; side < 2; ++side) {
            const int index = frame * 2 + side; // Window1 and Window3 at x 11, 2 and 4 at x 10
            GameObject& pane = make(e, {.name = names::pane(index + 1),
                                        .parent = &f,
                                        .position = side == 0 ? game::kOddPaneRest
                                                              : game::kEvenPaneRest});
            pane.add_component<platform::Rigidbody>(
                platform::RigidbodyDef{.mass = 2.0f,
                                       .use_gravity = true,
                                       .constraints = platform::Constraints::FreezeAll});
            pane.add_component<platform::Collider>(
                platform::ColliderDef{.half_extents = room::kPaneHalfExtents});
            panes[static_cast<std::size_t>(index)] = &pane;
        }
    }

    GameObject& ball = make(e, {.name = names::kBall, .position = game::kBallRestPosition});
    ball.add_component<platform::Rigidbody>(
        platform::RigidbodyDef{.mass = kBallMass, .use_gravity = false});
    ball.add_component<platform::Collider>(platform::ColliderDef{.shape = platform::ColliderShape::Sphere, .radius = room::kBallRadius});
    auto& wb = ball.add_component<game::WindowBall>();
    wb.Window1 = *panes[0];
    wb.Window2 = *panes[1];
    wb.Window3 = *panes[2];
    wb.Window4 = *panes[3];
    g.winball = wb;
    b.ball = &wb;

    GameObject& landing = make(e, {.name = game::kLandingName, .position = {10.5f, 1.5f, 12.0f}});
    // Deep enough along z that the ball, however fast, cannot step over it.
    landing.add_component<platform::Collider>(
        platform::ColliderDef{.half_extents = {3.0f, 3.0f, 2.0f}, .is_trigger = true});

    // The ground, in the room and in the yard, where knocked-out panes come to rest. Taps pass
    // through it to the bubbles.
    GameObject& ground = make(e, {.name = "Ground", .position = {6.0f, -0.1f, 10.0f}});
    ground.add_component<platform::Collider>(platform::ColliderDef{
        .half_extents = {30.0f, 0.1f, 30.0f}, .raycast_target = false});
}

// ---------------------------------------------------------------------------------------------
// [SECTION] bubbles
// ---------------------------------------------------------------------------------------------

void build_bubbles(platform::Engine& e, Built& b) {
    Gmanager& g = *b.gmanager;
    // Bold strokes in dark ink: the mark reads by its shape on the badge, not by colour alone.
    const auto tick = badge_sprite(
        "tick", {"       ###", "      ### ", "###  ###  ", " ######   ", "  ####    "},
        game::kMarkInk);
    const auto cross = badge_sprite(
        "cross", {"###   ###", " ### ### ", "  #####  ", " ### ### ", "###   ###"}, game::kMarkInk);
    platform::RefList<GameObject>* lists[kQuestions] = {&g.Bubbles1, &g.Bubbles2, &g.Bubbles3,
                                                        &g.Bubbles4, &g.Bubbles5, &g.Bubbles6,
                                                        &g.Bubbles7};
    std::vector<Handle<GameObject>> groups;
    for (int q = 1; q <= kQuestions; ++q) {
        // The five bubbles float in an arc between the class and the board.
        GameObject& group = make(e, {.name = names::bubbles(q),
                                     .position = {7.0f, 0, 2}, .active = false});
        std::vector<Handle<GameObject>> bubbles;
        for (int k = 0; k < kBubblesPerQuestion; ++k) {
            const float z = -2.0f + 1.0f * static_cast<float>(k);
            const float y = 1.6f + (k % 2 == 0 ? 0.35f : -0.05f);
            GameObject& bubble = make(e, {.name = names::bubble(q, k + 1),
                                          .parent = &group,
                                          .position = {0, y, z},
                                          .tag = tags::kWrongAnswer});
            GameObject& label = make(e, {.name = names::kAnswer, .parent = &bubble});
            label.add_component<platform::Text3D>("?");
            bubble.add_component<platform::Collider>(platform::ColliderDef{.shape = platform::ColliderShape::Sphere, .radius = 0.42f});
            auto& mc = bubble.add_component<game::MyCharacter>();
            mc.tick = tick;
            mc.cross = cross;
            mc.Character = *b.teacher;
            mc.Question_Result = *b.badge;
            mc._Camera = *b.reaction_cameras[static_cast<std::size_t>(q - 1)];
            mc.next_question = q < kQuestions ? q + 1 : 0;
            bubbles.emplace_back(bubble);
        }
        *lists[q - 1] = bubbles;
        groups.emplace_back(group);
    }
    g.Bubbles = groups;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] sounds of the round
// ---------------------------------------------------------------------------------------------

void build_sounds(platform::Engine& e, const ClassroomSounds& s, Built& b) {
    Gmanager& g = *b.gmanager;
    GameObject& audio = make(e, {.name = "Classroom Sounds"});
    g.StartMusic = add_sound(e, audio, "StartMusic", s.start_music, true, true);
    g.SchoolMusic = add_sound(e, audio, "SchoolMusic", s.school_music, true, true);
    g.QuizMusic = add_sound(e, audio, "QuizMusic", s.quiz_music, true, true);
    g.UI_start = add_sound(e, audio, "UI_start", s.ui_start);
    g.UI_menu = add_sound(e, audio, "UI_menu", s.ui_menu);
    g.auShowAnswers = add_sound(e, audio, "auShowAnswers", s.show_answers);
    g.WrongAnswer = add_sound(e, audio, "WrongAnswer", s.wrong_answer);
    g.finalwin = add_sound(e, audio, "finalwin", s.final_win);
    platform::Ref<AudioSource>* cinematics[kQuestions] = {&g.Cinematic1, &g.Cinematic2,
                                                          &g.Cinematic3, &g.Cinematic4,
                                                          &g.Cinematic5, &g.Cinematic6,
                                                          &g.Cinematic7};
    std::vector<Handle<AudioSource>> problems;
    for (int q = 0; q < kQuestions; ++q) {
        const auto i = static_cast<std::size_t>(q);
        *cinematics[i] = add_sound(e, audio, "Cinematic" + std::to_string(q + 1), s.cinematic[i]);
        problems.emplace_back(add_sound(e, audio, "Problem" + std::to_string(q + 1), s.problem[i]));
    }
    g.Problems = problems;
    std::vector<Handle<AudioSource>> dabs;
    for (std::size_t d = 0; d < s.dab.size(); ++d) {
        dabs.emplace_back(add_sound(e, audio, "DabMusic" + std::to_string(d + 1), s.dab[d], true, true));
    }
    g.DabMusics = dabs;
    std::vector<Handle<AudioSource>> praise;
    for (std::size_t p = 0; p < s.praise.size(); ++p) {
        praise.emplace_back(add_sound(e, audio, "QuillonPraise" + std::to_string(p + 1), s.praise[p]));
    }
    g.QuillonPraise = praise;
}

} // namespace

void build_classroom(platform::Engine& engine, const GameSettings& settings) {
    const ClassroomSounds& sounds = classroom_sounds();
    Built b;
    build_canvas(engine, settings, b);
    build_cameras(engine, b);
    build_characters(engine, sounds, b);
    build_props(engine, b);
    build_bubbles(engine, b);
    build_sounds(engine, sounds, b);

    GameObject& quizzes = make(engine, {.name = "Quizzes"});
    b.gmanager->_MathQuiz = quizzes.add_component<game::MathQuiz>();
    b.gmanager->_GeoQuiz = quizzes.add_component<game::GeographyQuiz>();
    b.gmanager->_CountriesQuiz = quizzes.add_component<game::CountriesQuiz>();
}

} // namespace scenes
