#pragma once
// Which of SDL's renderers draws the window. On a display that gives programs no way to a
// graphics card (a virtual X server such as the tests' Xvfb, a remote one), GL is emulated on
// the processor: creating its context takes a tenth of a second and each new kind of drawing
// compiles code the first time it is used, and all of it draws a picture SDL's own software
// renderer draws straight into the window's shared-memory image with less processor time. Where
// a card can be reached, GL it is, as before.

#include <string>
#include <vector>

namespace window {

enum class RendererChoice {
    Accelerated, ///< SDL's GL renderer, the software one if that cannot be made
    Software,    ///< SDL's software renderer on the window's own image, without GL
};

/// The renderer for an X display that lists these extensions: a card is reachable through the
/// direct rendering extensions (DRI3, DRI2) or a card maker's own GLX (NV-GLX); without any of
/// them, GL would be drawn on the processor.
RendererChoice renderer_for_x_display(const std::vector<std::string>& extensions);

} // namespace window
