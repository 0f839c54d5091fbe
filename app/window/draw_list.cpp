/*
 * Geometry is recorded first and drawn later. The add calls store points, texture coordinates and
 * already shaded colours under the part opened last, and paint then reads that record through a
 * view and fills screen-space triangle batches. Polygons refer to points by index and parts refer
 * to polygons by index, so the arrays only make sense together and begin_part has to come before
 * any geometry. For each layer in turn, paint gathers its parts, sorts them by depth if the layer
 * needs it, and passes each polygon through culling, clipping and projection. Later triangles
 * cover earlier ones, so every step keeps the drawing order.
 */
#include "app/window/draw_list.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace window {

namespace {

constexpr float kAmbient = 0.52f;  // share of a colour lit without the sun
constexpr float kSunShare = 0.48f; // share the sun adds on a face turned to it
// Its length is very slightly over 1, so a face turned fully to the sun gets a factor a hair above
// 1; the clamp in shade keeps the channel within a byte.
const Vec3 kSun{0.36f, 0.84f, 0.41f}; // unit vector towards the sun

// A zero-length vector comes back as straight up instead of dividing by zero, so a polygon whose
// first three points lie on one line still gets a defined shade.
Vec3 unit(Vec3 v) {
    const float n = platform::length(v);
    return n > 0 ? v * (1.0f / n) : Vec3{0, 1, 0};
}

// The other layers are painted in the order their parts were added, so whoever builds them decides
// what covers what.
bool sorted_layer(Layer layer) { return layer == Layer::Inside || layer == Layer::Outside; }

} // namespace

bool beyond_the_walls(Layer layer) {
    return layer == Layer::Background || layer == Layer::Outside || layer == Layer::ShellOuter ||
           layer == Layer::OuterDecal;
}

// The normal has to be of unit length, or the sun's share scales with it. A floor facing straight
// up has a dot product of 0.84, so k = 0.52 + 0.48 × 0.84 ≈ 0.923 and a channel of 200 becomes
// 184. Faces turned from the sun stop at the ambient share, and alpha passes through unshaded.
Color shade(Color base, Vec3 normal) {
    const float sun = std::max(0.0f, platform::dot(normal, kSun));
    const float k = kAmbient + kSunShare * sun;
    const auto channel = [k](std::uint8_t c) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<float>(c) * k, 0.0f, 255.0f));
    };
    return {channel(base.r), channel(base.g), channel(base.b), base.a};
}

void DrawList::clear() {
    points_.clear();
    uvs_.clear();
    polygons_.clear();
    parts_.clear();
}

void DrawList::append(const DrawList& other) {
    // Both bases are read before anything is inserted, because they are the offsets that shift the
    // other list's indices. With 8 points already here, a copied polygon that started at point 4
    // starts at 12.
    const auto point_base = static_cast<std::uint32_t>(points_.size());
    const auto polygon_base = static_cast<std::uint32_t>(polygons_.size());
    points_.insert(points_.end(), other.points_.begin(), other.points_.end());
    uvs_.insert(uvs_.end(), other.uvs_.begin(), other.uvs_.end());
    for (Polygon p : other.polygons_) {
        p.first += point_base;
        polygons_.push_back(p);
    }
    for (Part part : other.parts_) {
        part.first_polygon += polygon_base;
        parts_.push_back(part);
    }
}

// A part owns one unbroken run of polygons starting at the present end of the array, so a part
// can't be resumed once another has begun.
void DrawList::begin_part(Layer layer, Vec3 centre, float bias, int texture) {
    parts_.push_back(Part{layer, centre, bias, texture,
                          static_cast<std::uint32_t>(polygons_.size()), 0});
}

// Input without an open part, or with other than three or four points, is dropped silently. The
// normal comes from the first three points alone, so a quad should be flat and its first three
// corners must not lie on one line.
void DrawList::polygon(std::initializer_list<Vec3> points, Color color, Lighting lighting,
                       bool cull) {
    if (parts_.empty() || points.size() < 3 || points.size() > 4) {
        return;
    }
    const Vec3* p = points.begin();
    Color c = color;
    if (lighting == Lighting::Lit) {
        Vec3 n = unit(platform::cross(p[1] - p[0], p[2] - p[0]));
        if (!cull && platform::dot(n, kSun) < 0) {
            n = n * -1.0f; // a two-sided card is lit on whichever side faces the sun
        }
        c = shade(color, n);
    }
    polygons_.push_back(Polygon{static_cast<std::uint32_t>(points_.size()),
                                static_cast<std::uint8_t>(points.size()), cull, c});
    for (const Vec3& v : points) {
        points_.push_back(v);
        // Untextured points get an empty coordinate too, since emit reads points and uvs with the
        // same index.
        uvs_.push_back({});
    }
    ++parts_.back().polygon_count;
}

// The tint is stored as given, with no sunlight applied, and the texture itself comes from the
// part opened before.
void DrawList::textured_quad(Vec3 top_left, Vec3 bottom_left, Vec3 bottom_right, Vec3 top_right,
                             Color tint, bool cull) {
    if (parts_.empty()) {
        return;
    }
    polygons_.push_back(
        Polygon{static_cast<std::uint32_t>(points_.size()), 4, cull, tint});
    points_.insert(points_.end(), {top_left, bottom_left, bottom_right, top_right});
    uvs_.insert(uvs_.end(), {Point2{0, 0}, Point2{0, 1}, Point2{1, 1}, Point2{1, 0}});
    ++parts_.back().polygon_count;
}

// Corners are picked by sign, and each face lists them counter-clockwise as seen from outside,
// which both the culling and the lit normal rely on.
void DrawList::box(const Frame& f, Vec3 h, Color color, Lighting lighting) {
    const auto c = [&](float sx, float sy, float sz) {
        return f.apply({sx * h.x, sy * h.y, sz * h.z});
    };
    polygon({c(1, -1, 1), c(1, -1, -1), c(1, 1, -1), c(1, 1, 1)}, color, lighting);
    polygon({c(-1, -1, -1), c(-1, -1, 1), c(-1, 1, 1), c(-1, 1, -1)}, color, lighting);
    polygon({c(-1, 1, 1), c(1, 1, 1), c(1, 1, -1), c(-1, 1, -1)}, color, lighting);
    polygon({c(-1, -1, -1), c(1, -1, -1), c(1, -1, 1), c(-1, -1, 1)}, color, lighting);
    polygon({c(-1, -1, 1), c(1, -1, 1), c(1, 1, 1), c(-1, 1, 1)}, color, lighting);
    polygon({c(1, -1, -1), c(-1, -1, -1), c(-1, 1, -1), c(1, 1, -1)}, color, lighting);
}

// Low must not exceed high: swapping them on one axis makes a half extent negative, which mirrors
// the box and turns its faces inward.
void DrawList::block(const Frame& f, Vec3 low, Vec3 high, Color color, Lighting lighting) {
    const Vec3 centre = (low + high) * 0.5f;
    box(f.moved(centre), (high - low) * 0.5f, color, lighting);
}

// Rings run from the top pole to the bottom one. The two end rings use triangles, because a quad
// there would have two corners on the pole. The defaults of 6 rings and 10 segments give 10 + 4 ×
// 10 + 10 = 60 polygons. At least two rings are needed, one for each cap.
void DrawList::sphere(const Frame& f, float radius, Color color, int rings, int segments,
                      Lighting lighting) {
    const auto at = [&](int i, int j) {
        const float theta = std::numbers::pi_v<float> * static_cast<float>(i) /
                            static_cast<float>(rings);
        const float phi = 2.0f * std::numbers::pi_v<float> * static_cast<float>(j) /
                          static_cast<float>(segments);
        const float r = std::sin(theta) * radius;
        return f.apply({r * std::cos(phi), std::cos(theta) * radius, r * std::sin(phi)});
    };
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            if (i == 0) {
                polygon({at(0, j), at(1, j + 1), at(1, j)}, color, lighting);
            } else if (i == rings - 1) {
                polygon({at(i, j), at(i, j + 1), at(rings, j)}, color, lighting);
            } else {
                polygon({at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)}, color, lighting);
            }
        }
    }
}

// The ends are fans of triangles around the axis, as a polygon holds at most four points. With 8
// sides and both radii above zero that makes 8 walls, 8 head and 8 foot polygons; a radius of zero
// leaves its cap out.
void DrawList::prism(const Frame& f, float bottom, float top, float height, Color color, int sides,
                     Lighting lighting) {
    const auto ring = [&](float r, float y, int j) {
        const float phi = 2.0f * std::numbers::pi_v<float> * static_cast<float>(j) /
                          static_cast<float>(sides);
        return f.apply({r * std::cos(phi), y, r * std::sin(phi)});
    };
    const Vec3 foot = f.apply({0, 0, 0});
    const Vec3 head = f.apply({0, height, 0});
    for (int j = 0; j < sides; ++j) {
        if (top > 0) {
            polygon({ring(bottom, 0, j), ring(top, height, j), ring(top, height, j + 1),
                     ring(bottom, 0, j + 1)},
                    color, lighting);
            polygon({head, ring(top, height, j + 1), ring(top, height, j)}, color, lighting);
        } else {
            polygon({ring(bottom, 0, j), head, ring(bottom, 0, j + 1)}, color, lighting);
        }
        if (bottom > 0) {
            polygon({foot, ring(bottom, 0, j), ring(bottom, 0, j + 1)}, color, lighting);
        }
    }
}

// A layer missing from either table would not be painted for that camera position, so a new one
// must be added to both. The tables are static, which keeps the returned reference valid.
const std::array<Layer, kLayerCount>& layer_order(bool camera_inside) {
    static constexpr std::array<Layer, kLayerCount> kInside{
        Layer::Background, Layer::Outside,    Layer::ShellOuter,
        Layer::OuterDecal, Layer::ShellInner, Layer::Inside};
    static constexpr std::array<Layer, kLayerCount> kOutside{
        Layer::Background, Layer::ShellInner, Layer::Inside,
        Layer::ShellOuter, Layer::OuterDecal, Layer::Outside};
    return camera_inside ? kInside : kOutside;
}

namespace {

struct Painter {
    const DrawList& list;
    const View& view;
    Painted& out;
    Batch* batch = nullptr;
    bool beyond = false; // the layer being drawn is only seen through the opening

    /// Makes the current batch one of this texture and blending, starting a new one if needed.
    /// Opaque triangles are kept apart from see-through ones: a renderer fills them faster.
    void use(int texture, bool blend) {
        if (batch != nullptr && batch->texture == texture && batch->blend == blend &&
            batch->beyond == beyond) {
            return;
        }
        if (batch != nullptr && batch->vertices.empty()) {
            batch->texture = texture; // nothing drawn in it yet: reuse it
            batch->blend = blend;
            batch->beyond = beyond;
            return;
        }
        // Batches from earlier frames are taken over before new ones are made, and clearing their
        // vertices keeps the memory. Only neighbouring polygons share a batch: textures -1, -1, 3,
        // -1 make three batches, since merging the last with the first would change the drawing
        // order.
        if (out.batch_count == out.batches.size()) {
            out.batches.emplace_back();
        }
        batch = &out.batches[out.batch_count++];
        batch->texture = texture;
        batch->blend = blend;
        batch->beyond = beyond;
        batch->vertices.clear();
    }

    void emit(const Polygon& poly, int texture) {
        ClipPolygon clip;
        for (std::size_t i = 0; i < poly.count; ++i) {
            const std::size_t k = poly.first + i;
            clip[i] = {view.to_view(list.points()[k]), list.uvs()[k].x, list.uvs()[k].y};
        }
        if (poly.cull) {
            // In view space the eye is the origin, so a normal pointing along the line from the
            // eye to the polygon faces away; edge-on polygons go too. This runs before clipping,
            // while the first three corners are still the polygon's own.
            const Vec3 n = platform::cross(clip[1].p - clip[0].p, clip[2].p - clip[0].p);
            if (platform::dot(n, clip[0].p) >= 0) {
                return; // turned away from the eye
            }
        }
        const std::size_t count = clip_to_view(view, clip, poly.count);
        if (count < 3) {
            return;
        }
        // The batch is chosen only once the polygon is known to be visible, so culled or
        // clipped-away polygons don't split batches. Anything textured counts as blended, whatever
        // its tint's alpha.
        use(texture, texture >= 0 || poly.color.a < 255);
        ScreenVertex v[kMaxClipVertices];
        for (std::size_t i = 0; i < count; ++i) {
            const Point2 s = view.project_view(clip[i].p);
            v[i] = {s.x, s.y, poly.color, clip[i].u, clip[i].v};
        }
        // Clipping can add corners, so the convex outline is split into a fan from its first
        // vertex: five corners give triangles 0-1-2, 0-2-3 and 0-3-4.
        for (std::size_t i = 1; i + 1 < count; ++i) {
            batch->vertices.push_back(v[0]);
            batch->vertices.push_back(v[i]);
            batch->vertices.push_back(v[i + 1]);
            ++out.triangles;
        }
    }

    // Polygons within a part are not sorted against each other, so shapes that may overlap on
    // screen need a fitting build order or separate parts.
    void emit_part(const Part& part) {
        for (std::uint32_t i = 0; i < part.polygon_count; ++i) {
            emit(list.polygons()[part.first_polygon + i], part.texture);
        }
    }
};

} // namespace

void paint(const DrawList& list, const View& view, const RoomBounds& room, Painted& out) {
    // Only the count is reset; entries past it may still hold an earlier frame's triangles, so
    // readers must stop at batch_count.
    out.batch_count = 0;
    out.triangles = 0;
    Painter painter{list, view, out};
    auto& order = out.order;
    const bool inside = view.eye_inside(room.low, room.high);
    for (const Layer layer : layer_order(inside)) {
        painter.beyond = inside && beyond_the_walls(layer);
        order.clear();
        for (std::uint32_t i = 0; i < list.parts().size(); ++i) {
            const Part& part = list.parts()[i];
            if (part.layer == layer) {
                // The view looks down negative z, so negating z gives a depth that grows with
                // distance. A label at depth 5.0 with a bias of 0.1 sorts as 4.9 and is painted
                // after a part at 5.0.
                order.emplace_back(-view.to_view(part.centre).z - part.bias, i);
            }
        }
        if (sorted_layer(layer)) {
            // Farthest first; the stable sort leaves parts of equal depth in the order they were
            // added, so ties resolve the same way each frame.
            std::stable_sort(order.begin(), order.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
        }
        for (const auto& [depth, index] : order) {
            painter.emit_part(list.parts()[index]);
        }
    }
    // Batches of a texture that drew nothing are harmless; drop a trailing empty one.
    while (out.batch_count > 0 && out.batches[out.batch_count - 1].vertices.empty()) {
        --out.batch_count;
    }
}

} // namespace window
