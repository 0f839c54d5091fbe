#include "app/model/frame_model.hpp"

#include "classroom/gmanager.hpp"
#include "platform/camera.hpp"
#include "platform/physics.hpp"
#include "platform/ui_visibility.hpp"
#include "scenes/scene_names.hpp"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

namespace names = scenes::names;
using platform::GameObject;
using platform::Handle;

constexpr float kFullyShown = 0.99f; // a panel's scale once it has grown in

const game::Gmanager* classroom_manager(const platform::Engine& engine) {
    for (GameObject* root : engine.roots()) {
        if (const auto* g = root->get_component<game::Gmanager>()) {
            return g;
        }
        for (GameObject* child : root->children()) {
            if (const auto* g = child->get_component<game::Gmanager>()) {
                return g;
            }
        }
    }
    return nullptr;
}

bool visible(const Handle<GameObject>& h) {
    const GameObject* o = h.get();
    return o != nullptr && platform::ui_visible(*o);
}

GameObject* child_named(const GameObject& parent, std::string_view name) {
    for (GameObject* child : parent.children()) {
        if (child->name() == name) {
            return child;
        }
    }
    return nullptr;
}

std::string answer_of(const GameObject* answer) {
    const auto* text = answer != nullptr ? answer->get_component<platform::Text3D>() : nullptr;
    return text != nullptr ? text->text() : std::string();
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
    const float local_reach = collider->shape() == platform::ColliderShape::Sphere
                                  ? collider->radius()
                                  : std::max({half.x, half.y, half.z});
    const float reach = platform::length(
        bubble.to_world(collider->center() + platform::Vec3{local_reach, 0, 0}) - centre);
    constexpr float kHeight = platform::kCanvasSize;
    const float width = kHeight * aspect;
    const platform::Vec3 side =
        platform::rotate(camera.game_object().world_rotation(), {reach, 0, 0});
    const auto at = camera.project(centre, width, kHeight);
    const auto edge = camera.project(centre + side, width, kHeight);
    if (!at || !edge) {
        return std::nullopt;
    }
    const float r = std::abs(edge->x - at->x); // in picture units, as tall as the canvas
    const float cx = at->x / width * platform::kCanvasSize;
    const float rx = r / width * platform::kCanvasSize;
    return platform::UiRect{cx - rx, at->y - r, 2 * rx, 2 * r};
}

} // namespace

std::vector<const ModelBubble*> FrameModel::bubbles_on_show() const {
    std::vector<const ModelBubble*> out;
    for (const ModelBubble& b : bubbles) {
        if (b.on_show) {
            out.push_back(&b);
        }
    }
    return out;
}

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

const platform::UiPiece* FrameModel::button_at(float x, float y) const {
    for (auto it = ui.rbegin(); it != ui.rend(); ++it) {
        if (it->kind == platform::UiPiece::Kind::Button && platform::canvas_contains(it->rect, x, y)) {
            return &*it;
        }
    }
    return nullptr;
}

const platform::UiPiece* FrameModel::button_named(std::string_view name) const {
    for (const platform::UiPiece& piece : ui) {
        if (piece.kind == platform::UiPiece::Kind::Button && piece.object->name() == name) {
            return &piece;
        }
    }
    return nullptr;
}

bool FrameModel::fully_shown(std::string_view name) const {
    for (const platform::UiPiece& piece : ui) {
        if (piece.object->name() == name) {
            return piece.scale >= kFullyShown;
        }
    }
    return false;
}

FrameModelBuilder::FrameModelBuilder(platform::Engine& engine, const RoundWatch* watch)
    : engine_(engine), watch_(watch) {
    using K = platform::EffectKind;
    listener_ = engine_.journal().subscribe([this](const platform::Effect& e) { heard(e); },
                                            {K::Tapped, K::TriggerSet, K::ObjectActivated,
                                             K::AdRequested, K::SceneLoaded});
    model_.props_ = &stage_;
}

FrameModelBuilder::~FrameModelBuilder() { engine_.journal().unsubscribe(listener_); }

void FrameModelBuilder::heard(const platform::Effect& e) {
    using K = platform::EffectKind;
    switch (e.kind) {
    case K::Tapped:
        for (std::size_t q = 0; q < bubble_objects_.size(); ++q) {
            for (const auto& b : bubble_objects_[q]) {
                if (const GameObject* o = b.get(); o != nullptr && o->name() == e.subject) {
                    reaction_ = static_cast<int>(q + 1);
                }
            }
        }
        break;
    case K::TriggerSet:
        // The game ends a round by sending in one of its two end panels.
        if (e.detail == scenes::triggers::kGo &&
            (e.subject == names::kWinPanel || e.subject == names::kGameOverPanel)) {
            round_end_ = RoundEnd{e.subject == names::kWinPanel,
                                  static_cast<int>(game::Gmanager::score), e.time};
        }
        break;
    case K::ObjectActivated:
        if (e.subject == names::kJumpscarePanel) {
            scare_since_ = e.time;
        }
        break;
    case K::AdRequested: interstitial_since_ = e.time; break;
    case K::SceneLoaded:
        reaction_ = 0;
        round_end_.reset();
        scare_since_.reset();
        break;
    default: break;
    }
}

void FrameModelBuilder::resolve() const {
    resolved_at_ = engine_.scene_loads();
    groups_.clear();
    bubble_objects_.clear();
    question_panels_.clear();
    menu_panel_ = lesson_panel_ = pause_panel_ = win_panel_ = game_over_panel_ = {};
    const game::Gmanager* g = classroom_manager(engine_);
    if (g == nullptr) {
        return;
    }
    // The game's own lists, as the scene assigned them: the bubbles are the ones it judges.
    const auto handle = [](const auto& ref) {
        return ref.assigned() ? Handle<GameObject>(ref->game_object()) : Handle<GameObject>();
    };
    const auto object = [](const auto& ref) {
        return ref.assigned() ? Handle<GameObject>(&*ref) : Handle<GameObject>();
    };
    menu_panel_ = object(g->MainMenuPanel);
    lesson_panel_ = object(g->SecondMenuPanel);
    pause_panel_ = object(g->PausePanel);
    win_panel_ = handle(g->WinPanel);
    game_over_panel_ = handle(g->GameOverPanel);
    const std::array lists{&g->Bubbles1, &g->Bubbles2, &g->Bubbles3, &g->Bubbles4,
                           &g->Bubbles5, &g->Bubbles6, &g->Bubbles7};
    for (std::size_t q = 0; q < lists.size(); ++q) {
        groups_.push_back(q < g->Bubbles.size() ? Handle<GameObject>(&g->Bubbles[q]) : Handle<GameObject>());
        question_panels_.push_back(q < g->Math_Questions_Panels.size()
                                       ? Handle<GameObject>(&g->Math_Questions_Panels[q])
                                       : Handle<GameObject>());
        std::vector<Handle<GameObject>> row;
        for (std::size_t k = 0; k < lists[q]->size(); ++k) {
            row.emplace_back(&(*lists[q])[k]);
        }
        bubble_objects_.push_back(std::move(row));
    }
}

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
    stage_.update(engine_);
    FrameModel& m = model_;
    m.time = engine_.time();
    m.frame = engine_.frame();
    m.scene_loads = engine_.scene_loads();
    m.ui.clear();
    platform::walk_ui(engine_.roots(), [&](const platform::UiPiece& piece) {
        m.ui.push_back(piece);
        return false;
    });
    const std::vector<platform::Camera*> cameras = engine_.cameras_in_render_order();
    m.camera = cameras.empty() ? nullptr : cameras.back();

    Moments& mo = m.moments;
    mo = {};
    mo.classroom = stage_.classroom();
    mo.menu = visible(menu_panel_);
    mo.lesson = visible(lesson_panel_);
    mo.paused = visible(pause_panel_);
    m.bubbles.clear();
    for (std::size_t q = 0; q < bubble_objects_.size(); ++q) {
        const int question = static_cast<int>(q + 1);
        const bool group_up = visible(groups_[q]);
        if (const GameObject* panel = question_panels_[q].get();
            panel != nullptr && platform::ui_visible(*panel)) {
            mo.question = question;
            mo.question_shrunk = platform::world_scale(*panel) < kFullyShown;
        }
        for (std::size_t k = 0; k < bubble_objects_[q].size(); ++k) {
            const GameObject* o = bubble_objects_[q][k].get();
            if (o == nullptr) {
                continue;
            }
            ModelBubble b;
            b.question = question;
            b.place = static_cast<int>(k + 1);
            b.key = b.place;
            b.object = o;
            b.answer_object = child_named(*o, names::kAnswer);
            b.answer = answer_of(b.answer_object);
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
    }
    if ((mo.bubbles_up != 0 && mo.bubbles_up != reaction_) ||
        (mo.question != 0 && mo.question > reaction_ && reaction_ != 0)) {
        reaction_ = 0; // the next question is asked
    }
    mo.reaction = mo.bubbles_up == 0 ? reaction_ : 0;
    if (watch_ != nullptr) {
        const auto& hint = watch_->hinted_bubble();
        mo.hint = hint ? &*hint : nullptr;
    }
    mo.round_end = round_end_;
    mo.end_panel = visible(win_panel_) || visible(game_over_panel_);
    mo.review_offered = mo.end_panel && watch_ != nullptr && watch_->last_round() != nullptr;
    mo.review_open = review_open_ != nullptr && *review_open_ && mo.review_offered;
    mo.rewards = engine_.current_scene() == scenes::scene_index::kRewards;
    mo.jump_scare_since = scare_since_;
    mo.interstitial_since = interstitial_since_;
    m.quiz = quiz_;
}

} // namespace app
