#pragma once
// Starting a run: the engine set up (services, preferences, log, trace), then one of the three
// front ends started: the terminal, the window, or headless, which runs frames of 1/60 s with
// nobody watching (tests, demos, autoplay and benchmarks).

#include "app/game/options.hpp"
#include "app/model/record_store.hpp"
#include "app/game/settings_file.hpp"
#include "platform/engine.hpp"

#include <filesystem>

namespace app {

/// Where preferences live when --prefs is not given: $XDG_DATA_HOME/quillon or
/// ~/.local/share/quillon.
std::filesystem::path default_prefs_path();

/// Whether a run keeps its preferences and record in memory only: the computer's own runs
/// (headless, autoplay, a count of frames) without --prefs. `options.frontend` is the front end
/// the run has (not Auto).
bool uses_scratch_stores(const Options& options);

/// The choices file a run reads and saves: --choices, else none for a headless run or the
/// computer's own rounds, else `<prefs>.choices.toml` beside a --prefs file, else choices.toml
/// beside the settings file ($XDG_CONFIG_HOME/quillon or ~/.config/quillon). Empty for none.
/// `options.frontend` is the front end the run has (not Auto).
std::filesystem::path choices_path(const Options& options);

/// Runs the program as the options say; returns the exit status.
int run(const Options& options);

} // namespace app
