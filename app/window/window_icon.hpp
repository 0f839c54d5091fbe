#pragma once
// What the desktop knows the window by: its class, which is the desktop entry's file name and its
// StartupWMClass (so a dock puts the running window under the launcher's icon), and its icon,
// the teacher's head. The icon is the drawing of data/quillon.svg, shape for shape on the same
// 64-unit grid, painted here into pixels at any size (four by four samples a pixel, so its
// edges are smooth), because the window has no SVG reader and the installed PNGs may not be
// there in a build tree. Pure arithmetic: tests read the pixels without a display.

#include "platform/math.hpp"

#include <cstdint>
#include <vector>

namespace window {

/// X11's WM_CLASS (name and class) and Wayland's app id for the window.
inline constexpr const char* kWindowClass = "com.example.quillon";

/// Square RGBA pixels, row by row from the top left, not premultiplied.
struct IconImage {
    int size = 0;                   ///< pixels across and down
    std::vector<std::uint8_t> rgba; ///< size × size × 4 bytes
    platform::Color at(int x, int y) const;
};

/// The teacher's head at `size` pixels across (1 or more); its rounded corners are see-through.
IconImage teacher_icon(int size);

/// The size the window hands to the desktop, which scales it for its panels and switchers.
inline constexpr int kWindowIconSize = 64; // pixels

} // namespace window
