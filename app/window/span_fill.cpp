#include "app/window/span_fill.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace window {

namespace {

struct P {
    float x, y;
};

/// Where the edge from `top` to `bottom` (top.y < bottom.y) crosses the line at height y. Both
/// triangles sharing an edge see it from the same end, so they get the same x to the bit.
float edge_x(P top, P bottom, float y) {
    return top.x + (y - top.y) * (bottom.x - top.x) / (bottom.y - top.y);
}

/// Calls `run(line, from, to)` for each row's run of covered pixels, top to bottom.
template <typename Run>
void spans(const SpanTarget& t, const ScreenVertex& va, const ScreenVertex& vb, const ScreenVertex& vc,
           Run&& run) {
    P p[3] = {{va.x, va.y}, {vb.x, vb.y}, {vc.x, vc.y}};
    for (const P& q : p) {
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) {
            return;
        }
    }
    // Top to bottom; equal heights by x, so an edge's ends are always taken in one order.
    const auto above = [](P u, P v) { return u.y < v.y || (u.y == v.y && u.x < v.x); };
    std::sort(std::begin(p), std::end(p), above);
    const P top = p[0], mid = p[1], bottom = p[2];
    if (!(bottom.y > top.y)) {
        return; // flat: no pixel centre is inside it
    }
    // Rows whose centre y + 0.5 lies in [top.y, bottom.y), within the clip (bounded before
    // they are whole numbers: a corner far off the picture stays a float).
    const auto clip_bottom = static_cast<float>(t.clip_y + t.clip_height);
    const auto clip_right = static_cast<float>(t.clip_x + t.clip_width);
    const auto within = [](float v, float low, float high) { return std::min(std::max(v, low), high); };
    const auto clip_y = static_cast<float>(t.clip_y), clip_x = static_cast<float>(t.clip_x);
    const int first = static_cast<int>(std::ceil(within(top.y - 0.5f, clip_y, clip_bottom)));
    const int last = static_cast<int>(std::ceil(within(bottom.y - 0.5f, clip_y, clip_bottom)));
    for (int row = first; row < last; ++row) {
        const float y = static_cast<float>(row) + 0.5f;
        const float along = edge_x(top, bottom, y);
        const float across = y < mid.y ? edge_x(top, mid, y) : edge_x(mid, bottom, y);
        const float left = std::min(along, across), right = std::max(along, across);
        // Columns whose centre x + 0.5 lies in [left, right).
        const int from = static_cast<int>(std::ceil(within(left - 0.5f, clip_x, clip_right)));
        const int to = static_cast<int>(std::ceil(within(right - 0.5f, clip_x, clip_right)));
        if (from < to) {
            run(t.pixels + static_cast<std::ptrdiff_t>(row) * t.pitch, from, to);
        }
    }
}

} // namespace

void fill_triangle(const SpanTarget& t, const ScreenVertex& a, const ScreenVertex& b,
                   const ScreenVertex& c, std::uint32_t value) {
    spans(t, a, b, c, [value](std::uint32_t* line, int from, int to) { std::fill(line + from, line + to, value); });
}

void blend_triangle(const SpanTarget& t, const ScreenVertex& a, const ScreenVertex& b,
                    const ScreenVertex& c, Color color, ChannelShifts shifts) {
    const std::uint32_t alpha = color.a;
    if (alpha == 0) {
        return;
    }
    const auto channel = [&](std::uint32_t pixel, int shift, std::uint8_t to) {
        const auto from = static_cast<int>((pixel >> shift) & 255u);
        const int moved = from + (static_cast<int>(to) - from) * static_cast<int>(alpha) / 255;
        return static_cast<std::uint32_t>(moved) << shift;
    };
    const std::uint32_t keep = ~((255u << shifts.red) | (255u << shifts.green) | (255u << shifts.blue));
    spans(t, a, b, c, [&](std::uint32_t* line, int from, int to) {
        for (std::uint32_t* p = line + from; p != line + to; ++p) {
            *p = (*p & keep) | channel(*p, shifts.red, color.r) | channel(*p, shifts.green, color.g) |
                 channel(*p, shifts.blue, color.b);
        }
    });
}

} // namespace window
