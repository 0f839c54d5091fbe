/*
 * Carries points between the scene, camera space, output pixels and the UI canvas. make_view
 * settles the lens and viewport once, and the functions after it only read that View. Polygons are
 * turned into camera space, clipped, and only then projected, because project_view divides by the
 * depth; project_point rejects a single point that is too near instead. pixel_ray undoes the same
 * projection, so the two must change together.
 */
#include "app/window/view_math.hpp"

#include "platform/game_object.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace window {

namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

// This is the inverse rotation only for a quaternion of unit length.
Quat conjugate(Quat q) { return {q.w, -q.x, -q.y, -q.z}; }

/// Signed distance of a camera-space point inside one clipping plane (>= 0 inside).
using PlaneDistance = float (*)(const View&, Vec3);

float near_distance(const View& v, Vec3 p) { return -p.z - v.near_plane; }
// At depth d the picture's half width is d * aspect / focal, and the guard band doubles it. With
// aspect and focal 1 and depth 10, the picture ends at x = -10 and this plane lies at x = -20. The
// value is not a true length, but clipping needs only its sign and the ratio of two such values.
float left_distance(const View& v, Vec3 p) {
    return p.x + -p.z * v.aspect / v.focal * kGuardBand;
}
float right_distance(const View& v, Vec3 p) {
    return -p.x + -p.z * v.aspect / v.focal * kGuardBand;
}
float bottom_distance(const View& v, Vec3 p) { return p.y + -p.z / v.focal * kGuardBand; }
float top_distance(const View& v, Vec3 p) { return -p.y + -p.z / v.focal * kGuardBand; }

// The far plane is not among these, so clipping leaves geometry beyond it whole.
constexpr PlaneDistance kPlanes[] = {near_distance, left_distance, right_distance,
                                     bottom_distance, top_distance};

// Texture coordinates can be mixed linearly here because the cut is made in camera space, before
// the perspective divide.
ClipVertex between(const ClipVertex& a, const ClipVertex& b, float t) {
    return {a.p + (b.p - a.p) * t, a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t};
}

} // namespace

float picture_aspect(int output_width, int output_height) {
    if (output_width <= 0 || output_height <= 0) {
        return 16.0f / 9.0f;
    }
    return std::clamp(static_cast<float>(output_width) / static_cast<float>(output_height),
                      kNarrowestPicture, kWidestPicture);
}

float engine_picture_aspect(const Viewport& viewport) {
    if (viewport.width <= 0 || viewport.height <= 0) {
        return 16.0f / 9.0f;
    }
    // A 400 by 800 viewport has the shape 0.5 and is reported as 1.25.
    return std::max(viewport.width / viewport.height, kNarrowestLens);
}

Viewport letterbox(int output_width, int output_height, float aspect) {
    const auto w = static_cast<float>(output_width);
    const auto h = static_cast<float>(output_height);
    if (w <= 0 || h <= 0 || aspect <= 0) {
        return {0, 0, std::max(w, 0.0f), std::max(h, 0.0f)};
    }
    // For a 1000 by 500 output and aspect 1.25, the picture is 625 wide and starts at x = 187.
    // Rounding the size and flooring the offset keep the picture on whole pixels.
    if (w / h > aspect) { // wider than the picture: bars at the sides
        const float width = std::round(h * aspect);
        return {std::floor((w - width) / 2), 0, width, h};
    }
    const float height = std::round(w / aspect);
    return {0, std::floor((h - height) / 2), w, height};
}

Point2 canvas_to_pixels(const Viewport& v, Point2 c) {
    return {v.x + c.x / kCanvasSize * v.width, v.y + c.y / kCanvasSize * v.height};
}

Point2 pixels_to_canvas(const Viewport& v, Point2 p) {
    if (v.width <= 0 || v.height <= 0) {
        return {};
    }
    return {(p.x - v.x) / v.width * kCanvasSize, (p.y - v.y) / v.height * kCanvasSize};
}

Vec3 View::to_view(Vec3 world) const { return platform::rotate(inverse, world - eye); }

Point2 View::project_view(Vec3 p) const {
    // The camera looks down -z, so the depth is -z. It must be above zero here, as both
    // coordinates are divided by it.
    const float ahead = -p.z;
    const float ndc_x = p.x * focal / aspect / ahead;
    const float ndc_y = p.y * focal / ahead;
    return {viewport.x + (ndc_x + 1.0f) * 0.5f * viewport.width,
            viewport.y + (1.0f - ndc_y) * 0.5f * viewport.height};
}

bool View::eye_inside(Vec3 low, Vec3 high) const {
    // The comparisons are strict: an eye exactly on a face counts as outside.
    return eye.x > low.x && eye.x < high.x && eye.y > low.y && eye.y < high.y && eye.z > low.z &&
           eye.z < high.z;
}

View make_view(Vec3 eye, Quat rotation, float fov, float near_plane, float far_plane,
               const Viewport& viewport) {
    View v;
    v.eye = eye;
    v.rotation = rotation;
    v.inverse = conjugate(rotation);
    v.aspect = viewport.height > 0 ? viewport.width / viewport.height : 1.0f;
    // Narrower than the lens is made for: open it until it sees as far across as that shape.
    v.widening = v.aspect > 0 && v.aspect < kNarrowestLens ? kNarrowestLens / v.aspect : 1.0f;
    // Widening scales the tangent of the half angle, not the angle itself. At aspect 0.625 the
    // widening is 2, which halves focal; focal / aspect then equals that of the unwidened lens at
    // 1.25, so the view across is the same.
    v.focal = 1.0f / (std::tan(fov * kDegToRad * 0.5f) * v.widening);
    v.near_plane = near_plane;
    v.far_plane = far_plane;
    v.viewport = viewport;
    return v;
}

View make_view(const platform::Camera& camera, const Viewport& viewport) {
    const platform::GameObject& o = camera.game_object();
    return make_view(o.world_position(), o.world_rotation(), camera.field_of_view(),
                     camera.near_plane(), camera.far_plane(), viewport);
}

View make_view(const platform::Camera& camera, Vec3 eye, Quat rotation, const Viewport& viewport) {
    return make_view(eye, rotation, camera.field_of_view(), camera.near_plane(), camera.far_plane(),
                     viewport);
}

std::optional<platform::ScreenPoint> project_point(const View& view, Vec3 world) {
    const Vec3 p = view.to_view(world);
    if (-p.z <= view.near_plane) {
        return std::nullopt;
    }
    const Point2 s = view.project_view(p);
    return platform::ScreenPoint{s.x, s.y, -p.z};
}

platform::Ray pixel_ray(const View& view, Point2 pixel) {
    // Needs a viewport with a width and height above zero, since both are divisors.
    const float ndc_x = (pixel.x - view.viewport.x) / view.viewport.width * 2.0f - 1.0f;
    const float ndc_y = 1.0f - (pixel.y - view.viewport.y) / view.viewport.height * 2.0f;
    // The point at depth 1 that project_view would send to this pixel. It is turned into the scene
    // and then scaled to unit length.
    const Vec3 d{ndc_x * view.aspect / view.focal, ndc_y / view.focal, -1.0f};
    const Vec3 w = platform::rotate(view.rotation, d);
    return {view.eye, w * (1.0f / platform::length(w))};
}

std::size_t clip_to_view(const View& view, ClipPolygon& poly, std::size_t count) {
    // A quick accept: everything inside every plane is the common case.
    bool all_inside = true;
    for (std::size_t i = 0; i < count && all_inside; ++i) {
        for (PlaneDistance plane : kPlanes) {
            if (plane(view, poly[i].p) < 0) {
                all_inside = false;
                break;
            }
        }
    }
    if (all_inside) {
        return count;
    }
    ClipPolygon out;
    // Each plane cuts what the previous one left. A convex polygon gains at most one vertex per
    // plane, so a quad ends with at most 9 of the 12 places used.
    for (PlaneDistance plane : kPlanes) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const ClipVertex& a = poly[i];
            const ClipVertex& b = poly[(i + 1) % count];
            const float da = plane(view, a.p);
            const float db = plane(view, b.p);
            if (da >= 0) {
                out[n++] = a;
            }
            // The edge crosses the plane when exactly one end is inside, so da - db cannot be
            // zero. With da = 3 and db = -1 the cut lies at t = 0.75 from a.
            if ((da >= 0) != (db >= 0) && n < kMaxClipVertices) {
                out[n++] = between(a, b, da / (da - db));
            }
        }
        count = n;
        poly = out;
        // Fewer than three vertices enclose no area, and the remaining planes could not bring any
        // back.
        if (count < 3) {
            return 0;
        }
    }
    return count;
}

std::optional<Viewport> screen_bounds(const View& view, const Vec3* corners, std::size_t count) {
    ClipPolygon poly{};
    // Corners after the fourth are ignored.
    for (std::size_t i = 0; i < count && i < 4; ++i) {
        poly[i].p = view.to_view(corners[i]);
    }
    // Corners may lie behind the eye, so clipping has to come before project_view.
    const std::size_t n = clip_to_view(view, poly, std::min<std::size_t>(count, 4));
    if (n < 3) {
        return std::nullopt;
    }
    const Viewport& v = view.viewport;
    // The bounds start inside out, at the opposite edges of the viewport, so that the vertices
    // pull them into shape.
    float x0 = v.x + v.width, y0 = v.y + v.height, x1 = v.x, y1 = v.y;
    for (std::size_t i = 0; i < n; ++i) {
        const Point2 p = view.project_view(poly[i].p);
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // The guard band lets vertices land outside the picture, so the box is cut back to the
    // viewport.
    x0 = std::max(x0, v.x);
    y0 = std::max(y0, v.y);
    x1 = std::min(x1, v.x + v.width);
    y1 = std::min(y1, v.y + v.height);
    // Catches a polygon seen edge-on, and one that lies only in the guard band beyond the picture.
    if (x1 <= x0 || y1 <= y0) {
        return std::nullopt;
    }
    return Viewport{x0, y0, x1 - x0, y1 - y0};
}

} // namespace window
