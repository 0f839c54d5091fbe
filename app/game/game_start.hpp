#pragma once
// The one start of a game, for the launcher's runs and the browser's page alike: the engine set
// up (physics, the random source and its seed, preferences, the trace), the settings read, the
// scenes registered, the record opened (a record the preferences still hold moved into it), the
// first scene asked for, and the round watch keeping the record. What differs between a
// machine and a page is only where things are kept and how the network is reached: the
// services say that.

#include "app/game/options.hpp"
#include "app/model/choices_file.hpp"
#include "app/model/record_store.hpp"
#include "app/model/round_review.hpp"
#include "app/game/settings_file.hpp"
#include "app/window/window_options.hpp"
#include "platform/engine.hpp"

#include <cstdint>
#include <memory>

namespace app {

/// Where a run keeps what outlives it and how it reaches the network.
class GameServices {
public:
    virtual ~GameServices() = default;
    /// The settings in force (the settings file's, or none); throws std::runtime_error with a
    /// one-line message when a named file cannot be used.
    virtual SettingsResult settings() = 0;
    virtual std::unique_ptr<platform::PrefsStore> prefs(const platform::LogLineFn& log) = 0;
    virtual std::unique_ptr<RecordStore> record(const platform::LogLineFn& log) = 0;
    /// The review-status client, or nullptr to stay offline (the reason is logged).
    virtual std::unique_ptr<platform::WebClient> web_client(const scenes::GameSettings& settings,
                                                            const platform::LogLineFn& log) = 0;
    /// Where the player's choices are kept, or nullptr for a run that keeps none (the defaults
    /// then, with the command line's and the settings file's over them).
    virtual std::unique_ptr<ChoicesStore> choices(const platform::LogLineFn& /*log*/) { return nullptr; }
    /// How the choices' saves are written: on a thread of their own where a write syncs a disk.
    virtual ChoicesKeeper::Writes choice_writes() const { return ChoicesKeeper::Writes::OnThread; }
    /// The teachers' lessons the lesson list offers; a lesson not offered is one log line.
    virtual game::LessonBanks lessons(const platform::LogLineFn& /*log*/) { return nullptr; }
};

/// A game started: what the hosts are given beside the engine.
struct Game {
    std::uint64_t seed = 0;          ///< the run's seed, named or drawn
    SettingsResult settings;
    std::unique_ptr<RecordStore> record;
    std::unique_ptr<RoundWatch> watch; ///< hints as the player's choices in force say
    /// The sound levels at start: the command line's, else the settings', else the choices file's.
    window::AudioLevels sound;
    /// The choices in force (the same box as settings.settings.choices).
    std::shared_ptr<scenes::ChoicesBox> choices;
    std::unique_ptr<ChoicesStore> choices_store;
    /// Saves what the player changes in the box; null when the run keeps no choices file.
    std::unique_ptr<ChoicesKeeper> keeper;
};

/// The choices in force at start: the file's, with what the command line and the settings file
/// say for this run over them (the command line first).
scenes::PlayerChoices choices_in_force(scenes::PlayerChoices kept, const Options& options,
                                       const SettingsResult& settings);

/// A seed from the machine's entropy, for runs that name none.
std::uint64_t fresh_seed();

/// Starts the game in `engine` as the options say. Throws std::runtime_error with a one-line
/// message when something the command line names cannot be used.
Game start_game(platform::Engine& engine, const Options& options, GameServices& services);

} // namespace app
