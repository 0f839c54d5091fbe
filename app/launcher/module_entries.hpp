#pragma once
// The entry points of the modules the game loads at run time (app/launcher/modules.hpp): one function
// each, with a C name so the game finds it by name, and the version of the game each module
// was built with, so that a module of another version is refused rather than called.
//
// A module holds only its own code and the libraries it needs (SDL2, ncurses, libcurl); the
// engine, the game and the scenes it calls are quillon.so's, which exports them (the launcher
// loads it with RTLD_GLOBAL for that).

#include "app/class_mode/class_server.hpp"
#include "app/model/lesson_file.hpp"
#include "app/net/curl_web_client.hpp"
#include "app/terminal/terminal_frontend.hpp"
#include "app/window/window_frontend.hpp"

extern "C" {

/// The game's version the module was built with (app::kVersion). Every module has one.
const char* quillon_module_version();

/// quillon-terminal.so: terminal::run.
int quillon_terminal_run(platform::Engine& engine, const terminal::TerminalOptions& options);

/// quillon-window.so: window::run.
int quillon_window_run(platform::Engine& engine, const window::WindowOptions& options);

/// quillon-terminal.so: sets `fitter` to measure a lesson's texts as the terminal lays them out.
void quillon_terminal_text_fitter(app::TextFitter& fitter);

/// quillon-window.so: sets `fitter` to measure a lesson's texts with the window's font and
/// fitting; false, with `fitter` untouched, when no font is there.
bool quillon_window_text_fitter(app::TextFitter& fitter);

/// quillon-review.so: a new app::CurlWebClient, owned by the caller.
platform::WebClient* quillon_review_client_new(const app::CurlWebSettings& settings);

/// quillon-class.so: class_mode::start_class_server, the server owned by the caller (null with
/// `error` saying why).
class_mode::ClassServer* quillon_class_server_start(const class_mode::ClassServerOptions& options,
                                                   std::string& error);

} // extern "C"
