#include "app/game/game_start.hpp"

#include "app/model/record.hpp"
#include "platform/bullet_world.hpp"
#include "platform/random_source.hpp"
#include "scenes/scenes.hpp"

#include <cstdio>
#include <random>

namespace app {

namespace {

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

} // namespace

std::uint64_t fresh_seed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

Game start_game(platform::Engine& engine, const Options& options, GameServices& services) {
    Game game;
    game.seed = options.seed ? *options.seed : fresh_seed();
    // The physics world first: bodies and colliders join it when their scene starts.
    engine.set_physics(std::make_unique<platform::BulletWorld>());
    engine.set_random(std::make_unique<platform::SeededRandom>(game.seed));
    const platform::LogLineFn log = [&engine](std::string_view line) { engine.log(line); };
    engine.set_prefs(services.prefs(log));
    if (options.trace) {
        // A line at a time, so a run that dies still leaves its trace up to the end.
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        engine.journal().subscribe([](const platform::Effect& e) {
            const std::string line = platform::format_effect(e);
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
        });
    }
    game.settings = services.settings(); // throws for a --config that cannot be read
    for (const std::string& problem : game.settings.problems) {
        engine.log(problem);
    }
    if (std::unique_ptr<platform::WebClient> web = services.web_client(game.settings.settings, log)) {
        engine.set_web_client(std::move(web));
    }
    game.settings.settings.lessons = services.lessons(log);
    scenes::register_all(engine, game.settings.settings);
    game.record = services.record(log);
    engine.load_scene(options.start_scene);
    game.watch = std::make_unique<RoundWatch>(
        engine, RoundWatchOptions{.hints = !options.no_hints && game.settings.hints.value_or(true)});
    keep_records(*game.watch, *game.record);
    game.sound = sound_levels(options, game.settings);
    return game;
}

} // namespace app
