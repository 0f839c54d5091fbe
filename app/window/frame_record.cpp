/*
 * Stores drawing calls as a list of ops with their triangles in two shared vertex arrays, so a
 * frame can be compared with the one before it and played whole, in part or not at all. Canvas is
 * the way in: it adds each call to a record, or without one sends it straight to the renderer
 * through the same apply. compare sorts the difference between two records into none, moved
 * triangles or whole, and DrawChoice decides from that whether to draw and then whether to
 * present. changed_areas narrows a redraw to rectangles, and changed_pixels counts what really
 * changed against a kept copy of the picture. In software, flat triangles bypass SDL and are
 * written directly into the window's surface.
 */
#include "app/window/frame_record.hpp"

#include "app/window/span_fill.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace window {

namespace {

SDL_FRect frect(const std::array<float, 4>& r) { return {r[0], r[1], r[2], r[3]}; }
SDL_Rect irect(const std::array<int, 4>& r) { return {r[0], r[1], r[2], r[3]}; }

/// Where a 32-bit picture keeps its colours, when each is a whole byte.
std::optional<ChannelShifts> byte_channels(const SDL_PixelFormat& f) {
    // A loss is the number of bits a channel lacks of eight, so a 565 format with its red loss of
    // 3 gives no shifts.
    if (f.Rloss != 0 || f.Gloss != 0 || f.Bloss != 0) {
        return std::nullopt;
    }
    return ChannelShifts{f.Rshift, f.Gshift, f.Bshift};
}

/// Triangles of one colour each: in software straight into the window's picture, else as
/// geometry.
void flat_triangles(SDL_Renderer* r, std::span<const ScreenVertex> vertices, bool blend,
                    const SDL_Rect& clip) {
    SDL_Surface* direct = window_picture(r);
    const std::optional<ChannelShifts> shifts =
        direct != nullptr ? byte_channels(*direct->format) : std::nullopt;
    // Blending has to take the colours already there apart, which needs the shifts. An opaque fill
    // only writes a value SDL_MapRGBA has made, so it stays direct without them.
    if (blend && !shifts) {
        direct = nullptr;
    }
    if (direct != nullptr) {
        SDL_Rect area = clip;
        const SDL_Rect whole{0, 0, direct->w, direct->h};
        // Direct writes do not pass through SDL's clip, so the clip is cut to the surface here and
        // handed on as the target's bounds.
        SDL_IntersectRect(&clip, &whole, &area);
        // SDL gives the pitch in bytes and the target counts 32-bit pixels: a row of 3200 bytes is
        // 800 of them. window_picture has already turned away other pixel sizes.
        const SpanTarget target{static_cast<std::uint32_t*>(direct->pixels), direct->pitch / 4,
                                area.x, area.y, area.w, area.h};
        const auto left = static_cast<float>(area.x), top = static_cast<float>(area.y);
        const auto right = static_cast<float>(area.x + area.w), bottom = static_cast<float>(area.y + area.h);
        // Vertices left over after the last full three are ignored: seven of them make two
        // triangles.
        for (std::size_t i = 0; i + 2 < vertices.size(); i += 3) {
            const ScreenVertex& a = vertices[i];
            const ScreenVertex& b = vertices[i + 1];
            const ScreenVertex& d = vertices[i + 2];
            // Wholly to one side of the clip (a part of the picture drawn again alone): skipped.
            if ((a.x < left && b.x < left && d.x < left) || (a.x >= right && b.x >= right && d.x >= right) ||
                (a.y < top && b.y < top && d.y < top) || (a.y >= bottom && b.y >= bottom && d.y >= bottom)) {
                continue;
            }
            // The first corner's colour fills the whole triangle. The geometry path below passes
            // all three colours on, so both paths agree only while the corners share one.
            const Color c = vertices[i].color;
            if (blend) {
                blend_triangle(target, vertices[i], vertices[i + 1], vertices[i + 2], c, *shifts);
            } else {
                fill_triangle(target, vertices[i], vertices[i + 1], vertices[i + 2],
                              SDL_MapRGBA(direct->format, c.r, c.g, c.b, 255));
            }
        }
        return;
    }
    // The clip is already `clip`: the record set it before.
    thread_local std::vector<SDL_Vertex> converted;
    // The vector lives as long as the thread and keeps its capacity, so later calls of the same
    // size or smaller allocate nothing.
    converted.resize(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const ScreenVertex& v = vertices[i];
        converted[i] = {{v.x, v.y}, {v.color.r, v.color.g, v.color.b, v.color.a}, {v.u, v.v}};
    }
    // Geometry without a texture is drawn with the renderer's draw blend mode, which stays set
    // after this call.
    SDL_SetRenderDrawBlendMode(r, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_RenderGeometry(r, nullptr, converted.data(), static_cast<int>(converted.size()), nullptr, 0);
}

template <class T> bool same_bytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

} // namespace

// Gives the window's own pixels only when a software renderer is drawing to the window itself and
// the surface has 32-bit pixels and needs no lock. In all other cases it returns null and the
// caller has to draw through SDL. The surface belongs to SDL and goes out of date when the window
// is resized, so it is asked for again at each use and must not be freed.
SDL_Surface* window_picture(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(r, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) == 0 ||
        SDL_GetRenderTarget(r) != nullptr || SDL_RenderGetWindow(r) == nullptr) {
        return nullptr;
    }
    // SDL queues its draws. Without the flush, earlier ones would run later and land on top of
    // pixels written directly.
    SDL_RenderFlush(r);
    SDL_Surface* s = SDL_GetWindowSurface(SDL_RenderGetWindow(r));
    return s != nullptr && s->format->BytesPerPixel == 4 && !SDL_MUSTLOCK(s) ? s : nullptr;
}

void FrameRecord::clear() {
    marked_ = 0;
    has_mark_ = false;
    ops_.clear();
    geometry_.clear();
    flat_.clear();
}

// Takes over the ops before the other record's mark, so an unchanged beginning need not be
// recorded again. The other record must not be this one, since clear runs first.
void FrameRecord::start_from(const FrameRecord& other) {
    clear();
    ops_.assign(other.ops_.begin(), other.ops_.begin() + static_cast<std::ptrdiff_t>(other.marked_));
    std::size_t geometry = 0, flat = 0;
    // Vertices are stored in the order of their ops, so the furthest end among the copied ops is
    // all they need: an op with first 6 and count 3 asks for nine. Copying from the start of the
    // arrays keeps each first valid.
    for (const Op& op : ops_) {
        if (op.kind == Kind::Geometry) {
            geometry = std::max<std::size_t>(geometry, op.first + op.count);
        } else if (op.kind == Kind::FlatTriangles) {
            flat = std::max<std::size_t>(flat, op.first + op.count);
        }
    }
    geometry_.assign(other.geometry_.begin(), other.geometry_.begin() + static_cast<std::ptrdiff_t>(geometry));
    flat_.assign(other.flat_.begin(), other.flat_.begin() + static_cast<std::ptrdiff_t>(flat));
    // The mark sits at the end of the copied part, so whatever is added from here on counts as
    // lying over it in compare.
    marked_ = ops_.size();
    has_mark_ = true;
}

// The op's range is set here, whatever the caller put in it: with nine vertices stored, six more
// get first 9 and count 6. The vertices are copied, so the caller's span may go afterwards.
void FrameRecord::add(Op op, std::span<const SDL_Vertex> vertices) {
    op.first = static_cast<std::uint32_t>(geometry_.size());
    op.count = static_cast<std::uint32_t>(vertices.size());
    geometry_.insert(geometry_.end(), vertices.begin(), vertices.end());
    ops_.push_back(op);
}

void FrameRecord::add(Op op, std::span<const ScreenVertex> vertices) {
    op.first = static_cast<std::uint32_t>(flat_.size());
    op.count = static_cast<std::uint32_t>(vertices.size());
    flat_.insert(flat_.end(), vertices.begin(), vertices.end());
    ops_.push_back(op);
}

void FrameRecord::play(SDL_Renderer* renderer) const {
    for (const Op& op : ops_) {
        apply(renderer, op, geometry_, flat_);
    }
}

// Plays the record with its drawing held to one rectangle. Ops that only set state are applied
// even while the clip is empty, because later draws depend on them. The renderer's clip is left as
// the last op set it.
void FrameRecord::play(SDL_Renderer* renderer, const SDL_Rect& area) const {
    SDL_Rect cut = area; // the op's clip within the area
    bool empty = false;  // and nothing of it left: the draws are skipped
    SDL_RenderSetClipRect(renderer, &cut);
    for (const Op& op : ops_) {
        switch (op.kind) {
        case Kind::Clear: {
            // A clear ignores the clip: within an area it is a fill of the area alone.
            SDL_BlendMode mode = SDL_BLENDMODE_NONE;
            // A fill obeys the blend mode and a clear does not, so blending is off for this one
            // fill and put back for the ops that follow.
            SDL_GetRenderDrawBlendMode(renderer, &mode);
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
            SDL_RenderSetClipRect(renderer, &area);
            SDL_RenderFillRect(renderer, &area);
            // After a failed intersection cut holds no usable rectangle, so the area stands in.
            // The draws are skipped until the next clip anyway.
            SDL_RenderSetClipRect(renderer, empty ? &area : &cut);
            SDL_SetRenderDrawBlendMode(renderer, mode);
            break;
        }
        case Kind::Clip: {
            const SDL_Rect clip = irect(op.clip);
            // An area at 100,100 of 50 by 50 under a clip at 0,0 of 120 by 120 leaves 100,100 of
            // 20 by 20.
            empty = op.has_clip && SDL_IntersectRect(&clip, &area, &cut) == SDL_FALSE;
            if (!op.has_clip) {
                cut = area;
            }
            if (!empty) {
                SDL_RenderSetClipRect(renderer, &cut);
            }
            break;
        }
        case Kind::FlatTriangles: {
            SDL_Rect clip = irect(op.clip);
            // These carry their own clip because the direct path never looks at SDL's. It has to
            // be cut to the area here, or they would paint outside it.
            if (!empty && SDL_IntersectRect(&clip, &area, &clip) == SDL_TRUE) {
                flat_triangles(renderer, std::span(flat_).subspan(op.first, op.count), op.blend, clip);
            }
            break;
        }
        case Kind::Fill:
        case Kind::Copy: {
            // A rectangle wholly outside the clip draws nothing: not even handed to SDL.
            const SDL_FRect r = frect(op.rect);
            const bool outside = r.x >= static_cast<float>(cut.x + cut.w) || r.y >= static_cast<float>(cut.y + cut.h) ||
                                 r.x + r.w <= static_cast<float>(cut.x) || r.y + r.h <= static_cast<float>(cut.y);
            if (!empty && !outside) {
                apply(renderer, op, geometry_, flat_);
            }
            break;
        }
        case Kind::Geometry:
            if (!empty) {
                apply(renderer, op, geometry_, flat_);
            }
            break;
        case Kind::DrawColor:
        case Kind::Blend:
        case Kind::TextureMods: apply(renderer, op, geometry_, flat_); break;
        }
    }
}

// Compares only the triangles and takes the ops at the same index to be of the same kind, so it is
// meant for records that compare does not call Whole. The list is empty when the op counts differ,
// when more than half the tiles are touched, and also when no tile is.
std::vector<SDL_Rect> FrameRecord::changed_areas(const FrameRecord& before, int width, int height) const {
    constexpr int kTile = 32;
    // Rounded up so the last, partial tiles count too: 800 by 600 gives 25 columns and 19 rows,
    // the last row 24 pixels high.
    const int columns = (width + kTile - 1) / kTile, rows = (height + kTile - 1) / kTile;
    if (columns <= 0 || rows <= 0 || ops_.size() != before.ops_.size()) {
        return {};
    }
    std::vector<std::uint8_t> tiles(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0);
    // The tiles under a triangle's box (a pixel more on every side, for rounding).
    const auto mark = [&](float x0, float y0, float x1, float y1) {
        // Only a NaN differs from itself. It has to be caught before the casts below, since
        // converting it to an int is undefined.
        if (!(x0 == x0 && y0 == y0 && x1 == x1 && y1 == y1)) {
            x0 = y0 = 0; // not a number: the whole output
            x1 = static_cast<float>(width);
            y1 = static_cast<float>(height);
        }
        // A box from x 31.5 to 40 widens to 30 and 41, and so marks columns 0 and 1.
        const int c0 = std::clamp(static_cast<int>(std::floor(x0 - 1)) / kTile, 0, columns - 1);
        const int c1 = std::clamp(static_cast<int>(std::ceil(x1 + 1)) / kTile, 0, columns - 1);
        const int r0 = std::clamp(static_cast<int>(std::floor(y0 - 1)) / kTile, 0, rows - 1);
        const int r1 = std::clamp(static_cast<int>(std::ceil(y1 + 1)) / kTile, 0, rows - 1);
        // The clamps above have already pulled a box beyond the output onto an edge tile, which
        // would be marked for nothing without this test.
        if (x1 < 0 || y1 < 0 || x0 > static_cast<float>(width) || y0 > static_cast<float>(height)) {
            return; // off the output
        }
        for (int r = r0; r <= r1; ++r) {
            std::fill_n(&tiles[static_cast<std::size_t>(r * columns + c0)], c1 - c0 + 1, 1);
        }
    };
    const auto mark_triangle = [&](const auto* t, auto position) {
        float x0 = position(t[0]).first, x1 = x0, y0 = position(t[0]).second, y1 = y0;
        for (int k = 1; k < 3; ++k) {
            const auto [x, y] = position(t[k]);
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
        mark(x0, y0, x1, y1);
    };
    // The triangles of one call now and before: as many, each one that moved, at its old place
    // and its new; else those that match from the start and from the end (a face that turned
    // away shifts the rest by one) are where they were, and all between are marked.
    const auto triangles = [&](const auto* now, std::size_t n, const auto* then, std::size_t m, auto position) {
        // All bytes of the three corners count, so a change of colour or texture position marks
        // the triangle as well as a move.
        const auto same = [](const auto* a, const auto* b) { return std::memcmp(a, b, 3 * sizeof(*a)) == 0; };
        n /= 3, m /= 3;
        if (n == m) {
            for (std::size_t i = 0; i < n; ++i) {
                if (!same(now + 3 * i, then + 3 * i)) {
                    mark_triangle(now + 3 * i, position);
                    mark_triangle(then + 3 * i, position);
                }
            }
            return;
        }
        // With A B C D now and A B X C D before, head stops at 2 and tail at 2, so only X is
        // marked. Tail is limited to what head left over, or a triangle could be matched twice.
        std::size_t head = 0;
        while (head < n && head < m && same(now + 3 * head, then + 3 * head)) {
            ++head;
        }
        std::size_t tail = 0;
        while (tail < n - head && tail < m - head && same(now + 3 * (n - 1 - tail), then + 3 * (m - 1 - tail))) {
            ++tail;
        }
        for (std::size_t i = head; i < n - tail; ++i) {
            mark_triangle(now + 3 * i, position);
        }
        for (std::size_t i = head; i < m - tail; ++i) {
            mark_triangle(then + 3 * i, position);
        }
    };
    for (std::size_t i = 0; i < ops_.size(); ++i) {
        const Op& op = ops_[i];
        const Op& old = before.ops_[i];
        if (op.kind == Kind::FlatTriangles) {
            triangles(&flat_[op.first], op.count, &before.flat_[old.first], old.count,
                      [](const ScreenVertex& v) { return std::pair{v.x, v.y}; });
        } else if (op.kind == Kind::Geometry) {
            triangles(&geometry_[op.first], op.count, &before.geometry_[old.first], old.count,
                      [](const SDL_Vertex& v) { return std::pair{v.position.x, v.position.y}; });
        }
    }
    // Runs of tiles along each row, then runs of rows with the same run.
    std::vector<SDL_Rect> out;
    std::size_t marked = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns;) {
            if (tiles[static_cast<std::size_t>(r * columns + c)] == 0) {
                ++c;
                continue;
            }
            const int start = c;
            while (c < columns && tiles[static_cast<std::size_t>(r * columns + c)] != 0) {
                ++c;
            }
            marked += static_cast<std::size_t>(c - start);
            // The last column and row are cut to the output's size, so a rectangle never reaches
            // beyond the picture.
            SDL_Rect run{start * kTile, r * kTile, std::min(c * kTile, width) - start * kTile,
                         std::min((r + 1) * kTile, height) - r * kTile};
            bool merged = false;
            for (SDL_Rect& o : out) {
                // Only a run directly below with the same left edge and width is joined: tiles 2
                // and 3 in rows 0 and 1 become 64,0 of 64 by 64. The rectangles therefore never
                // overlap.
                if (o.x == run.x && o.w == run.w && o.y + o.h == run.y) {
                    o.h += run.h;
                    merged = true;
                    break;
                }
            }
            if (!merged) {
                out.push_back(run);
            }
        }
    }
    // Of 475 tiles, 237 still give a list and 238 do not.
    if (marked * 2 > tiles.size()) {
        return {}; // most of the picture: drawn whole
    }
    return out;
}

// Corners means that nothing but triangles before the mark differ, or triangles anywhere when
// there is no mark. A difference in the other ops, or in the triangles after the mark, makes it
// Whole.
FrameRecord::Difference FrameRecord::compare(const FrameRecord& other) const {
    if (ops_.size() != other.ops_.size() || has_mark_ != other.has_mark_ || marked_ != other.marked_) {
        return Difference::Whole;
    }
    bool same = true;
    for (std::size_t i = 0; i < ops_.size(); ++i) {
        const Op& a = ops_[i];
        const Op& b = other.ops_[i];
        if (a.kind != Kind::Geometry && a.kind != Kind::FlatTriangles) {
            if (!(a == b)) {
                return Difference::Whole;
            }
            continue;
        }
        // Triangles: the same call, however many of them there are (faces turn away and back
        // as a figure sways); the same bytes draw the same pixels (a zero of the other sign
        // only costs a frame drawn again).
        Op x = a, y = b;
        // An earlier op with more or fewer triangles shifts the first of those after it, so the
        // ranges are blanked and only texture, blending and clip are left to compare.
        x.first = y.first = x.count = y.count = 0;
        if (!(x == y)) {
            return Difference::Whole;
        }
        const bool over = has_mark_ && i >= marked_;
        // Once one op before the mark differs, the bytes of the others there no longer matter. The
        // loop still goes on, since a later op can turn the answer into Whole.
        if ((same || over) && a.count == b.count) {
            const bool alike =
                a.kind == Kind::Geometry
                    ? std::memcmp(&geometry_[a.first], &other.geometry_[b.first], a.count * sizeof(SDL_Vertex)) == 0
                    : std::memcmp(&flat_[a.first], &other.flat_[b.first], a.count * sizeof(ScreenVertex)) == 0;
            if (!alike && over) {
                return Difference::Whole; // over the room: drawn at once, whatever moved
            }
            same = same && alike;
        } else if (over) {
            return Difference::Whole;
        } else {
            same = false;
        }
    }
    return same ? Difference::None : Difference::Corners;
}

// Both spans are whole arrays that op.first points into. Ops without triangles may come with empty
// ones.
void FrameRecord::apply(SDL_Renderer* r, const Op& op, std::span<const SDL_Vertex> geometry,
                        std::span<const ScreenVertex> flat) {
    switch (op.kind) {
    case Kind::Clear: SDL_RenderClear(r); return;
    case Kind::DrawColor: SDL_SetRenderDrawColor(r, op.color.r, op.color.g, op.color.b, op.color.a); return;
    case Kind::Blend: SDL_SetRenderDrawBlendMode(r, op.mode); return;
    case Kind::Clip: {
        const SDL_Rect clip = irect(op.clip);
        SDL_RenderSetClipRect(r, op.has_clip ? &clip : nullptr);
        return;
    }
    case Kind::Fill: {
        const SDL_FRect f = frect(op.rect);
        SDL_RenderFillRectF(r, &f);
        return;
    }
    case Kind::TextureMods:
        // The mods stay with the texture, so they colour its later copies until they are set
        // again.
        SDL_SetTextureColorMod(op.texture, op.color.r, op.color.g, op.color.b);
        SDL_SetTextureAlphaMod(op.texture, op.color.a);
        return;
    case Kind::Copy: {
        const SDL_FRect dst = frect(op.rect);
        SDL_RenderCopyF(r, op.texture, nullptr, &dst);
        return;
    }
    case Kind::Geometry:
        // Without indices SDL takes the vertices three by three in order.
        SDL_RenderGeometry(r, op.texture, geometry.data() + op.first, static_cast<int>(op.count), nullptr, 0);
        return;
    case Kind::FlatTriangles:
        flat_triangles(r, flat.subspan(op.first, op.count), op.blend, irect(op.clip));
        return;
    }
}

// ---- what is drawn ------------------------------------------------------------------------------

bool DrawChoice::draw(Difference difference, bool must) {
    // A frame that must be drawn, or differs as a whole, does not wait for a rest to run out. The
    // rest itself is ended in present, which therefore has to follow a drawn frame.
    if (must || difference == Difference::Whole) {
        return true;
    }
    if (idle_left_ > 0) {
        --idle_left_; // a frame of rest passes, changed corners or none
        return false;
    }
    return difference == Difference::Corners;
}

bool DrawChoice::present(Difference difference, bool must, std::optional<std::size_t> changed,
                         std::size_t pixels) {
    // Without a count there is nothing to judge the change by, as on the first call of
    // changed_pixels, so the frame is presented and the next one may follow at once.
    if (must || difference != Difference::Corners || !changed) {
        idle_left_ = 0;
        return true;
    }
    if (static_cast<double>(*changed) > kSmallShare * static_cast<double>(pixels)) {
        idle_left_ = 0;
        return true;
    }
    // The drawn frame is one of the N, so N - 1 rests follow it. A small visible change is
    // presented first; one that altered no pixel is not presented and rests for kHiddenEvery.
    idle_left_ = (*changed > 0 ? kIdleEvery : kHiddenEvery) - 1;
    return *changed > 0;
}

// Compares the picture with the copy from the last call and then updates that copy. A copy of
// another size is filled afresh and gives no count. Pixels must be 32 bits wide.
std::optional<std::size_t> changed_pixels(const SDL_Surface& picture, std::vector<std::uint32_t>& kept) {
    const auto width = static_cast<std::size_t>(picture.w);
    const auto height = static_cast<std::size_t>(picture.h);
    const auto* rows = static_cast<const std::uint8_t*>(picture.pixels);
    if (kept.size() != width * height) {
        kept.assign(width * height, 0);
        for (std::size_t y = 0; y < height; ++y) {
            // Surface rows may end in padding while the copy is packed, so the rows are taken one
            // at a time.
            std::memcpy(&kept[y * width], rows + y * static_cast<std::size_t>(picture.pitch), width * 4);
        }
        return std::nullopt;
    }
    std::size_t changed = 0;
    for (std::size_t y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(rows + y * static_cast<std::size_t>(picture.pitch));
        std::uint32_t* copy = &kept[y * width];
        if (std::memcmp(row, copy, width * 4) == 0) {
            continue;
        }
        for (std::size_t x = 0; x < width; ++x) {
            changed += row[x] != copy[x] ? 1 : 0;
        }
        std::memcpy(copy, row, width * 4);
    }
    return changed;
}

// Needs a copy already filled at the picture's size and areas that lie within the picture, as
// neither is checked. Where areas overlap, a pixel counts once, because the first pass has already
// updated the copy.
std::size_t changed_pixels(const SDL_Surface& picture, std::vector<std::uint32_t>& kept,
                           std::span<const SDL_Rect> areas) {
    const auto width = static_cast<std::size_t>(picture.w);
    const auto* rows = static_cast<const std::uint8_t*>(picture.pixels);
    std::size_t changed = 0;
    for (const SDL_Rect& a : areas) {
        for (int y = a.y; y < a.y + a.h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(rows + static_cast<std::size_t>(y) *
                                                                                static_cast<std::size_t>(picture.pitch));
            std::uint32_t* copy = &kept[static_cast<std::size_t>(y) * width];
            const auto bytes = static_cast<std::size_t>(a.w) * 4;
            if (std::memcmp(row + a.x, copy + a.x, bytes) == 0) {
                continue; // most rows of a part drawn again are as they were
            }
            for (int x = a.x; x < a.x + a.w; ++x) {
                changed += row[x] != copy[x] ? 1 : 0;
            }
            std::memcpy(copy + a.x, row + a.x, bytes);
        }
    }
    return changed;
}

// ---- the canvas -----------------------------------------------------------------------------------

void Canvas::put(const Op& op) {
    // With a record set, nothing reaches the renderer until that record is played.
    if (record_ != nullptr) {
        record_->add(op);
    } else {
        FrameRecord::apply(renderer_, op, {}, {});
    }
}

void Canvas::clear() { put({.kind = Kind::Clear}); }

void Canvas::draw_color(Color c) { put({.kind = Kind::DrawColor, .color = c}); }

void Canvas::blend(SDL_BlendMode mode) { put({.kind = Kind::Blend, .mode = mode}); }

void Canvas::clip(const SDL_Rect* rect) {
    // A null rectangle turns clipping off. A given one is copied, so it need not outlive the call.
    Op op{.kind = Kind::Clip, .has_clip = rect != nullptr};
    if (rect != nullptr) {
        op.clip = {rect->x, rect->y, rect->w, rect->h};
    }
    put(op);
}

void Canvas::fill(const SDL_FRect& rect) { put({.kind = Kind::Fill, .rect = {rect.x, rect.y, rect.w, rect.h}}); }

void Canvas::texture_mods(SDL_Texture* texture, Color c) {
    put({.kind = Kind::TextureMods, .color = c, .texture = texture});
}

// Only the texture's pointer is kept in the op, so the texture has to live until the record has
// been played for the last time.
void Canvas::copy(SDL_Texture* texture, const SDL_FRect& dst) {
    put({.kind = Kind::Copy, .texture = texture, .rect = {dst.x, dst.y, dst.w, dst.h}});
}

void Canvas::geometry(SDL_Texture* texture, std::span<const SDL_Vertex> vertices) {
    // The count is for the direct path, where apply reads it. A record works it out again when it
    // adds the vertices.
    const Op op{.kind = Kind::Geometry, .texture = texture, .count = static_cast<std::uint32_t>(vertices.size())};
    if (record_ != nullptr) {
        record_->add(op, vertices);
    } else {
        FrameRecord::apply(renderer_, op, vertices, {});
    }
}

// The area travels in the op's clip. The renderer's own clip has to be set to the same area
// beforehand, because the geometry path relies on it.
void Canvas::flat_triangles(std::span<const ScreenVertex> vertices, bool blend, const SDL_Rect& area) {
    const Op op{.kind = Kind::FlatTriangles, .blend = blend, .clip = {area.x, area.y, area.w, area.h},
                .count = static_cast<std::uint32_t>(vertices.size())};
    if (record_ != nullptr) {
        record_->add(op, vertices);
    } else {
        FrameRecord::apply(renderer_, op, {}, vertices);
    }
}

} // namespace window
