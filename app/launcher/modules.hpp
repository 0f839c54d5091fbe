#pragma once
// The front ends and the review-status client are modules the game loads only in the runs that
// use them, so a headless run maps none of SDL2, ncurses, utf8proc or libcurl:
//   quillon-terminal.so   the terminal front end (ncurses, utf8proc)
//   quillon-window.so     the window front end (SDL2, SDL2_ttf, ALSA)
//   quillon-review.so     the review-status client (libcurl), for settings that name a real
//                         review host
//   quillon-class.so      the class server (Boost.Beast, utf8proc), for the runs that host a
//                         class
// They are loaded from one folder, the module folder of the run, and nothing here searches for
// it: the launcher (app/launcher/main.cpp) looks for the game, quillon.so, and the folder it finds it in
// is the one it hands to the game's entry point, so the game and its modules always come from the
// same install or build tree. A module of another version of the game is refused: it is its own
// file, and may be left over from another install.
// Once loaded, a module stays loaded until the program ends.

#include "app/net/curl_web_client.hpp"
#include "app/terminal/terminal_frontend.hpp"
#include "app/window/window_frontend.hpp"
#include "platform/engine.hpp"

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace app {

enum class Module { Terminal, Window, Review, Class };

/// Why a module cannot be used, in one line naming the module and what went wrong.
struct ModuleError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Sets the folder modules are loaded from: the folder the launcher found quillon.so in. Called
/// once, by the game's entry point, before anything is loaded. Until then (a test program that
/// links the game) no module can be loaded.
void use_module_folder(std::filesystem::path folder);

/// The folder use_module_folder set, or an empty path.
const std::filesystem::path& used_module_folder();

/// The module's file name: "quillon-window.so".
const char* module_file(Module module);

/// The address of `symbol` in `module`, loading the module first. Throws ModuleError when the
/// module is not in the module folder, does not load, is of another version of the game or
/// lacks the symbol.
void* module_symbol(Module module, const char* symbol);

/// Plays in the terminal front end's module; when it cannot be loaded, says why in one line on
/// standard error and returns 2.
int run_terminal_module(platform::Engine& engine, const terminal::TerminalOptions& options);

/// Plays in the window front end's module; when it cannot be loaded, says why in one line on
/// standard error and returns 2.
int run_window_module(platform::Engine& engine, const window::WindowOptions& options);

/// A libcurl web client from the review-status client's module, for the review host's status.
/// Throws ModuleError when it cannot be loaded.
std::unique_ptr<platform::WebClient> review_client_from_module(const CurlWebSettings& settings);

} // namespace app
