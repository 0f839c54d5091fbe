#pragma once
// The frame's 3D geometry as the painter's algorithm wants it: flat-shaded polygons grouped in
// parts (a box, a sphere, a text card), each part in a layer. The painter draws the layers in an
// order that depends on whether the camera stands inside the classroom or outside it, and sorts
// the parts of the sorted layers far to near by their centres, so SDL_RenderGeometry can draw
// the triangles in that order with no depth buffer.
//
//   camera inside:  background · outside props · outer shell · decals · inner shell · inside props
//   camera outside: background · inner shell · inside props · outer shell · decals · outside props
//
// The shell layers are drawn in the order they were built, unsorted: a convex room seen from
// within (or a convex building seen from without) shows each of its faces at most once, and
// back faces are culled. Polygons are shaded when they are added, so the painter only moves
// points; a polygon may carry texture coordinates for a part drawn with a texture.

#include "app/window/view_math.hpp"
#include "platform/math.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace window {

using platform::Color;

enum class Layer : std::uint8_t {
    Background, ///< sky and ground: first, unsorted
    ShellInner, ///< the room's faces seen from inside it
    ShellOuter, ///< the building's faces seen from outside
    OuterDecal, ///< doors, signs and trims on the outer shell
    Inside,     ///< everything in the room: sorted
    Outside,    ///< everything outside the building: sorted
};
inline constexpr int kLayerCount = 6;

/// A placement: origin, rotation and a uniform scale. Points are rotated, scaled, then moved.
struct Frame {
    Vec3 origin{};
    Quat rotation{};
    float scale = 1.0f;

    Vec3 apply(Vec3 local) const { return origin + platform::rotate(rotation, local * scale); }
    Vec3 direction(Vec3 local) const { return platform::rotate(rotation, local); }
    /// This frame followed by `child` (a placement in this frame's space).
    Frame then(const Frame& child) const {
        return {apply(child.origin), rotation * child.rotation, scale * child.scale};
    }
    Frame moved(Vec3 local_offset) const { return then({local_offset, {}, 1.0f}); }
    Frame turned(Quat local_rotation) const { return then({{}, local_rotation, 1.0f}); }
};

/// How light falls on a polygon.
enum class Lighting : std::uint8_t {
    Lit,     ///< ambient plus the sun on its front side
    Unlit,   ///< its own colour: lamps, chalk, text, the sky
};

struct Polygon {
    std::uint32_t first = 0; ///< index of its first point
    std::uint8_t count = 0;  ///< 3 or 4
    bool cull = true;        ///< drawn only from its front (counter-clockwise) side
    Color color;
};

struct Part {
    Layer layer = Layer::Inside;
    Vec3 centre;
    /// Subtracted from the part's depth when sorting: decals and labels draw over what they sit on.
    float bias = 0;
    int texture = -1; ///< -1 for none; otherwise an id the drawing side knows
    std::uint32_t first_polygon = 0;
    std::uint32_t polygon_count = 0;
};

class DrawList {
public:
    void clear();
    /// Adds every part of `other` after this list's own.
    void append(const DrawList& other);

    /// Starts a part; the polygons added next belong to it.
    void begin_part(Layer layer, Vec3 centre, float bias = 0, int texture = -1);

    /// A polygon of three or four scene points, counter-clockwise seen from its front.
    void polygon(std::initializer_list<Vec3> points, Color color, Lighting lighting = Lighting::Lit,
                 bool cull = true);
    /// A textured quad: corners counter-clockwise from the top left, texture coordinates 0…1.
    void textured_quad(Vec3 top_left, Vec3 bottom_left, Vec3 bottom_right, Vec3 top_right,
                       Color tint, bool cull);

    /// A box of half extents `half` about the frame's origin.
    void box(const Frame& frame, Vec3 half, Color color, Lighting lighting = Lighting::Lit);
    /// A box between two corners, axis-aligned in the frame.
    void block(const Frame& frame, Vec3 low, Vec3 high, Color color,
               Lighting lighting = Lighting::Lit);
    /// A low-poly sphere (rings × segments quads).
    void sphere(const Frame& frame, float radius, Color color, int rings = 6, int segments = 10,
                Lighting lighting = Lighting::Lit);
    /// A prism of `sides` about the frame's y axis from y = 0 to `height`, radius `bottom` at the
    /// foot and `top` at the head (0 makes a cone).
    void prism(const Frame& frame, float bottom, float top, float height, Color color, int sides = 8,
               Lighting lighting = Lighting::Lit);

    const std::vector<Vec3>& points() const { return points_; }
    const std::vector<Point2>& uvs() const { return uvs_; }
    const std::vector<Polygon>& polygons() const { return polygons_; }
    const std::vector<Part>& parts() const { return parts_; }

private:
    std::vector<Vec3> points_;
    std::vector<Point2> uvs_; // one per point
    std::vector<Polygon> polygons_;
    std::vector<Part> parts_;
};

/// Flat shading: the colour a polygon with unit normal `normal` gets from the sun and the room's
/// ambient light.
Color shade(Color base, Vec3 normal);

/// A screen vertex as SDL_RenderGeometry takes it.
struct ScreenVertex {
    float x = 0, y = 0;
    Color color;
    float u = 0, v = 0;
};

/// Triangles of one texture (or none), all opaque or all blended, in drawing order.
struct Batch {
    int texture = -1;
    bool blend = false; ///< some are see-through (or textured): drawn with alpha blending
    /// Outside the room while the eye is in it: only seen through the window opening.
    bool beyond = false;
    std::vector<ScreenVertex> vertices; ///< three per triangle
};

/// What the painter made of a frame; kept from frame to frame so its buffers are reused.
struct Painted {
    std::vector<Batch> batches;
    std::size_t batch_count = 0; ///< batches in use this frame
    std::size_t triangles = 0;
    std::vector<std::pair<float, std::uint32_t>> order; ///< scratch: depth and part of a layer
};

/// Where the classroom's shell is, for the inside-or-outside test.
struct RoomBounds {
    Vec3 low;
    Vec3 high;
};

/// Whether a layer holds what an eye inside the room sees only through its window opening.
bool beyond_the_walls(Layer layer);

/// The order the layers are drawn in for a camera inside or outside the room.
const std::array<Layer, kLayerCount>& layer_order(bool camera_inside);

/// Sorts, culls, clips and projects `list` as seen through `view`.
void paint(const DrawList& list, const View& view, const RoomBounds& room, Painted& out);

} // namespace window
