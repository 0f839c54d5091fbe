#include "app/headless.hpp"

#include "app/curl_web_client.hpp"
#include "app/record.hpp"
#include "app/round_review.hpp"
#include "app/settings.hpp"
#include "app/terminal/terminal_frontend.hpp"
#include "app/window/window_frontend.hpp"
#include "platform/bullet_world.hpp"
#include "platform/prefs_store.hpp"
#include "scenes/scenes.hpp"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>

namespace app {

namespace {

constexpr double kFrameTime = 1.0 / 60.0; // seconds: the headless front end's fixed frame

std::uint64_t fresh_seed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

} // namespace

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
    if (!options.log_file.empty()) {
        engine.set_log_sink(std::make_unique<platform::FileLogSink>(options.log_file));
    }
    const std::filesystem::path prefs =
        options.prefs_file.empty() ? default_prefs_path() : std::filesystem::path(options.prefs_file);
    engine.set_prefs(std::make_unique<platform::FilePrefsStore>(
        prefs, [&engine](std::string_view line) { engine.log(line); }));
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
        engine.set_web_client(std::make_unique<CurlWebClient>());
    }
    scenes::register_all(engine, settings.settings);
    return settings;
}

int run(const Options& options) {
    if (options.stats) {
        return print_stats(options.prefs_file.empty() ? default_prefs_path()
                                                      : std::filesystem::path(options.prefs_file),
                           options.stats_json);
    }
    // Unnamed, the front end is the window where there is a display, else the terminal where
    // there is one, unless the command line asks for headless work.
    const bool headless_work = options.frames || options.autoplay || options.trace;
    const Frontend frontend =
        options.frontend != Frontend::Auto ? options.frontend
        : !headless_work && window::window_is_the_default() ? Frontend::Window
        : !headless_work && terminal::terminal_is_the_default() ? Frontend::Terminal
                                                                : Frontend::Headless;
    platform::Engine engine;
    const std::uint64_t seed = options.seed ? *options.seed : fresh_seed();
    Options seeded = options;
    seeded.seed = seed;
    SettingsResult settings;
    try {
        settings = set_up(engine, seeded);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillon: %s\n", e.what());
        return 2;
    }
    engine.load_scene(options.start_scene);
    // Every front end keeps the record: a round played to its end goes into the preferences.
    RoundWatch watch(engine, {.hints = !options.no_hints && settings.hints.value_or(true)});
    keep_records(watch, engine);
    if (frontend == Frontend::Window) {
        window::WindowOptions window_options = options.window;
        window_options.frames = options.frames;
        // Sound levels: the command line's, else the settings file's, else full.
        const auto& given = options.sound_given;
        const SoundSettings& kept = settings.sound;
        window_options.audio.mute = given.mute.value_or(kept.mute.value_or(false));
        window_options.audio.music = given.music.value_or(kept.music_volume.value_or(1.0f));
        window_options.audio.effects = given.effects.value_or(kept.effects_volume.value_or(1.0f));
        return window::run(engine, window_options);
    }
    if (frontend == Frontend::Terminal) {
        return terminal::run(engine, terminal::options_from_environment(options.no_color,
                                                                         !options.log_file.empty()));
    }
    int status = 0;
    if (options.frames) {
        for (long long i = 0; i < *options.frames; ++i) {
            engine.tick(kFrameTime);
        }
    } else {
        AutoplayOptions play;
        play.rounds = options.autoplay.value_or(1);
        play.quiz = options.quiz;
        play.answers = options.answers;
        play.rewards_every = options.rewards_every;
        play.seed = seed;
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
            std::fprintf(stderr, "quillon: %s\n", e.what());
            status = 1;
        }
    }
    engine.save_prefs(); // a normal quit writes what the game set
    return status;
}

} // namespace app
