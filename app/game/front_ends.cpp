#include "app/game/front_ends.hpp"

#include "app/game/game_start.hpp"

#include <algorithm>
#include "app/model/host.hpp"

#include "app/class_mode/big_screen_class.hpp"
#include "app/class_mode/class_host.hpp"
#include "app/class_mode/class_server.hpp"
#include "app/class_mode/results_file.hpp"

#include "app/net/curl_web_client.hpp"
#include "app/sound/render_audio.hpp"
#include "app/game/lesson_check.hpp"
#include "app/game/log_file.hpp"
#include "app/launcher/modules.hpp"
#include "app/model/record.hpp"
#include "app/model/record_store.hpp"
#include "app/model/round_review.hpp"
#include "app/game/settings_file.hpp"
#include "app/terminal/terminal_frontend.hpp"
#include "app/window/display.hpp"
#include "app/window/window_frontend.hpp"
#include "platform/bullet_world.hpp"
#include "platform/prefs_store.hpp"
#include "scenes/scenes.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <stdexcept>

namespace app {

namespace {

/// One error line on standard error, its control bytes escaped as log lines are: a file name
/// from the command line is echoed, never obeyed by the terminal.
void say(const std::string& line) {
    std::fprintf(stderr, "quillon: %s\n", platform::escape_controls(line).c_str());
}

/// The flag that makes a run headless when no front end is named, or nullptr.
const char* headless_work(const Options& options) {
    if (options.frames) {
        return "--frames";
    }
    if (options.autoplay) {
        return "--autoplay";
    }
    if (options.trace) {
        return "--trace";
    }
    return options.render_audio.empty() ? nullptr : "--render-audio";
}

/// The screenshot folder, made with its parents when missing; why it cannot be used, or "".
std::string make_screenshot_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error && !std::filesystem::is_directory(folder, error) && !error) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    if (error) {
        return "--screenshot-dir: cannot make the folder " + folder.string() + ": " +
               error.message();
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return "--screenshot-dir: cannot write in the folder " + folder.string() + ": " +
               std::strerror(errno);
    }
    return "";
}

/// Why a run on `frontend` cannot start as the options ask, or "": what is checked before
/// anything of the game starts, so that no flag is left quietly unused.
std::string start_problem(const Options& options, Frontend frontend) {
    if (!options.render_audio.empty() && frontend != Frontend::Headless) {
        return "--render-audio works in headless runs only (--frontend headless, --frames or "
               "--autoplay)";
    }
    // A front end the game chose by itself leaves the window's flags as unused as a named one.
    if (const std::string flag = unused_window_flag(options, frontend);
        options.frontend == Frontend::Auto && !flag.empty()) {
        if (const char* work = headless_work(options); work != nullptr) {
            return flag + " is for the window, and " + work +
                   " makes this run headless: add --window to play it in a window";
        }
        return flag + " is for the window, and with no display (" + window::unreachable_display() +
               (frontend == Frontend::Terminal ? ") this run is in the terminal"
                                               : ") and no terminal this run is headless");
    }
    if (frontend != Frontend::Window) {
        return "";
    }
    if (!window::video_driver_named()) {
        if (const std::string why = window::unreachable_display(); !why.empty()) {
            return "no display: " + why +
                   "; play with --frontend terminal or headless, or name SDL's video driver in "
                   "SDL_VIDEODRIVER";
        }
    }
    const std::string& shots = options.window.screenshot_dir;
    return shots.empty() ? "" : make_screenshot_folder(shots);
}

/// The preferences file this run reads: --prefs, else the player's own.
std::filesystem::path prefs_path(const Options& options) {
    return options.prefs_file.empty() ? default_prefs_path() : std::filesystem::path(options.prefs_file);
}

} // namespace

bool uses_scratch_stores(const Options& options) {
    return options.prefs_file.empty() &&
           (options.frontend == Frontend::Headless || options.autoplay || options.frames);
}

std::filesystem::path default_prefs_path() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        return std::filesystem::path(xdg) / "quillon" / "preferences";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "share" / "quillon" / "preferences";
    }
    return std::filesystem::path("quillon-preferences");
}

std::filesystem::path choices_path(const Options& options) {
    if (!options.choices_file.empty()) {
        return options.choices_file;
    }
    // Seeded runs and rendered sound stay as the command line says, whatever a player chose.
    if (options.frontend == Frontend::Headless || uses_scratch_stores(options)) {
        return {};
    }
    if (!options.prefs_file.empty()) {
        return std::filesystem::path(options.prefs_file + ".choices.toml");
    }
    const std::filesystem::path settings = default_settings_path();
    return settings.empty() ? std::filesystem::path() : settings.parent_path() / "choices.toml";
}

namespace {

/// A run on this machine: files in the player's folders (or scratch stores for the computer's
/// own rounds), the settings file, and the review client as a module.
class NativeServices final : public GameServices {
public:
    explicit NativeServices(const Options& options) : options_(options) {}

    SettingsResult settings() override { return load_settings(options_.config_file); }

    std::unique_ptr<platform::PrefsStore> prefs(const platform::LogLineFn& log) override {
        if (uses_scratch_stores(options_)) {
            // The computer's own rounds (autoplay, a headless round, a count of frames) are no
            // person's: without --prefs they keep what they set in a scratch store, so the
            // player's saved character stays as the player left it.
            return std::make_unique<platform::MemoryPrefsStore>();
        }
        prefs_ = std::make_unique<platform::FilePrefsStore>(prefs_path(options_), log).release();
        return std::unique_ptr<platform::PrefsStore>(prefs_);
    }

    std::unique_ptr<ChoicesStore> choices(const platform::LogLineFn& log) override {
        const std::filesystem::path file = choices_path(options_);
        return file.empty() ? nullptr : std::make_unique<FileChoicesStore>(file, log);
    }

    game::LessonBanks lessons(const platform::LogLineFn& log) override {
        // A computer-played run reads only the lessons named on its command line. A run on a
        // front end checks what fits with that front end's own measure: it loads no other.
        const std::vector<std::filesystem::path> folders =
            uses_scratch_stores(options_) ? std::vector<std::filesystem::path>{} : lesson_folders();
        std::vector<TextFitter> fitters;
        if (options_.frontend == Frontend::Terminal || options_.frontend == Frontend::Window) {
            if (auto f = front_end_fitter(options_.frontend == Frontend::Window)) {
                fitters.push_back(std::move(*f));
            }
        }
        return find_lessons(options_.lessons, folders, fitters, log);
    }

    std::unique_ptr<RecordStore> record(const platform::LogLineFn& log) override {
        if (prefs_ == nullptr) {
            return std::make_unique<MemoryRecordStore>();
        }
        auto record = std::make_unique<FileRecordStore>(
            record_path_for(prefs_path(options_), !options_.prefs_file.empty()), log);
        migrate_record(*prefs_, *record, log);
        return record;
    }

    std::unique_ptr<platform::WebClient> web_client(const scenes::GameSettings& settings,
                                                    const platform::LogLineFn& log) override {
        // The compiled-in review host is a placeholder in a reserved domain: asking it would
        // only send a lookup off the machine that can never succeed, so such a run stays offline.
        if (placeholder_host(settings.review_host)) {
            return nullptr;
        }
        CurlWebSettings web;
        if (const char* ca_file = std::getenv("SSL_CERT_FILE"); ca_file != nullptr) {
            web.ca_file = ca_file;
        }
        // The web client comes from the review-status client's module: without it the game stays
        // offline and says so once.
        try {
            return review_client_from_module(web);
        } catch (const ModuleError& e) {
            log(std::string(e.what()) + "; reviews stay offline");
            return nullptr;
        }
    }

private:
    const Options& options_;
    platform::PrefsStore* prefs_ = nullptr; ///< the preferences file's store, owned by the engine
};

/// The front end a run has: the one named, else the window where a display answers, else the
/// terminal where there is one, unless the command line asks for headless work.
Frontend choose_frontend(const Options& options) {
    if (options.frontend != Frontend::Auto) {
        return options.frontend;
    }
    const bool headless = headless_work(options) != nullptr;
    return !headless && window::window_is_the_default()       ? Frontend::Window
           : !headless && terminal::terminal_is_the_default() ? Frontend::Terminal
                                                              : Frontend::Headless;
}

/// Where log lines go: --log's file; playing in a terminal or a window, the player's log file
/// unless --log says otherwise; headless runs keep standard error, which tools and tests read.
/// Returns whether they go to standard error.
bool direct_the_log(platform::Engine& engine, const Options& options) {
    if (options.log_file == kLogToStderr) {
        return true;
    }
    if (!options.log_file.empty()) {
        engine.set_log_sink(std::make_unique<platform::FileLogSink>(options.log_file)); // may throw
        return false;
    }
    if (options.frontend == Frontend::Headless) {
        return true;
    }
    try {
        engine.set_log_sink(std::make_unique<RotatingLogSink>(default_log_path()));
    } catch (const std::exception& e) {
        say(std::string(e.what()) + "; log lines go to standard error");
        return true;
    }
    return false;
}

AutoplayOptions autoplay_options(const Options& options, std::uint64_t seed) {
    AutoplayOptions play;
    play.rounds = options.autoplay.value_or(1);
    play.quiz = options.quiz;
    play.answers = options.answers;
    play.rewards_every = options.rewards_every;
    play.seed = seed;
    return play;
}

/// On screen, the autoplayer plays through the front end's frames; its round lines come out
/// when the screen is given back.
class OnScreenAutoplay {
public:
    OnScreenAutoplay(platform::Engine& engine, AutoplayOptions play) : engine_(engine), play_(std::move(play)) {
        play_.paced = true;
    }
    /// Runs a front end, handing it the autoplayer when the run has one (`play` is run with
    /// the source, or null); the round lines, and the line of a stuck autoplayer, come out once
    /// the front end has given the screen back.
    int run(bool autoplay, const std::function<int(InputSource*)>& play) {
        int status = 0;
        try {
            status = play(autoplay ? &source() : nullptr);
        } catch (const AutoplayStuck& e) {
            lines_.push_back(std::string("quillon: ") + e.what());
            status = 1;
        }
        for (const std::string& line : lines_) {
            std::FILE* to = line.rfind("quillon: ", 0) == 0 ? stderr : stdout;
            std::fprintf(to, "%s\n", line.c_str());
        }
        std::fflush(stdout);
        return status;
    }

private:
    /// The autoplayer as a host's own input source, asked before each of the host's frames.
    AutoplaySource& source() {
        source_.emplace(engine_, play_, [this](const RoundSummary& s) {
            lines_.push_back(format_summary(s));
        });
        return *source_;
    }

    platform::Engine& engine_;
    AutoplayOptions play_;
    std::vector<std::string> lines_;
    std::optional<AutoplaySource> source_;
};

const char* class_quiz_name(QuizChoice quiz);

/// The class of a window or terminal run: started now with --class, or later by "Teach a
/// class" on the main menu (with --class's own settings, or their defaults).
class_mode::ScreenClassOptions screen_class_options(const Options& options, const Game& game) {
    const Options::ClassHosting& c = options.class_hosting;
    class_mode::ScreenClassOptions o;
    o.server.bind = c.bind;
    o.server.port = c.port;
    o.server.max_pupils = c.size;
    o.answer_time = c.answer_time;
    o.seed = game.seed;
    o.quiz_name = class_quiz_name(options.quiz == QuizChoice::Cycle ? QuizChoice::Math : options.quiz);
    o.folder = class_mode::classes_folder();
    return o;
}

/// Hands a front end's options the class: its view, Teach a class, its round before each
/// frame; starts it at once with --class. False, having said why, when --class cannot start it.
template <class FrontEndOptions>
bool offer_class(FrontEndOptions& o, class_mode::ScreenClass& klass, const Options& options) {
    o.class_view = [&klass] { return klass.view(); };
    o.teach_class = [&klass] { return klass.start(); };
    o.class_source = &klass;
    o.class_control = [&klass](const app::Command& command) { klass.control(command); };
    if (options.class_hosting.on) {
        if (const std::string why = klass.start(); !why.empty()) {
            say(why);
            return false;
        }
    }
    return true;
}

int play_in_window(platform::Engine& engine, const Options& options, Game& game) {
    window::WindowOptions window_options = options.window;
    window_options.frames = options.frames;
    window_options.sounds = scenes::every_clip();
    window_options.audio = game.sound;
    window_options.watch = game.watch.get();
    window_options.record = game.record.get();
    window_options.choices = game.choices.get();
    window_options.keeper = game.keeper.get();
    class_mode::ScreenClass klass(engine, screen_class_options(options, game));
    if (!offer_class(window_options, klass, options)) {
        return 2;
    }
    OnScreenAutoplay autoplayer(engine, autoplay_options(options, game.seed));
    const int status = autoplayer.run(options.autoplay.has_value(), [&](InputSource* source) {
        window_options.source = source; // through the window's own router
        return run_window_module(engine, window_options);
    });
    return std::max(status, klass.finish(stdout));
}

int play_in_terminal(platform::Engine& engine, const Options& options, Game& game, bool log_to_stderr) {
    terminal::TerminalOptions terminal_options =
        terminal::options_from_environment(options.no_color, !log_to_stderr);
    terminal_options.watch = game.watch.get();
    terminal_options.record = game.record.get();
    terminal_options.choices = game.choices.get();
    terminal_options.keeper = game.keeper.get();
    class_mode::ScreenClass klass(engine, screen_class_options(options, game));
    if (!offer_class(terminal_options, klass, options)) {
        return 2;
    }
    OnScreenAutoplay autoplayer(engine, autoplay_options(options, game.seed));
    const int status = autoplayer.run(options.autoplay.has_value(), [&](InputSource* source) {
        terminal_options.source = source; // through the terminal's own router
        return run_terminal_module(engine, terminal_options);
    });
    return std::max(status, klass.finish(stdout));
}

/// Headless work: a count of frames, or the autoplayer's rounds with their lines on standard
/// output (and each round's review with --review); the sound heard with --render-audio.
int play_headless(platform::Engine& engine, const Options& options, Game& game) {
    std::unique_ptr<OfflineAudio> heard;
    if (!options.render_audio.empty()) {
        try {
            heard = std::make_unique<OfflineAudio>(engine, options.render_audio, game.sound);
        } catch (const std::exception& e) {
            say(e.what());
            return 2;
        }
    }
    int status = 0;
    HeadlessHost host(engine, game.watch.get());
    if (options.frames) {
        host.start();
        for (long long i = 0; i < *options.frames; ++i) {
            host.frame();
        }
    } else {
        AutoplaySource source(engine, autoplay_options(options, game.seed), [&](const RoundSummary& s) {
            std::printf("%s\n", format_summary(s).c_str());
            if (options.review && game.watch->last_round() != nullptr) {
                for (const ReviewRow& row : game.watch->last_round()->rows) {
                    std::printf("%s\n", format_review_row(row).c_str());
                }
            }
            std::fflush(stdout);
        });
        try {
            run_host(host, &source);
        } catch (const AutoplayStuck& e) {
            say(e.what());
            status = 1;
        }
    }
    engine.save_prefs(); // a normal quit writes what the game set
    if (game.keeper) {
        game.keeper->stop();
    }
    if (heard) {
        try {
            if (const std::string warning = heard->finish(); !warning.empty()) {
                say(warning);
            }
        } catch (const std::exception& e) {
            say(e.what());
            status = 1;
        }
    }
    return status;
}

const char* class_quiz_name(QuizChoice quiz) {
    switch (quiz) {
    case QuizChoice::Capitals: return "capitals";
    case QuizChoice::Countries: return "countries";
    case QuizChoice::Lesson: return "lesson";
    default: return "math";
    }
}

/// A class with no big screen: the class server started as --class's flags say, the round
/// played by the teacher's script, the results file and CSV in the data folder.
int host_class_headless(platform::Engine& engine, const Options& options, const Game& game) {
    const Options::ClassHosting& c = options.class_hosting;
    class_mode::ClassServerOptions server_options;
    server_options.bind = c.bind;
    server_options.port = c.port;
    server_options.max_pupils = c.size;
    try {
        server_options.room_code = class_mode::draw_room_code();
    } catch (const std::exception& e) {
        say(e.what());
        return 2;
    }
    std::string error;
    std::unique_ptr<class_mode::ClassServer> server =
        class_mode::start_class_server(server_options, error);
    if (!server) {
        say(error);
        return 2;
    }
    class_mode::HeadlessClass hosting;
    hosting.teacher.quiz = options.quiz == QuizChoice::Cycle ? QuizChoice::Math : options.quiz;
    hosting.teacher.start_when = c.start_when;
    hosting.answer_time = c.answer_time;
    hosting.room_code = server_options.room_code;
    hosting.seed = game.seed;
    hosting.quiz_name = class_quiz_name(hosting.teacher.quiz);
    hosting.folder = class_mode::classes_folder();
    return class_mode::host_class(engine, *server, hosting, stdout);
}

/// The quiz a class's results file names, as the class host chose it.
std::optional<QuizChoice> class_quiz_of(const std::string& name) {
    for (const QuizChoice q : {QuizChoice::Math, QuizChoice::Capitals, QuizChoice::Countries,
                               QuizChoice::Lesson}) {
        if (name == class_quiz_name(q)) {
            return q;
        }
    }
    return std::nullopt;
}

} // namespace

int run(const Options& options) {
    if (!options.check_lessons.empty()) {
        return check_lesson_files(options.check_lessons);
    }
    if (options.stats) {
        return print_stats(prefs_path(options),
                           record_path_for(prefs_path(options), !options.prefs_file.empty()),
                           options.stats_json);
    }
    Options chosen = options;
    std::optional<class_mode::ReadResults> replayed;
    if (!options.class_hosting.replay.empty()) {
        // The round again as the file says it went: its seed, its lesson, headless.
        replayed = class_mode::read_results(options.class_hosting.replay);
        const std::optional<QuizChoice> quiz = class_quiz_of(replayed->start.quiz);
        if (!quiz || (!replayed->error.empty() && replayed->events.empty())) {
            say(replayed->error.empty() ? options.class_hosting.replay + " names no lesson of ours"
                                        : replayed->error);
            return 2;
        }
        if (!replayed->error.empty()) {
            say(replayed->error + "; the round is played to there");
        }
        if (*quiz == QuizChoice::Lesson && options.lessons.empty()) {
            say("--class-replay of a teacher's lesson needs that lesson again: name it with --lesson FILE");
            return 2;
        }
        chosen.seed = replayed->start.seed;
        chosen.quiz = *quiz;
        chosen.frontend = Frontend::Headless;
    }
    chosen.frontend = choose_frontend(chosen); // the stores follow the front end the run has
    if (const std::string problem = start_problem(options, chosen.frontend); !problem.empty()) {
        say(problem);
        return 2;
    }
    platform::Engine engine;
    NativeServices services(chosen);
    Game game;
    bool log_to_stderr = true;
    try {
        log_to_stderr = direct_the_log(engine, chosen);
        game = start_game(engine, chosen, services);
    } catch (const std::exception& e) {
        say(e.what());
        return 2;
    }
    if (replayed) {
        return class_mode::replay_class(engine, *replayed, chosen.quiz, stdout);
    }
    if (chosen.class_hosting.on && chosen.frontend == Frontend::Headless) {
        return host_class_headless(engine, chosen, game);
    }
    int status = 0;
    switch (chosen.frontend) {
    case Frontend::Window: status = play_in_window(engine, chosen, game); break;
    case Frontend::Terminal: status = play_in_terminal(engine, chosen, game, log_to_stderr); break;
    default: return play_headless(engine, chosen, game);
    }
    if (game.keeper) {
        game.keeper->stop(); // what the player changed in the last second, too
    }
    return status;
}

} // namespace app
