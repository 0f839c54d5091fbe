/*
 * Turns animation state names and times into a pose, and a pose into coloured blocks in the draw
 * list. pose_for looks the names up in two tables and layers the pose functions it finds; the
 * caller hands the result to add_teacher or add_pupil, which hang torso, head and arms on a chain
 * of frames, so a turn at the hips carries everything above them. Nothing is kept between calls,
 * so the same input gives the same pose. Figures stand with y up and face -z, their right side at
 * +x, and pose angles are in degrees. The desk is laid out in the same frame as the pupil, so one
 * placement serves both.
 */
#include "app/window/figures.hpp"

#include "scenes/scene_names.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace window {

namespace states = scenes::states;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A sine from -1 to 1 that starts at 0 and repeats every 1/hz seconds; its absolute value
// therefore peaks twice per cycle, which the hops use.
float wave(double t, double hz) { return std::sin(static_cast<float>(t * hz) * 2.0f * kPi); }

/// 0 at `from`, 1 at `to`, clamped, eased.
float ramp(double t, double from, double to) {
    // `to` must differ from `from`, or this divides by zero. Halfway gives 0.5 and a quarter of
    // the way gives 0.0625 * 2.5, about 0.16, so motion starts and ends gently.
    const float x = std::clamp(static_cast<float>((t - from) / (to - from)), 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}

// Does not clamp: callers pass a `t` from ramp, which stays within 0 and 1.
float mix(float a, float b, float t) { return a + (b - a) * t; }

Quat axis(Vec3 a, float degrees) {
    // A quaternion holds the half angle, hence 360 and not 180: 90 degrees gives pi/4. `a` must
    // have unit length for the result to be a pure rotation.
    const float h = degrees * kPi / 360.0f;
    return {std::cos(h), a.x * std::sin(h), a.y * std::sin(h), a.z * std::sin(h)};
}
Quat about_x(float d) { return axis({1, 0, 0}, d); }
Quat about_y(float d) { return axis({0, 1, 0}, d); }
Quat about_z(float d) { return axis({0, 0, 1}, d); }

// Raise 0 hangs the arm down, 90 points it ahead and 180 overhead. Positive spread moves either
// arm away from the body, negative across it; elbow bends the forearm forward from the upper arm.
ArmPose arm(float raise, float spread, float elbow) { return {raise, spread, elbow}; }

// ---- poses of the figure's own animator ---------------------------------------------------

void idle(Pose& p, const PoseInput& in) {
    const float breath = wave(in.clock, 0.35);
    p.sway = 1.5f * breath;
    p.nod = -2.0f + 1.5f * breath;
    if (in.seated) {
        // 48 + 42 = 90, so the forearms lie level. For a pupil the elbow ends at about 0.94 - 0.24
        // * cos 48°, or 0.78, just above the desk top at 0.77.
        p.left = arm(48, 4, 42);
        p.right = arm(48, 4, 42);
    } else {
        p.left = arm(6, 7 + breath, 10);
        p.right = arm(6, 7 - breath, 10);
    }
}

void wave_hello(Pose& p, const PoseInput& in) {
    // The product of a rising and a falling ramp: up by 0.25 s, held until 1.2 s, down by 1.5 s.
    // At 0 the arm is at 6, 7, 10, the standing idle arm without its breath, so the wave joins
    // idle with hardly a jump.
    const float up = ramp(in.state_time, 0.0, 0.25) * (1.0f - ramp(in.state_time, 1.2, 1.5));
    p.right = arm(mix(6, 160, up), mix(7, 30, up), mix(10, 35 + 30 * wave(in.state_time, 2.5), up));
    p.tilt = 6 * up;
}

void dance(Pose& p, const PoseInput& in) {
    // The dab, to one side and then the other, on the beat.
    const bool right = static_cast<int>(in.state_time / 0.4) % 2 == 0;
    const ArmPose out = arm(140, 55, 0);
    const ArmPose across = arm(100, -35, 115);
    p.right = right ? out : across;
    p.left = right ? across : out;
    p.nod = 25;
    p.tilt = right ? -18.0f : 18.0f;
    p.turn = right ? 12.0f : -12.0f;
    // Half a cycle at 1.25 Hz is 0.4 s, the same as the change of side above, so the figure
    // touches down exactly when the arms swap.
    p.hop = 0.06f * std::fabs(wave(in.state_time, 1.25));
}

void ruler_slap(Pose& p, const PoseInput& in) {
    // Raised high, down on the desk at 0.35 s with the ruler, and slowly back.
    const float down = ramp(in.state_time, 0.1, 0.35);
    const float back = ramp(in.state_time, 0.6, 1.3);
    // Nested mixes chain the keyframes: raise goes from 30 to 165 at 0.1 s, then to 70 at 0.35 s.
    // The next line takes it on to 8 between 0.6 and 1.3 s. Each later mix wins once its ramp
    // reaches 1, so the ramps must stay in time order.
    p.right = arm(mix(mix(30, 165, ramp(in.state_time, 0.0, 0.1)), 70, down), 28, 20);
    p.right.raise = mix(p.right.raise, 8, back);
    p.lean = 18 * down * (1 - back);
    p.nod = 10 * down;
    p.left = arm(20, 12, 30);
}

void sweep(Pose& p, const PoseInput& in) {
    p.right = arm(45, -12, 35);
    p.left = arm(60, 18, 45);
    p.prop = Prop::Broom;
    // The broom and the body's turn use the same wave, so they swing in step; changing one rate
    // alone would pull them apart.
    p.prop_swing = 25 * wave(in.state_time, 1.6);
    p.turn = 14 * wave(in.state_time, 1.6);
    p.lean = 12;
}

void throw_ball(Pose& p, const PoseInput& in) {
    // Wind up behind the head, swing through the ball at 0.15 s, follow through.
    const float wind = ramp(in.state_time, 0.0, 0.12);
    const float release = ramp(in.state_time, 0.12, 0.35);
    // The raise passes overhead to 200 at 0.12 s, which puts the hand behind the shoulder, then
    // swings down to 70 by 0.35 s while the elbow straightens from 60 to 5.
    p.right = arm(mix(mix(10, 200, wind), 70, release), 20, mix(60, 5, release));
    p.left = arm(mix(10, 60, wind), 15, 20);
    // Leans back to -10 in the wind-up, forward to 20 at the release, and upright again between
    // 0.8 and 1.2 s.
    p.lean = mix(-10 * wind, 20, release) * (1 - ramp(in.state_time, 0.8, 1.2));
    p.turn = mix(25 * wind, -15, release);
    // No ball in her hand: the room's own ball, beside her, is the one seen to fly.
    p.prop = Prop::None;
}

// ---- poses of the body's animator: reactions and the round's end ---------------------------

void hit_head(Pose& p, const PoseInput& in) {
    // Sets the left arm, nod and tilt alone; the right arm and the rest stay as the layers before
    // left them.
    p.left = arm(165, -8, 120);
    p.nod = 15 + 8 * wave(in.sub_time, 3.0);
    p.tilt = -10;
}

void final_win(Pose& p, const PoseInput& in) {
    const float up = ramp(in.sub_time, 0.0, 0.3);
    // Starts from the raise already in the pose, so the arm lifts from wherever the earlier layers
    // put it. Spread and elbow are not blended and take their values at once.
    p.left = arm(mix(p.left.raise, 165, up), 28, 5);
    p.right = arm(mix(p.right.raise, 165, up), 28, 5);
    p.nod = -15 * up;
    p.hop = 0.12f * std::fabs(wave(in.sub_time, 1.4)) * up;
}

void final_fail(Pose& p, const PoseInput& in) {
    const float down = ramp(in.sub_time, 0.0, 0.6);
    p.left = arm(mix(p.left.raise, 75, down), -20, 120);
    p.right = arm(mix(p.right.raise, 75, down), -20, 120);
    p.nod = 35 * down;
    p.lean = 18 * down;
    p.sway = 3 * wave(in.sub_time, 0.8) * down;
}

void still(Pose& p) {
    // Clears only sway and nod; the arms, lean and prop of the layers below remain.
    p.sway = 0;
    p.nod = 0;
}

void laugh(Pose& p, const PoseInput& in) {
    const float shake = wave(in.laugh_time, 5.0);
    // Both arms fold across the front. Turn, tilt, hop and prop are not touched, so a figure that
    // laughs while sweeping still has the broom.
    p.left = arm(35, -25, 95);
    p.right = arm(35, -25, 95);
    p.lean = -12 + 8 * shake;
    p.nod = -20 + 6 * shake;
    p.sway = 4 * wave(in.laugh_time, 2.0);
}

struct Named {
    std::string_view name;
    void (*pose)(Pose&, const PoseInput&);
};

constexpr std::array<Named, 6> kStates{{{states::kIdle, idle},
                                        {states::kWave, wave_hello},
                                        {states::kDab, dance},
                                        {states::kRulerSlap, ruler_slap},
                                        {states::kBroom, sweep},
                                        {states::kThrow, throw_ball}}};

// Applied on top of the finished state pose. The idle entry changes nothing but must be listed,
// since knows_sub_state answers from this table.
constexpr std::array<Named, 6> kSubStates{
    {{states::kIdle, [](Pose&, const PoseInput&) {}},
     {states::kHitHead, hit_head},
     {states::kDab, [](Pose& p, const PoseInput& in) {
          // dance reads state_time, so it gets a copy of the input whose state_time is the
          // sub-state's own clock; otherwise the beat would follow the other animator.
          PoseInput own = in;
          own.state_time = in.sub_time;
          dance(p, own);
      }},
     {states::kStayStill, [](Pose& p, const PoseInput&) { still(p); }},
     {states::kFinalFail, final_fail},
     {states::kFinalWin, final_win}}};

template <std::size_t N>
const Named* find(const std::array<Named, N>& table, std::string_view name) {
    for (const Named& n : table) {
        if (n.name == name) {
            return &n;
        }
    }
    return nullptr;
}

// ---- shapes -----------------------------------------------------------------------------------

/// Adds a block as a part of its own, so the painter sorts it by its own centre.
void piece(DrawList& list, Layer layer, const Frame& f, Vec3 low, Vec3 high, Color color,
           float bias = 0) {
    // The centre is given in scene space, while the block's corners stay in the frame's. A
    // positive bias makes the part sort as if nearer, so it draws over what it lies on.
    list.begin_part(layer, f.apply((low + high) * 0.5f), bias);
    list.block(f, low, high, color);
}

struct ArmSizes {
    Vec3 shoulder; ///< from the hips
    float upper = 0.3f;
    float lower = 0.27f;
    float thickness = 0.05f;
};

/// One arm; returns the frame of its hand (palm at the origin, fingers along -y).
Frame add_arm(DrawList& list, Layer layer, const Frame& hips, int side, const ArmPose& a,
              const ArmSizes& s, Color sleeve, Color skin) {
    const auto fs = static_cast<float>(side);
    // `side` is -1 for left and 1 for right and mirrors both the shoulder's offset and the spread.
    // The raise is applied before the spread, since the last turn added acts first on the points.
    const Frame shoulder = hips.moved({fs * s.shoulder.x, s.shoulder.y, s.shoulder.z})
                               .turned(about_z(fs * a.spread))
                               .turned(about_x(a.raise));
    const float t = s.thickness;
    piece(list, layer, shoulder, {-t, -s.upper, -t}, {t, t * 0.4f, t}, sleeve);
    // Built on the shoulder's frame, so the elbow angle adds to the raise: 48 and 42 leave the
    // forearm pointing straight ahead.
    const Frame elbow = shoulder.moved({0, -s.upper, 0}).turned(about_x(a.elbow));
    piece(list, layer, elbow, {-t * 0.8f, -s.lower, -t * 0.8f}, {t * 0.8f, 0, t * 0.8f}, skin);
    const Frame hand = elbow.moved({0, -s.lower, 0});
    piece(list, layer, hand, {-t * 0.9f, -0.08f, -t * 0.9f}, {t * 0.9f, 0, t * 0.9f}, skin);
    return hand.moved({0, -0.05f, 0});
}

void add_face(DrawList& list, Layer layer, const Frame& head, float width, float eye_y,
              Color eye_white, Color eye, Color mouth) {
    // `width` is the distance from the head's axis to its front, not its breadth. For 0.14 the
    // features start at -0.152, just proud of the face, and the growing bias draws the eye over
    // its white and the white over the head.
    const float front = -width - 0.012f;
    for (const float x : {-0.055f, 0.055f}) {
        piece(list, layer, head, {x - 0.035f, eye_y - 0.025f, front}, {x + 0.035f, eye_y + 0.03f, front + 0.02f},
              eye_white, 0.01f);
        piece(list, layer, head, {x - 0.015f, eye_y - 0.015f, front - 0.006f},
              {x + 0.015f, eye_y + 0.02f, front + 0.01f}, eye, 0.02f);
    }
    piece(list, layer, head, {-0.05f, eye_y - 0.1f, front}, {0.05f, eye_y - 0.075f, front + 0.02f}, mouth,
          0.01f);
}

} // namespace

Pose pose_for(const PoseInput& in) {
    Pose p;
    // The order of the layers matters: idle is the fallback for an unknown state, a known one
    // starts again from a blank pose so no breathing leaks in, laughing overrides the state, and
    // the sub-state comes last and overrides both. final_win and final_fail rely on this, as they
    // blend from the arms they find.
    idle(p, in);
    if (const Named* n = find(kStates, in.state); n != nullptr && n->name != states::kIdle) {
        p = Pose{};
        n->pose(p, in);
    }
    if (in.laughing) {
        laugh(p, in);
    }
    if (const Named* n = find(kSubStates, in.sub_state)) {
        n->pose(p, in);
    }
    return p;
}

bool knows_state(std::string_view state) { return find(kStates, state) != nullptr; }
bool knows_sub_state(std::string_view sub_state) { return find(kSubStates, sub_state) != nullptr; }

Outfit outfit_for(int n) {
    static constexpr std::array<Color, 6> kTops{{{60, 110, 200, 255},
                                                 {200, 70, 70, 255},
                                                 {70, 160, 90, 255},
                                                 {230, 170, 50, 255},
                                                 {140, 80, 170, 255},
                                                 {40, 150, 160, 255}}};
    static constexpr std::array<Color, 4> kHair{
        {{70, 45, 30, 255}, {230, 200, 110, 255}, {30, 25, 25, 255}, {170, 80, 40, 255}}};
    static constexpr std::array<Color, 3> kSkin{
        {{240, 200, 165, 255}, {200, 150, 110, 255}, {140, 95, 65, 255}}};
    // Negative numbers count as 0. The steps of 3 and 2 share no factor with the 4 hair and 3 skin
    // colours, so neighbours differ in top, hair and skin, and outfits repeat every 12. For n = 7:
    // top 1, hair 22 % 4 = 2, skin 14 % 3 = 2.
    const auto i = static_cast<std::size_t>(std::max(n, 0));
    Outfit o;
    o.top = kTops[i % kTops.size()];
    o.hair = kHair[(i * 3 + 1) % kHair.size()];
    o.skin = kSkin[(i * 2) % kSkin.size()];
    o.bottom = {45, 50, 80, 255};
    return o;
}

void add_teacher(DrawList& list, Layer layer, const Frame& frame, const Pose& pose) {
    constexpr Color kSkin{175, 205, 160, 255}; // a little green: she is the scary one
    constexpr Color kDress{75, 35, 95, 255};
    constexpr Color kBlouse{110, 60, 130, 255};
    constexpr Color kHair{25, 20, 30, 255};
    constexpr Color kStockings{40, 35, 45, 255};
    // The hop lifts the whole figure, feet included. Legs and skirt hang on this frame, not on the
    // hips, so turn, sway and lean leave them in place.
    const Frame f = frame.moved({0, pose.hop, 0});

    for (const float x : {-0.1f, 0.1f}) {
        piece(list, layer, f, {x - 0.06f, 0.0f, -0.13f}, {x + 0.06f, 0.07f, 0.05f}, kHair);
        piece(list, layer, f, {x - 0.045f, 0.06f, -0.045f}, {x + 0.045f, 0.56f, 0.045f}, kStockings);
    }
    list.begin_part(layer, f.apply({0, 0.75f, 0}));
    list.prism(f.moved({0, 0.5f, 0}), 0.31f, 0.19f, 0.5f, kDress, 8);

    // The blouse starts at 0.96, inside the skirt that ends at 1.0, which hides the joint when she
    // leans. The negated angles make positive lean and nod tip forward and positive sway and tilt
    // go to her right.
    const Frame hips = f.moved({0, 0.98f, 0})
                           .turned(about_y(pose.turn))
                           .turned(about_z(-pose.sway))
                           .turned(about_x(-pose.lean));
    piece(list, layer, hips, {-0.19f, -0.02f, -0.11f}, {0.19f, 0.5f, 0.11f}, kBlouse);
    piece(list, layer, hips, {-0.05f, 0.5f, -0.05f}, {0.05f, 0.6f, 0.05f}, kSkin);

    const Frame head = hips.moved({0, 0.58f, 0}).turned(about_z(-pose.tilt)).turned(about_x(-pose.nod));
    piece(list, layer, head, {-0.13f, 0.0f, -0.14f}, {0.13f, 0.3f, 0.13f}, kSkin);
    piece(list, layer, head, {-0.145f, 0.24f, -0.15f}, {0.145f, 0.34f, 0.145f}, kHair);
    piece(list, layer, head, {-0.145f, 0.02f, 0.07f}, {0.145f, 0.3f, 0.155f}, kHair);
    list.begin_part(layer, head.apply({0, 0.38f, 0.09f}));
    list.sphere(head.moved({0, 0.38f, 0.09f}), 0.09f, kHair, 4, 8);
    add_face(list, layer, head, 0.14f, 0.17f, {250, 250, 235, 255}, {200, 20, 30, 255},
             {120, 20, 40, 255});
    // Pointed eyebrows, for the scowl.
    piece(list, layer, head, {-0.1f, 0.215f, -0.16f}, {-0.015f, 0.235f, -0.145f}, kHair, 0.02f);
    piece(list, layer, head, {0.015f, 0.215f, -0.16f}, {0.1f, 0.235f, -0.145f}, kHair, 0.02f);

    const ArmSizes sizes{{0.24f, 0.46f, 0}, 0.3f, 0.27f, 0.05f};
    add_arm(list, layer, hips, -1, pose.left, sizes, kBlouse, kSkin);
    // Only the right hand's frame is kept, because props hang from it and follow the whole arm.
    const Frame hand = add_arm(list, layer, hips, 1, pose.right, sizes, kBlouse, kSkin);
    if (pose.prop == Prop::Broom) {
        // Turns about the palm, so the handle's short end above the hand swings opposite to the
        // bristles.
        const Frame broom = hand.turned(about_x(pose.prop_swing));
        piece(list, layer, broom, {-0.02f, -1.05f, -0.02f}, {0.02f, 0.35f, 0.02f}, {140, 95, 50, 255});
        piece(list, layer, broom, {-0.2f, -1.28f, -0.06f}, {0.2f, -1.05f, 0.06f}, {220, 190, 90, 255});
    } else if (pose.prop == Prop::Ball) {
        list.begin_part(layer, hand.apply({0, -0.06f, 0}));
        list.sphere(hand.moved({0, -0.06f, 0}), 0.1f, {220, 40, 40, 255}, 5, 8);
    }
}

void add_pupil(DrawList& list, Layer layer, const Frame& frame, const Pose& pose,
               const Outfit& o) {
    const Frame f = frame.moved({0, pose.hop, 0});
    // The legs are modelled seated whatever the pose: thighs rest at 0.45, the top of add_desk's
    // chair seat, and the shoes reach under the desk. Moving either height means moving the other.
    for (const float x : {-0.085f, 0.085f}) {
        piece(list, layer, f, {x - 0.055f, 0.45f, -0.42f}, {x + 0.055f, 0.57f, 0.04f}, o.bottom);
        piece(list, layer, f, {x - 0.05f, 0.05f, -0.42f}, {x + 0.05f, 0.47f, -0.31f}, o.bottom);
        piece(list, layer, f, {x - 0.055f, 0.0f, -0.5f}, {x + 0.055f, 0.06f, -0.3f}, {40, 30, 30, 255});
    }
    const Frame hips = f.moved({0, 0.56f, 0.02f})
                           .turned(about_y(pose.turn))
                           .turned(about_z(-pose.sway))
                           .turned(about_x(-pose.lean));
    piece(list, layer, hips, {-0.16f, 0.0f, -0.1f}, {0.16f, 0.42f, 0.1f}, o.top);
    const Frame head = hips.moved({0, 0.45f, 0}).turned(about_z(-pose.tilt)).turned(about_x(-pose.nod));
    piece(list, layer, head, {-0.12f, 0.0f, -0.12f}, {0.12f, 0.25f, 0.12f}, o.skin);
    piece(list, layer, head, {-0.128f, 0.19f, -0.13f}, {0.128f, 0.29f, 0.128f}, o.hair);
    piece(list, layer, head, {-0.128f, 0.04f, 0.06f}, {0.128f, 0.26f, 0.135f}, o.hair);
    add_face(list, layer, head, 0.12f, 0.14f, {255, 255, 255, 255}, {30, 30, 40, 255},
             {150, 60, 60, 255});
    const ArmSizes sizes{{0.2f, 0.38f, 0}, 0.24f, 0.22f, 0.045f};
    add_arm(list, layer, hips, -1, pose.left, sizes, o.top, o.skin);
    add_arm(list, layer, hips, 1, pose.right, sizes, o.top, o.skin);
}

void add_desk(DrawList& list, Layer layer, const Frame& f) {
    constexpr Color kWood{150, 105, 60, 255};
    constexpr Color kTop{196, 160, 110, 255};
    constexpr Color kMetal{90, 95, 105, 255};
    // The chair.
    piece(list, layer, f, {-0.22f, 0.4f, -0.2f}, {0.22f, 0.45f, 0.22f}, kWood);
    piece(list, layer, f, {-0.22f, 0.45f, 0.17f}, {0.22f, 0.95f, 0.22f}, kWood);
    for (const float x : {-0.19f, 0.19f}) {
        for (const float z : {-0.17f, 0.19f}) {
            piece(list, layer, f, {x - 0.02f, 0, z - 0.02f}, {x + 0.02f, 0.4f, z + 0.02f}, kMetal);
        }
    }
    // The desk, ahead of the chair.
    piece(list, layer, f, {-0.45f, 0.72f, -0.98f}, {0.45f, 0.77f, -0.45f}, kTop);
    for (const float x : {-0.41f, 0.41f}) {
        for (const float z : {-0.94f, -0.49f}) {
            piece(list, layer, f, {x - 0.025f, 0, z - 0.025f}, {x + 0.025f, 0.72f, z + 0.025f}, kMetal);
        }
    }
    // Sits flush on the desk top at 0.77; the small bias helps it sort over the much larger top.
    piece(list, layer, f, {-0.2f, 0.77f, -0.8f}, {0.05f, 0.8f, -0.6f}, {200, 60, 60, 255}, 0.01f);
}

} // namespace window
