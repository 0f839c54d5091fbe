#include "app/game/game_start.hpp"

#include "app/model/record.hpp"
#include "platform/bullet_world.hpp"
#include "platform/random_source.hpp"
#include "scenes/scenes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace app {

namespace {

/// A level of 0…1 as the choices' percent.
int percent_of(float level) { return static_cast<int>(std::lround(std::clamp(level, 0.0f, 1.0f) * 100.0f)); }

/// Sound levels: the command line's, else the settings file's, else the choices file's. Those
/// given for the run are kept exact; the file's percents are the same levels the mixer follows.
window::AudioLevels sound_levels(const Options& options, const SettingsResult& settings,
                                 const scenes::PlayerChoices& kept) {
    const auto& given = options.sound_given;
    const SoundSettings& set = settings.sound;
    window::AudioLevels levels;
    levels.mute = given.mute.value_or(set.mute.value_or(kept.mute));
    levels.music = given.music.value_or(set.music_volume.value_or(static_cast<float>(kept.music) / 100.0f));
    levels.effects =
        given.effects.value_or(set.effects_volume.value_or(static_cast<float>(kept.effects) / 100.0f));
    return levels;
}

} // namespace

scenes::PlayerChoices choices_in_force(scenes::PlayerChoices kept, const Options& options,
                                       const SettingsResult& settings) {
    const window::AudioLevels levels = sound_levels(options, settings, kept);
    kept.mute = levels.mute;
    kept.music = percent_of(levels.music);
    kept.effects = percent_of(levels.effects);
    if (options.no_hints) {
        kept.hints = false;
    } else if (settings.hints) {
        kept.hints = *settings.hints;
    }
    return kept;
}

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
    // The player's choices before the scenes: what they build may read them.
    game.choices_store = services.choices(log);
    const scenes::PlayerChoices kept = game.choices_store ? game.choices_store->kept() : scenes::PlayerChoices{};
    game.choices = game.settings.settings.choices;
    game.choices->set(choices_in_force(kept, options, game.settings));
    game.sound = sound_levels(options, game.settings, kept);
    if (game.choices_store) {
        game.keeper = std::make_unique<ChoicesKeeper>(game.choices, *game.choices_store, log,
                                                      services.choice_writes());
    }
    game.settings.settings.lessons = services.lessons(log);
    scenes::register_all(engine, game.settings.settings);
    game.record = services.record(log);
    engine.load_scene(options.start_scene);
    game.watch = std::make_unique<RoundWatch>(engine, RoundWatchOptions{.choices = game.choices});
    keep_records(*game.watch, *game.record);
    return game;
}

} // namespace app
