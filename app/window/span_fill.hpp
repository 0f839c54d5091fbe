#pragma once
// Triangles of one colour each, opaque or see-through, filled straight into a 32-bit picture
// row by row. SDL's software renderer fills a triangle by testing every pixel of the rectangle
// around it, which for the room's walls and floor and the party lights' beams (a few large,
// slanted triangles) is most of a frame; filling only the pixels covered, a run of them at a
// time, costs a small part of that.
//
// A pixel is covered when its centre is inside the triangle; a centre on an edge belongs to the
// triangle to the edge's right (or below a flat top), so triangles sharing an edge cover every
// pixel along it exactly once: no cracks and no seams where two faces meet.

#include "app/window/draw_list.hpp"

#include <cstdint>

namespace window {

/// Where a fill may write: the picture and a rectangle of it (the clip).
struct SpanTarget {
    std::uint32_t* pixels = nullptr;
    int pitch = 0; ///< pixels from one row to the next
    int clip_x = 0, clip_y = 0, clip_width = 0, clip_height = 0;
};

/// Fills the triangle a, b, c (in pixels, any winding) with `value`, within the target's clip.
/// A triangle with a coordinate that is not finite is left out.
void fill_triangle(const SpanTarget& target, const ScreenVertex& a, const ScreenVertex& b,
                   const ScreenVertex& c, std::uint32_t value);

/// Where the red, green and blue bytes of a pixel are (shifts in bits).
struct ChannelShifts {
    int red = 16, green = 8, blue = 0;
};

/// The same triangle, its pixels blended with `color` by its alpha (see-through faces): each
/// channel goes `alpha / 255` of the way from what is there to the colour's.
void blend_triangle(const SpanTarget& target, const ScreenVertex& a, const ScreenVertex& b,
                    const ScreenVertex& c, Color color, ChannelShifts shifts);

} // namespace window
