/*
 * Gathers one frame's picture of the scene for its readers, and remembers between frames what the
 * scene may no longer show. The journal listener `heard` notes taps, round ends, the scare and
 * interstitials as they come; `build` merges those notes with what it reads from the board, stage,
 * cameras and audio. `model` runs `build` again once the frame or scene load count has moved on,
 * while the UI list waits for the first call of `ui`. Both paths share the board, re-read after a
 * scene load, and the remembered keys and targets, which `build` writes and `answer_at` reads.
 */
#include "app/model/frame_model.hpp"

#include "classroom/gmanager.hpp"
#include "platform/audio_source.hpp"
#include "platform/camera.hpp"
#include "platform/physics.hpp"
#include "platform/ui_visibility.hpp"
#include "reactions/camera_shake.hpp"
#include "scenes/scene_names.hpp"

#include <algorithm>
#include <cmath>
#include <span>

namespace app {

namespace {

namespace names = scenes::names;
using platform::GameObject;
using platform::Handle;

constexpr float kFullyShown = 0.99f; // a panel's scale once it has grown in


// A handle with no object behind it counts as not visible, so panels the current scene lacks need
// no check of their own.
bool visible(const Handle<GameObject>& h) {
    const GameObject* o = h.get();
    return o != nullptr && platform::ui_visible(*o);
}



/// The square about a bubble on the canvas, as the view camera shows the picture: its
/// collider's centre and reach projected at the picture's shape.
std::optional<platform::UiRect> target_of(const GameObject& bubble, const platform::Camera& camera,
                                          float aspect) {
    const auto* collider = bubble.get_component<platform::Collider>();
    if (collider == nullptr) {
        return std::nullopt;
    }
    const platform::Vec3 centre = bubble.to_world(collider->center());
    const platform::Vec3 half = collider->half_extents();
    // A sphere reaches by its radius, another shape by its longest half side, so the square covers
    // the collider's widest extent.
    const float local_reach = collider->shape() == platform::ColliderShape::Sphere
                                  ? collider->radius()
                                  : std::max({half.x, half.y, half.z});
    // The reach is measured between two points taken to world space, so the bubble's own scale is
    // in it.
    const float reach = platform::length(
        bubble.to_world(collider->center() + platform::Vec3{local_reach, 0, 0}) - centre);
    constexpr float kHeight = platform::kCanvasSize;
    const float width = kHeight * aspect;
    // Laying the reach along the camera's right puts the second point beside the centre in the
    // picture, whichever way the bubble itself is turned.
    const platform::Vec3 side =
        platform::rotate(camera.game_object().world_rotation(), {reach, 0, 0});
    const auto at = camera.project(centre, width, kHeight);
    const auto edge = camera.project(centre + side, width, kHeight);
    // Both points must project; with one of them missing there is no size to give, so the bubble
    // has no target.
    if (!at || !edge) {
        return std::nullopt;
    }
    // The picture is `aspect` times as wide as the canvas, so x values are squeezed and y values
    // kept. At aspect 2, a radius of 40 gives `rx` 20: a box 40 wide and 80 tall on the canvas,
    // which is square again once stretched to the picture.
    const float r = std::abs(edge->x - at->x); // in picture units, as tall as the canvas
    const float cx = at->x / width * platform::kCanvasSize;
    const float rx = r / width * platform::kCanvasSize;
    return platform::UiRect{cx - rx, at->y - r, 2 * rx, 2 * r};
}

/// Numbers a question's bubbles 1 to 5 left to right as the camera shows them: by how far each
/// lies along the camera's right. The order on screen is the same through any lens, so the
/// keys agree with the picture in every front end and at every aspect. Without a camera the
/// keys are the bubbles' places.
void number_left_to_right(std::span<ModelBubble> group, const platform::Camera* camera) {
    // The caller has already set each key to the bubble's place, so leaving here keeps that
    // numbering.
    if (camera == nullptr) {
        return;
    }
    const platform::GameObject& eye = camera->game_object();
    const platform::Vec3 right = platform::rotate(eye.world_rotation(), {1, 0, 0});
    const platform::Vec3 from = eye.world_position();
    auto across = [&](const ModelBubble& b) {
        return platform::dot(b.object->world_position() - from, right);
    };
    // Pointers are sorted, not the bubbles, because the model's list must stay in place order.
    // Three bubbles lying at 2.0, -1.0 and 0.5 along the camera's right get keys 3, 1 and 2 where
    // they stand.
    std::vector<ModelBubble*> order;
    for (ModelBubble& b : group) {
        order.push_back(&b);
    }
    // Stable, so bubbles equally far across keep their place order and the keys don't swap from
    // frame to frame.
    std::stable_sort(order.begin(), order.end(), [&](const ModelBubble* a, const ModelBubble* b) {
        return across(*a) < across(*b);
    });
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i]->key = static_cast<int>(i + 1);
    }
}

/// The game's final score while an end panel is on show, as the win panel's label has it.
std::optional<FinalScore> final_score_of(const ClassroomBoard& board) {
    const GameObject* label = board.final_score.get();
    const auto* text = label != nullptr ? label->get_component<platform::UIText>() : nullptr;
    if (text == nullptr) {
        return std::nullopt;
    }
    // The words and box come from the one label whichever panel is up; the scale comes from the
    // panel found visible, the win panel being tried first.
    for (const Handle<GameObject>* panel : {&board.win_panel, &board.game_over_panel}) {
        if (visible(*panel)) {
            return FinalScore{text->text(), text->rect(), platform::world_scale(*panel->get()),
                              platform::ui_visible(*label), label};
        }
    }
    return std::nullopt;
}

/// The pose `camera`'s view is drawn at. The shake jitters one placement (a rig the reaction
/// cameras hang from); with `still`, a camera on it or under it is drawn from where it would be
/// with the placement at rest.
ViewPose drawn_pose(const platform::Camera& camera, bool still) {
    const GameObject& eye = camera.game_object();
    ViewPose pose{eye.world_position(), eye.world_rotation()};
    const GameObject* shaken = game::CameraShake::camTransform.get();
    if (!still || shaken == nullptr) {
        return pose;
    }
    // Climbs from the camera through its parents; if the shaken placement isn't among them, the
    // shake doesn't move this camera and the pose stays as read.
    for (const GameObject* o = &eye; o != nullptr; o = o->parent()) {
        if (o == shaken) {
            const platform::Vec3 at = shaken->local_position();
            // The offset is in the placement's parent space, so the shift is taken as the
            // difference of two points in world space. Under an unrotated parent of scale 2, an
            // offset of 0.1 moves the camera 0.2, and 0.2 is taken off. The rotation is left
            // alone.
            const platform::Vec3 rest = at - game::CameraShake::offset();
            const GameObject* above = shaken->parent();
            pose.position = pose.position -
                            (above != nullptr ? above->to_world(at) - above->to_world(rest) : at - rest);
            break;
        }
    }
    return pose;
}

ClassroomPieces pieces_of(const ClassroomBoard& board) {
    return {board.score_label.get(), board.verdict_badge.get(), board.tick.get(), board.cross.get()};
}

} // namespace

// Fills a mutable cache from a const method. `build` only clears the flag, so the list is walked
// at most once per build, and pointers into it from `button_at` or `button_named` go stale at the
// next walk. Before the first build there is no engine and the list is empty.
const std::vector<platform::UiPiece>& FrameModel::ui() const {
    if (!ui_walked_) {
        ui_.clear();
        if (engine_ != nullptr) {
            platform::walk_ui(engine_->roots(), engine_->ui_pixels(), [this](const platform::UiPiece& piece) {
                ui_.push_back(piece);
                return false;
            });
        }
        ui_walked_ = true;
    }
    return ui_;
}

std::vector<const ModelBubble*> FrameModel::bubbles_on_show() const {
    std::vector<const ModelBubble*> out;
    for (const ModelBubble& b : bubbles) {
        if (b.on_show) {
            out.push_back(&b);
        }
    }
    // The source list is in place order, so the keys need a sort of their own within each
    // question.
    std::stable_sort(out.begin(), out.end(), [](const ModelBubble* a, const ModelBubble* b) {
        return a->question != b->question ? a->question < b->question : a->key < b->key;
    });
    return out;
}

// Keys repeat from question to question; should two groups be on show, the lower question answers.
const ModelBubble* FrameModel::bubble_for_key(int key) const {
    for (const ModelBubble& b : bubbles) {
        if (b.on_show && b.key == key) {
            return &b;
        }
    }
    return nullptr;
}

const ModelBubble* FrameModel::bubble_of(platform::ObjectId id) const {
    for (const ModelBubble& b : bubbles) {
        if (b.object != nullptr && b.object->id() == id) {
            return &b;
        }
    }
    return nullptr;
}

const ModelBubble* FrameModel::bubble(int question, int place) const {
    for (const ModelBubble& b : bubbles) {
        if (b.question == question && b.place == place) {
            return &b;
        }
    }
    return nullptr;
}

// Starts from each place being its own key, so a bubble not in the model keeps its place number.
// Keys 3, 1, 2, 5, 4 for places 1 to 5 give the row 2, 3, 1, 5, 4.
std::array<int, 5> FrameModel::places_by_key(int question) const {
    std::array<int, 5> places{1, 2, 3, 4, 5};
    std::array<int, 5> keys{1, 2, 3, 4, 5};
    for (const ModelBubble& b : bubbles) {
        if (b.question == question && b.place >= 1 && b.place <= 5) {
            keys[static_cast<std::size_t>(b.place - 1)] = b.key;
        }
    }
    std::stable_sort(places.begin(), places.end(), [&](int a, int b) {
        return keys[static_cast<std::size_t>(a - 1)] < keys[static_cast<std::size_t>(b - 1)];
    });
    return places;
}

// Searches backwards because the list is in drawing order: the last button drawn over the point is
// the one on top.
const platform::UiPiece* FrameModel::button_at(float x, float y) const {
    for (auto it = ui().rbegin(); it != ui().rend(); ++it) {
        if (it->kind == platform::UiPiece::Kind::Button && platform::canvas_contains(it->rect, x, y)) {
            return &*it;
        }
    }
    return nullptr;
}

const platform::UiPiece* FrameModel::button_named(std::string_view name) const {
    for (const platform::UiPiece& piece : ui()) {
        if (piece.kind == platform::UiPiece::Kind::Button && piece.object->name() == name) {
            return &piece;
        }
    }
    return nullptr;
}

// The first visible piece of that name decides; none visible means false.
bool FrameModel::fully_shown(std::string_view name) const {
    for (const platform::UiPiece& piece : ui()) {
        if (piece.object->name() == name) {
            return piece.scale >= kFullyShown;
        }
    }
    return false;
}

FrameModelBuilder::FrameModelBuilder(platform::Engine& engine, const RoundWatch* watch)
    : engine_(engine), watch_(watch) {
    using K = platform::EffectKind;
    // The callback holds `this`, so the builder must stay where it is while subscribed; the
    // destructor takes the listener off before the members go.
    listener_ = engine_.journal().subscribe([this](const platform::Effect& e) { heard(e); },
                                            {K::Tapped, K::TriggerSet, K::ObjectActivated,
                                             K::AdRequested, K::SceneLoaded});
    // Points into this same builder, so `props` can be read before the first build and holds as
    // long as the builder does.
    model_.props_ = &stage_;
}

FrameModelBuilder::~FrameModelBuilder() { engine_.journal().unsubscribe(listener_); }

void FrameModelBuilder::heard(const platform::Effect& e) {
    using K = platform::EffectKind;
    // The new scene starts with no reaction, answer, round end or scare. The interstitial's time
    // is kept, so it carries over a scene load.
    if (e.kind == K::SceneLoaded) {
        reaction_ = 0;
        answered_.reset();
        round_end_.reset();
        scare_since_.reset();
        return;
    }
    if (e.kind == K::AdRequested) {
        interstitial_since_ = e.time;
        return;
    }
    // The ids below are compared with the board's, so the board must belong to the scene now
    // loaded.
    if (engine_.scene_loads() != resolved_at_) {
        resolve();
    }
    switch (e.kind) {
    case K::Tapped:
        // The board counts questions and bubbles from 0, the model from 1. A later tap on a bubble
        // replaces the answer before it.
        if (const auto found = board_.find_bubble(e.object)) {
            reaction_ = static_cast<int>(found->first + 1);
            answered_ = answer_at(found->first, found->second, e.time);
        }
        break;
    case K::TriggerSet:
        // The game ends a round by sending in one of its two end panels.
        if (e.detail == scenes::triggers::kGo && e.object.generation != 0 &&
            (e.object == board_.win_panel.id() || e.object == board_.game_over_panel.id())) {
            // The score is copied at this effect, so the recorded result stays put whatever the
            // running count does afterwards. The generation test keeps an id of generation 0 from
            // being taken for a panel.
            round_end_ = RoundEnd{e.object == board_.win_panel.id(),
                                  static_cast<int>(game::Gmanager::score), e.time};
        }
        break;
    case K::ObjectActivated:
        if (board_.scare_panel.assigned() && e.object == board_.scare_panel.id()) {
            scare_since_ = e.time;
        }
        break;
    default: break;
    }
}

// Runs while the tap is being heard, so the text and tag are the bubble's at that moment. With `q`
// 2, `k` 0 and a remembered key of 4, it gives question 3, place 1, key 4, colour 0.
Answered FrameModelBuilder::answer_at(std::size_t q, std::size_t k, double at) const {
    Answered a;
    a.question = static_cast<int>(q + 1);
    a.place = static_cast<int>(k + 1);
    a.colour = static_cast<int>(k);
    a.at = at;
    // The numbers and squares the player last saw, if a frame of this scene was read.
    const bool seen = keys_scene_ == engine_.scene_loads();
    // Zero means the question has not been numbered in this scene, and the place stands in for the
    // key.
    const int key = seen ? keys_[q][k] : 0;
    a.key = key != 0 ? key : a.place;
    if (seen) {
        a.where = targets_[q][k];
    }
    if (const GameObject* o = board_.bubbles[q][k].get()) {
        a.answer = shown_answer(*o);
        a.right = o->tag() == scenes::tags::kRightAnswer;
    }
    return a;
}

// Const over mutable members, since both the listener and the const `model` may be first to need
// the board. The load count starts at its largest value, so the first comparison leads to a read.
void FrameModelBuilder::resolve() const {
    resolved_at_ = engine_.scene_loads();
    board_ = ClassroomBoard::read(engine_);
}

// The load count is checked beside the frame number, so a scene loaded after a build in the same
// frame still gets a fresh model. The same object is refilled in place: a reference stays good,
// but its contents change.
const FrameModel& FrameModelBuilder::model() const {
    if (!built_ || built_frame_ != engine_.frame() || model_.scene_loads != engine_.scene_loads()) {
        build();
        built_ = true;
        built_frame_ = engine_.frame();
    }
    return model_;
}

void FrameModelBuilder::build() const {
    if (engine_.scene_loads() != resolved_at_) {
        resolve();
    }
    // Numbers and squares from the scene before must not pass for this one's; `answer_at` checks
    // the same stamp before using them.
    if (keys_scene_ != engine_.scene_loads()) {
        keys_ = {};
        targets_ = {};
        keys_scene_ = engine_.scene_loads();
    }
    // Must come before the moments, which ask the stage whether the classroom is on show.
    stage_.update(engine_);
    FrameModel& m = model_;
    m.time = engine_.time();
    m.frame = engine_.frame();
    m.scene_loads = engine_.scene_loads();
    m.choices = choices_ ? choices_->get() : scenes::PlayerChoices{};
    m.engine_ = &engine_;
    m.ui_walked_ = false;
    const std::vector<platform::Camera*> cameras = engine_.cameras_in_render_order();
    // The last camera in render order draws over the others, so its view is the one taken.
    m.camera = cameras.empty() ? nullptr : cameras.back();
    m.drawn_view.reset();
    if (m.camera != nullptr) {
        m.drawn_view = drawn_pose(*m.camera, m.choices.reduced_motion);
    }
    m.music = nullptr;
    for (const platform::AudioSource* a : engine_.audio_sources()) {
        if (a->music() && a->live() && a->is_playing() && a->clip() &&
            (m.music == nullptr || a->started_at() > m.music->started_at())) {
            m.music = a;
        }
    }
    const int scene = engine_.current_scene();
    m.scene_name = scene >= 0 ? engine_.scene_name(scene) : std::string();

    Moments& mo = m.moments;
    // Starts from nothing each build; whatever must outlast a frame is kept in the builder and
    // copied in below.
    mo = {};
    mo.classroom = stage_.classroom();
    mo.menu = visible(board_.menu_panel);
    mo.lesson = visible(board_.lesson_panel);
    m.bubbles.clear();
    // Without the game's manager object the loop doesn't run, and the bubble list stays empty.
    for (std::size_t q = 0; board_.gmanager.exists() && q < ClassroomBoard::kQuestions; ++q) {
        const int question = static_cast<int>(q + 1);
        const bool group_up = visible(board_.groups[q]);
        if (const GameObject* panel = board_.question_panels[q].get();
            panel != nullptr && platform::ui_visible(*panel)) {
            mo.question = question;
            mo.question_shrunk = platform::world_scale(*panel) < kFullyShown;
        }
        const std::size_t group_start = m.bubbles.size();
        for (std::size_t k = 0; k < ClassroomBoard::kBubbles; ++k) {
            const GameObject* o = board_.bubbles[q][k].get();
            if (o == nullptr) {
                // A missing bubble is skipped, which leaves the group short of five; such a group
                // is neither renumbered nor given remembered keys, and its keys stay equal to the
                // places.
                continue;
            }
            ModelBubble b;
            b.question = question;
            b.place = static_cast<int>(k + 1);
            b.key = b.place;
            b.object = o;
            b.answer = shown_answer(*o);
            b.right = o->tag() == scenes::tags::kRightAnswer;
            b.on_show = group_up && platform::ui_visible(*o);
            if (b.on_show && m.camera != nullptr) {
                b.target = target_of(*o, *m.camera, engine_.picture_aspect());
            }
            if (b.on_show) {
                mo.bubbles_up = question;
            }
            m.bubbles.push_back(std::move(b));
        }
        // Taken after the group's last push, since growing the vector may move its bubbles and
        // leave an earlier span dangling.
        const std::span<ModelBubble> group = std::span(m.bubbles).subspan(group_start);
        if (group_up && group.size() == ClassroomBoard::kBubbles) {
            number_left_to_right(group, m.camera);
            for (const ModelBubble& b : group) {
                // Remembered under the place, not the key, so `answer_at` can find them by the
                // tapped bubble's index.
                keys_[q][static_cast<std::size_t>(b.place - 1)] = b.key;
                targets_[q][static_cast<std::size_t>(b.place - 1)] = b.target;
            }
        } else if (group.size() == ClassroomBoard::kBubbles) {
            for (ModelBubble& b : group) {
                // The group is hidden, perhaps with another camera in use, so its last shown
                // numbers are kept rather than worked out afresh.
                const int kept = keys_[q][static_cast<std::size_t>(b.place - 1)];
                b.key = kept != 0 ? kept : b.place;
            }
        }
    }
    // After an answer to question 2, its panel or bubbles still being up leaves the reaction
    // alone; the panel of question 3, or bubbles of another question, ends it.
    if ((mo.bubbles_up != 0 && mo.bubbles_up != reaction_) ||
        (mo.question != 0 && mo.question > reaction_ && reaction_ != 0)) {
        reaction_ = 0; // the next question is asked
    }
    // Held back while bubbles are still on show, so the reaction begins for readers once the
    // answered group has gone.
    mo.reaction = mo.bubbles_up == 0 ? reaction_ : 0;
    if (watch_ != nullptr) {
        const auto& hint = watch_->hinted_bubble();
        mo.hint = hint ? &*hint : nullptr;
        if (mo.hint != nullptr) {
            // Reads the keys in `m.bubbles`, so it has to follow the loop that fills them.
            mo.hint_order = m.places_by_key(mo.hint->question);
        }
    }
    mo.round_end = round_end_;
    mo.answered = answered_;
    // The count is a static that doesn't belong to the scene, so outside the classroom the
    // moment's score is left at 0.
    if (mo.classroom && board_.gmanager.exists()) {
        mo.score = static_cast<int>(game::Gmanager::score);
    }
    mo.end_panel = visible(board_.win_panel) || visible(board_.game_over_panel);
    mo.final_score = final_score_of(board_);
    m.pieces = pieces_of(board_);
    mo.review_offered = mo.end_panel && watch_ != nullptr && watch_->last_round() != nullptr;
    // Tied to the offer, so an open flag still set after the end panel has gone doesn't show a
    // review.
    mo.review_open = review_open_ != nullptr && *review_open_ && mo.review_offered;
    mo.rewards = engine_.current_scene() == scenes::scene_index::kRewards;
    mo.jump_scare_since = scare_since_;
    mo.scare_face = board_.scare_face.get();
    mo.scare_gentle = board_.scare_gentle;
    mo.interstitial_since = interstitial_since_;
    m.quiz = board_.quiz();
}

} // namespace app
