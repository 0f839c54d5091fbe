// The window's flags on the command line: --window and --fullscreen choose the window front end
// when --frontend does not, --geometry and the sound levels are checked, and anything bad is
// one line and status 2 like every other flag. And the renderer the display's kind chooses.

#include "app/options.hpp"
#include "app/window/renderer_choice.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The parser is called in-process with the arguments alone, without a program name. The table
// covers front end, fullscreen and picture size; a second parse covers sound, speed and
// screenshots.
TEST(WindowOptions, GoodFlagsReachTheWindowsOptions) {
    struct Row {
        std::vector<std::string> args;
        app::Frontend frontend;
        bool fullscreen;
        int width, height;
    };
    // The empty row pins the defaults, 1280 by 720 with the front end left at Auto. --geometry
    // changes only the size, so it does not pick the window by itself, while --fullscreen does. A
    // width of 64 is accepted here and 63 is refused in the next test, which fixes the lower
    // bound.
    const Row rows[] = {
        {{}, app::Frontend::Auto, false, 1280, 720},
        {{"--window"}, app::Frontend::Window, false, 1280, 720},
        {{"--fullscreen"}, app::Frontend::Window, true, 1280, 720},
        {{"--geometry", "800x600"}, app::Frontend::Auto, false, 800, 600},
        {{"--fullscreen", "--geometry", "64x16384"}, app::Frontend::Window, true, 64, 16384},
    };
    for (const Row& row : rows) {
        std::string line;
        for (const std::string& a : row.args) {
            line += a + " ";
        }
        SCOPED_TRACE(line);
        const app::ParseResult r = app::parse_options(row.args);
        // Stops the whole test, not just this row, because the checks below dereference the
        // optional.
        ASSERT_TRUE(r.options.has_value()) << r.output;
        EXPECT_EQ(r.options->frontend, row.frontend);
        EXPECT_EQ(r.options->window.fullscreen, row.fullscreen);
        EXPECT_EQ(r.options->window.width, row.width);
        EXPECT_EQ(r.options->window.height, row.height);
    }
    // Muting must not zero the levels: music still reads 0.25 beside --mute. The effects level of
    // 1 is accepted, whereas 1.5 is refused below.
    const app::ParseResult r = app::parse_options(
        {"--mute", "--music-volume", "0.25", "--effects-volume", "1", "--fast", "--screenshot-dir", "shots"});
    ASSERT_TRUE(r.options.has_value()) << r.output;
    EXPECT_TRUE(r.options->window.audio.mute);
    EXPECT_FLOAT_EQ(r.options->window.audio.music, 0.25f);
    EXPECT_FLOAT_EQ(r.options->window.audio.effects, 1.0f);
    EXPECT_TRUE(r.options->window.fast);
    EXPECT_EQ(r.options->window.screenshot_dir, "shots");
}

TEST(WindowOptions, BadValuesAreOneLineAndStatusTwo) {
    struct Row {
        std::vector<std::string> args;
        // Text the error has to contain: the rejected value for --geometry and the script, the
        // flag's name for the volumes.
        const char* mentions;
    };
    // --window and --fullscreen each parse alone, but together they are refused.
    const Row rows[] = {
        {{"--geometry", "800"}, "800"},
        {{"--geometry", "800x"}, "800x"},
        {{"--geometry", "x600"}, "x600"},
        {{"--geometry", "63x600"}, "63x600"},
        {{"--geometry", "800x600x2"}, "800x600x2"},
        {{"--geometry", "-800x600"}, "-800x600"},
        {{"--window", "--fullscreen"}, "--fullscreen"},
        {{"--music-volume", "1.5"}, "--music-volume"},
        {{"--effects-volume", "-0.1"}, "--effects-volume"},
        {{"--input-script", "/no/such/script"}, "/no/such/script"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.front() + " " + row.args.back());
        const app::ParseResult r = app::parse_options(row.args);
        EXPECT_FALSE(r.options.has_value());
        EXPECT_EQ(r.exit_status, 2);
        EXPECT_TRUE(r.output_is_error);
        EXPECT_NE(r.output.find(row.mentions), std::string::npos) << r.output;
        // The first newline must also be the last character, so a second line fails. Empty output
        // would pass here, as size() - 1 wraps round to npos, but the search above already fails
        // on it.
        EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << "one line: " << r.output;
    }
}

TEST(WindowRenderer, AnXDisplayWithoutDirectRenderingGetsTheSoftwareRenderer) {
    using window::RendererChoice;
    struct Row {
        std::vector<std::string> extensions;
        RendererChoice choice;
    };
    // Lists as X servers give them: a virtual one, desktops with and without a card maker's GLX.
    const std::vector<std::string> virtual_server{"BIG-REQUESTS", "Composite", "DAMAGE", "GLX",
                                                  "MIT-SHM", "RANDR", "RENDER", "XFIXES", "XInputExtension"};
    // Inserting at index 3 puts the two names between DAMAGE and GLX, keeping the list sorted.
    std::vector<std::string> with_dri3 = virtual_server;
    with_dri3.insert(with_dri3.begin() + 3, {"DRI2", "DRI3"});
    // GLX alone is not enough, as the first row shows; DRI2 or DRI3 beside it is. An empty list
    // falls back to software.
    const Row rows[] = {
        {virtual_server, RendererChoice::Software},
        {{}, RendererChoice::Software},
        {with_dri3, RendererChoice::Accelerated},
        {{"GLX", "DRI3"}, RendererChoice::Accelerated},
        {{"DRI2", "GLX"}, RendererChoice::Accelerated},
        {{"GLX", "NV-CONTROL", "NV-GLX"}, RendererChoice::Accelerated},
        // Names are exact: look-alikes reach no card.
        {{"GLX", "dri3", "DRI", "DRI3 ", "XFree86-DRI"}, RendererChoice::Software},
    };
    for (const Row& row : rows) {
        std::string line;
        for (const std::string& e : row.extensions) {
            // The brackets make the trailing space in "DRI3 " visible in a failure message.
            line += "[" + e + "] ";
        }
        SCOPED_TRACE(line);
        EXPECT_EQ(window::renderer_for_x_display(row.extensions), row.choice);
    }
}

} // namespace
