#pragma once
// The people of the classroom as simple shapes: the teacher standing at the board, the pupils and
// classmates seated at their desks. A figure is posed from the states of its animators, the way
// the clips' names say: a wave, the dance, the ruler slap, the broom, the throw, the laugh, the
// final win and the final fail. The clips themselves move and lean the figure's object (that is
// the transform the figure is drawn at); the pose adds the arms, the head and the props.

#include "app/window/draw_list.hpp"

#include <string_view>

namespace window {

/// One arm: raised forward about the shoulder, spread out to the side, bent at the elbow.
struct ArmPose {
    float raise = 8;  ///< degrees forward and up from hanging (180 is straight up)
    float spread = 6; ///< degrees out to the side
    float elbow = 12; ///< degrees the forearm bends forward
};

enum class Prop : std::uint8_t { None, Broom, Ball };

struct Pose {
    float lean = 0;      ///< degrees the upper body bends forward (negative: back)
    float sway = 0;      ///< degrees the upper body rocks to its right
    float turn = 0;      ///< degrees the upper body turns to its left
    float nod = 0;       ///< degrees the head bows (negative: looks up)
    float tilt = 0;      ///< degrees the head tilts to its right
    float hop = 0;       ///< metres the whole figure is lifted
    ArmPose left;
    ArmPose right;
    Prop prop = Prop::None;
    float prop_swing = 0; ///< degrees the prop swings about the hands
};

/// What a figure's animators are doing.
struct PoseInput {
    std::string_view state;     ///< the figure's own animator ("" without one)
    double state_time = 0;      ///< seconds in that state
    std::string_view sub_state; ///< its body's animator: reactions and the round's end
    double sub_time = 0;
    bool laughing = false; ///< the class laughs (the classmates' animator)
    double laugh_time = 0;
    double clock = 0; ///< engine time, for idle breathing
    bool seated = false;
};

/// The pose for those states. States it does not know leave the figure at rest.
Pose pose_for(const PoseInput& input);

/// Whether pose_for has a pose of its own for a state of a figure's own animator or of its
/// body's, so the states the classroom's controllers define can be checked against it.
bool knows_state(std::string_view state);
bool knows_sub_state(std::string_view sub_state);

/// Looks of one figure.
struct Outfit {
    Color skin{235, 190, 150, 255};
    Color hair{70, 45, 30, 255};
    Color top{60, 110, 200, 255};
    Color bottom{50, 50, 70, 255};
};

/// The teacher standing at `frame` (feet at its origin, facing its -z).
void add_teacher(DrawList& list, Layer layer, const Frame& frame, const Pose& pose);
/// A pupil sitting on a chair whose seat is at `frame`'s origin, facing its -z.
void add_pupil(DrawList& list, Layer layer, const Frame& frame, const Pose& pose,
               const Outfit& outfit);
/// A desk with its chair, the chair at `frame`'s origin and the desk ahead (-z) of it.
void add_desk(DrawList& list, Layer layer, const Frame& frame);

/// The outfit of pupil or classmate number `n` (from 0): each child looks a little different.
Outfit outfit_for(int n);

} // namespace window
