/*
 * Translates one frame's model into sentences, bubbles and markers that the screen code can lay
 * out without touching game objects. read_scene() names the view first, because the kind of view
 * decides what is read next: the teacher, class and blackboard for views inside the classroom, the
 * panes and ball for the throw camera. Animator states pass through small word tables, with an
 * empty state standing for a missing object or animator. The order in which lines are added is the
 * order they appear on the stage, so the teacher comes before the class, the blackboard and the
 * ball.
 */
#include "app/terminal/scene_reading.hpp"

#include "app/model/captions.hpp"
#include "platform/animator.hpp"
#include "platform/audio_source.hpp"
#include "platform/camera.hpp"
#include "platform/game_object.hpp"
#include "platform/ui.hpp"
#include "platform/ui_visibility.hpp"
#include "scenes/room_geometry.hpp"
#include "scenes/scene_names.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace terminal {

namespace {

using platform::GameObject;
namespace names = scenes::names;
namespace states = scenes::states;

/// How far an object may be from its rest before it counts as moved.
constexpr float kMovedDistance = 0.05f; // scene units
/// Where the panes stand: the wall of the windows.
using scenes::room::kWindowWallZ;
// The closing sentence of read_ball() spells out four panes, so a different count needs those
// words changed as well.
constexpr int kPanes = names::kPanes;

struct CameraName {
    std::string_view prefix; ///< the camera object's name, or its start
    ViewKind kind;
    std::string_view view;
    std::string_view setting;
};

// Searched from the top and the first matching prefix wins, so a prefix that begins another one
// has to stand after it.
constexpr std::array<CameraName, 6> kCameras{{
    {names::kSchoolCamera, ViewKind::School, "School", "the school at night"},
    {names::kClassroomCamera, ViewKind::Classroom, "Classroom", "from the back of the room"},
    {names::kCinematicPrefix, ViewKind::Cinematic, "Cinematic",
     "the camera glides through the room"},
    {names::kCloseUpPrefix, ViewKind::CloseUp, "Close-up", "close on Quillon"},
    {names::kReactionCameraPrefix, ViewKind::Reaction, "Reaction", "on Quillon"},
    {names::kThrowCamera, ViewKind::Throw, "Throw camera", "the windows and the ball"},
}};

struct StateWords {
    std::string_view state;
    std::string_view words;
};

constexpr std::array<StateWords, 6> kTeacher{{
    {states::kIdle, "Quillon stands at the blackboard"},
    {states::kWave, "Quillon waves at the class"},
    {states::kDab, "Quillon dances"},
    {states::kRulerSlap, "Quillon raises the ruler"},
    {states::kBroom, "Quillon swings a broom"},
    {states::kThrow, "Quillon throws the ball"},
}};

// Consulted by teacher_line() before kTeacher, but just while the teacher's own animator is idle
// or has no state.
constexpr std::array<StateWords, 3> kTeacherBody{{
    {states::kStayStill, "Quillon stands perfectly still"},
    {states::kFinalWin, "Quillon cheers"},
    {states::kFinalFail, "Quillon glares at the class"},
}};

std::string_view state_of(const GameObject* o) {
    if (o == nullptr) {
        return {};
    }
    const auto* a = o->get_component<platform::Animator>();
    return a != nullptr ? a->state() : std::string_view{};
}

// Swaps characters one for one, so "a\nb" becomes "a b". Stage lines and bubbles get a single row
// each, and a line break left in would be drawn as a replacement glyph.
std::string one_line(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

std::string capitalised(std::string s) {
    if (!s.empty()) {
        // The cast matters: toupper() is undefined for negative values, which a plain char holding
        // a UTF-8 byte can have.
        s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    }
    return s;
}

bool visible(const GameObject* o) { return o != nullptr && platform::ui_visible(*o); }

/// The object while it is active in the scene, as a search by name would have found it.
const GameObject* active_or_null(const GameObject* o) {
    return o != nullptr && o->active_in_hierarchy() ? o : nullptr;
}

// With no camera the kind stays None and the camera name empty; with an unlisted camera the kind
// is Other and its name is kept. Both fall through to the scene's name, so "rewards" reads as
// "Rewards".
void name_the_view(const app::FrameModel& model, const std::string& scene, SceneReading& r) {
    if (const platform::Camera* camera = model.camera) {
        r.camera = camera->game_object().name();
        for (const CameraName& c : kCameras) {
            // Searching backwards from position 0 can match just at the start of the name, which
            // makes this a prefix test.
            if (r.camera.rfind(c.prefix, 0) == 0) {
                r.kind = c.kind;
                r.view = c.view;
                r.setting = c.setting;
                return;
            }
        }
        r.kind = ViewKind::Other;
    }
    // A camera of another scene, or none: the screen is named after its scene.
    r.view = !scene.empty() ? capitalised(scene) : std::string("Starting");
}

void read_bubbles(const app::FrameModel& model, SceneReading& r) {
    for (const app::ModelBubble* b : model.bubbles_on_show()) {
        // The id lets bubble_items() tell whether this bubble has the focus.
        r.bubbles.push_back({b->key, one_line(b->answer), b->object->id()});
    }
    // Listed left to right as they stand, which is the order of their keys.
    std::stable_sort(r.bubbles.begin(), r.bubbles.end(),
                     [](const BubbleReading& a, const BubbleReading& b) { return a.key < b.key; });
}

// The panes are gone through before the ball, because the wording for a ball at rest depends on
// how many are loose.
void read_ball(const app::Stage& stage, const platform::Camera* camera, float aspect,
               SceneReading& r) {
    const GameObject* ball = stage.ball();
    int loose = 0;
    for (int p = 1; p <= kPanes; ++p) {
        const GameObject* pane = stage.pane(p);
        if (pane == nullptr || !pane->active_in_hierarchy()) {
            continue;
        }
        const platform::Vec3 rest = app::Stage::pane_rest(p);
        // A pane shifted by 0.04 and not turned is still in place; one shifted by 0.06 has moved.
        // Any rotation that differs from the default counts, however small the shift.
        const bool moved = platform::length(pane->local_position() - rest) > kMovedDistance ||
                           !(pane->local_rotation() == platform::Quat{});
        loose += moved ? 1 : 0;
        if (camera != nullptr) {
            if (auto at = camera->project(pane->world_position(), aspect, 1.0f)) {
                // The picture is projected as `aspect` wide and 1 high, so x is divided by the
                // aspect to reach 0…1: with an aspect of 2, an x of 1.5 becomes 0.75.
                r.markers.push_back({moved ? "▚" : "▦", at->x / aspect, at->y, at->depth});
            }
        }
    }
    if (ball != nullptr && ball->active_in_hierarchy()) {
        const platform::Vec3 at = ball->world_position();
        if (platform::length(at - app::Stage::ball_rest()) <= kMovedDistance) {
            // At its rest position the ball may already be out of sight, so that is asked first;
            // then loose panes tell a ball that has come back from one not yet thrown.
            r.lines.emplace_back(!stage.ball_in_sight() ? "the ball is gone through the window"
                                 : loose == 0              ? "the ball waits on the sill"
                                                           : "the ball is back on the sill");
        } else if (at.z < kWindowWallZ) {
            r.lines.emplace_back("the ball flies at the window");
        } else {
            r.lines.emplace_back("the ball sails out through the window");
        }
        if (camera != nullptr && stage.ball_in_sight()) {
            if (auto p = camera->project(at, aspect, 1.0f)) {
                // Added after the panes, so at equal depth the stable sort below keeps the ball
                // last and it is drawn on top.
                r.markers.push_back({"●", p->x / aspect, p->y, p->depth});
            }
        }
    }
    r.lines.push_back(loose == 0 ? std::string("all four panes in place")
                                 : std::to_string(loose) + " of 4 panes knocked out");
    // Far first, so that nearer markers are drawn over them.
    std::stable_sort(r.markers.begin(), r.markers.end(),
                     [](const Marker& a, const Marker& b) { return a.depth > b.depth; });
    // The upper bound is exclusive: in a picture 30 columns wide, x = 1 would land on column 30,
    // one past the last.
    std::erase_if(r.markers, [](const Marker& m) {
        return m.x < 0.0f || m.x >= 1.0f || m.y < 0.0f || m.y >= 1.0f;
    });
}

// Gives the win or fail state, or an empty string while no active pupil shows either; class_line()
// then falls through to its quiet sentence.
std::string pupils_state(const app::Stage& stage) {
    // The pupils take the round's end together; the first one who shows it speaks for all.
    for (int p = 1; p <= names::kPupils; ++p) {
        const GameObject* pupil = stage.pupil(p);
        if (pupil == nullptr || !pupil->active_in_hierarchy()) {
            continue;
        }
        const std::string_view s = state_of(stage.pupil_body(p));
        if (s == states::kFinalWin || s == states::kFinalFail) {
            return std::string(s);
        }
    }
    return {};
}

bool any_confetti(const app::Stage& stage) {
    // Held in a local so that begin and end belong to the same vector; null entries are fine, as
    // visible() rejects them.
    const std::vector<const GameObject*> bursts = stage.confetti();
    return std::any_of(bursts.begin(), bursts.end(), visible);
}

} // namespace

std::string tune_heard(const app::FrameModel& model) {
    const platform::AudioSource* music = model.music;
    // A music source in the model is expected to have a clip, since its name is read without a
    // check.
    return music != nullptr ? app::Captions::sound_caption(music->clip()->name, music->game_object().name()) : "";
}

// The body's state counts just while the teacher idles: idle with a winning body gives "Quillon
// cheers", but waving with the same body still gives "Quillon waves at the class".
std::string teacher_line(std::string_view state, std::string_view sub) {
    if (state == states::kIdle || state.empty()) {
        for (const StateWords& w : kTeacherBody) {
            if (w.state == sub) {
                return std::string(w.words);
            }
        }
    }
    for (const StateWords& w : kTeacher) {
        if (w.state == state) {
            return std::string(w.words);
        }
    }
    // A state missing from the table is shown by its raw name.
    return "Quillon: " + std::string(state);
}

// Laughter outranks the round's end, so a class that laughs while its pupils show the fail state
// "laughs" rather than "groans".
std::string class_line(std::string_view laugh_state, std::string_view pupils) {
    if (laugh_state == states::kLaugh) {
        return "the class laughs";
    }
    if (laugh_state == states::kLaugh2) {
        return "the class roars with laughter";
    }
    if (pupils == states::kFinalWin) {
        return "the class cheers";
    }
    if (pupils == states::kFinalFail) {
        return "the class groans";
    }
    return "the class sits quietly";
}

SceneReading read_scene(const app::FrameModel& model, float aspect, const std::string& scene) {
    const app::Stage& stage = model.props();
    SceneReading r;
    name_the_view(model, scene, r);
    const GameObject* teacher = active_or_null(stage.teacher());
    r.classroom = teacher != nullptr;
    // The school view gets no sentences even when the teacher is active, because draw_stage()
    // fills that stage with the school's picture instead.
    if (r.classroom && r.kind != ViewKind::School) {
        const std::string_view state = state_of(teacher);
        const std::string_view body = state_of(active_or_null(stage.teacher_body()));
        r.teacher_pose = std::string(state.empty() || state == states::kIdle ? body : state);
        // Without a body state either, the idle pose is named, since draw_stage_lines() leaves the
        // figure out when this is empty.
        if (r.teacher_pose.empty()) {
            r.teacher_pose = std::string(states::kIdle);
        }
        std::string line = teacher_line(state, body);
        if (visible(stage.party_lights())) {
            line += " under the party lights";
        }
        r.lines.push_back(std::move(line));
        // Confetti is mentioned as part of the class's sentence, so without active classmates it
        // goes unsaid.
        if (const GameObject* classmates = active_or_null(stage.classmates())) {
            std::string cl = class_line(state_of(classmates), pupils_state(stage));
            if (any_confetti(stage)) {
                cl += "; confetti rains down";
            }
            r.lines.push_back(std::move(cl));
        }
        if (r.kind != ViewKind::Throw) {
            if (const GameObject* board = stage.board_text(); visible(board)) {
                if (const auto* t = board->get_component<platform::Text3D>()) {
                    r.lines.push_back("Blackboard: " + one_line(t->text()));
                }
            }
        }
    }
    // Stands outside the classroom test, so the ball and panes are read even when no teacher is
    // active.
    if (r.kind == ViewKind::Throw) {
        read_ball(stage, model.camera, aspect, r);
    }
    read_bubbles(model, r);
    return r;
}

} // namespace terminal
