#pragma once
// The window's projection. It is the pinhole camera of platform::Camera (vertical field of view,
// looking down the camera object's local -z with y up, the picture's aspect from its viewport)
// worked the other way round: a view transform the renderer applies to every vertex once per
// frame, polygons clipped to the view volume before they are projected, and the letterboxed
// viewport the game's picture and its 1000 × 1000 UI canvas are drawn into.
//
// The classroom is laid out across: the five bubbles float in a row from one wall to the other.
// A picture narrower than kNarrowestLens would cut the outer ones off, so there the window opens
// the lens wider, as far across as a picture of that shape sees and as much more up and down.
// A phone held upright sees the whole row, with more floor and ceiling above and below it.

#include "platform/camera.hpp"
#include "platform/math.hpp"
#include "platform/ui.hpp"

#include <array>
#include <cstddef>
#include <optional>

namespace window {

using platform::Quat;
using platform::Vec3;

/// Where the game's picture sits in the output, in pixels from its top left corner.
struct Viewport {
    float x = 0, y = 0, width = 0, height = 0;
};

struct Point2 {
    float x = 0, y = 0;
};

/// The side of the UI canvas, in canvas units (platform::UiRect).
using platform::kCanvasSize;

/// The narrowest picture (width over height) a camera's own lens is used for; a narrower one is
/// seen through a wider lens that takes in as much across.
inline constexpr float kNarrowestLens = 5.0f / 4.0f;
/// The window's picture fills it between these shapes, and keeps the nearer one beyond them
/// (with bars), so a window of any size draws a picture of a sensible shape.
inline constexpr float kNarrowestPicture = 2.0f / 5.0f;
inline constexpr float kWidestPicture = 4.0f;

/// The shape of the picture drawn in an output of this size.
float picture_aspect(int output_width, int output_height);

/// The picture's shape the engine is told, for its check that a key's tap on a bubble is not
/// under the UI: across, the widened lens sees what a picture of this shape sees.
float engine_picture_aspect(const Viewport& viewport);

/// The largest rectangle of `aspect` (width over height) centred in an output of the given size:
/// bars left and right on a wide output, above and below on a tall one.
Viewport letterbox(int output_width, int output_height, float aspect);

/// A point of the UI canvas in output pixels, and an output pixel in canvas units.
Point2 canvas_to_pixels(const Viewport& viewport, Point2 canvas);
Point2 pixels_to_canvas(const Viewport& viewport, Point2 pixels);

/// One camera's view of the scene for one frame.
struct View {
    Vec3 eye;
    Quat inverse;          ///< scene to camera rotation
    Quat rotation;         ///< camera to scene rotation
    float focal = 1.0f;    ///< 1 / tan(vertical field of view / 2), of the lens as widened
    float widening = 1.0f; ///< how many times wider than the camera's own lens (1 or more)
    float aspect = 1.0f;   ///< viewport width over height
    float near_plane = 0.1f;
    float far_plane = 100.0f;
    Viewport viewport;

    /// A scene point in camera space: x right, y up, -z ahead.
    Vec3 to_view(Vec3 world) const;
    /// Output pixel of a camera-space point ahead of the eye (its -z above 0).
    Point2 project_view(Vec3 view_point) const;
    /// Whether the camera stands inside the box from `low` to `high` (scene units).
    bool eye_inside(Vec3 low, Vec3 high) const;
};

View make_view(Vec3 eye, Quat rotation, float field_of_view_degrees, float near_plane,
               float far_plane, const Viewport& viewport);
/// The view of `camera` from its object's world placement.
View make_view(const platform::Camera& camera, const Viewport& viewport);
/// The view through `camera`'s lens from `eye`, turned by `rotation` (the frame model's drawn
/// view, say).
View make_view(const platform::Camera& camera, Vec3 eye, Quat rotation, const Viewport& viewport);

/// Output pixel and distance along the view of a scene point; nullopt unless it is beyond the
/// near plane. The same answer as Camera::project, offset by the viewport's corner.
std::optional<platform::ScreenPoint> project_point(const View& view, Vec3 world);

/// The scene ray through an output pixel: the inverse of project_point.
platform::Ray pixel_ray(const View& view, Point2 pixel);

/// A vertex of a polygon being clipped: camera-space position and texture coordinates.
struct ClipVertex {
    Vec3 p;
    float u = 0, v = 0;
};

/// Room for a triangle or quad after clipping by five planes (each adds at most one vertex).
inline constexpr std::size_t kMaxClipVertices = 12;
using ClipPolygon = std::array<ClipVertex, kMaxClipVertices>;

/// How far past the picture's edges the side planes lie, as a multiple of the half width and
/// height. Geometry is only cut there so projected coordinates stay of a size the rasteriser
/// takes; SDL clips to the viewport itself.
inline constexpr float kGuardBand = 2.0f;

/// Clips the convex polygon `poly` (its first `count` vertices, camera space) to the near plane
/// and the guard-band side planes, in place; returns the number of vertices left (0 when none
/// of it is in view).
std::size_t clip_to_view(const View& view, ClipPolygon& poly, std::size_t count);

/// The bounding rectangle, in output pixels and within the viewport, of the part of a convex
/// scene polygon (three or four corners) in view; nullopt when none of it is.
std::optional<Viewport> screen_bounds(const View& view, const Vec3* corners, std::size_t count);

} // namespace window
