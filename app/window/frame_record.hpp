#pragma once
// A frame's drawing, kept. Everything the picture draws goes through a Canvas, which either
// draws at once or writes each call, with its arguments, into a FrameRecord. The window records
// every frame, compares the record with the one on screen, and plays it to the renderer and
// presents only when the two differ: a menu at rest, or a question waiting with nothing moving,
// costs its building and no pixels. Nothing decides ahead what may change; whatever a frame draws
// is in its record, an animation added tomorrow included.
//
// A record holds texture pointers, not pictures: a texture stays alive while frames use it (the
// text cache keeps what was used in the last frames), so the same pointer in two records is the
// same picture.

#include "app/window/draw_list.hpp"

#include <SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace window {

class FrameRecord {
public:
    enum class Kind : std::uint8_t {
        Clear,        ///< the whole output in the draw colour
        DrawColor,    ///< colour of the fills from here
        Blend,        ///< blend mode of the fills and geometry from here
        Clip,         ///< clip rectangle from here (`has_clip` false: none)
        Fill,         ///< a rectangle in the draw colour
        TextureMods,  ///< a texture's colour and alpha modulation from here
        Copy,         ///< a texture, whole, into a rectangle
        Geometry,     ///< triangles, textured or not, as SDL_RenderGeometry takes them
        FlatTriangles ///< triangles of one colour each, into `clip` (in software, straight in)
    };
    struct Op {
        Kind kind = Kind::Clear;
        bool has_clip = false;
        bool blend = false; ///< FlatTriangles: see-through
        Color color{};
        SDL_BlendMode mode = SDL_BLENDMODE_NONE;
        SDL_Texture* texture = nullptr;
        std::array<float, 4> rect{};   ///< x, y, w, h
        std::array<int, 4> clip{};     ///< x, y, w, h
        std::uint32_t first = 0;       ///< Geometry, FlatTriangles: where their vertices start
        std::uint32_t count = 0;
        friend bool operator==(const Op&, const Op&) = default;
    };

    /// Empties it for a new frame (its buffers kept).
    void clear();
    void add(const Op& op) { ops_.push_back(op); }
    /// `op` with `vertices` of its own (Geometry).
    void add(Op op, std::span<const SDL_Vertex> vertices);
    /// `op` with `vertices` of its own (FlatTriangles).
    void add(Op op, std::span<const ScreenVertex> vertices);

    /// Marks the end of the 3D picture (what comes after is the UI and the layers over it:
    /// their triangles moving is no small motion of the room but a change like any other).
    void mark() {
        marked_ = ops_.size();
        has_mark_ = true;
    }
    /// Empties it and starts it again with `other`'s 3D picture, up to its mark: a frame that
    /// does not build its 3D picture keeps the one on screen.
    void start_from(const FrameRecord& other);

    /// Draws it all with `renderer`, in order.
    void play(SDL_Renderer* renderer) const;
    /// The same, only within `area` of the output: every clip is cut to it, and a clear fills
    /// only it.
    void play(SDL_Renderer* renderer, const SDL_Rect& area) const;
    /// Where on the output this record's triangles differ from `before`'s (which differs from
    /// it in corners only), as a few rectangles of whole tiles covering the old and the new
    /// places of every triangle that moved; empty when that is more than half the output.
    std::vector<SDL_Rect> changed_areas(const FrameRecord& before, int width, int height) const;
    /// How two records differ: not at all (the same calls with the same arguments, in the same
    /// order), only in their triangles' corners (the 3D picture moved or turned its faces to the
    /// light, nothing else did), or in anything else. Triangles past the mark (an answer's pop,
    /// a badge) that moved are anything else: what lies over the room is never left undrawn.
    enum class Difference : std::uint8_t { None, Corners, Whole };
    Difference compare(const FrameRecord& other) const;
    bool same_as(const FrameRecord& other) const { return compare(other) == Difference::None; }
    bool empty() const { return ops_.empty(); }
    const std::vector<Op>& ops() const { return ops_; }

    /// Draws one op at once, with the vertices it names.
    static void apply(SDL_Renderer* renderer, const Op& op, std::span<const SDL_Vertex> geometry,
                      std::span<const ScreenVertex> flat);

private:
    std::vector<Op> ops_;
    std::vector<SDL_Vertex> geometry_;
    std::vector<ScreenVertex> flat_;
    std::size_t marked_ = 0;
    bool has_mark_ = false; ///< unmarked, every triangle is the 3D picture's
};

/// Which frames are drawn and presented, given how each one's record differs from the picture on
/// screen. The same record: neither. Anything but the 3D picture's corners changed: both, at
/// once. Only corners moved (an idle sway, a camera's glide): the frame is drawn and, where the
/// picture can be read back, compared with the screen pixel by pixel; none changed (the motion is
/// hidden, behind the menu's buttons say), it is not presented; a few changed (an idle pupil's
/// breath), it is; and in both cases small motion is then drawn one frame in kIdleEvery only,
/// until a frame changes more than kSmallShare of the picture or anything but corners; motion
/// that changed no pixel is looked at again only one frame in kHiddenEvery. While the 3D picture
/// is left undrawn (resting), a frame need not even build it: only what else it draws can make
/// it drawn.
class DrawChoice {
public:
    using Difference = FrameRecord::Difference;
    static constexpr int kIdleEvery = 5;    ///< 12 pictures a second for small motion
    static constexpr int kHiddenEvery = 12; ///< 5 looks a second at motion nobody sees
    static constexpr double kSmallShare = 0.01;

    /// The next frame's 3D picture is left as it is unless something else changes.
    bool resting() const { return idle_left_ > 0; }

    /// Whether to draw (play) this frame's record; `must`: the screen lost its picture or a
    /// screenshot waits for this frame.
    bool draw(Difference difference, bool must);
    /// After drawing a frame: whether to present it. `changed` is how many of the picture's
    /// `pixels` differ from the screen's, when it could be read back.
    bool present(Difference difference, bool must, std::optional<std::size_t> changed, std::size_t pixels);

private:
    int idle_left_ = 0; ///< small-motion frames still to leave undrawn
};

/// Counts the pixels of `picture` that differ from `kept` (its copy from the last present, as
/// many pixels), then copies the picture into `kept`. Nullopt, and `kept` made the picture's
/// size, when their sizes differ.
std::optional<std::size_t> changed_pixels(const SDL_Surface& picture, std::vector<std::uint32_t>& kept);
/// The same within `areas` only (`kept` already the picture's size).
std::size_t changed_pixels(const SDL_Surface& picture, std::vector<std::uint32_t>& kept,
                           std::span<const SDL_Rect> areas);

/// The window's own picture, when `renderer` is SDL's software renderer drawing into it with
/// 32-bit pixels that can be read directly (what it was asked to draw so far is drawn); null
/// for any other renderer.
SDL_Surface* window_picture(SDL_Renderer* renderer);

/// Where a frame draws: the renderer itself (at once), or a record.
class Canvas {
public:
    using Op = FrameRecord::Op;
    using Kind = FrameRecord::Kind;

    /// Draws at once.
    Canvas(SDL_Renderer* renderer) : renderer_(renderer) {} // NOLINT: a renderer is a canvas
    /// Records; `renderer` is the one the record will be played to (for what it can do).
    Canvas(SDL_Renderer* renderer, FrameRecord& record) : renderer_(renderer), record_(&record) {}

    SDL_Renderer* renderer() const { return renderer_; }

    void clear();
    void draw_color(Color c);
    void blend(SDL_BlendMode mode);
    void clip(const SDL_Rect* rect);
    void fill(const SDL_FRect& rect);
    void texture_mods(SDL_Texture* texture, Color c);
    void copy(SDL_Texture* texture, const SDL_FRect& dst);
    void geometry(SDL_Texture* texture, std::span<const SDL_Vertex> vertices);
    /// Triangles of one colour each (three vertices a triangle), within `area`.
    void flat_triangles(std::span<const ScreenVertex> vertices, bool blend, const SDL_Rect& area);

private:
    void put(const Op& op);

    SDL_Renderer* renderer_ = nullptr;
    FrameRecord* record_ = nullptr;
};

} // namespace window
