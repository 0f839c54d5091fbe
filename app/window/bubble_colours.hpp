#pragma once
// The answer bubbles' colours, one for each place in a question's group, shared by the picture
// of the classroom and the pop an answer makes when it is tapped, so the burst is the colour
// of the bubble the finger was on.

#include "platform/math.hpp"

#include <array>
#include <cstddef>

namespace window {

inline constexpr std::array<platform::Color, 5> kBubbleColours{{{255, 150, 150, 215},
                                                                {150, 200, 255, 215},
                                                                {170, 240, 160, 215},
                                                                {255, 220, 120, 215},
                                                                {220, 170, 255, 215}}};
/// The ink a bubble's answer is written in.
inline constexpr platform::Color kAnswerInk{35, 30, 70, 255};

/// The colour of index `colour` (0 to 4; anything else is the first).
constexpr platform::Color bubble_colour(int colour) {
    return kBubbleColours[colour >= 0 && colour < 5 ? static_cast<std::size_t>(colour) : 0];
}

} // namespace window
