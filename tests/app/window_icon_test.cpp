// What the desktop knows the window by: the teacher's head as its icon, painted at any size
// with her features where the drawing puts them and its rounded corners see-through, and a
// class that is the one the desktop entry promises, so a dock groups the window with its
// launcher.

#include "app/window/window_icon.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using platform::Color;

/// Whether `c` is `want` within `slack` on each channel, opaque.
bool near(Color c, Color want, int slack = 3) {
    const auto close = [slack](int a, int b) { return a - b <= slack && b - a <= slack; };
    return close(c.r, want.r) && close(c.g, want.g) && close(c.b, want.b) && c.a == 255;
}

TEST(WindowIcon, ShowsTheTeachersHeadWhereTheDrawingPutsItAtEverySize) {
    struct Landmark {
        const char* name;
        float x, y; ///< on the drawing's 64-unit grid
        Color color;
        int from_size = 0; ///< a thin feature: looked for at this size and above
    };
    const Landmark landmarks[] = {
        {"backdrop", 6, 32, {0x3a, 0x28, 0x60, 255}},
        {"bun", 32, 8, {0x19, 0x14, 0x1e, 255}},
        {"hair beside the face", 16.5f, 35, {0x19, 0x14, 0x1e, 255}},
        {"cheek", 22, 37, {0xaf, 0xcd, 0xa0, 255}},
        {"white of the left eye", 22, 29, {0xfa, 0xfa, 0xeb, 255}},
        {"left eye's red", 26, 29, {0xc8, 0x14, 0x1e, 255}},
        {"right eye's red", 38, 29, {0xc8, 0x14, 0x1e, 255}},
        {"scowl", 28, 25, {0x19, 0x14, 0x1e, 255}, 64},
        {"mouth", 32, 38, {0x78, 0x14, 0x28, 255}, 64},
        {"chin below the mouth", 32, 42.5f, {0xaf, 0xcd, 0xa0, 255}},
        {"blouse", 32, 58, {0x6e, 0x3c, 0x82, 255}},
    };
    for (const int size : {32, 48, window::kWindowIconSize, 128}) {
        SCOPED_TRACE(std::to_string(size) + " pixels");
        const window::IconImage icon = window::teacher_icon(size);
        ASSERT_EQ(icon.size, size);
        ASSERT_EQ(icon.rgba.size(), static_cast<std::size_t>(size * size * 4));
        for (const Landmark& l : landmarks) {
            if (size < l.from_size) {
                continue;
            }
            SCOPED_TRACE(l.name);
            const auto px = static_cast<int>(l.x * static_cast<float>(size) / 64.0f);
            const auto py = static_cast<int>(l.y * static_cast<float>(size) / 64.0f);
            const Color c = icon.at(px, py);
            EXPECT_TRUE(near(c, l.color)) << "pixel (" << px << ", " << py << ") is "
                                          << int{c.r} << " " << int{c.g} << " " << int{c.b}
                                          << " alpha " << int{c.a};
        }
        // Outside the rounded backdrop nothing is painted; along its curve, part of a pixel.
        const int last = size - 1;
        for (const auto& [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}}) {
            EXPECT_EQ(icon.at(x, y).a, 0) << "corner (" << x << ", " << y << ")";
        }
        int partly = 0;
        for (std::size_t i = 3; i < icon.rgba.size(); i += 4) {
            partly += icon.rgba[i] > 0 && icon.rgba[i] < 255 ? 1 : 0;
        }
        EXPECT_GT(partly, 0) << "the corners' curves are smoothed";
    }
}

TEST(WindowIcon, TheWindowsClassIsTheOneTheDesktopEntryNames) {
    std::ifstream entry(QUILLON_DESKTOP_ENTRY);
    ASSERT_TRUE(entry) << QUILLON_DESKTOP_ENTRY;
    std::string line, named;
    while (std::getline(entry, line)) {
        const std::string key = "StartupWMClass=";
        if (line.rfind(key, 0) == 0) {
            named = line.substr(key.size());
        }
    }
    EXPECT_EQ(named, window::kWindowClass);
    const std::string file = std::string(window::kWindowClass) + ".desktop";
    EXPECT_NE(std::string(QUILLON_DESKTOP_ENTRY).find(file), std::string::npos)
        << "Wayland finds the entry by the app id: the file is named after the class";
}

} // namespace
