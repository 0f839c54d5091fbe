#pragma once
// The captions' one line in the window and the page: the newest caption (app/model/captions.hpp)
// on a dark strip at the foot of the picture, centred, on the type scale's body step, so a
// player who cannot hear the game reads what it just did ("♪ the class laughs", "♪ question
// jingle"). The strip hugs the text once the text's width is known, and never takes more than
// most of the picture's width. It keeps clear of the game's own words and buttons at the foot
// (the cinematic's "~ Quillon is watching you ~", a skip button): it rises above them, as far as
// the middle of the picture, and only where there is no room that high does it lie over them. Whether the line is shown at all is the player's choice of
// captions, where sound is heard; this layer only places it.
//
// The boxes are pure, like the round layer's: the same line and viewport give the same boxes.
// draw_caption_line lays them out about the text's drawn width and paints them as the round
// layer is painted, through a Canvas.

#include "app/model/captions.hpp"
#include "app/window/round_layer.hpp"
#include "app/window/sdl_draw.hpp"
#include "app/window/window_options.hpp"
#include "scenes/player_choices.hpp"

#include <span>
#include <vector>

namespace window {

/// Of the picture's width, the widest the strip may be.
inline constexpr float kCaptionStripMost = 0.92f;
/// The strip's height, and its gap to the picture's foot, in sizes of its text.
inline constexpr float kCaptionStripHeight = 1.8f;
inline constexpr float kCaptionStripGap = 0.5f;

/// The strip and its text for `caption`, in output pixels, back to front; `text_width` is the
/// text's drawn width in output pixels (0 while not known: the widest strip); `clear_of` the
/// boxes of the game's texts and buttons on show, in output pixels.
std::vector<LayerBox> captions_layer(const app::ShownCaption& caption, const Viewport& viewport,
                                     platform::UiPixels pixels = {}, float text_width = 0,
                                     std::span<const PixelRect> clear_of = {});

/// Whether the player hears the game: muted neither at the start nor since, a level above 0, and
/// a sound device (as far as is known: one still opening counts as had).
bool sound_heard(const AudioLevels& started, const scenes::PlayerChoices& chosen, bool no_device);

/// Draws `caption` at the foot of `viewport`, its strip hugging its text, clear of `clear_of`.
void draw_caption_line(Canvas canvas, const app::ShownCaption& caption, const Viewport& viewport,
                       platform::UiPixels pixels, TextCache& text, std::span<const PixelRect> clear_of = {});

} // namespace window
