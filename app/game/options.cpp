#include "app/game/options.hpp"

#include "app/game/option_values.hpp"

#include "platform/journal.hpp"

#include <CLI/CLI.hpp>

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <map>
#include <sstream>
#include <string_view>
#include <tuple>

namespace app {

namespace {

/// The window's own flags, in the order of --help.
constexpr std::array<const char*, 9> kWindowFlags{
    "--window", "--fullscreen",   "--geometry",     "--mute", "--music-volume",
    "--effects-volume", "--screenshot-dir", "--input-script", "--fast"};

/// The sound levels: the window's, and a headless run's that renders its sound.
bool is_sound_flag(std::string_view flag) {
    return flag == "--mute" || flag == "--music-volume" || flag == "--effects-volume";
}

/// The class's flags, in the order of --help.
constexpr std::array<const char*, 5> kClassFlags{"--class-port", "--class-bind", "--class-size",
                                                 "--answer-time", "--class-start"};

/// What --class-replay does not go with: the line that says why, or "".
std::string class_replay_problem(const CLI::App& cli, const Options& o) {
    if (o.class_hosting.replay.empty()) {
        return "";
    }
    for (const char* flag : {"--class", "--autoplay", "--frames", "--input-script", "--scene",
                             "--quiz"}) {
        if (cli.count(flag) > 0) {
            return std::string("--class-replay plays the class's own round again: it does not go "
                               "with ") +
                   flag;
        }
    }
    for (const char* flag : kClassFlags) {
        if (cli.count(flag) > 0) {
            return std::string("--class-replay takes the class's settings from its file: it does "
                               "not go with ") +
                   flag;
        }
    }
    if (o.frontend != Frontend::Auto && o.frontend != Frontend::Headless) {
        return "--class-replay plays headless: it does not go with another --frontend";
    }
    return "";
}

/// What --class does not go with, or the class's flags without it: the line that says why.
std::string class_problem(const CLI::App& cli, const Options& o) {
    auto given = [&cli](const char* flag) { return cli.count(flag) > 0; };
    if (const std::string problem = class_replay_problem(cli, o); !problem.empty()) {
        return problem;
    }
    if (!o.class_hosting.on) {
        for (const char* flag : kClassFlags) {
            if (given(flag)) {
                return std::string(flag) + " only says how --class hosts a class: give --class too";
            }
        }
        return "";
    }
    for (const char* flag : {"--autoplay", "--frames", "--input-script", "--scene"}) {
        // The window's script plays the teacher at the laptop, as a person would.
        const bool teachers_script = std::string_view(flag) == "--input-script" && o.frontend == Frontend::Window;
        if (given(flag) && !teachers_script) {
            return std::string("--class plays a round with a class: it does not go with ") + flag;
        }
    }
    if (o.quiz == QuizChoice::Cycle && given("--quiz")) {
        return "--class teaches one lesson: name it with --quiz math, capitals, countries or "
               "lesson";
    }
    if (given("--class-start") && o.frontend != Frontend::Headless) {
        return "--class-start is for a class hosted headless: give --frontend headless too";
    }
    if (o.class_hosting.start_when > o.class_hosting.size) {
        return "--class-start " + std::to_string(o.class_hosting.start_when) +
               " waits for more pupils than --class-size " + std::to_string(o.class_hosting.size) +
               " lets in";
    }
    return "";
}

// Flags that each work alone but not together: the one line that says why, or "".
std::string combination_problem(const CLI::App& cli, const Options& o) {
    auto given = [&cli](const char* flag) { return cli.count(flag) > 0; };
    if (given("--frames") && given("--autoplay")) {
        return "--frames runs frames with nobody playing, --autoplay plays rounds: give one of them";
    }
    if (given("--input-script") && given("--autoplay")) {
        return "--input-script and --autoplay both play the game: give one of them";
    }
    if (o.quiz == QuizChoice::Lesson && o.lessons.empty()) {
        return "--quiz lesson plays the first lesson named with --lesson FILE: name one";
    }
    if (given("--autoplay") && o.start_scene != 0) {
        return "--autoplay plays its rounds from the classroom: it does not go with --scene " +
               std::to_string(o.start_scene);
    }
    if (const std::string problem = class_problem(cli, o); !problem.empty()) {
        return problem;
    }
    if (!given("--autoplay")) {
        for (const char* flag : {"--quiz", "--answers", "--rewards-every"}) {
            if (given(flag) && !(o.class_hosting.on && std::string_view(flag) == "--quiz")) {
                return std::string(flag) + " only says how --autoplay plays: give --autoplay N too";
            }
        }
    }
    if (o.frontend == Frontend::Terminal) {
        if (o.trace) {
            return "--trace writes to standard output, which the terminal front end draws on: "
                   "use another front end, or --log FILE";
        }
        if (given("--frames")) {
            return "--frames runs without a screen: it does not go with --frontend terminal";
        }
    }
    if (const std::string flag = unused_window_flag(o, o.frontend); !flag.empty()) {
        const char* named = o.frontend == Frontend::Headless ? "headless" : "terminal";
        if (is_sound_flag(flag)) {
            return flag + " is for the window's sound or --render-audio's: it does not go with " +
                   "--frontend " + named + (o.frontend == Frontend::Headless ? " alone" : "");
        }
        return flag + " is for the window: it does not go with --frontend " + named;
    }
    return "";
}

/// A whole number from `low` to `high`; anything else reads "X is not in LOW…HIGH".
CLI::Validator whole_in(std::uint64_t low, std::uint64_t high) {
    return CLI::Validator(
        [low, high](std::string& text) { return whole_in_problem(text, low, high); }, "");
}

/// A volume: a decimal number from 0 to 1.
CLI::Validator volume() {
    return CLI::Validator([](std::string& text) { return volume_problem(text); }, "");
}

/// A file or folder name: anything but nothing (an empty one would quietly mean the default).
CLI::Validator a_name() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            return text.empty() ? std::string("needs a name, not \"\"") : std::string();
        },
        "");
}

/// An address of this machine to listen on, IPv4 or IPv6, as numbers (no host name).
CLI::Validator an_address() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            unsigned char bytes[16];
            const bool ok = ::inet_pton(AF_INET, text.c_str(), bytes) == 1 ||
                            ::inet_pton(AF_INET6, text.c_str(), bytes) == 1;
            return ok ? std::string()
                      : shown_value(text) + " is not an IPv4 or IPv6 address (as 192.168.1.20)";
        },
        "");
}

/// A class on the room's network: its port, address, size, answer time and (headless) start.
void add_class_flags(CLI::App& cli, Options& o) {
    auto& c = o.class_hosting;
    cli.add_flag("--class", c.on,
                 "host a class: pupils answer on their phones on this network (--quiz names the "
                 "lesson)");
    cli.add_option("--class-port", c.port,
                   "class: the port the pupils join on (default 8765; 0 for a free one, as shown)")
        ->type_name("PORT")
        ->check(whole_in(0, 65535));
    cli.add_option("--class-bind", c.bind,
                   "class: listen on this address only (default: every private address)")
        ->type_name("ADDR")
        ->check(an_address());
    cli.add_option("--class-size", c.size,
                   "class: pupils at most (default 100, at most " + std::to_string(kMaxClassSize) +
                       ")")
        ->type_name("N")
        ->check(whole_in(1, kMaxClassSize));
    cli.add_option("--answer-time", c.answer_time,
                   "class: seconds to answer each question (default 20, 1 to " +
                       std::to_string(kMaxAnswerTime) + ")")
        ->type_name("S")
        ->check(whole_in(1, kMaxAnswerTime));
    cli.add_option("--class-start", c.start_when,
                   "class, headless: press Start once N pupils have joined (default 1)")
        ->type_name("N")
        ->check(whole_in(1, kMaxClassSize));
    cli.add_option("--class-replay", c.replay,
                   "play a class's results file again, headless, and print the class's CSV")
        ->type_name("FILE")
        ->check(CLI::Validator(CLI::ExistingFile).description(""));
}

/// One of the names of `choices`, in any case; the names, joined with '|', are its type in help.
template <class T> struct Choice {
    const std::map<std::string, T>& choices;
    std::string names() const {
        std::string out;
        for (const auto& [name, value] : choices) {
            out += (out.empty() ? "" : "|") + name;
        }
        return out;
    }
    CLI::Validator validator() const {
        return CLI::Validator(
            [this](std::string& text) -> std::string {
                std::string key = text;
                std::transform(key.begin(), key.end(), key.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                return choices.count(key) != 0 ? std::string()
                                               : shown_value(text) + " is not one of " + names();
            },
            "");
    }
    T value(std::string text) const {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return choices.at(text);
    }
};

/// Adds `--name` taking one of the names of `choice`, kept as `text` until it converts.
template <class T>
CLI::Option* add_choice(CLI::App& cli, const std::string& name, std::string& text,
                        const Choice<T>& choice, const std::string& help) {
    return cli.add_option(name, text, help)->type_name(choice.names())->check(choice.validator());
}

/// The line for words on the command line that are no flag of ours, in the order typed.
std::string not_expected(const std::vector<std::string>& words) {
    std::string line = words.size() > 1 ? "The following arguments were not expected:"
                                        : "The following argument was not expected:";
    for (const std::string& word : words) {
        line += " " + word;
    }
    return line;
}

/// The names of the front ends, the quizzes and the ways of answering, as the flags take them.
const Choice<Frontend>& frontend_choice() {
    static const std::map<std::string, Frontend> frontends{{"headless", Frontend::Headless},
                                                           {"terminal", Frontend::Terminal},
                                                           {"window", Frontend::Window}};
    static const Choice<Frontend> choice{frontends};
    return choice;
}

const Choice<QuizChoice>& quiz_choice() {
    static const std::map<std::string, QuizChoice> quizzes{{"math", QuizChoice::Math},
                                                           {"capitals", QuizChoice::Capitals},
                                                           {"countries", QuizChoice::Countries},
                                                           {"cycle", QuizChoice::Cycle},
                                                           {"lesson", QuizChoice::Lesson}};
    static const Choice<QuizChoice> choice{quizzes};
    return choice;
}

const Choice<AnswerChoice>& answer_choice() {
    static const std::map<std::string, AnswerChoice> answers{{"right", AnswerChoice::Right},
                                                             {"wrong", AnswerChoice::Wrong},
                                                             {"random", AnswerChoice::Random}};
    static const Choice<AnswerChoice> choice{answers};
    return choice;
}

/// What the flags hold until the whole line has passed its checks: the texts of the flags
/// that convert afterwards, and the options whose presence counts.
struct HeldFlags {
    std::string frontend, seed, frames, rounds, quiz, answers, geometry;
    bool windowed = false;
    CLI::Option* frontend_opt = nullptr;
    CLI::Option* seed_opt = nullptr;
    CLI::Option* frames_opt = nullptr;
    CLI::Option* autoplay_opt = nullptr;
    CLI::Option* quiz_opt = nullptr;
    CLI::Option* answers_opt = nullptr;
    CLI::Option* geometry_opt = nullptr;
    CLI::Option* mute_opt = nullptr;
    CLI::Option* music_opt = nullptr;
    CLI::Option* effects_opt = nullptr;
};

/// How a run goes: its front end, its seed, frames with nobody playing, the journal, colour.
void add_run_flags(CLI::App& cli, Options& o, HeldFlags& held) {
    held.frontend_opt = add_choice(cli, "--frontend", held.frontend, frontend_choice(),
                                   "play headless, in the terminal or in a window");
    held.seed_opt =
        cli.add_option("--seed", held.seed, "seed of the shared random source, 0 to 2^64-1")
            ->type_name("N")
            ->check(whole_in(0, UINT64_MAX));
    held.frames_opt =
        cli.add_option("--frames", held.frames,
                       "run N frames of 1/60 s from scene 0, then exit (N at most " +
                           std::to_string(kMaxFrames) + ")")
            ->type_name("N")
            ->check(whole_in(0, kMaxFrames));
    cli.add_flag("--trace", o.trace, "print the journal of effects to standard output");
    cli.add_flag("--no-color", o.no_color, "a monochrome terminal screen (as NO_COLOR gives)");
}

/// The files a run writes its log to, keeps its preferences and settings in, renders sound to.
void add_file_flags(CLI::App& cli, Options& o) {
    cli.add_option("--log", o.log_file,
                   "write log lines to FILE, - for standard error (default: standard error "
                   "headless, else quillon.log in the user's state folder)")
        ->type_name("FILE")
        ->check(a_name());
    cli.add_option("--prefs", o.prefs_file, "preferences file (default: the user's data folder)")
        ->type_name("FILE")
        ->check(a_name());
    cli.add_option("--choices", o.choices_file,
                   "the player's choices file, read at start and saved when they change "
                   "(default: choices.toml in the user's config folder; headless runs read one "
                   "only when named)")
        ->type_name("FILE")
        ->check(a_name());
    cli.add_option("--config", o.config_file,
                   "settings file (default: settings.toml in the user's config folder)")
        ->type_name("FILE")
        ->check(a_name());
    cli.add_option("--render-audio", o.render_audio,
                   "headless: mix the whole run's sound, as the window would, into the WAV file "
                   "FILE")
        ->type_name("FILE")
        ->check(a_name());
}

/// What is played: the autoplayed rounds, their quiz and answers, the scene a run starts in,
/// and how often autoplay visits the rewards screen.
void add_play_flags(CLI::App& cli, Options& o, HeldFlags& held) {
    held.autoplay_opt =
        cli.add_option("--autoplay", held.rounds,
                       "play N rounds headless, then exit (N from 1 to " +
                           std::to_string(kMaxAutoplay) + ")")
            ->type_name("N")
            ->check(whole_in(1, kMaxAutoplay));
    held.quiz_opt = add_choice(cli, "--quiz", held.quiz, quiz_choice(),
                               "quiz of the autoplayed rounds (cycle: each in turn)");
    cli.add_option("--scene", o.start_scene,
                   "start in scene N: 0 classroom (default), 1 rewards, 2 jump scare")
        ->type_name("N")
        ->check(whole_in(0, 2));
    cli.add_option("--rewards-every", o.rewards_every,
                   "autoplay: after every N-th round visit the rewards screen and its jump scare "
                   "instead of restarting (default 2; 0 never)")
        ->type_name("N")
        ->check(whole_in(0, kMaxAutoplay));
    held.answers_opt = add_choice(cli, "--answers", held.answers, answer_choice(),
                                  "answers of the autoplayed rounds");
}

/// What the player learns from a round: hints, the review, the record.
void add_learning_flags(CLI::App& cli, Options& o, const HeldFlags& held) {
    cli.add_flag("--review", o.review, "autoplay: after each round line, one line per question")
        ->needs(held.autoplay_opt);
    cli.add_flag("--no-hints", o.no_hints, "a miss does not mark the right answer");
    auto* stats_opt = cli.add_flag("--stats", o.stats, "print the record kept per quiz, then exit")
                          ->excludes(held.autoplay_opt)
                          ->excludes(held.frames_opt);
    cli.add_flag("--json", o.stats_json, "with --stats: print the record as JSON")->needs(stats_opt);
    cli.add_option("--check-lesson", o.check_lessons,
                   "check lesson files (TOML or CSV) as the game would, print what is wrong, exit")
        ->type_name("FILE…")
        ->expected(1, -1)
        ->excludes(stats_opt)
        ->excludes(held.autoplay_opt)
        ->excludes(held.frames_opt);
    cli.add_option("--lesson", o.lessons, "offer the lesson in FILE (TOML or CSV); more than once")
        ->type_name("FILE")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

/// The window front end's flags; --window or --fullscreen chooses it when --frontend does not.
void add_window_flags(CLI::App& cli, Options& o, HeldFlags& held) {
    auto* window_opt = cli.add_flag("--window", held.windowed, "play in a window");
    cli.add_flag("--fullscreen", o.window.fullscreen, "play in a window, full screen")
        ->excludes(window_opt);
    held.geometry_opt =
        cli.add_option("--geometry", held.geometry, "window size WxH in pixels (default 1280x720)")
            ->check(CLI::Validator(
                [](std::string& g) {
                    return window::parse_geometry(g)
                               ? ""
                               : shown_value(g) + " is not WxH of 64 to 16384 pixels";
                },
                ""))
            ->type_name("WxH");
    held.mute_opt = cli.add_flag("--mute", o.window.audio.mute, "window: no sound");
    held.music_opt =
        cli.add_option("--music-volume", o.window.audio.music, "window: music volume, 0 to 1")
            ->type_name("V")
            ->check(volume());
    held.effects_opt =
        cli.add_option("--effects-volume", o.window.audio.effects, "window: effects volume, 0 to 1")
            ->type_name("V")
            ->check(volume());
    cli.add_option("--screenshot-dir", o.window.screenshot_dir, "window: folder for screenshots")
        ->type_name("DIR")
        ->check(a_name());
    cli.add_option("--input-script", o.window.input_script, "window: play the input script FILE")
        ->type_name("FILE")
        ->check(CLI::Validator(CLI::ExistingFile).description(""));
    cli.add_flag("--fast", o.window.fast, "window: fixed 1/60 s frames as fast as they draw");
}

/// The run refused, with the line that says why. A bad value is echoed with its control bytes
/// escaped, as log lines are: an error line never drives the terminal it is shown on.
ParseResult refusal(const std::string& why) {
    ParseResult result;
    result.exit_status = 2;
    result.output = "quillon: " + platform::escape_controls(why) + "\n";
    result.output_is_error = true;
    return result;
}

/// What a parse that stopped short answers: the help or the version, or the refusal.
ParseResult stopped_parse(CLI::App& cli, const CLI::ParseError& e) {
    ParseResult result;
    result.exit_status = e.get_exit_code();
    if (result.exit_status == 0) { // --help or --version
        // Every argument was read before either was answered: one not known is an error
        // wherever it stands.
        if (cli.remaining_size() > 0) {
            return refusal(not_expected(cli.remaining()));
        }
        std::ostringstream out;
        std::ostringstream err;
        cli.exit(e, out, err);
        result.output = out.str();
        return result;
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
        return refusal(not_expected(cli.remaining()));
    }
    return refusal(e.what());
}

/// The held flags into `o`, once every value has passed its check (so each converts), and the
/// front end the window's own flags choose.
void take_held_flags(const CLI::App& cli, const HeldFlags& held, Options& o) {
    if (*held.frontend_opt) {
        o.frontend = frontend_choice().value(held.frontend);
    }
    if (*held.quiz_opt) {
        o.quiz = quiz_choice().value(held.quiz);
    }
    if (*held.answers_opt) {
        o.answers = answer_choice().value(held.answers);
    }
    if (*held.seed_opt) {
        o.seed = whole_number(held.seed);
    }
    if (*held.frames_opt) {
        o.frames = static_cast<long long>(*whole_number(held.frames));
    }
    if (*held.autoplay_opt) {
        o.autoplay = static_cast<int>(*whole_number(held.rounds));
    }
    o.sound_given = {
        *held.mute_opt ? std::optional<bool>(o.window.audio.mute) : std::nullopt,
        *held.music_opt ? std::optional<float>(o.window.audio.music) : std::nullopt,
        *held.effects_opt ? std::optional<float>(o.window.audio.effects) : std::nullopt};
    if (*held.geometry_opt) {
        std::tie(o.window.width, o.window.height) = *window::parse_geometry(held.geometry);
    }
    if ((held.windowed || o.window.fullscreen) && o.frontend == Frontend::Auto) {
        o.frontend = Frontend::Window;
    }
    for (const char* flag : kWindowFlags) {
        if (cli.count(flag) > 0) {
            o.window_flags.emplace_back(flag);
        }
    }
}

} // namespace

std::string unused_window_flag(const Options& options, Frontend frontend) {
    if (frontend == Frontend::Window || frontend == Frontend::Auto) {
        return "";
    }
    const bool rendered = frontend == Frontend::Headless && !options.render_audio.empty();
    for (const std::string& flag : options.window_flags) {
        if (!(rendered && is_sound_flag(flag))) {
            return flag;
        }
    }
    return "";
}

ParseResult parse_options(const std::vector<std::string>& args) {
    CLI::App cli{"Gremble Quillon Scary School: a comic-horror classroom quiz", "quillon"};
    cli.set_version_flag("--version", std::string("quillon ") + kVersion);
    Options o;
    HeldFlags held;
    // In the order of --help.
    add_run_flags(cli, o, held);
    add_file_flags(cli, o);
    add_play_flags(cli, o, held);
    add_learning_flags(cli, o, held);
    add_window_flags(cli, o, held);
    add_class_flags(cli, o);

    // CLI11 takes the arguments, without the program name, in reverse order.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        cli.parse(reversed);
    } catch (const CLI::ParseError& e) {
        return stopped_parse(cli, e);
    }
    take_held_flags(cli, held, o);
    if (const std::string problem = combination_problem(cli, o); !problem.empty()) {
        return refusal(problem);
    }
    ParseResult result;
    result.options = o;
    return result;
}

} // namespace app
