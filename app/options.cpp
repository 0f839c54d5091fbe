/*
 * Turns the command-line arguments into an Options value, or into text and an exit status when the
 * program should stop at once. Most options are bound straight to fields of one local Options,
 * which CLI11 fills while parsing. The others go to plain locals and are copied afterwards, once
 * it is known whether the user gave them. Conflicts and bad values surface as parse errors,
 * handled in one place.
 */
#include "app/options.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>
#include <sstream>
#include <tuple>

namespace app {

// Runs in three steps: declare the options, parse, then settle what depends on which options were
// given. result.options is assigned only at the end, so after help, version or an error it holds
// just its defaults, and the caller should look at exit_status and output instead.
ParseResult parse_options(const std::vector<std::string>& args) {
    CLI::App cli{"Gremble Quillon Scary School: a comic-horror classroom quiz", "quillon"};
    cli.set_version_flag("--version", std::string("quillon ") + kVersion);

    Options o;
    // The transformer replaces the typed word by its enum value, ignoring case, so "Window" and
    // "window" both work; a word not in the map is a parse error.
    const std::map<std::string, Frontend> frontends{{"headless", Frontend::Headless},
                                                    {"terminal", Frontend::Terminal},
                                                    {"window", Frontend::Window}};
    cli.add_option("--frontend", o.frontend, "headless, terminal or window")
        ->transform(CLI::CheckedTransformer(frontends, CLI::ignore_case));
    // Parsed into a local, with the option handle kept, so that an explicit --seed 0 can be told
    // from no seed at all.
    std::uint64_t seed = 0;
    auto* seed_opt = cli.add_option("--seed", seed, "seed of the shared random source");
    long long frames = 0;
    auto* frames_opt = cli.add_option("--frames", frames, "run N frames of 1/60 s from scene 0, then exit")
                           ->check(CLI::NonNegativeNumber);
    cli.add_flag("--trace", o.trace, "print the journal of effects to standard output");
    cli.add_flag("--no-color", o.no_color, "a monochrome terminal screen (as NO_COLOR gives)");
    cli.add_option("--log", o.log_file, "write log lines to FILE instead of standard error");
    cli.add_option("--prefs", o.prefs_file, "preferences file (default: the user's data folder)");
    cli.add_option("--config", o.config_file,
                   "settings file (default: settings.toml in the user's config folder)");
    int rounds = 0;
    // Zero is refused here, while --frames accepts it. The handle also serves the rules below:
    // --review needs this option and --stats excludes it.
    auto* autoplay_opt =
        cli.add_option("--autoplay", rounds, "play N rounds headless, then exit")
            ->check(CLI::PositiveNumber);
    const std::map<std::string, QuizChoice> quizzes{{"math", QuizChoice::Math},
                                                    {"capitals", QuizChoice::Capitals},
                                                    {"countries", QuizChoice::Countries},
                                                    {"cycle", QuizChoice::Cycle}};
    cli.add_option("--quiz", o.quiz, "quiz of the autoplayed rounds: math, capitals, countries or cycle")
        ->transform(CLI::CheckedTransformer(quizzes, CLI::ignore_case));
    const std::map<std::string, AnswerChoice> answers{{"right", AnswerChoice::Right},
                                                      {"wrong", AnswerChoice::Wrong},
                                                      {"random", AnswerChoice::Random}};
    cli.add_option("--scene", o.start_scene,
                   "start in scene N: 0 classroom (default), 1 rewards, 2 jump scare")
        ->check(CLI::Range(0, 2));
    cli.add_option("--rewards-every", o.rewards_every,
                   "autoplay: after every N-th round visit the rewards screen and its jump scare "
                   "instead of restarting (default 2; 0 never)")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--answers", o.answers, "answers of the autoplayed rounds: right, wrong or random")
        ->transform(CLI::CheckedTransformer(answers, CLI::ignore_case));
    // What the player learns from a round: hints, the review, the record.
    cli.add_flag("--review", o.review, "autoplay: after each round line, one line per question")
        ->needs(autoplay_opt);
    cli.add_flag("--no-hints", o.no_hints, "a miss does not mark the right answer");
    // Printing the record cannot be combined with --autoplay or --frames; giving both is a parse
    // error, whichever comes first.
    auto* stats_opt = cli.add_flag("--stats", o.stats, "print the record kept per quiz, then exit")
                          ->excludes(autoplay_opt)
                          ->excludes(frames_opt);
    cli.add_flag("--json", o.stats_json, "with --stats: print the record as JSON")->needs(stats_opt);
    // The window front end; --window or --fullscreen chooses it when --frontend does not.
    bool windowed = false;
    auto* window_opt = cli.add_flag("--window", windowed, "play in a window");
    cli.add_flag("--fullscreen", o.window.fullscreen, "play in a window, full screen")->excludes(window_opt);
    std::string geometry;
    // The validator returns an empty string to accept and an error text to refuse. A malformed
    // size therefore fails during the parse, which is what lets the code below dereference
    // parse_geometry() without a check.
    auto* geometry_opt =
        cli.add_option("--geometry", geometry, "window size WxH in pixels (default 1280x720)")
            ->check(CLI::Validator(
                [](std::string& g) { return window::parse_geometry(g) ? "" : "not WxH of 64 to 16384 pixels: " + g; }, "WxH"));
    auto* mute_opt = cli.add_flag("--mute", o.window.audio.mute, "window: no sound");
    auto* music_opt =
        cli.add_option("--music-volume", o.window.audio.music, "window: music volume, 0 to 1")
        ->check(CLI::Range(0.0f, 1.0f));
    auto* effects_opt =
        cli.add_option("--effects-volume", o.window.audio.effects, "window: effects volume, 0 to 1")
        ->check(CLI::Range(0.0f, 1.0f));
    cli.add_option("--screenshot-dir", o.window.screenshot_dir, "window: folder for screenshots");
    cli.add_option("--input-script", o.window.input_script, "window: play the input script FILE")
        ->check(CLI::ExistingFile);
    cli.add_flag("--fast", o.window.fast, "window: fixed 1/60 s frames as fast as they draw");

    // CLI11 takes the arguments, without the program name, in reverse order.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    ParseResult result;
    try {
        cli.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports help and version by throwing as well, with exit code 0, so the code tells
        // them apart from real errors.
        result.exit_status = e.get_exit_code();
        if (result.exit_status == 0) { // --help or --version
            std::ostringstream out;
            std::ostringstream err;
            // Writes the help or version text into the streams instead of the console, leaving the
            // printing to the caller.
            cli.exit(e, out, err);
            result.output = out.str();
            return result;
        }
        // CLI11 has a different code for each kind of error; they all become 2 here.
        result.exit_status = 2;
        std::string line = std::string("quillon: ") + e.what();
        // A message may span several lines; joining them keeps the error to a single line.
        std::replace(line.begin(), line.end(), '\n', ' ');
        result.output = line + "\n";
        result.output_is_error = true;
        return result;
    }
    // An option handle is true when the option appeared on the command line. Fields left alone
    // here keep the defaults of Options, so later code can tell "not given" from a given value.
    if (*seed_opt) {
        o.seed = seed;
    }
    if (*frames_opt) {
        o.frames = frames;
    }
    if (*autoplay_opt) {
        o.autoplay = rounds;
    }
    // Records which sound settings came from the command line, as the values in o.window.audio
    // cannot show it: --music-volume 0.5 gives an optional holding 0.5, and leaving it out gives
    // an empty one even though the field has a default.
    o.sound_given = {*mute_opt ? std::optional<bool>(o.window.audio.mute) : std::nullopt,
                     *music_opt ? std::optional<float>(o.window.audio.music) : std::nullopt,
                     *effects_opt ? std::optional<float>(o.window.audio.effects) : std::nullopt};
    if (*geometry_opt) {
        std::tie(o.window.width, o.window.height) = *window::parse_geometry(geometry);
    }
    // An explicit --frontend wins: with --frontend terminal --window the frontend stays Terminal,
    // since only Auto is replaced.
    if ((windowed || o.window.fullscreen) && o.frontend == Frontend::Auto) {
        o.frontend = Frontend::Window;
    }
    result.options = o;
    return result;
}

} // namespace app
