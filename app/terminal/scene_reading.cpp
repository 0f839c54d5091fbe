#include "app/terminal/scene_reading.hpp"

#include "platform/animator.hpp"
#include "platform/camera.hpp"
#include "platform/game_object.hpp"
#include "platform/ui.hpp"
#include "platform/ui_visibility.hpp"
#include "reactions/window_ball.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace terminal {

namespace {

using platform::GameObject;

/// How far an object may be from its rest before it counts as moved.
constexpr float kMovedDistance = 0.05f; // scene units
/// Where the panes stand: the wall of the windows.
constexpr float kWindowWallZ = 8.0f; // scene units
constexpr int kPanes = 4;

struct CameraName {
    std::string_view prefix; ///< the camera object's name, or its start
    ViewKind kind;
    std::string_view view;
    std::string_view setting;
};

constexpr std::array<CameraName, 6> kCameras{{
    {"SchoolCamera", ViewKind::School, "School", "the school at night"},
    {"ClassroomBackCamera", ViewKind::Classroom, "Classroom", "from the back of the room"},
    {"Cinematic", ViewKind::Cinematic, "Cinematic", "the camera glides through the room"},
    {"CloseUp", ViewKind::CloseUp, "Close-up", "close on Quillon"},
    {"ReactionCamera", ViewKind::Reaction, "Reaction", "on Quillon"},
    {"ThrowCamera", ViewKind::Throw, "Throw camera", "the windows and the ball"},
}};

struct StateWords {
    std::string_view state;
    std::string_view words;
};

constexpr std::array<StateWords, 6> kTeacher{{
    {"Idle", "Quillon stands at the blackboard"},
    {"Wave", "Quillon waves at the class"},
    {"Dab", "Quillon dances"},
    {"RulerSlap", "Quillon raises the ruler"},
    {"Broom", "Quillon swings a broom"},
    {"Throw", "Quillon throws the ball"},
}};

constexpr std::array<StateWords, 3> kTeacherBody{{
    {"StayStill", "Quillon stands perfectly still"},
    {"FinalWin", "Quillon cheers"},
    {"FinalFail", "Quillon glares at the class"},
}};

std::string_view state_of(const GameObject* o) {
    if (o == nullptr) {
        return {};
    }
    const auto* a = o->get_component<platform::Animator>();
    return a != nullptr ? a->state() : std::string_view{};
}

std::string one_line(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

std::string capitalised(std::string s) {
    if (!s.empty()) {
        s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    }
    return s;
}

bool visible(const GameObject* o) { return o != nullptr && platform::ui_visible(*o); }

void name_the_view(const platform::Engine& engine, SceneReading& r) {
    const std::vector<platform::Camera*> cameras = engine.cameras_in_render_order();
    if (!cameras.empty()) {
        r.camera = cameras.back()->game_object().name();
        for (const CameraName& c : kCameras) {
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
    const int scene = engine.current_scene();
    r.view = scene >= 0 ? capitalised(engine.scene_name(scene)) : std::string("Starting");
}

void read_bubbles(const platform::Engine& engine, SceneReading& r) {
    for (GameObject* root : engine.roots()) {
        if (root->name().rfind("Bubbles ", 0) != 0 || !visible(root)) {
            continue;
        }
        int number = 0;
        for (GameObject* bubble : root->children()) {
            ++number;
            if (!visible(bubble)) {
                continue;
            }
            std::string text;
            if (GameObject* answer = bubble->find_descendant("Answer")) {
                if (const auto* t = answer->get_component<platform::Text3D>()) {
                    text = one_line(t->text());
                }
            }
            r.bubbles.push_back({number, std::move(text), bubble->id()});
        }
    }
}

void read_ball(const platform::Engine& engine, const platform::Camera* camera, float aspect,
               SceneReading& r) {
    const GameObject* ball = engine.find("Ball");
    int loose = 0;
    for (int p = 1; p <= kPanes; ++p) {
        const GameObject* pane = engine.find("Window" + std::to_string(p));
        if (pane == nullptr) {
            continue;
        }
        const platform::Vec3 rest = p % 2 == 1 ? game::kOddPaneRest : game::kEvenPaneRest;
        const bool moved = platform::length(pane->local_position() - rest) > kMovedDistance ||
                           !(pane->local_rotation() == platform::Quat{});
        loose += moved ? 1 : 0;
        if (camera != nullptr) {
            if (auto at = camera->project(pane->world_position(), aspect, 1.0f)) {
                r.markers.push_back({moved ? "▚" : "▦", at->x / aspect, at->y, at->depth});
            }
        }
    }
    if (ball != nullptr) {
        const platform::Vec3 at = ball->world_position();
        if (platform::length(at - game::kBallRestPosition) <= kMovedDistance) {
            r.lines.emplace_back(loose == 0 ? "the ball waits on the sill"
                                            : "the ball is back on the sill");
        } else if (at.z < kWindowWallZ) {
            r.lines.emplace_back("the ball flies at the window");
        } else {
            r.lines.emplace_back("the ball sails out through the window");
        }
        if (camera != nullptr) {
            if (auto p = camera->project(at, aspect, 1.0f)) {
                r.markers.push_back({"●", p->x / aspect, p->y, p->depth});
            }
        }
    }
    r.lines.push_back(loose == 0 ? std::string("all four panes in place")
                                 : std::to_string(loose) + " of 4 panes knocked out");
    // Far first, so that nearer markers are drawn over them.
    std::stable_sort(r.markers.begin(), r.markers.end(),
                     [](const Marker& a, const Marker& b) { return a.depth > b.depth; });
    std::erase_if(r.markers, [](const Marker& m) {
        return m.x < 0.0f || m.x >= 1.0f || m.y < 0.0f || m.y >= 1.0f;
    });
}

std::string pupils_state(const platform::Engine& engine) {
    // The pupils take the round's end together; the first one who shows it speaks for all.
    for (int p = 1; p <= 4; ++p) {
        const GameObject* pupil = engine.find("Pupil" + std::to_string(p));
        if (pupil == nullptr) {
            continue;
        }
        const std::string_view s = state_of(pupil->find_descendant("Body"));
        if (s == "FinalWin" || s == "FinalFail") {
            return std::string(s);
        }
    }
    return {};
}

bool any_confetti(const platform::Engine& engine) {
    for (GameObject* root : engine.roots()) {
        if (root->name().rfind("WinConfetti", 0) == 0 && visible(root)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string teacher_line(std::string_view state, std::string_view sub) {
    if (state == "Idle" || state.empty()) {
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
    return "Quillon: " + std::string(state);
}

std::string class_line(std::string_view laugh_state, std::string_view pupils) {
    if (laugh_state == "Laugh") {
        return "the class laughs";
    }
    if (laugh_state == "Laugh2") {
        return "the class roars with laughter";
    }
    if (pupils == "FinalWin") {
        return "the class cheers";
    }
    if (pupils == "FinalFail") {
        return "the class groans";
    }
    return "the class sits quietly";
}

SceneReading read_scene(const platform::Engine& engine, float aspect) {
    SceneReading r;
    name_the_view(engine, r);
    const GameObject* teacher = engine.find("Quillon");
    r.classroom = teacher != nullptr;
    if (r.classroom && r.kind != ViewKind::School) {
        std::string line = teacher_line(state_of(teacher), state_of(engine.find("QuillonBody")));
        if (visible(engine.find("PartyLights"))) {
            line += " under the party lights";
        }
        r.lines.push_back(std::move(line));
        if (const GameObject* classmates = engine.find("Classmates")) {
            std::string cl = class_line(state_of(classmates), pupils_state(engine));
            if (any_confetti(engine)) {
                cl += "; confetti rains down";
            }
            r.lines.push_back(std::move(cl));
        }
        if (r.kind != ViewKind::Throw) {
            if (const GameObject* board = engine.find("BlackBoardText"); visible(board)) {
                if (const auto* t = board->get_component<platform::Text3D>()) {
                    r.lines.push_back("Blackboard: " + one_line(t->text()));
                }
            }
        }
    }
    if (r.kind == ViewKind::Throw) {
        const std::vector<platform::Camera*> cameras = engine.cameras_in_render_order();
        read_ball(engine, cameras.back(), aspect, r);
    }
    read_bubbles(engine, r);
    return r;
}

} // namespace terminal
