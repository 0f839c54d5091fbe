#pragma once
// The window's own layer over the round, drawn over the scene's UI: after a miss, the five
// answers of the question just missed in a strip where the bubbles hung, the right one outlined
// in green and labelled ✓ (the tapped one ✗), until the skip; at the round's end a "Review"
// button under the end panel, and the review itself, the seven questions with the player's
// answer, the right one, ✓/✗ and the seconds taken, with a Close control (a tap outside the
// sheet closes it too); on the main menu the record, one line per quiz.
//
// The game hides the bubbles at the tap, and the camera turns to the teacher for the ruler, so
// the hint is a flat strip in the picture rather than ghosts of the bubbles in the room: it
// reads from every camera and covers nothing the game still shows (the skip button sits below
// it, the score above).
//
// Everything here is pure: the same state and viewport give the same boxes, so the layer is
// tested without a window; sdl_draw paints the boxes.

#include "app/model/round_review.hpp"
#include "app/window/ui_layer.hpp"
#include "app/window/view_math.hpp"

#include <array>
#include <string>
#include <vector>

namespace window {

struct RoundLayerState {
    const app::Hint* hint = nullptr;            ///< the mark after a miss, or null
    std::array<int, 5> hint_order{1, 2, 3, 4, 5}; ///< the hint's places left to right
    const app::RoundReview* review = nullptr;   ///< the review on show, or null
    bool review_offered = false;                ///< the end panel is up with a round to go over
    bool review_hovered = false;                ///< the pointer is on the Review button
    const std::vector<std::string>* record = nullptr; ///< on the main menu, or null
    /// The picture in the player's pixels, so the layer's buttons grow to a fingertip as the
    /// game's do (platform::touch_rect); 0 × 0 keeps them as laid out.
    platform::UiPixels pixels = {};
    /// A keyboard has been used in this run: the labels name their keys. Until then a phone's
    /// player sees no key it does not have.
    bool keys_shown = false;
    int text_size = 100; ///< the player's, percent of the type scale
};

struct LayerBox {
    enum class Kind : std::uint8_t { Fill, Outline, Text };
    Kind kind = Kind::Fill;
    PixelRect rect;
    platform::Color color;
    std::string text;     ///< for Text
    float width = 0;      ///< an outline's thickness, in pixels
    bool left = false;    ///< a text set from the left rather than centred
    /// What the box shows, for tests and hit tests: "hint 3", "hint 3 right", "review button",
    /// "review row 2"…, "" for decoration.
    std::string role;
    /// For Text: its size on the type scale, in output pixels (the drawing takes the largest
    /// size of the font's not above it, smaller only where the box is too small); 0 fits it.
    float size = 0;
};

/// The layer's one type scale, in output pixels: every text is drawn at one of these sizes
/// rather than at whatever fills its own box, so sibling buttons and the review's rows read
/// alike.
struct TypeScale {
    float title = 0, button = 0, body = 0, caption = 0;
};
/// The type scale of a picture, `pixels` its size in the player's pixels (for the least sizes),
/// at the player's text size: `text_size` percent of it (100, 125 or 150; others are held to
/// that range). The least sizes are the floors at every text size.
TypeScale type_scale(const Viewport& viewport, platform::UiPixels pixels = {}, int text_size = 100);
/// The player's text size (percent: 100, 125 or 150) as a factor of the type scale; sizes out
/// of that range are held to it.
float text_scale(int text_size);
/// The least size of each step, in output pixels: what a player reads at arm's length on a
/// phone, in the player's pixels (CSS px on a page). Every least is a size the font is drawn at.
TypeScale least_type_scale(const Viewport& viewport, platform::UiPixels pixels = {});

/// The "Review" button's place, in output pixels, grown for a finger on a picture of `pixels`.
PixelRect review_button_rect(const Viewport& viewport, platform::UiPixels pixels = {});
/// The review's sheet, in output pixels: a tap outside it closes the review.
PixelRect review_sheet_rect(const Viewport& viewport);
/// The review's Close control on the sheet, in output pixels, grown as the Review button.
PixelRect review_close_rect(const Viewport& viewport, platform::UiPixels pixels = {});
/// What a click or a tap at `at` does while the review is open: true when it closes it (on
/// Close, or anywhere outside the sheet); the sheet itself takes taps and does nothing.
bool closes_review(Point2 at, const Viewport& viewport, platform::UiPixels pixels = {});

/// The boxes of the layer, back to front.
std::vector<LayerBox> round_layer(const RoundLayerState& state, const Viewport& viewport);

} // namespace window
