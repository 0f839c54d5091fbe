/*
 * Paints the teacher's head into a square of RGBA bytes at whatever size is asked for. The outline
 * helpers turn arcs and curves into closed lists of points on the grid, shape() adds their bounds,
 * and drawing() keeps the finished shapes in back-to-front order. teacher_icon() then maps samples
 * of each pixel onto the grid, asks inside() which shapes hold them and averages what it finds.
 * The shape list is the only state kept between calls, and it is not changed once built.
 */
#include "app/window/window_icon.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace window {

namespace {

using platform::Color;

constexpr float kGrid = 64.0f;     // units across the drawing, as in the SVG's viewBox
constexpr int kSamples = 4;        // samples a pixel, across and down
constexpr int kArcSegments = 8;    // straight pieces a quarter circle is drawn with
constexpr int kCurveSegments = 8;  // straight pieces a quadratic curve is drawn with

// A point in grid units, with x to the right and y downwards, so a larger y is lower in the
// picture.
struct P {
    float x, y;
};

/// One filled shape of the drawing: a closed outline in grid units and its colour.
struct Shape {
    Color color;
    std::vector<P> outline;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0; // the outline's bounds, to skip the far samples
};

// Each cast keeps just the low eight bits, so no masks are needed: 0x3a2860 >> 8 is 0x3a28, which
// becomes 0x28 for green.
constexpr Color rgb(std::uint32_t hex) {
    return {static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8),
            static_cast<std::uint8_t>(hex), 255};
}

// The drawing's colours (data/quillon.svg).
constexpr Color kBackdrop = rgb(0x3a2860);
constexpr Color kBlouse = rgb(0x6e3c82);
constexpr Color kSkin = rgb(0xafcda0);
constexpr Color kHair = rgb(0x19141e);
constexpr Color kEyeWhite = rgb(0xfafaeb);
constexpr Color kEyeRed = rgb(0xc8141e);
constexpr Color kMouth = rgb(0x781428);

/// An outline drawn as a pen would: moves to points, straight or along a quadratic curve.
class Pen {
public:
    // Starting from a point keeps points_ non-empty, which curve() relies on when it reads the
    // last one.
    explicit Pen(P start) : points_{start} {}
    Pen& line(P to) {
        points_.push_back(to);
        return *this;
    }
    Pen& curve(P control, P to) {
        // A copy, not a reference: the push_back calls below may move the vector's storage while
        // the starting point is still in use.
        const P from = points_.back();
        // Starts at 1 because the starting point is already in the list; the last step has t = 1
        // and lands on `to`. The curve is only pulled towards its control point: from (14, 52) to
        // (50, 52) with control (32, 44), the middle is (32, 48).
        for (int k = 1; k <= kCurveSegments; ++k) {
            const float t = static_cast<float>(k) / kCurveSegments, u = 1 - t;
            points_.push_back({u * u * from.x + 2 * u * t * control.x + t * t * to.x,
                               u * u * from.y + 2 * u * t * control.y + t * t * to.y});
        }
        return *this;
    }
    // Hands the points over and leaves the pen without them, so it must be the last call of a
    // chain.
    std::vector<P> done() { return std::move(points_); }

private:
    std::vector<P> points_;
};

/// Quarter circles of radius `r` round the corners of a rectangle (r = 0: square corners).
std::vector<P> rounded(float x, float y, float w, float h, float r) {
    if (r <= 0) {
        return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    }
    std::vector<P> out;
    // Clockwise on screen from the top right, in step with the start angles below. The straight
    // sides are simply the joins between one arc's end and the next arc's start, so another order
    // would make the outline cross itself.
    const std::array<P, 4> centres{P{x + w - r, y + r}, P{x + w - r, y + h - r},
                                   P{x + r, y + h - r}, P{x + r, y + r}};
    for (std::size_t c = 0; c < centres.size(); ++c) {
        // With y downwards, corner 0 sweeps from -90 degrees (up) to 0 (right), corner 1 from 0 to
        // 90 (down), and so on. The index becomes a float before the subtraction because an
        // unsigned 0 - 1 would wrap.
        const float start = (static_cast<float>(c) - 1) * std::numbers::pi_v<float> / 2;
        for (int k = 0; k <= kArcSegments; ++k) {
            const float a = start + static_cast<float>(k) / kArcSegments *
                                        std::numbers::pi_v<float> / 2;
            out.push_back({centres[c].x + r * std::cos(a), centres[c].y + r * std::sin(a)});
        }
    }
    return out;
}

std::vector<P> rect(float x, float y, float w, float h) { return rounded(x, y, w, h, 0); }

std::vector<P> circle(float cx, float cy, float r) {
    std::vector<P> out;
    constexpr int kPieces = 4 * kArcSegments;
    // Stops short of the full turn, since inside() joins the last point back to the first.
    for (int k = 0; k < kPieces; ++k) {
        const float a = static_cast<float>(k) / kPieces * 2 * std::numbers::pi_v<float>;
        out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return out;
}

// Needs at least one point, as the bounds start from the first and grow to take in the rest.
Shape shape(Color color, std::vector<P> outline) {
    Shape s{color, std::move(outline)};
    s.x0 = s.x1 = s.outline.front().x;
    s.y0 = s.y1 = s.outline.front().y;
    for (const P& p : s.outline) {
        s.x0 = std::min(s.x0, p.x);
        s.x1 = std::max(s.x1, p.x);
        s.y0 = std::min(s.y0, p.y);
        s.y1 = std::max(s.y1, p.y);
    }
    return s;
}

/// The head, back to front, as the SVG draws it.
const std::vector<Shape>& drawing() {
    // Built on the first call and shared by later ones. The order of the push_backs is the paint
    // order: a later shape hides an earlier one wherever they overlap.
    static const std::vector<Shape> shapes = [] {
        std::vector<Shape> s;
        s.push_back(shape(kBackdrop, rounded(2, 2, 60, 60, 10)));
        // blouse and neck
        s.push_back(shape(kBlouse, Pen({12, 62})
                                       .line({14, 52})
                                       .curve({32, 44}, {50, 52})
                                       .line({52, 62})
                                       .done()));
        s.push_back(shape(kSkin, rect(28, 42, 8, 7)));
        // bun, hair at the back, head
        s.push_back(shape(kHair, circle(32, 9, 6)));
        s.push_back(shape(kHair, rounded(15, 12, 34, 32, 3)));
        // Three units narrower than the hair on either side and five lower at the top, so the hair
        // shows as a frame around the face.
        s.push_back(shape(kSkin, rounded(18, 17, 28, 27, 2)));
        // fringe
        s.push_back(shape(kHair, Pen({16, 13})
                                     .line({48, 13})
                                     .line({48, 20})
                                     .line({40, 18})
                                     .line({32, 21})
                                     .line({24, 18})
                                     .line({16, 20})
                                     .done()));
        // eyes, red in the middle
        s.push_back(shape(kEyeWhite, rect(21, 26, 9, 6)));
        s.push_back(shape(kEyeWhite, rect(34, 26, 9, 6)));
        s.push_back(shape(kEyeRed, rect(24, 27, 4, 4)));
        s.push_back(shape(kEyeRed, rect(36, 27, 4, 4)));
        // pointed eyebrows: the scowl
        s.push_back(shape(kHair,
                          Pen({20, 22}).line({31, 25}).line({31, 27}).line({20, 24.5f}).done()));
        s.push_back(shape(kHair,
                          Pen({44, 22}).line({33, 25}).line({33, 27}).line({44, 24.5f}).done()));
        // the mouth, turned down
        s.push_back(shape(kMouth, Pen({25, 40})
                                      .curve({32, 34}, {39, 40})
                                      .line({37, 41})
                                      .curve({32, 37}, {27, 41})
                                      .done()));
        return s;
    }();
    return shapes;
}

/// Even-odd rule: whether `p` is inside the closed outline.
bool inside(const Shape& s, P p) {
    if (p.x < s.x0 || p.x > s.x1 || p.y < s.y0 || p.y > s.y1) {
        return false;
    }
    bool in = false;
    const std::vector<P>& o = s.outline;
    // j trails i by one and begins at the last point, so the closing edge is tested too.
    for (std::size_t i = 0, j = o.size() - 1; i < o.size(); j = i++) {
        // Counts the edges that cross the sample's height to its right. The first test also rules
        // out level edges, so the division never meets a zero. For the neck, 28 to 36 across, a
        // sample at x = 30 passes only the right side: one crossing, so inside.
        if ((o[i].y > p.y) != (o[j].y > p.y) &&
            p.x < (o[j].x - o[i].x) * (p.y - o[i].y) / (o[j].y - o[i].y) + o[i].x) {
            in = !in;
        }
    }
    return in;
}

} // namespace

// x and y must lie in 0 to size - 1, as the index goes straight into the bytes.
Color IconImage::at(int x, int y) const {
    const auto i = static_cast<std::size_t>((y * size + x) * 4);
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

IconImage teacher_icon(int size) {
    IconImage image;
    image.size = std::max(size, 1);
    image.rgba.assign(static_cast<std::size_t>(image.size * image.size * 4), 0);
    const float unit = kGrid / static_cast<float>(image.size); // grid units a pixel
    const std::vector<Shape>& shapes = drawing();
    for (int y = 0; y < image.size; ++y) {
        for (int x = 0; x < image.size; ++x) {
            int covered = 0;
            std::array<int, 3> sum{};
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples sit at the middle of their sub-squares: 0.125, 0.375, 0.625 and
                    // 0.875 of the pixel.
                    const float fx = (static_cast<float>(sx) + 0.5f) / kSamples;
                    const float fy = (static_cast<float>(sy) + 0.5f) / kSamples;
                    const P p{(static_cast<float>(x) + fx) * unit,
                              (static_cast<float>(y) + fy) * unit};
                    const Shape* top = nullptr;
                    // Runs through the whole list without stopping at a match, because the last
                    // shape that holds the sample is the one in front.
                    for (const Shape& s : shapes) {
                        if (inside(s, p)) {
                            top = &s;
                        }
                    }
                    if (top != nullptr) {
                        ++covered;
                        sum[0] += top->color.r;
                        sum[1] += top->color.g;
                        sum[2] += top->color.b;
                    }
                }
            }
            // Leaves the pixel at the zeros it was filled with, fully see-through, and keeps the
            // average below from dividing by zero.
            if (covered == 0) {
                continue;
            }
            const auto i = static_cast<std::size_t>((y * image.size + x) * 4);
            for (std::size_t c = 0; c < 3; ++c) {
                // Divides by the covered samples, not all sixteen, so an edge pixel keeps its full
                // colour and only alpha carries the coverage. Adding half the divisor rounds to
                // nearest.
                image.rgba[i + c] = static_cast<std::uint8_t>((sum[c] + covered / 2) / covered);
            }
            // Eight covered samples of sixteen give (2040 + 8) / 16 = 128, and all sixteen give
            // 255.
            image.rgba[i + 3] = static_cast<std::uint8_t>(
                (255 * covered + kSamples * kSamples / 2) / (kSamples * kSamples));
        }
    }
    return image;
}

} // namespace window
