#include "app/front_ends.hpp"

#include "app/curl_web_client.hpp"
#include "app/render_audio.hpp"
#include "app/log_file.hpp"
#include "app/modules.hpp"
#include "app/record.hpp"
#include "app/record_store.hpp"
#include "app/round_review.hpp"
#include "app/settings_file.hpp"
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
#include <random>
#include <stdexcept>

namespace app {

namespace {

/// A front end's own frame (its input, tick, picture and pacing), as a host the autoplayer
/// plays through.
class DrivenHost final : public Host {
public:
    DrivenHost(platform::Engine& engine, const std::function<bool()>& frame)
        : model_(engine), router_(engine), frame_(frame) {}
    bool start() override { return true; }
    void event(const Command& command) override { router_.give(command, model_.model()); }
    bool frame() override { return frame_(); }
    int stop() override { return 0; }
    const FrameModel& model() const override { return model_.model(); }

private:
    FrameModelBuilder model_;
    InputRouter router_;
    const std::function<bool()>& frame_;
};

/// Sound levels: the command line's, else the settings file's, else full.
window::AudioLevels sound_levels(const Options& options, const SettingsResult& settings) {
    const auto& given = options.sound_given;
    const SoundSettings& kept = settings.sound;
    window::AudioLevels levels;
    levels.mute = given.mute.value_or(kept.mute.value_or(false));
    levels.music = given.music.value_or(kept.music_volume.value_or(1.0f));
    levels.effects = given.effects.value_or(kept.effects_volume.value_or(1.0f));
    return levels;
}

std::uint64_t fresh_seed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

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

SettingsResult set_up(platform::Engine& engine, const Options& options) {
    // The physics world first: bodies and colliders join it when their scene starts.
    engine.set_physics(std::make_unique<platform::BulletWorld>());
    engine.set_random(std::make_unique<platform::SeededRandom>(options.seed ? *options.seed
                                                                            : fresh_seed()));
    if (!options.log_file.empty() && options.log_file != kLogToStderr) {
        engine.set_log_sink(std::make_unique<platform::FileLogSink>(options.log_file));
    }
    if (uses_scratch_stores(options)) {
        // The computer's own rounds (autoplay, a headless round, a count of frames) are no
        // person's: without --prefs they keep what they set in a scratch store, so the player's
        // saved character stays as the player left it.
        engine.set_prefs(std::make_unique<platform::MemoryPrefsStore>());
    } else {
        engine.set_prefs(std::make_unique<platform::FilePrefsStore>(
            prefs_path(options), [&engine](std::string_view line) { engine.log(line); }));
    }
    if (options.trace) {
        // A line at a time, so a run that dies still leaves its trace up to the end.
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        engine.journal().subscribe([](const platform::Effect& e) {
            const std::string line = platform::format_effect(e);
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
        });
    }
    const SettingsResult settings = load_settings(options.config_file); // throws for --config
    for (const std::string& problem : settings.problems) {
        engine.log(problem);
    }
    // The compiled-in review host is a placeholder in a reserved domain: asking it would only
    // send a lookup off the machine that can never succeed, so such a run stays offline.
    if (!placeholder_host(settings.settings.review_host)) {
        CurlWebSettings web;
        if (const char* ca_file = std::getenv("SSL_CERT_FILE"); ca_file != nullptr) {
            web.ca_file = ca_file;
        }
        // The web client is a module: without it the game stays offline and says so once.
        try {
            engine.set_web_client(curl_web_client_from_module(web));
        } catch (const ModuleError& e) {
            engine.log(std::string(e.what()) + "; reviews stay offline");
        }
    }
    scenes::register_all(engine, settings.settings);
    return settings;
}

std::unique_ptr<RecordStore> open_record(platform::Engine& engine, const Options& options) {
    if (uses_scratch_stores(options)) {
        return std::make_unique<MemoryRecordStore>();
    }
    const auto log = [&engine](std::string_view line) { engine.log(line); };
    auto record = std::make_unique<FileRecordStore>(
        record_path_for(prefs_path(options), !options.prefs_file.empty()), log);
    migrate_record(engine.prefs(), *record, log);
    return record;
}

int run(const Options& options) {
    if (options.stats) {
        return print_stats(prefs_path(options),
                           record_path_for(prefs_path(options), !options.prefs_file.empty()),
                           options.stats_json);
    }
    // Unnamed, the front end is the window where a display answers, else the terminal where
    // there is one, unless the command line asks for headless work.
    const bool headless = headless_work(options) != nullptr;
    const Frontend frontend =
        options.frontend != Frontend::Auto ? options.frontend
        : !headless && window::window_is_the_default() ? Frontend::Window
        : !headless && terminal::terminal_is_the_default() ? Frontend::Terminal
                                                           : Frontend::Headless;
    if (const std::string problem = start_problem(options, frontend); !problem.empty()) {
        say(problem);
        return 2;
    }
    platform::Engine engine;
    // Playing in a terminal or a window, log lines go to the player's log file unless --log
    // says otherwise; headless runs keep standard error, which tools and tests read.
    bool log_to_stderr = options.log_file == kLogToStderr;
    if (options.log_file.empty() && frontend != Frontend::Headless) {
        try {
            engine.set_log_sink(std::make_unique<RotatingLogSink>(default_log_path()));
        } catch (const std::exception& e) {
            say(std::string(e.what()) + "; log lines go to standard error");
            log_to_stderr = true;
        }
    }
    const std::uint64_t seed = options.seed ? *options.seed : fresh_seed();
    Options seeded = options;
    seeded.seed = seed;
    seeded.frontend = frontend; // the stores follow the front end the run really has
    SettingsResult settings;
    std::unique_ptr<RecordStore> record;
    try {
        settings = set_up(engine, seeded);
        record = open_record(engine, seeded);
    } catch (const std::exception& e) {
        say(e.what());
        return 2;
    }
    engine.load_scene(options.start_scene);
    AutoplayOptions play;
    play.rounds = options.autoplay.value_or(1);
    play.quiz = options.quiz;
    play.answers = options.answers;
    play.rewards_every = options.rewards_every;
    play.seed = seed;
    // On screen, the autoplayer plays through the front end's frames; the round lines come out
    // on standard output when the screen is given back.
    std::vector<std::string> round_lines;
    const auto driver = [&](const std::function<bool()>& frame) {
        AutoplayOptions on_screen = play;
        on_screen.paced = true;
        DrivenHost host(engine, frame);
        AutoplaySource source(engine, on_screen, [&](const RoundSummary& s) {
            round_lines.push_back(format_summary(s));
        });
        try {
            run_host(host, &source);
        } catch (const AutoplayStuck& e) {
            round_lines.push_back(std::string("quillon: ") + e.what());
            return 1;
        }
        return 0;
    };
    const auto print_round_lines = [&round_lines] {
        for (const std::string& line : round_lines) {
            std::FILE* to = line.rfind("quillon: ", 0) == 0 ? stderr : stdout;
            std::fprintf(to, "%s\n", line.c_str());
        }
        std::fflush(stdout);
    };
    // Every front end keeps the record: a round played to its end goes into the record store.
    RoundWatch watch(engine, {.hints = !options.no_hints && settings.hints.value_or(true)});
    keep_records(watch, *record);
    if (frontend == Frontend::Window) {
        window::WindowOptions window_options = options.window;
        window_options.frames = options.frames;
        window_options.sounds = scenes::every_clip();
        window_options.audio = sound_levels(options, settings);
        window_options.watch = &watch;
        window_options.record = record.get();
        if (options.autoplay) {
            window_options.driver = driver;
        }
        const int status = run_window_module(engine, window_options);
        print_round_lines();
        return status;
    }
    if (frontend == Frontend::Terminal) {
        terminal::TerminalOptions terminal_options =
            terminal::options_from_environment(options.no_color, !log_to_stderr);
        terminal_options.watch = &watch;
        terminal_options.record = record.get();
        if (options.autoplay) {
            terminal_options.driver = driver;
        }
        const int status = run_terminal_module(engine, terminal_options);
        print_round_lines();
        return status;
    }
    std::unique_ptr<OfflineAudio> heard;
    if (!options.render_audio.empty()) {
        try {
            heard = std::make_unique<OfflineAudio>(engine, options.render_audio,
                                                   sound_levels(options, settings));
        } catch (const std::exception& e) {
            say(e.what());
            return 2;
        }
    }
    int status = 0;
    if (options.frames) {
        for (long long i = 0; i < *options.frames; ++i) {
            engine.tick(platform::kFrame);
        }
    } else {
        try {
            autoplay(engine, play, [&](const RoundSummary& s) {
                std::printf("%s\n", format_summary(s).c_str());
                if (options.review && watch.last_round() != nullptr) {
                    for (const ReviewRow& row : watch.last_round()->rows) {
                        std::printf("%s\n", format_review_row(row).c_str());
                    }
                }
                std::fflush(stdout);
            });
        } catch (const AutoplayStuck& e) {
            say(e.what());
            status = 1;
        }
    }
    engine.save_prefs(); // a normal quit writes what the game set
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

} // namespace app
