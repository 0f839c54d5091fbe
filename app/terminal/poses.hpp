#pragma once
// Quillon as the terminal draws him when the camera is on him: one figure for each thing the
// teacher does (his animator's state, or his body's at the round's end), in the terminal's own
// letters and colours.

#include "platform/ui.hpp"

#include <string_view>

namespace terminal {

/// The figure of the teacher doing `state` (his animator's state, else his body's: see
/// SceneReading::teacher_pose); the one standing at the board for any other.
const platform::Sprite& teacher_pose(std::string_view state);

} // namespace terminal
