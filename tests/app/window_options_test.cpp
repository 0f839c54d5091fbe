// The window's flags on the command line: --window and --fullscreen choose the window front end
// when --frontend does not, --geometry and the sound levels are checked, and anything bad is
// one line and status 2 like every other flag, as is a window's flag on another front end. And
// the renderer the display's kind chooses.

#include "app/game/options.hpp"
#include "app/window/renderer_choice.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each row is parsed alone with no front end named, so what a row leaves out shows its default:
// `--geometry` by itself changes the size but leaves the front end at Auto, while `--fullscreen`
// also picks the window.
TEST(WindowOptions, GoodFlagsReachTheWindowsOptions) {
    struct Row {
        std::vector<std::string> args;
        app::Frontend frontend;
        bool fullscreen;
        int width, height;
    };
    // The empty first row pins the defaults, 1280 by 720 and not fullscreen. The last row has a
    // side of 64, the smallest accepted here; the next test has 63 refused.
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
        // This has to be an ASSERT, because the lines below dereference the options. A failed
        // parse ends the test here and prints the parser's message.
        ASSERT_TRUE(r.options.has_value()) << r.output;
        EXPECT_EQ(r.options->frontend, row.frontend);
        EXPECT_EQ(r.options->window.fullscreen, row.fullscreen);
        EXPECT_EQ(r.options->window.width, row.width);
        EXPECT_EQ(r.options->window.height, row.height);
    }
    // All the flags go through one parse, so they must not disturb each other. Muting in
    // particular leaves the levels as given: music still reads 0.25 with mute set. No front end is
    // named, and the parser takes the window's flags all the same.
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
        // Text the error must contain: the bad value itself for a geometry or a script path, the
        // flag's name for a sound level, and the second flag for the clashing pair.
        const char* mentions;
    };
    // The geometry rows cover a missing height, a missing width, a side one below the smallest, a
    // third number and a negative one. The levels fall just outside 0 to 1, whose upper end the
    // test above accepts. `--window` and `--fullscreen` each work alone and are refused only
    // together.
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
        // Taking the first and last argument needs a row with at least one; an empty list here
        // would be undefined behaviour.
        SCOPED_TRACE(row.args.front() + " " + row.args.back());
        const app::ParseResult r = app::parse_options(row.args);
        EXPECT_FALSE(r.options.has_value());
        EXPECT_EQ(r.exit_status, 2);
        EXPECT_TRUE(r.output_is_error);
        EXPECT_NE(r.output.find(row.mentions), std::string::npos) << r.output;
        // The first newline must also be the last character: in a text of 40 characters it is
        // found at 39. A message without one fails, since find gives npos. An empty output would
        // slip through, because size() - 1 wraps round to npos, but the check on the mentioned
        // text already fails for it.
        EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << "one line: " << r.output;
    }
}

// The window's flags do nothing on another front end, so a run there refuses them: named on
// the command line (here), or chosen by the game itself (the same table, at start-up). The
// sound levels also set what --render-audio mixes.
TEST(WindowOptions, EveryFrontEndButTheWindowLeavesTheWindowsFlagsUnused) {
    using app::Frontend;
    struct Row {
        const char* name;
        std::vector<std::string> args;
        Frontend frontend;
        const char* unused; // "" for none
    };
    // The arguments name no front end, so the parse succeeds and the table can pair the same
    // options with any front end. `/dev/null` serves as a script that opens and is empty. In the
    // row with several flags `--fast` is typed first, yet `--geometry` is the one reported.
    // `--render-audio` excuses the sound flags but not `--screenshot-dir`.
    const Row rows[] = {
        {"a script, headless", {"--input-script", "/dev/null"}, Frontend::Headless, "--input-script"},
        {"a script, in the terminal", {"--input-script", "/dev/null"}, Frontend::Terminal,
         "--input-script"},
        {"a script, in the window", {"--input-script", "/dev/null"}, Frontend::Window, ""},
        {"the first of several, in the order of --help", {"--fast", "--geometry", "90x90"},
         Frontend::Headless, "--geometry"},
        {"mute, headless", {"--mute"}, Frontend::Headless, "--mute"},
        {"mute, in the terminal", {"--mute"}, Frontend::Terminal, "--mute"},
        {"levels of a rendered run", {"--mute", "--music-volume", "0.5", "--effects-volume", "0",
                                      "--render-audio", "x.wav"}, Frontend::Headless, ""},
        {"a screenshot folder of a rendered run",
         {"--music-volume", "0.5", "--render-audio", "x.wav", "--screenshot-dir", "s"},
         Frontend::Headless, "--screenshot-dir"},
        {"nothing of the window's", {"--seed", "1"}, Frontend::Terminal, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const app::ParseResult r = app::parse_options(row.args);
        ASSERT_TRUE(r.options.has_value()) << r.output;
        EXPECT_EQ(app::unused_window_flag(*r.options, row.frontend), row.unused);
    }
    struct Refused {
        std::vector<std::string> args;
        const char* line;
    };
    // Here the front end is on the command line, so the parser itself refuses. The whole message
    // is compared, final newline included. The headless wording ends in "alone" because adding
    // `--render-audio` makes the sound flags acceptable there; the script's message offers no such
    // way out.
    const Refused refused[] = {
        {{"--frontend", "headless", "--mute"},
         "quillon: --mute is for the window's sound or --render-audio's: it does not go with "
         "--frontend headless alone\n"},
        {{"--frontend", "terminal", "--effects-volume", "0.5"},
         "quillon: --effects-volume is for the window's sound or --render-audio's: it does not go "
         "with --frontend terminal\n"},
        {{"--frontend", "headless", "--input-script", "/dev/null"},
         "quillon: --input-script is for the window: it does not go with --frontend headless\n"},
    };
    for (const Refused& row : refused) {
        SCOPED_TRACE(row.args.back());
        const app::ParseResult r = app::parse_options(row.args);
        EXPECT_FALSE(r.options.has_value());
        EXPECT_EQ(r.exit_status, 2);
        EXPECT_EQ(r.output, row.line);
    }
    // The counterpart of the first refusal: headless with `--mute` parses once `--render-audio` is
    // given. Only parsing happens here, so no sound file is written.
    EXPECT_TRUE(app::parse_options({"--frontend", "headless", "--frames", "1", "--mute",
                                    "--render-audio", "x.wav"})
                    .options.has_value());
}

// The choice is made from a list of extension names alone, so the test needs no display.
TEST(WindowRenderer, AnXDisplayWithoutDirectRenderingGetsTheSoftwareRenderer) {
    using window::RendererChoice;
    struct Row {
        std::vector<std::string> extensions;
        RendererChoice choice;
    };
    // Lists as X servers give them: a virtual one, desktops with and without a card maker's GLX.
    const std::vector<std::string> virtual_server{"BIG-REQUESTS", "Composite", "DAMAGE", "GLX",
                                                  "MIT-SHM", "RANDR", "RENDER", "XFIXES", "XInputExtension"};
    // The same list plus the two direct rendering names, put in at index 3, between DAMAGE and
    // GLX. Nothing else differs from the virtual server's list, so these names alone must turn the
    // choice.
    std::vector<std::string> with_dri3 = virtual_server;
    with_dri3.insert(with_dri3.begin() + 3, {"DRI2", "DRI3"});
    // GLX by itself is not enough, as the virtual server has it and still gets Software. DRI2 or
    // DRI3 is enough in either order around GLX. The NV names are tried only together, so the
    // table does not tell which of them decides. An empty list falls back to Software.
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
            // The brackets make the trailing space of "DRI3 " visible in a failure's trace.
            line += "[" + e + "] ";
        }
        SCOPED_TRACE(line);
        EXPECT_EQ(window::renderer_for_x_display(row.extensions), row.choice);
    }
}

} // namespace
