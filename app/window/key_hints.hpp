#pragma once
// What the window says of its keys once a keyboard or a pad has been used: a small tag by the
// focused button or bubble naming the key that uses it (the button's own key and Enter, a
// bubble's number and Enter, or the pad's A), a ring about the focused bubble, and the help
// sheet that `?` opens: every key of the window and every button of the pad. A phone's player,
// who has neither, sees none of it. Pure, as the round layer is: sdl_draw paints the boxes.

#include "app/window/round_layer.hpp"

#include <optional>
#include <vector>

namespace window {

/// The hands the player used last.
enum class Hands : std::uint8_t { Pointer, Keyboard, Pad };

struct KeyHintState {
    Hands hands = Hands::Pointer;
    /// The focused button, if the focus is on one.
    const UiItem* button = nullptr;
    /// The focused bubble's square on screen (output pixels) and its number key, if the focus
    /// is on one.
    std::optional<PixelRect> bubble;
    int bubble_key = 0;
    platform::UiPixels pixels = {};
    /// The frame's UI, whose other buttons a button's tag keeps clear of.
    const std::vector<UiItem>* ui = nullptr;
    int text_size = 100; ///< the player's, percent of the type scale
};

/// The name of the key that uses the focused control: "A" on a pad; on a keyboard the
/// button's own key and Enter ("P or Enter"), a bubble's number and Enter, or Enter.
std::string key_hint_text(Hands hands, char hotkey, int bubble_key);

/// The tag (and a bubble's ring), back to front; none for a pointer's player. A button's tag
/// stands beside it (right, else left, else under, else over) clear of the other buttons; a
/// bubble's under it (else over), clear of its neighbours in the row.
std::vector<LayerBox> key_hints(const KeyHintState& state, const Viewport& viewport);

/// One line of the help: what to press and what it does. The pad's lines come after the keys'.
struct HelpLine {
    const char* keys;
    const char* does;
    bool pad = false;
};
/// Every line the help sheet lists.
const std::vector<HelpLine>& help_lines();

/// The help sheet over the whole picture: its title, the keys' lines and the pad's, and how to
/// close it.
std::vector<LayerBox> help_sheet(const Viewport& viewport, platform::UiPixels pixels = {},
                                 int text_size = 100);

} // namespace window
