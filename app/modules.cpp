/*
 * Finds the game's shared modules on disk, loads each at its first use and calls the functions
 * they export. The front-end runners and the web client maker ask module_symbol for an address; it
 * goes through load, which searches module_folders, opens the file and checks its version before
 * dlsym looks up the name. Accepted handles stay in one table, so later calls reuse them. Failures
 * travel as ModuleError: the runners turn it into a message and a status, while the web client's
 * caller receives the exception.
 */
#include "app/modules.hpp"

#include "app/module_entries.hpp"
#include "app/options.hpp"

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <string>
#include <system_error>

#ifndef QUILLON_MODULES_FROM_BINARY
#error "QUILLON_MODULES_FROM_BINARY: the module folder, relative to the binary's folder"
#endif
#ifndef QUILLON_MODULES_INSTALLED
#error "QUILLON_MODULES_INSTALLED: the installed module folder, absolute"
#endif

namespace app {

namespace {

struct ModuleInfo {
    const char* file;
    const char* what; ///< how messages name it
};

// Indexed by the value of Module, so the rows must stay in the order of that enum: Terminal 0,
// Window 1, Web 2.
constexpr std::array<ModuleInfo, 3> kModules{{
    {"quillon-terminal.so", "the terminal front end"},
    {"quillon-window.so", "the window front end"},
    {"quillon-web.so", "the web client"},
}};

const ModuleInfo& info(Module module) { return kModules[static_cast<std::size_t>(module)]; }

/// The handles of the modules loaded so far; never closed.
std::array<void*, kModules.size()> loaded{};

std::string quoted_folders(const std::vector<std::filesystem::path>& folders) {
    std::string out;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        out += i == 0 ? "" : i + 1 == folders.size() ? " or " : ", ";
        out += folders[i].string();
    }
    return out;
}

void* load(Module module) {
    void*& handle = loaded[static_cast<std::size_t>(module)];
    if (handle != nullptr) {
        return handle;
    }
    const ModuleInfo& m = info(module);
    const std::vector<std::filesystem::path> folders = module_folders();
    std::filesystem::path found;
    for (const std::filesystem::path& folder : folders) {
        // With the error code overload, a folder that is missing or cannot be read counts as no
        // match instead of throwing, and the next one is tried.
        std::error_code ec;
        if (std::filesystem::is_regular_file(folder / m.file, ec)) {
            found = folder / m.file;
            break;
        }
    }
    if (found.empty()) {
        throw ModuleError(std::string(m.what) + " is not installed: no " + m.file + " in " +
                          quoted_folders(folders));
    }
    // RTLD_NOW makes an unresolved function show up here as an error, not at its first call in the
    // middle of a run.
    void* h = ::dlopen(found.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        const char* why = ::dlerror();
        throw ModuleError("cannot load " + std::string(m.what) + ": " +
                          (why != nullptr ? why : found.string()));
    }
    using Version = decltype(&quillon_module_version);
    const auto version = reinterpret_cast<Version>(::dlsym(h, "quillon_module_version"));
    // Copied into a string because the text lies in the module, which dlclose may unmap before the
    // message below is built.
    const std::string built_for = version != nullptr ? version() : "an unknown version";
    if (built_for != kVersion) {
        ::dlclose(h);
        throw ModuleError(found.string() + " is from quillon " + built_for + ", not " + kVersion +
                          ": reinstall the game");
    }
    // Stored after the version check, so a refused module leaves the slot null and a later call
    // searches again.
    handle = h;
    return handle;
}

} // namespace

std::vector<std::filesystem::path> module_folders() {
    std::error_code ec;
    const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || binary.empty()) {
        return {std::filesystem::path(QUILLON_MODULES_INSTALLED)};
    }
    const std::filesystem::path here = binary.parent_path();
    // With ../lib/quillon as the relative folder, a binary at /usr/games/quillon gives
    // /usr/lib/quillon first, then /usr/games.
    std::vector<std::filesystem::path> folders{
        (here / QUILLON_MODULES_FROM_BINARY).lexically_normal()};
    if (folders.front() != here) {
        folders.push_back(here);
    }
    return folders;
}

const char* module_file(Module module) { return info(module).file; }

void* module_symbol(Module module, const char* symbol) {
    void* handle = load(module);
    void* address = ::dlsym(handle, symbol);
    if (address == nullptr) {
        throw ModuleError(std::string(info(module).file) + " has no " + symbol +
                          ": reinstall the game");
    }
    return address;
}

namespace {
/// Calls a front end's entry point in its module; one line and status 2 when it cannot load.
template <class Entry, class Options>
int run_module(Module module, const char* symbol, platform::Engine& engine, const Options& options) {
    Entry run = nullptr;
    try {
        run = reinterpret_cast<Entry>(module_symbol(module, symbol));
    } catch (const ModuleError& e) {
        std::fprintf(stderr, "quillon: %s\n", e.what());
        return 2;
    }
    // Called outside the try, so an exception from the front end itself is not reported as a
    // failure to load.
    return run(engine, options);
}
} // namespace

int run_terminal_module(platform::Engine& engine, const terminal::TerminalOptions& options) {
    return run_module<decltype(&quillon_terminal_run)>(Module::Terminal, "quillon_terminal_run",
                                                       engine, options);
}

int run_window_module(platform::Engine& engine, const window::WindowOptions& options) {
    return run_module<decltype(&quillon_window_run)>(Module::Window, "quillon_window_run", engine,
                                                     options);
}

std::unique_ptr<platform::WebClient> curl_web_client_from_module(const CurlWebSettings& settings) {
    // The client's code lives in the module, so the client stays usable only because load keeps an
    // accepted handle open.
    const auto make = reinterpret_cast<decltype(&quillon_web_client_new)>(
        module_symbol(Module::Web, "quillon_web_client_new"));
    return std::unique_ptr<platform::WebClient>(make(settings));
}

} // namespace app
