#pragma once
// Starting a run: the engine set up (services, preferences, log, trace), then one of the three
// front ends started: the terminal, the window, or headless, which runs frames of 1/60 s with
// nobody watching (tests, demos, autoplay and benchmarks).

#include "app/options.hpp"
#include "app/settings_file.hpp"
#include "platform/engine.hpp"

#include <filesystem>

namespace app {

/// Where preferences live when --prefs is not given: $XDG_DATA_HOME/quillon or
/// ~/.local/share/quillon.
std::filesystem::path default_prefs_path();

/// Configures `engine` from the options: seed, log sink, preferences, trace printer, scenes.
/// Throws std::runtime_error with a one-line message when a file cannot be used.
/// Returns the settings it registered the scenes with.
SettingsResult set_up(platform::Engine& engine, const Options& options);

/// Runs the program as the options say; returns the exit status.
int run(const Options& options);

} // namespace app
