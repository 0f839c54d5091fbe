#pragma once
// The classroom's geometry, in scene units (y up): the room the classroom scene lays out, the wall
// its windows are in, the panes and the throw gag's ball. The scene builds its bodies from these
// and the front ends draw and read the room from them, so the two cannot drift apart.

#include "platform/math.hpp"

namespace scenes::room {

/// The room's corners: the floor spans x 0…12 and z -4…8, the ceiling is at y 4.2. The
/// blackboard is on the wall x = 0, where the teacher stands.
inline constexpr platform::Vec3 kRoomLow{0.0f, 0.0f, -4.0f};
inline constexpr platform::Vec3 kRoomHigh{12.0f, 4.2f, 8.0f};
/// The wall the windows are in (z = 8), beside the ball's spot.
inline constexpr float kWindowWallZ = kRoomHigh.z;
/// Half the size of a window pane: a thin square of glass.
inline constexpr platform::Vec3 kPaneHalfExtents{0.47f, 0.47f, 0.03f};
/// The throw gag's ball.
inline constexpr float kBallRadius = 0.15f;

} // namespace scenes::room
