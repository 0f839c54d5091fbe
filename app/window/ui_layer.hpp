#pragma once
// The UI over the 3D picture: every visible label, image, badge and button of the scene, in
// scene order (so later objects draw over earlier ones) as the engine's one walk of the UI gives
// them, placed in output pixels. UI rects
// are in the 1000 × 1000 canvas; a panel that shows or hides by scaling scales its whole
// content about the top middle of the canvas, so a minimised question sits small at the top,
// clear of the answer bubbles.

#include "app/window/view_math.hpp"
#include "platform/engine.hpp"
#include "platform/ui.hpp"
#include "platform/ui_walk.hpp"

#include <memory>
#include <string_view>
#include <vector>

namespace window {

/// A rectangle in output pixels.
struct PixelRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool contains(Point2 p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
    Point2 centre() const { return {x + width / 2, y + height / 2}; }
};

enum class UiKind : std::uint8_t {
    Fill,    ///< an image without a sprite: a rectangle of its colour
    Picture, ///< an image's sprite, tinted by its colour
    Text,
    Button,
};

struct UiItem {
    UiKind kind = UiKind::Fill;
    const platform::GameObject* object = nullptr;
    PixelRect rect;
    float scale = 1.0f; ///< the panel scale it is drawn at
    platform::Color color;
    std::shared_ptr<const platform::Sprite> sprite;
    std::string_view text; ///< a label or a button's label; valid until the scene changes it
    platform::Button* button = nullptr;
    /// The step of the type scale a label is drawn at (a button's label: the button step).
    platform::TypeStep step = platform::TypeStep::Body;
};

/// The object whose texts and buttons read as one set, for `object`'s text or button: a panel
/// for its own title and for the pieces right under it (a button, a label), so a panel's
/// buttons, or its labels of one step, come out at one size.
const platform::GameObject* panel_of(const platform::GameObject* object);

/// The pivot panels scale about, in canvas units.
inline constexpr Point2 kPanelPivot{500.0f, 0.0f};

/// A UiRect of an object drawn at `scale`, in output pixels.
PixelRect place(const platform::UiRect& rect, float scale, const Viewport& viewport);

/// The frame's UI pieces (canvas units, from the engine's one walk) as the window draws them,
/// in output pixels, in drawing order, replacing `out`'s contents. Empty labels are left out.
void ui_items(const std::vector<platform::UiPiece>& pieces, const Viewport& viewport,
              std::vector<UiItem>& out);

/// Every visible UI element of the world, in drawing order, replacing `out`'s contents: the
/// engine's walk, placed as ui_items places it (for what has no frame model at hand).
void read_ui(const platform::Engine& engine, const Viewport& viewport, std::vector<UiItem>& out);

/// The topmost visible button under an output pixel, or nullptr.
const UiItem* button_at(const std::vector<UiItem>& ui, Point2 pixel);
/// The first visible button of an object with this name, or nullptr.
const UiItem* button_named(const std::vector<UiItem>& ui, std::string_view name);

} // namespace window
