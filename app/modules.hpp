#pragma once
// The front ends and the web client are modules the game loads only in the runs that use
// them, so a headless run maps none of SDL2, ncurses or libcurl:
//   quillon-terminal.so   the terminal front end (ncurses)
//   quillon-window.so     the window front end (SDL2, SDL2_ttf, ALSA)
//   quillon-web.so        the web client (libcurl), for settings that name a real review host
// A module is looked for in the install's module folder as seen from the running binary, the
// `quillon` launcher (games/../lib/quillon under the prefix), then beside the launcher, where a
// build tree keeps it: where the launcher looks for the game, quillon.so (app/main.cpp).
// Once loaded, a module stays loaded until the program ends.

#include "app/curl_web_client.hpp"
#include "app/terminal/terminal_frontend.hpp"
#include "app/window/window_frontend.hpp"
#include "platform/engine.hpp"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

namespace app {

enum class Module { Terminal, Window, Web };

/// Why a module cannot be used, in one line naming the module and what went wrong.
struct ModuleError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// The folders a module is looked for in, in order.
std::vector<std::filesystem::path> module_folders();

/// The module's file name: "quillon-window.so".
const char* module_file(Module module);

/// The address of `symbol` in `module`, loading the module first. Throws ModuleError when the
/// module is not found, does not load, is of another version of the game or lacks the symbol.
void* module_symbol(Module module, const char* symbol);

/// Plays in the terminal front end's module; when it cannot be loaded, says why in one line on
/// standard error and returns 2.
int run_terminal_module(platform::Engine& engine, const terminal::TerminalOptions& options);

/// Plays in the window front end's module; when it cannot be loaded, says why in one line on
/// standard error and returns 2.
int run_window_module(platform::Engine& engine, const window::WindowOptions& options);

/// A libcurl web client from the web module. Throws ModuleError when it cannot be loaded.
std::unique_ptr<platform::WebClient> curl_web_client_from_module(const CurlWebSettings& settings);

} // namespace app
