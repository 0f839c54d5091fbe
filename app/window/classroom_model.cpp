#include "app/window/classroom_model.hpp"

#include "app/window/bubble_colours.hpp"
#include "app/window/figures.hpp"
#include "platform/animator.hpp"
#include "platform/physics.hpp"
#include "platform/ui.hpp"
#include "platform/ui_visibility.hpp"
#include "scenes/scene_names.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>

namespace window {

namespace {

namespace names = scenes::names;
namespace states = scenes::states;
using platform::Animator;
using platform::Collider;
using platform::GameObject;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kCeiling = kRoomHigh.y;
constexpr float kWallTop = kCeiling + 0.2f; // the outer walls reach over the ceiling
constexpr float kEaves = 0.45f;             // the roof's overhang
constexpr float kRidge = 1.8f;              // the roof's height over the wall tops
constexpr float kFront = kRoomHigh.z + kWallThickness;  // the outer face of the window wall

constexpr Color kFloorA{150, 110, 72, 255};
constexpr Color kFloorB{136, 98, 64, 255};
constexpr Color kInnerWall{208, 202, 168, 255};
constexpr Color kBoardWall{186, 204, 184, 255};
constexpr Color kCeilingColor{228, 226, 214, 255};
constexpr Color kSkirting{95, 70, 50, 255};
constexpr Color kBrick{160, 76, 58, 255};
constexpr Color kRoof{72, 44, 64, 255};
constexpr Color kTrim{232, 228, 218, 255};
constexpr Color kGround{74, 116, 58, 255};
constexpr Color kPath{150, 140, 125, 255};
constexpr Color kChalk{240, 240, 228, 255};
constexpr Color kGlass{175, 215, 250, 110};

Vec3 v3(float x, float y, float z) { return {x, y, z}; }

// Quads facing along an axis, counter-clockwise seen from the side `sign` points to.
void face_x(DrawList& l, float x, float y0, float y1, float z0, float z1, int sign, Color c) {
    if (sign > 0) {
        l.polygon({v3(x, y0, z1), v3(x, y0, z0), v3(x, y1, z0), v3(x, y1, z1)}, c);
    } else {
        l.polygon({v3(x, y0, z0), v3(x, y0, z1), v3(x, y1, z1), v3(x, y1, z0)}, c);
    }
}
void face_y(DrawList& l, float y, float x0, float x1, float z0, float z1, int sign, Color c) {
    if (sign > 0) {
        l.polygon({v3(x0, y, z1), v3(x1, y, z1), v3(x1, y, z0), v3(x0, y, z0)}, c);
    } else {
        l.polygon({v3(x0, y, z0), v3(x1, y, z0), v3(x1, y, z1), v3(x0, y, z1)}, c);
    }
}
void face_z(DrawList& l, float z, float x0, float x1, float y0, float y1, int sign, Color c) {
    if (sign > 0) {
        l.polygon({v3(x0, y0, z), v3(x1, y0, z), v3(x1, y1, z), v3(x0, y1, z)}, c);
    } else {
        l.polygon({v3(x1, y0, z), v3(x0, y0, z), v3(x0, y1, z), v3(x1, y1, z)}, c);
    }
}

/// A wall in the plane z = `z` from x0 to x1 and up to `top`, with the opening cut out.
template <class Opening>
void wall_with_opening(DrawList& l, float z, float x0, float x1, float top, const Opening& o,
                       int sign, Color c) {
    if (!o.any) {
        face_z(l, z, x0, x1, 0, top, sign, c);
        return;
    }
    face_z(l, z, x0, o.x0, 0, top, sign, c);
    face_z(l, z, o.x1, x1, 0, top, sign, c);
    face_z(l, z, o.x0, o.x1, 0, o.y0, sign, c);
    face_z(l, z, o.x0, o.x1, o.y1, top, sign, c);
}

/// Whether something has fallen through the yard (the scene has no ground to stop it): it is
/// not drawn, since from above the ground it could not be seen.
bool underground(Vec3 p) { return p.y < -0.3f; }

Layer layer_at(Vec3 p) {
    const bool inside = p.x > kRoomLow.x - kWallThickness && p.x < kRoomHigh.x + kWallThickness &&
                        p.y < kWallTop &&
                        p.z > kRoomLow.z - kWallThickness && p.z < kRoomHigh.z + kWallThickness;
    return inside ? Layer::Inside : Layer::Outside;
}

Quat about_y(float degrees) {
    const float h = degrees * kPi / 360.0f;
    return {std::cos(h), 0, std::sin(h), 0};
}

/// The yaw, in degrees, that turns a figure's -z towards `direction` (on the floor).
float yaw_towards(Vec3 direction) {
    if (std::fabs(direction.x) + std::fabs(direction.z) < 1e-4f) {
        return 0;
    }
    return std::atan2(-direction.x, -direction.z) * 180.0f / kPi;
}

/// What is left of a rotation once its turn about the vertical is taken out: the lean.
Quat lean_of(Quat q) {
    const Vec3 forward = platform::rotate(q, {0, 0, -1});
    return about_y(-yaw_towards(forward)) * q;
}

Frame frame_of(const GameObject& o) {
    return {o.world_position(), o.world_rotation(), platform::world_scale(o)};
}

/// A figure's placement: where its object stands and how its clip leans it, turned to face
/// `facing_yaw`. The classroom's pose clips key the lean without the figure's own heading, so
/// the heading comes from who the figure faces rather than from its object.
Frame figure_frame(const GameObject& o, float facing_yaw) {
    return {o.world_position(), about_y(facing_yaw) * lean_of(o.world_rotation()), 1.0f};
}

/// A bubble's place in its question's group, 0 to 4: its colour.
int place_in_group(const GameObject& bubble) {
    const GameObject* group = bubble.parent();
    if (group == nullptr) {
        return 0;
    }
    int k = 0;
    for (const GameObject* b : group->children()) {
        if (b == &bubble) {
            return k;
        }
        ++k;
    }
    return 0;
}

struct AnimatorReading {
    std::string_view state;
    double time = 0;
};

AnimatorReading read_animator(const GameObject* o) {
    if (o == nullptr) {
        return {};
    }
    const Animator* a = o->get_component<Animator>();
    if (a == nullptr || !a->live()) {
        return {};
    }
    return {a->state(), a->state_time()};
}

std::uint32_t hash(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

/// A repeatable number in [-1, 1] for piece `i`, channel `k`.
float jitter(std::uint32_t i, std::uint32_t k) {
    return static_cast<float>(hash(i * 7919U + k * 104729U + 17U) % 20001U) / 10000.0f - 1.0f;
}

double age_of(const StartTimes& starts, const GameObject& o, double now) {
    const auto it = starts.find(o.name());
    return it == starts.end() ? 0.0 : std::max(0.0, now - it->second);
}

const platform::ParticleEffect* playing_effect(const GameObject& o) {
    const auto* effect = o.get_component<platform::ParticleEffect>();
    return effect != nullptr && effect->live() && effect->is_playing() ? effect : nullptr;
}

void add_tree(DrawList& l, Vec3 at, float size) {
    const Frame f{at, {}, size};
    l.begin_part(Layer::Outside, at + Vec3{0, 0.6f * size, 0});
    l.prism(f, 0.18f, 0.14f, 1.2f, {100, 70, 45, 255}, 6);
    l.begin_part(Layer::Outside, at + Vec3{0, 2.2f * size, 0});
    l.prism(f.moved({0, 1.0f, 0}), 1.1f, 0.0f, 2.6f, {40, 95, 55, 255}, 7);
}

} // namespace

void ClassroomModel::Scan::clear() {
    teacher = teacher_body = ruler = hit_fx = classmates = lights = ball = board = nullptr;
    for (auto* list : {&pupils, &confetti, &panes, &bubbles, &solids, &texts}) {
        list->clear();
    }
}

/// Whether `o` is one of the stage's pupils (1 to 4), panes or confetti bursts.
template <class Get> bool one_of(const GameObject& o, int count, Get get) {
    for (int k = 1; k <= count; ++k) {
        if (get(k) == &o) {
            return true;
        }
    }
    return false;
}

void ClassroomModel::scan(const GameObject& o, const app::Stage& stage) {
    if (!o.active_in_hierarchy() || o.destroy_pending()) {
        return;
    }
    const auto* collider = o.get_component<Collider>();
    const bool solid = collider != nullptr && collider->live() && !collider->is_trigger();
    const auto shaped = [&](platform::ColliderShape shape) {
        return solid && collider->shape() == shape;
    };
    if (&o == stage.teacher()) {
        scan_.teacher = &o;
    } else if (&o == stage.teacher_body()) {
        scan_.teacher_body = &o;
    } else if (&o == stage.ruler()) {
        scan_.ruler = &o;
    } else if (&o == stage.hit_fx()) {
        scan_.hit_fx = &o;
    } else if (&o == stage.classmates()) {
        scan_.classmates = &o;
    } else if (&o == stage.party_lights()) {
        scan_.lights = &o;
    } else if (&o == stage.ball()) {
        scan_.ball = stage.ball_in_sight() ? &o : nullptr;
    } else if (one_of(o, names::kPupils, [&](int p) { return stage.pupil(p); }) &&
               o.get_component<Animator>() != nullptr) {
        scan_.pupils.push_back(&o);
    } else if (stage.is_confetti(&o)) {
        scan_.confetti.push_back(&o);
    } else if (one_of(o, names::kPanes, [&](int p) { return stage.pane(p); }) &&
               shaped(platform::ColliderShape::Box)) {
        scan_.panes.push_back(&o);
    } else if (stage.bubble_of(o.id()) != nullptr && shaped(platform::ColliderShape::Sphere)) {
        scan_.bubbles.push_back(&o);
    } else if (solid) {
        scan_.solids.push_back(&o);
    }
    if (const auto* text = o.get_component<platform::Text3D>(); text != nullptr && text->live()) {
        const GameObject* parent = o.parent();
        const bool on_bubble = parent != nullptr && stage.bubble_of(parent->id()) != nullptr;
        if (!on_bubble) { // a bubble draws its own label
            scan_.texts.push_back(&o);
        }
        if (&o == stage.board_text()) {
            scan_.board = &o;
        }
    }
    for (const GameObject* child : o.children()) {
        scan(*child, stage);
    }
}

// ---------------------------------------------------------------------------------------------
// The room: painted once per window opening, into the shell every frame starts from.
// ---------------------------------------------------------------------------------------------

namespace {

constexpr float kX0 = kRoomLow.x, kX1 = kRoomHigh.x, kZ0 = kRoomLow.z, kZ1 = kRoomHigh.z;
constexpr Color kDoorInside{120, 70, 45, 255}, kDoorOutside{110, 30, 40, 255};
constexpr Color kBrass{220, 200, 80, 255}, kDoorKnob{230, 200, 80, 255};
constexpr Color kClockFace{240, 240, 240, 255}, kClockHand{30, 30, 30, 255};
constexpr Color kStep{170, 165, 160, 255};

/// The yard, and a path to the door.
void paint_yard(DrawList& l) {
    l.begin_part(Layer::Background, {6, 0, 2});
    face_y(l, 0, -90, 100, -90, 110, 1, kGround);
    face_y(l, 0.004f, 4.3f, 5.7f, kFront, 60, 1, kPath);
}

/// A chequered floor, the ceiling, the four walls (the window wall around its opening), the
/// opening's sides, skirting, the door and the clock over the board.
template <class Opening> void paint_inside(DrawList& l, const Opening& o) {
    const float x0 = kX0, x1 = kX1, z0 = kZ0, z1 = kZ1;
    const float h = kCeiling;
    for (int i = 0; i < static_cast<int>(x1 - x0); ++i) {
        for (int k = 0; k < static_cast<int>(z1 - z0); ++k) {
            const float a = x0 + static_cast<float>(i);
            const float b = z0 + static_cast<float>(k);
            l.begin_part(Layer::ShellInner, {a + 0.5f, 0, b + 0.5f});
            face_y(l, 0, a, a + 1, b, b + 1, 1, (i + k) % 2 == 0 ? kFloorA : kFloorB);
        }
    }
    l.begin_part(Layer::ShellInner, {6, h, 2});
    face_y(l, h, x0, x1, z0, z1, -1, kCeilingColor);
    face_x(l, x0, 0, h, z0, z1, 1, kBoardWall);
    face_x(l, x1, 0, h, z0, z1, -1, kInnerWall);
    face_z(l, z0, x0, x1, 0, h, 1, kInnerWall);
    wall_with_opening(l, z1, x0, x1, h, o, -1, kInnerWall);
    if (o.any) {
        face_x(l, o.x0, o.y0, o.y1, z1, kFront, 1, kTrim);
        face_x(l, o.x1, o.y0, o.y1, z1, kFront, -1, kTrim);
        face_y(l, o.y0, o.x0, o.x1, z1, kFront, 1, kTrim);
        face_y(l, o.y1, o.x0, o.x1, z1, kFront, -1, kTrim);
    }
    constexpr float kSkirt = 0.12f; // metres
    face_x(l, x0 + 0.01f, 0, kSkirt, z0, z1, 1, kSkirting);
    face_x(l, x1 - 0.01f, 0, kSkirt, z0, z1, -1, kSkirting);
    face_z(l, z0 + 0.01f, x0, x1, 0, kSkirt, 1, kSkirting);
    face_z(l, z1 - 0.01f, x0, o.any ? o.x0 : x1, 0, kSkirt, -1, kSkirting);
    if (o.any) {
        face_z(l, z1 - 0.01f, o.x1, x1, 0, kSkirt, -1, kSkirting);
    }
    // A door in the wall opposite the windows and a clock over the board.
    face_z(l, z0 + 0.015f, 9.0f, 10.1f, 0, 2.2f, 1, kDoorInside);
    face_z(l, z0 + 0.02f, 9.85f, 9.95f, 1.0f, 1.1f, 1, kBrass);
    face_x(l, x0 + 0.015f, 3.3f, 3.8f, -1.85f, -1.35f, 1, kClockFace);
    face_x(l, x0 + 0.02f, 3.53f, 3.7f, -1.62f, -1.58f, 1, kClockHand);
}

/// Brick walls, the roof with its eaves, gables and soffits.
template <class Opening> void paint_outside(DrawList& l, const Opening& o) {
    const float x0 = kX0, x1 = kX1, z0 = kZ0;
    const float ox0 = x0 - kWallThickness, ox1 = x1 + kWallThickness;
    const float oz0 = z0 - kWallThickness, oz1 = kFront;
    l.begin_part(Layer::ShellOuter, {6, 2, 2});
    face_x(l, ox0, 0, kWallTop, oz0, oz1, -1, kBrick);
    face_x(l, ox1, 0, kWallTop, oz0, oz1, 1, kBrick);
    face_z(l, oz0, ox0, ox1, 0, kWallTop, -1, kBrick);
    wall_with_opening(l, oz1, ox0, ox1, kWallTop, o, 1, kBrick);
    const float rx0 = ox0 - kEaves, rx1 = ox1 + kEaves, rz0 = oz0 - kEaves, rz1 = oz1 + kEaves;
    const float top = kWallTop + kRidge, mid = (oz0 + oz1) / 2;
    l.polygon({v3(rx0, kWallTop, rz1), v3(rx1, kWallTop, rz1), v3(rx1, top, mid), v3(rx0, top, mid)},
              kRoof);
    l.polygon({v3(rx1, kWallTop, rz0), v3(rx0, kWallTop, rz0), v3(rx0, top, mid), v3(rx1, top, mid)},
              kRoof);
    l.polygon({v3(rx0, kWallTop, rz0), v3(rx0, kWallTop, rz1), v3(rx0, top, mid)}, kBrick);
    l.polygon({v3(rx1, kWallTop, rz1), v3(rx1, kWallTop, rz0), v3(rx1, top, mid)}, kBrick);
    face_y(l, kWallTop, rx0, rx1, oz1, rz1, -1, kTrim);
    face_y(l, kWallTop, rx0, rx1, rz0, oz0, -1, kTrim);
    face_y(l, kWallTop, rx0, ox0, oz0, oz1, -1, kTrim);
    face_y(l, kWallTop, ox1, rx1, oz0, oz1, -1, kTrim);
}

/// On the front: the door and its step, the trim and cross bars of the window.
template <class Opening> void paint_front(DrawList& l, const Opening& o) {
    const float z1 = kZ1, oz1 = kFront;
    l.begin_part(Layer::OuterDecal, {5, 1, oz1});
    const float d = oz1 + 0.012f;
    face_z(l, d, 4.3f, 5.7f, 0, 2.35f, 1, kTrim);
    face_z(l, d + 0.004f, 4.4f, 5.6f, 0, 2.25f, 1, kDoorOutside);
    face_z(l, d + 0.008f, 5.35f, 5.47f, 1.05f, 1.17f, 1, kDoorKnob);
    if (o.any) {
        constexpr float kBar = 0.06f; // half width of a window bar, metres
        const float cx = (o.x0 + o.x1) / 2, cy = (o.y0 + o.y1) / 2;
        face_z(l, d, o.x0 - 0.1f, o.x1 + 0.1f, o.y0 - 0.14f, o.y0, 1, kTrim);
        face_z(l, d, o.x0 - 0.1f, o.x1 + 0.1f, o.y1, o.y1 + 0.1f, 1, kTrim);
        face_z(l, d, o.x0 - 0.1f, o.x0, o.y0, o.y1, 1, kTrim);
        face_z(l, d, o.x1, o.x1 + 0.1f, o.y0, o.y1, 1, kTrim);
        l.begin_part(Layer::OuterDecal, {cx, cy, oz1});
        l.block({}, {cx - kBar, o.y0, z1 + 0.03f}, {cx + kBar, o.y1, oz1}, kTrim);
        l.block({}, {o.x0, cy - kBar, z1 + 0.03f}, {o.x1, cy + kBar, oz1}, kTrim);
    }
    l.begin_part(Layer::Outside, {5, 0.06f, oz1 + 0.3f});
    l.block({}, {4.2f, 0, oz1}, {5.8f, 0.12f, oz1 + 0.6f}, kStep);
}

void paint_trees(DrawList& l) {
    for (const auto& [at, size] : std::array<std::pair<Vec3, float>, 6>{{{{-4, 0, 11}, 1.0f},
                                                                       {{16, 0, 12}, 1.2f},
                                                                       {{-7, 0, 18}, 1.4f},
                                                                       {{19, 0, 19}, 1.1f},
                                                                       {{-2.5f, 0, 4}, 0.9f},
                                                                       {{15, 0, 3}, 1.0f}}}) {
        add_tree(l, at, size);
    }
}

} // namespace

void ClassroomModel::build_shell(const Opening& o) {
    DrawList& l = shell_;
    l.clear();
    paint_yard(l);
    paint_inside(l, o);
    paint_outside(l, o);
    paint_front(l, o);
    paint_trees(l);
}

bool ClassroomModel::opening(std::array<Vec3, 4>& c) const {
    if (!opening_.any) {
        return false;
    }
    const float z = kRoomHigh.z;
    c = {Vec3{opening_.x1, opening_.y0, z}, Vec3{opening_.x0, opening_.y0, z},
         Vec3{opening_.x0, opening_.y1, z}, Vec3{opening_.x1, opening_.y1, z}};
    return true;
}

// ---------------------------------------------------------------------------------------------
// Painters, one per prop. Each reads its objects and adds its parts to the frame's draw list.
// ---------------------------------------------------------------------------------------------

namespace {

/// What every painter draws with this frame.
struct Canvas3D {
    DrawList& out;
    const View& view;
    const TextCards& cards;
    const StartTimes& particles;
    std::span<const app::ModelBubble> bubbles;
    double now = 0;
    ModelCounts& n;
    Vec3 right() const { return platform::rotate(view.rotation, {1, 0, 0}); }
    Vec3 up() const { return platform::rotate(view.rotation, {0, 1, 0}); }
};

// The school's sign over the door (scene units, on the front wall).
constexpr float kSignLeft = 2.6f, kSignRight = 8.9f, kSignLow = 3.15f, kSignHigh = 3.95f;
constexpr Color kSignBoard{40, 30, 50, 255};
constexpr Color kSignLetters{250, 200, 90, 255};
constexpr const char* kSignText = "GREMBLE QUILLON SCARY SCHOOL";

// The blackboard, around its text's object (scene units in the text's frame).
constexpr Color kBoard{38, 68, 52, 255};
constexpr Color kBoardFrame{120, 85, 50, 255};
constexpr Vec3 kBoardFrameLow{-1.9f, -0.9f, -0.05f}, kBoardFrameHigh{1.9f, 0.9f, 0.02f};
constexpr Vec3 kBoardLow{-1.8f, -0.8f, -0.05f}, kBoardHigh{1.8f, 0.8f, 0.04f};
constexpr Vec3 kChalkLedgeLow{-1.5f, -0.96f, -0.05f}, kChalkLedgeHigh{1.5f, -0.9f, 0.12f};
constexpr float kTextLineHeight = 0.3f; // scene units per line of 3D text
constexpr float kTextMaxWidth = 3.3f;   // scene units: the board's writable width
constexpr float kTextLift = 0.06f;      // in front of its surface

// The teacher's desk by the board, and her ruler.
constexpr Vec3 kTeacherDesk{2.9f, 0, -1.6f};
constexpr float kTeacherDeskYaw = -90; // degrees
constexpr float kRulerLength = 0.62f;
constexpr float kRulerHalfThickness = 0.012f, kRulerHalfWidth = 0.035f;
constexpr Color kRulerWood{225, 195, 95, 255};
// The hit: an eight-pointed star at the ruler's tip that grows and fades over its effect.
constexpr int kHitPoints = 8;
constexpr float kHitStartRadius = 0.18f, kHitGrowth = 0.45f, kHitInner = 0.4f;
constexpr Color kHitLight{255, 240, 120, 255}, kHitDark{255, 170, 40, 255};

// The classmates who laugh along sit around their object at these offsets, turned with it.
constexpr std::array<Vec3, 4> kClassmateSeats{
    {Vec3{-2, 0, -5}, Vec3{0, 0, -5}, Vec3{-2, 0, 5}, Vec3{0, 0, 5}}};
constexpr double kLaughStagger = 0.13; // seconds between one classmate's laugh and the next's
constexpr Vec3 kClassCentre{9, 0, 2};  // where the class sits when there are no pupils
constexpr Vec3 kBoardAt{0, 0, 2};      // where the board is when there is neither board nor teacher

// The party lights: a mirror ball on a rod from the ceiling, and six turning beams.
constexpr float kMirrorBallRadius = 0.22f;
constexpr float kRodHalfWidth = 0.01f, kRodDrop = 0.2f;
constexpr Color kRod{60, 60, 60, 255}, kMirror{225, 225, 240, 255};
constexpr std::array<Color, 6> kBeams{{{255, 60, 60, 80},
                                       {60, 255, 90, 80},
                                       {70, 120, 255, 80},
                                       {255, 230, 60, 80},
                                       {240, 70, 255, 80},
                                       {60, 240, 240, 80}}};
constexpr float kBeamTilt = 125.0f; // degrees from straight up
constexpr float kBeamNear = 0.03f, kBeamFar = 0.65f, kBeamLength = 3.2f; // scene units

// Confetti: pieces of paper thrown up from each burst, falling and fluttering.
constexpr std::array<Color, 5> kPaper{{{255, 80, 80, 255},
                                       {255, 220, 60, 255},
                                       {80, 200, 255, 255},
                                       {120, 230, 100, 255},
                                       {240, 120, 240, 255}}};
constexpr std::uint32_t kConfettiPieces = 40; // per burst
constexpr float kConfettiSpread = 1.6f, kConfettiRise = 1.5f, kConfettiRiseJitter = 1.2f;
constexpr float kConfettiDrag = 0.9f, kConfettiFall = 0.9f, kConfettiFlutter = 0.15f;
constexpr float kConfettiHalfSize = 0.05f;

// The ball and the glass.
constexpr float kBallRadius = scenes::room::kBallRadius; // when the ball has no collider to say
constexpr Color kBallRed{215, 45, 45, 255};

// The answer bubbles: one colour per place in the group (bubble_colours.hpp), their answer
// and their key.
constexpr Color kKeyInk{255, 255, 255, 255};
constexpr float kAnswerWidth = 1.6f, kAnswerMaxHeight = 1.1f; // times the bubble's radius
constexpr float kKeyHeight = 0.55f, kKeyRim = 0.78f;          // times the bubble's radius
constexpr std::array<const char*, 5> kKeys{"1", "2", "3", "4", "5"};

constexpr Color kSolid{150, 150, 160, 255};

void paint_sign(const Canvas3D& c) {
    const float z = kFront + 0.012f;
    c.out.begin_part(Layer::OuterDecal, {5.75f, 3.5f, z});
    face_z(c.out, z, kSignLeft, kSignRight, kSignLow, kSignHigh, 1, kSignBoard);
    const TextCard card = c.cards(kSignText);
    if (card.texture < 0) {
        return;
    }
    const float w =
        std::min(kSignRight - kSignLeft - 0.3f, (kSignHigh - kSignLow - 0.2f) * card.aspect);
    const float hh = w / card.aspect / 2, cx = (kSignLeft + kSignRight) / 2,
                cy = (kSignLow + kSignHigh) / 2, zz = z + 0.004f;
    c.out.begin_part(Layer::OuterDecal, {cx, cy, zz}, 0, card.texture);
    c.out.textured_quad({cx - w / 2, cy + hh, zz}, {cx - w / 2, cy - hh, zz},
                        {cx + w / 2, cy - hh, zz}, {cx + w / 2, cy + hh, zz}, kSignLetters, true);
}

void paint_board(const Canvas3D& c, const GameObject& board) {
    const Frame f = frame_of(board);
    c.out.begin_part(Layer::Inside, f.apply({0, 0, -0.02f}), 0.02f);
    c.out.block(f, kBoardFrameLow, kBoardFrameHigh, kBoardFrame);
    c.out.begin_part(Layer::Inside, f.apply({0, 0, 0}), 0.04f);
    c.out.block(f, kBoardLow, kBoardHigh, kBoard);
    c.out.begin_part(Layer::Inside, f.apply({0, -0.93f, 0.06f}));
    c.out.block(f, kChalkLedgeLow, kChalkLedgeHigh, kBoardFrame);
}

/// Every live 3D text but a bubble's, as chalk on a card facing out of its object.
void paint_texts(const Canvas3D& c, const std::vector<const GameObject*>& texts) {
    for (const GameObject* o : texts) {
        const std::string& text = o->require_component<platform::Text3D>().text();
        const TextCard card = text.empty() ? TextCard{} : c.cards(text);
        if (card.texture < 0) {
            continue;
        }
        const auto lines = static_cast<float>(1 + std::count(text.begin(), text.end(), '\n'));
        float h = kTextLineHeight * lines;
        float w = h * card.aspect;
        if (w > kTextMaxWidth) {
            w = kTextMaxWidth;
            h = w / card.aspect;
        }
        const Frame f = frame_of(*o);
        const float z = kTextLift;
        c.out.begin_part(layer_at(f.origin), f.apply({0, 0, z}), 0.1f, card.texture);
        c.out.textured_quad(f.apply({-w / 2, h / 2, z}), f.apply({-w / 2, -h / 2, z}),
                            f.apply({w / 2, -h / 2, z}), f.apply({w / 2, h / 2, z}), kChalk,
                            true);
        ++c.n.labels;
    }
}

void paint_hit(const Canvas3D& c, const Frame& ruler, const GameObject& hit_fx) {
    const platform::ParticleEffect* fx = playing_effect(hit_fx);
    if (fx == nullptr) {
        return;
    }
    const auto age = static_cast<float>(age_of(c.particles, hit_fx, c.now));
    const float life = std::clamp(age / static_cast<float>(fx->duration()), 0.0f, 1.0f);
    const Vec3 tip = ruler.apply({kRulerLength, 0, 0});
    const Vec3 right = c.right(), up = c.up();
    const float outer = kHitStartRadius + kHitGrowth * life, inner = outer * kHitInner;
    const auto alpha = static_cast<std::uint8_t>(255.0f * (1.0f - life));
    const auto at = [&](float angle, float r) {
        return tip + right * (std::cos(angle) * r) + up * (std::sin(angle) * r);
    };
    c.out.begin_part(layer_at(tip), tip, 0.3f);
    for (int k = 0; k < kHitPoints; ++k) {
        const float a = static_cast<float>(k) * kPi / 4, b = a + kPi / 8, d = a - kPi / 8;
        c.out.polygon({tip, at(d, inner), at(a, outer)},
                      {kHitLight.r, kHitLight.g, kHitLight.b, alpha}, Lighting::Unlit, false);
        c.out.polygon({tip, at(a, outer), at(b, inner)},
                      {kHitDark.r, kHitDark.g, kHitDark.b, alpha}, Lighting::Unlit, false);
    }
    c.n.hit_effect = true;
}

/// The teacher facing the class, her desk, and the ruler (with its hit) while she holds it.
void paint_teacher(const Canvas3D& c, const GameObject& teacher, const GameObject* body,
                   const GameObject* ruler, const GameObject* hit_fx, Vec3 class_centre) {
    const AnimatorReading own = read_animator(&teacher);
    const AnimatorReading sub = read_animator(body);
    // She faces the class, but for the throw, whose clip turns her to the window and away.
    const float yaw = own.state == states::kThrow
                          ? yaw_towards(platform::rotate(teacher.world_rotation(), {0, 0, -1}))
                          : yaw_towards(class_centre - teacher.world_position());
    const Frame f = figure_frame(teacher, yaw);
    PoseInput in{own.state, own.time, sub.state, sub.time, false, 0, c.now, false};
    add_teacher(c.out, layer_at(f.origin), f, pose_for(in));
    ++c.n.figures;
    add_desk(c.out, layer_at(kTeacherDesk), {kTeacherDesk, about_y(kTeacherDeskYaw), 1.0f});
    if (ruler == nullptr) {
        return;
    }
    const Frame rf = f.then({ruler->local_position(), ruler->local_rotation(), 1.0f});
    c.out.begin_part(layer_at(rf.origin), rf.apply({kRulerLength / 2, 0, 0}));
    c.out.block(rf, {0, -kRulerHalfThickness, -kRulerHalfWidth},
                {kRulerLength, kRulerHalfThickness, kRulerHalfWidth}, kRulerWood);
    c.n.ruler = true;
    if (hit_fx != nullptr) {
        paint_hit(c, rf, *hit_fx);
    }
}

} // namespace

std::array<Vec3, 4> classmate_seats(const GameObject& classmates) {
    const Vec3 centre = classmates.world_position();
    const Quat heading =
        about_y(yaw_towards(platform::rotate(classmates.world_rotation(), {0, 0, -1})));
    std::array<Vec3, 4> seats{};
    for (std::size_t k = 0; k < seats.size(); ++k) {
        const Vec3 o = platform::rotate(heading, kClassmateSeats[k]);
        seats[k] = {centre.x + o.x, 0, centre.z + o.z};
    }
    return seats;
}

namespace {

/// The pupils at their desks facing the board, then the classmates who laugh along.
void paint_pupils(const Canvas3D& c, const std::vector<const GameObject*>& pupils,
                  const GameObject* classmates, Vec3 board_at) {
    const AnimatorReading laugh = read_animator(classmates);
    const bool laughing = laugh.state.starts_with(states::kLaugh);
    int child = 0;
    for (const GameObject* p : pupils) {
        const Vec3 at = p->world_position();
        const float yaw = yaw_towards(board_at - at);
        const AnimatorReading own = read_animator(p);
        const AnimatorReading body = read_animator(p->find_descendant(names::kPupilBody));
        PoseInput in{own.state, own.time, body.state, body.time, laughing, laugh.time, c.now, true};
        add_desk(c.out, layer_at(at), {{at.x, 0, at.z}, about_y(yaw), 1.0f});
        add_pupil(c.out, layer_at(at), figure_frame(*p, yaw), pose_for(in), outfit_for(child++));
        ++c.n.figures;
    }
    if (classmates == nullptr) {
        return;
    }
    const Vec3 centre = classmates->world_position();
    const Quat lean = lean_of(classmates->world_rotation());
    for (const Vec3 seat : classmate_seats(*classmates)) {
        const float yaw = yaw_towards(board_at - seat);
        // Laughing, they turn round in their seats to the room, their backs to the teacher.
        const float facing = laughing ? yaw + 180.0f : yaw;
        PoseInput in{states::kIdle, 0,    "", 0, laughing, laugh.time + kLaughStagger * child,
                     c.now + child, true};
        if (!laughing) { // laughing, they are up out of their seats
            add_desk(c.out, layer_at(seat), {seat, about_y(yaw), 1.0f});
        }
        add_pupil(c.out, layer_at(seat), {seat + Vec3{0, centre.y, 0}, about_y(facing) * lean, 1.0f},
                  pose_for(in), outfit_for(child++));
        ++c.n.figures;
    }
}

/// The mirror ball and its beams, turning with their object.
void paint_lights(const Canvas3D& c, const GameObject& lights) {
    const Frame f = frame_of(lights);
    c.out.begin_part(Layer::Inside, f.origin + Vec3{0, kRodDrop, 0});
    c.out.block({}, f.origin + Vec3{-kRodHalfWidth, kRodDrop, -kRodHalfWidth},
                {f.origin.x + kRodHalfWidth, kCeiling, f.origin.z + kRodHalfWidth}, kRod);
    c.out.begin_part(Layer::Inside, f.origin);
    c.out.sphere(f, kMirrorBallRadius, kMirror, 5, 10);
    const Quat tilt{std::cos(kBeamTilt * kPi / 360), std::sin(kBeamTilt * kPi / 360), 0, 0};
    for (std::size_t k = 0; k < kBeams.size(); ++k) {
        const Frame beam = f.turned(about_y(60.0f * static_cast<float>(k))).turned(tilt);
        c.out.begin_part(Layer::Inside, beam.apply({0, 1.6f, 0}));
        c.out.prism(beam, kBeamNear, kBeamFar, kBeamLength, kBeams[k], 6, Lighting::Unlit);
    }
    c.n.party_lights = true;
}

/// Confetti from every burst that is playing.
void paint_confetti(const Canvas3D& c, const std::vector<const GameObject*>& bursts) {
    for (const GameObject* burst : bursts) {
        if (playing_effect(*burst) == nullptr) {
            continue;
        }
        const auto age = static_cast<float>(age_of(c.particles, *burst, c.now));
        const Vec3 origin = burst->world_position();
        for (std::uint32_t i = 0; i < kConfettiPieces; ++i) {
            const std::uint32_t seed = i + 1000U * static_cast<std::uint32_t>(burst->id().index);
            const Vec3 velocity{kConfettiSpread * jitter(seed, 0),
                                kConfettiRise + kConfettiRiseJitter * jitter(seed, 1),
                                kConfettiSpread * jitter(seed, 2)};
            const float drag = 1.0f / (1.0f + kConfettiDrag * age);
            Vec3 p = origin + velocity * (age * drag) + Vec3{0, -kConfettiFall * age * age, 0};
            p.x += kConfettiFlutter * std::sin(age * 5.0f + static_cast<float>(i));
            p.y = std::max(p.y, 0.01f);
            const float spin = age * (4.0f + 3.0f * jitter(seed, 3));
            const float s = kConfettiHalfSize;
            const Vec3 a{s * std::cos(spin), s * std::sin(spin), 0.02f};
            const Vec3 b{-s * std::sin(spin), 0.02f, s * std::cos(spin)};
            c.out.begin_part(layer_at(p), p);
            c.out.polygon({p - a - b, p + a - b, p + a + b, p - a + b}, kPaper[i % kPaper.size()],
                          Lighting::Lit, false);
            ++c.n.confetti;
        }
    }
}

/// The ball, and the panes it knocks out (what falls through the yard is not drawn).
void paint_ball_and_panes(const Canvas3D& c, const GameObject* ball,
                          const std::vector<const GameObject*>& panes) {
    if (ball != nullptr) {
        const auto* collider = ball->get_component<Collider>();
        const float r =
            collider != nullptr ? collider->radius() * platform::world_scale(*ball) : kBallRadius;
        const Vec3 at = ball->to_world(collider != nullptr ? collider->center() : Vec3{});
        if (!underground(at)) {
            c.out.begin_part(layer_at(at), at);
            c.out.sphere({at, ball->world_rotation(), 1.0f}, r, kBallRed, 6, 10);
        }
    }
    for (const GameObject* pane : panes) {
        const auto& collider = pane->require_component<Collider>();
        const Frame f{pane->to_world(collider.center()), pane->world_rotation(),
                      platform::world_scale(*pane)};
        if (underground(f.origin)) {
            continue;
        }
        c.out.begin_part(layer_at(f.origin), f.origin);
        c.out.box(f, collider.half_extents(), kGlass, Lighting::Unlit);
        ++c.n.panes;
    }
}

/// A w × h card at `centre`, pushed `reach` towards the camera from there along the line from
/// the bubble's middle to the eye, facing the camera.
void facing_card(const Canvas3D& c, Vec3 bubble, float reach, Vec3 centre, float w, float h,
                 int texture, Color ink) {
    const Vec3 towards = c.view.eye - bubble;
    const float d = platform::length(towards);
    const Vec3 front = d > 0 ? centre + towards * (reach / d) : centre;
    const Vec3 dx = c.right() * (w / 2), dy = c.up() * (h / 2);
    c.out.begin_part(layer_at(bubble), bubble, reach + 0.03f, texture);
    c.out.textured_quad(front - dx + dy, front - dx - dy, front + dx - dy, front + dx + dy, ink,
                        false);
}

/// One bubble in its place's colour, its answer facing the camera and its key on the rim.
void paint_bubble(const Canvas3D& c, const GameObject& b) {
    const auto& collider = b.require_component<Collider>();
    const float r = collider.radius() * platform::world_scale(b);
    const Vec3 at = b.to_world(collider.center());
    const auto k = static_cast<std::size_t>(std::clamp(place_in_group(b), 0, 4));
    c.out.begin_part(layer_at(at), at);
    c.out.sphere({at, {}, 1.0f}, r, kBubbleColours[k], 6, 12);
    ++c.n.bubbles;
    for (const GameObject* child : b.children()) {
        const auto* text = child->get_component<platform::Text3D>();
        const TextCard card = text == nullptr || !text->live() || text->text().empty()
                                  ? TextCard{}
                                  : c.cards(text->text());
        if (card.texture < 0) {
            continue;
        }
        float w = kAnswerWidth * r;
        float h = w / card.aspect;
        if (h > kAnswerMaxHeight * r) {
            h = kAnswerMaxHeight * r;
            w = h * card.aspect;
        }
        facing_card(c, at, r + 0.02f, at, w, h, card.texture, kAnswerInk);
        ++c.n.labels;
    }
    // The key that answers with this bubble, on its upper left rim, as the terminal shows it.
    std::size_t key_index = k;
    for (const app::ModelBubble& mb : c.bubbles) {
        if (mb.object == &b && mb.key >= 1 && mb.key <= 5) {
            key_index = static_cast<std::size_t>(mb.key - 1);
        }
    }
    const TextCard key = c.cards(kKeys[key_index]);
    if (key.texture >= 0) {
        const float h = kKeyHeight * r;
        const Vec3 rim = at + (c.up() - c.right()) * (kKeyRim * r);
        facing_card(c, at, r + 0.04f, rim, h * key.aspect, h, key.texture, kKeyInk);
        ++c.n.key_labels;
    }
}

/// Anything else solid, as its collider's shape.
void paint_solids(const Canvas3D& c, const std::vector<const GameObject*>& solids) {
    for (const GameObject* o : solids) {
        const auto& collider = o->require_component<Collider>();
        const Frame f{o->to_world(collider.center()), o->world_rotation(),
                      platform::world_scale(*o)};
        if (underground(f.origin)) {
            continue;
        }
        c.out.begin_part(layer_at(f.origin), f.origin);
        if (collider.shape() == platform::ColliderShape::Sphere) {
            c.out.sphere({f.origin, f.rotation, f.scale}, collider.radius(), kSolid);
        } else {
            c.out.box(f, collider.half_extents(), kSolid);
        }
    }
}

} // namespace

void ClassroomModel::measure_opening(const std::vector<const GameObject*>& panes) {
    if (panes.empty() || panes.front()->id() == opening_from_) {
        return;
    }
    constexpr float kMargin = 0.03f; // scene units the opening reaches past the glass
    Opening o;
    o.any = true;
    o.x0 = o.y0 = 1e9f;
    o.x1 = o.y1 = -1e9f;
    for (const GameObject* pane : panes) {
        const auto& c = pane->require_component<Collider>();
        const Vec3 p = pane->to_world(c.center());
        const Vec3 h = c.half_extents();
        o.x0 = std::min(o.x0, p.x - h.x - kMargin);
        o.x1 = std::max(o.x1, p.x + h.x + kMargin);
        o.y0 = std::min(o.y0, p.y - h.y - kMargin);
        o.y1 = std::max(o.y1, p.y + h.y + kMargin);
    }
    opening_from_ = panes.front()->id();
    if (!(o == opening_) || !shell_built_) {
        opening_ = o;
        shell_built_ = false;
    }
}

ModelCounts ClassroomModel::build(const platform::Engine& engine, const app::Stage& stage,
                                  std::span<const app::ModelBubble> bubbles, const View& view,
                                  const TextCards& cards,
                                  const StartTimes& particles, DrawList& out) {
    out.clear();
    scan_.clear();
    for (const GameObject* root : engine.roots()) {
        scan(*root, stage);
    }
    ModelCounts n;
    const Scan& s = scan_;
    n.room = s.teacher != nullptr || s.board != nullptr || !s.panes.empty();

    // The window opening, measured where the panes stand when a classroom is first seen.
    measure_opening(s.panes);
    if (!shell_built_) {
        build_shell(opening_);
        shell_built_ = true;
    }
    if (!n.room) {
        out.begin_part(Layer::Background, {0, 0, 0});
        face_y(out, 0, -90, 100, -90, 110, 1, kGround);
        return n;
    }
    out.append(shell_);
    const Canvas3D c{out, view, cards, particles, bubbles, engine.time(), n};
    paint_sign(c);

    // Who faces whom: the teacher faces the class, the class faces the board.
    Vec3 class_centre = kClassCentre;
    if (!s.pupils.empty()) {
        class_centre = {};
        for (const GameObject* p : s.pupils) {
            class_centre = class_centre + p->world_position();
        }
        class_centre = class_centre * (1.0f / static_cast<float>(s.pupils.size()));
    }
    const Vec3 board_at = s.board != nullptr     ? s.board->world_position()
                          : s.teacher != nullptr ? s.teacher->world_position()
                                                 : kBoardAt;
    if (s.board != nullptr) {
        paint_board(c, *s.board);
    }
    paint_texts(c, s.texts);
    if (s.teacher != nullptr) {
        paint_teacher(c, *s.teacher, s.teacher_body, s.ruler, s.hit_fx, class_centre);
    }
    paint_pupils(c, s.pupils, s.classmates, board_at);
    if (s.lights != nullptr) {
        paint_lights(c, *s.lights);
    }
    paint_confetti(c, s.confetti);
    paint_ball_and_panes(c, s.ball, s.panes);
    for (const GameObject* b : s.bubbles) {
        paint_bubble(c, *b);
    }
    paint_solids(c, s.solids);
    return n;
}

} // namespace window
