#pragma once
// The command line of `quillon`, parsed into one plain struct. Parsing never exits the program
// itself: main() decides, so a bad flag or value is always one line on stderr and status 2.

#include "app/model/autoplay.hpp"
#include "app/window/window_options.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

enum class Frontend { Auto, Headless, Terminal, Window };

struct Options {
    Frontend frontend = Frontend::Auto;
    std::optional<std::uint64_t> seed;
    std::optional<long long> frames; ///< run this many frames of 1/60 s, then exit
    bool trace = false;
    bool no_color = false; ///< a monochrome terminal screen (as NO_COLOR gives)
    std::string log_file;   ///< "" = by front end (log_file.hpp), kLogToStderr = standard error
    std::string prefs_file; ///< "" = the default location
    std::string config_file; ///< settings file; "" = the default one, if it exists
    /// The choices file; "" = the default one, except in headless runs, which read none.
    std::string choices_file;
    std::optional<int> autoplay; ///< play this many rounds headless
    QuizChoice quiz = QuizChoice::Cycle;
    AnswerChoice answers = AnswerChoice::Random;
    int rewards_every = 2; ///< autoplay visits the rewards screen after every N-th round
    bool review = false;   ///< autoplay prints each round's review after its summary line
    bool no_hints = false; ///< a miss does not show the right answer (over the settings file)
    bool stats = false;    ///< print the player's record and exit
    bool stats_json = false; ///< the record as JSON
    std::vector<std::string> check_lessons; ///< --check-lesson: check these files and exit
    std::vector<std::string> lessons;       ///< --lesson: lesson files offered beside the found ones
    /// The sound levels the command line gave; they win over the settings file's.
    struct {
        std::optional<bool> mute;
        std::optional<float> music;
        std::optional<float> effects;
    } sound_given;
    std::string render_audio; ///< headless: mix the run's sound into this WAV file; "" for none
    int start_scene = 0;   ///< build index of the first scene (0 classroom, 1 rewards, 2 jump scare)
    window::WindowOptions window; ///< --fullscreen, --geometry, sound levels, scripts
    /// --class: host a class on the room's network (app/class_mode/), its lesson from --quiz.
    struct ClassHosting {
        bool on = false;
        int port = 8765;
        std::string bind;      ///< "" for every private address of the machine
        int size = 100;        ///< pupils at most
        int answer_time = 20;  ///< seconds to answer a question
        int start_when = 1;    ///< headless: Start once this many pupils have joined
        std::string replay;    ///< --class-replay: a class's results file to play again
    } class_hosting;
    /// The window's own flags the command line gave ("--fast", "--mute"), in the order of
    /// --help: what a run on another front end must refuse.
    std::vector<std::string> window_flags;
};

/// What parsing decided: run with the options, or exit at once with `exit_status` after
/// `output` (help or version on stdout, or a one-line error on stderr).
struct ParseResult {
    std::optional<Options> options;
    int exit_status = 0;
    std::string output;
    bool output_is_error = false;
};

ParseResult parse_options(const std::vector<std::string>& args);

/// The first of the window's flags in `options` that a run on `frontend` would leave unused,
/// or "": all of them but on the window, except the sound levels in a headless run that
/// renders its sound (--render-audio).
std::string unused_window_flag(const Options& options, Frontend frontend);

/// The most pupils a class may hold (--class-size).
inline constexpr int kMaxClassSize = 500;
/// The longest --answer-time, in seconds.
inline constexpr int kMaxAnswerTime = 600;

/// The --log value that sends log lines to standard error.
inline constexpr const char* kLogToStderr = "-";

inline constexpr const char* kVersion = "0.1.0";
/// Most frames --frames runs: about 46 hours of play at 60 frames a second.
inline constexpr std::uint64_t kMaxFrames = 10'000'000;
/// Most rounds --autoplay plays.
inline constexpr std::uint64_t kMaxAutoplay = 1'000'000;

} // namespace app
