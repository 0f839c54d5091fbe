/*
 * Resolves the scene's props to handles once per scene load and answers questions about the scene
 * from them. update() compares the engine's load count with the stored one and runs resolve() when
 * they differ; resolve() finds props through a temporary name index and takes the bubbles and end
 * panels from a ClassroomBoard. The queries read those handles and test activity or visibility at
 * the moment of the call, so they follow changes within a scene but need update() first after a
 * load.
 */
#include "app/model/stage.hpp"

#include "app/model/classroom_board.hpp"

#include "platform/camera.hpp"
#include "platform/ui.hpp"
#include "platform/ui_visibility.hpp"
#include "reactions/window_ball.hpp"

#include <algorithm>
#include <map>
#include <string_view>

namespace app {

namespace {

namespace names = scenes::names;
using platform::GameObject;
using platform::Handle;

/// Every object of the scene by name, the first in scene order, inactive ones included (the
/// party lights and the bubbles start hidden).
void index_names(GameObject& o, std::map<std::string, GameObject*, std::less<>>& out) {
    // try_emplace leaves an existing entry alone, and a parent goes in before its children, so of
    // two objects with one name the earlier in the walk is the one found.
    out.try_emplace(o.name(), &o);
    for (GameObject* child : o.children()) {
        index_names(*child, out);
    }
}

GameObject* child_named(const GameObject& parent, std::string_view name) {
    for (GameObject* child : parent.children()) {
        if (child->name() == name) {
            return child;
        }
    }
    return nullptr;
}

// Turns a number counted from 1 into a pointer, or nullptr when out of range. With size 4, 1 to 4
// give items[0] to items[3] and 5 gives nullptr. The lower bound is what stops 0, which would pass
// the size test and reach items[-1].
template <class T> const T* at_index(const T* items, std::size_t size, int one_based) {
    return one_based >= 1 && static_cast<std::size_t>(one_based) <= size ? &items[one_based - 1]
                                                                         : nullptr;
}

} // namespace

// Reads the text component at each call, so a refilled bubble shows its new answer without another
// resolve(). A missing child or a child without a Text3D gives an empty string.
std::string StageBubble::answer_text() const {
    const GameObject* a = answer.get();
    const auto* text = a != nullptr ? a->get_component<platform::Text3D>() : nullptr;
    return text != nullptr ? text->text() : std::string();
}

void Stage::update(const platform::Engine& engine) {
    // loads_ starts at the largest 64-bit value, so the first call resolves even when the engine's
    // count is still 0.
    if (engine.scene_loads() != loads_) {
        resolve(engine);
    }
}

void Stage::resolve(const platform::Engine& engine) {
    loads_ = engine.scene_loads();
    // Holds raw pointers and lives only for this call; what the stage keeps are handles. The
    // transparent std::less<> lets find() take a string_view without building a string.
    std::map<std::string, GameObject*, std::less<>> by_name;
    for (GameObject* root : engine.roots()) {
        index_names(*root, by_name);
    }
    const auto find = [&](std::string_view name) -> Handle<GameObject> {
        const auto it = by_name.find(name);
        // A name the scene lacks gives an empty handle, which also replaces the one kept from the
        // scene before.
        return it != by_name.end() ? Handle<GameObject>(it->second) : Handle<GameObject>();
    };
    teacher_ = find(names::kTeacher);
    teacher_body_ = find(names::kTeacherBody);
    ruler_ = find(names::kRuler);
    hit_fx_ = find(names::kHitFx);
    classmates_ = find(names::kClassmates);
    party_lights_ = find(names::kPartyLights);
    board_text_ = find(names::kBoardText);
    ball_ = find(names::kBall);
    for (int p = 1; p <= names::kPupils; ++p) {
        const auto i = static_cast<std::size_t>(p - 1);
        pupils_[i] = find(names::pupil(p));
        const GameObject* pupil = pupils_[i].get();
        // Looked up under its own pupil because the bodies share one name: the index would give
        // the first body for every pupil.
        pupil_bodies_[i] = pupil != nullptr
                               ? Handle<GameObject>(child_named(*pupil, names::kPupilBody))
                               : Handle<GameObject>();
    }
    for (int p = 1; p <= names::kPanes; ++p) {
        panes_[static_cast<std::size_t>(p - 1)] = find(names::pane(p));
    }
    // As many bursts as the scene makes, so none is left unpainted when the scene adds one.
    confetti_.clear();
    // The numbering must have no gaps: with bursts 1, 2 and 4 the loop stops at 3 and never
    // reaches 4.
    for (int c = 1;; ++c) {
        Handle<GameObject> burst = find(names::confetti(c));
        if (!burst.exists()) {
            break;
        }
        confetti_.push_back(burst);
    }
    // The bubbles are the classroom's own, as its controller's lists hold them.
    groups_.clear();
    const ClassroomBoard board = ClassroomBoard::read(engine);
    for (std::size_t q = 0; q < ClassroomBoard::kQuestions; ++q) {
        // Skipping a missing group can leave groups_ shorter than kQuestions, so a position in it
        // is not a question number. group() and bubble() search by the stored number for that
        // reason.
        if (!board.groups[q].exists()) {
            continue;
        }
        const int question = static_cast<int>(q + 1);
        StageGroup row{question, board.groups[q], {}};
        for (std::size_t k = 0; k < ClassroomBoard::kBubbles; ++k) {
            if (GameObject* b = board.bubbles[q][k].get()) {
                // The answer is taken from the bubble's first child, so the order of its children
                // matters. The count is tested before child(0) is asked for.
                row.bubbles.push_back({question, static_cast<int>(k + 1), Handle<GameObject>(b),
                                       Handle<GameObject>(b->child_count() > 0 ? &b->child(0) : nullptr)});
            }
        }
        groups_.push_back(std::move(row));
    }
    win_panel_ = board.win_panel;
    game_over_panel_ = board.game_over_panel;
}

// One visible panel is enough, and a missing panel counts as not up.
bool Stage::end_panel_up() const {
    const GameObject* win = win_panel_.get();
    const GameObject* over = game_over_panel_.get();
    return (win != nullptr && platform::ui_visible(*win)) ||
           (over != nullptr && platform::ui_visible(*over));
}

// nullptr covers two cases: p is out of range, or the handle's object is gone. pupil_body() and
// pane() work the same way.
const GameObject* Stage::pupil(int p) const {
    const auto* h = at_index(pupils_.data(), pupils_.size(), p);
    return h != nullptr ? h->get() : nullptr;
}

const GameObject* Stage::pupil_body(int p) const {
    const auto* h = at_index(pupil_bodies_.data(), pupil_bodies_.size(), p);
    return h != nullptr ? h->get() : nullptr;
}

const GameObject* Stage::pane(int p) const {
    const auto* h = at_index(panes_.data(), panes_.size(), p);
    return h != nullptr ? h->get() : nullptr;
}

platform::Vec3 Stage::pane_rest(int p) {
    // Panes share two rest positions: 1 and 3 take the odd one, 2 and 4 the even one.
    return p % 2 == 1 ? game::kOddPaneRest : game::kEvenPaneRest;
}

platform::Vec3 Stage::ball_rest() { return game::kBallRestPosition; }

bool Stage::ball_in_sight() const {
    const GameObject* ball = ball_.get();
    if (ball == nullptr || !ball->active_in_hierarchy()) {
        return false;
    }
    const auto* flight = ball->get_component<game::WindowBall>();
    // An active ball without a WindowBall counts as in sight; with one, it is out of sight for as
    // long as landed() holds.
    return flight == nullptr || !flight->landed();
}

std::vector<const GameObject*> Stage::confetti() const {
    std::vector<const GameObject*> out;
    for (const auto& h : confetti_) {
        if (const GameObject* o = h.get()) {
            out.push_back(o);
        }
    }
    return out;
}

bool Stage::is_confetti(const GameObject* o) const {
    // The null test is needed because a burst that is gone also reads as nullptr and would match a
    // null `o`.
    return o != nullptr && std::any_of(confetti_.begin(), confetti_.end(),
                                       [&](const auto& h) { return h.get() == o; });
}

// The pointers lead into groups_, which the next resolve() clears, so they must not be kept across
// an update() that finds a new scene.
std::vector<const StageBubble*> Stage::bubbles_on_show() const {
    std::vector<const StageBubble*> out;
    for (const StageGroup& g : groups_) {
        const GameObject* group = g.object.get();
        // A hidden group rules out its bubbles at once, without testing each.
        if (group == nullptr || !platform::ui_visible(*group)) {
            continue;
        }
        for (const StageBubble& b : g.bubbles) {
            const GameObject* o = b.object.get();
            if (o != nullptr && platform::ui_visible(*o)) {
                out.push_back(&b);
            }
        }
    }
    return out;
}

const StageGroup* Stage::group(int question) const {
    for (const StageGroup& g : groups_) {
        if (g.question == question) {
            return &g;
        }
    }
    return nullptr;
}

const StageBubble* Stage::bubble(int question, int number) const {
    for (const StageGroup& g : groups_) {
        if (g.question == question) {
            return at_index(g.bubbles.data(), g.bubbles.size(), number);
        }
    }
    return nullptr;
}

const StageBubble* Stage::bubble_of(platform::ObjectId id) const {
    for (const StageGroup& g : groups_) {
        for (const StageBubble& b : g.bubbles) {
            // The id alone does not settle it: exists() keeps a bubble whose object is gone from
            // being returned.
            if (b.object.id() == id && b.object.exists()) {
                return &b;
            }
        }
    }
    return nullptr;
}

const platform::Camera* Stage::view_camera(const platform::Engine& engine) {
    const std::vector<platform::Camera*> cameras = engine.cameras_in_render_order();
    // back() is undefined on an empty vector, so a scene without cameras is answered first.
    return cameras.empty() ? nullptr : cameras.back();
}

} // namespace app
