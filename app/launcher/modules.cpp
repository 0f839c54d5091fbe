/*
 * Opens shared objects on demand and hands out addresses from them. A request goes through
 * module_symbol, where load reuses the handle kept in `loaded` or opens and checks the file, and
 * the symbol is then looked up in it. The folder has to be set before the first load. Failures
 * travel as ModuleError: the two front-end runners turn it into a message and a status, while
 * review_client_from_module lets it reach its caller.
 */
#include "app/launcher/modules.hpp"

#include "app/launcher/module_entries.hpp"
#include "app/game/options.hpp"

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

namespace app {

namespace {

struct ModuleInfo {
    const char* file;
    const char* what; ///< how messages name it
};

// Rows follow the order of enum Module, because info() indexes by the enumerator's value:
// Module::Review is 2 and picks the third row.
constexpr std::array<ModuleInfo, 4> kModules{{
    {"quillon-terminal.so", "the terminal front end"},
    {"quillon-window.so", "the window front end"},
    {"quillon-review.so", "the review-status client"},
    {"quillon-class.so", "the class server"},
}};

const ModuleInfo& info(Module module) { return kModules[static_cast<std::size_t>(module)]; }

/// The handles of the modules loaded so far; never closed.
std::array<void*, kModules.size()> loaded{};

/// Where the launcher found the game; empty until the game's entry point says.
std::filesystem::path module_folder;

void* load(Module module) {
    // A reference into the table, so the assignment at the end records the handle. Every throw
    // before it leaves the entry null, and a later call tries again.
    void*& handle = loaded[static_cast<std::size_t>(module)];
    if (handle != nullptr) {
        return handle;
    }
    const ModuleInfo& m = info(module);
    if (module_folder.empty()) {
        throw ModuleError(std::string(m.what) +
                          " is not installed: the game was started without its module folder");
    }
    const std::filesystem::path found = module_folder / m.file;
    // With an error_code a file system error makes the check false instead of throwing another
    // exception type.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(found, ec)) {
        throw ModuleError(std::string(m.what) + " is not installed: no " + m.file + " in " +
                          module_folder.string());
    }
    // RTLD_NOW makes an unresolved function fail here rather than in the middle of a run;
    // RTLD_LOCAL keeps the module's symbols from resolving those of libraries loaded later.
    void* h = ::dlopen(found.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        const char* why = ::dlerror();
        throw ModuleError("cannot load " + std::string(m.what) + ": " +
                          (why != nullptr ? why : found.string()));
    }
    using Version = decltype(&quillon_module_version);
    const auto version = reinterpret_cast<Version>(::dlsym(h, "quillon_module_version"));
    // Copied into a string because the message below is built after dlclose, when text inside the
    // module may be unmapped.
    const std::string built_for = version != nullptr ? version() : "an unknown version";
    if (built_for != kVersion) {
        ::dlclose(h);
        throw ModuleError(found.string() + " is from quillon " + built_for + ", not " + kVersion +
                          ": reinstall the game");
    }
    handle = h;
    return handle;
}

} // namespace

void use_module_folder(std::filesystem::path folder) { module_folder = std::move(folder); }

const std::filesystem::path& used_module_folder() { return module_folder; }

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
    // Called outside the try, so an exception from the running front end is not reported as a
    // failed load.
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

std::unique_ptr<platform::WebClient> review_client_from_module(const CurlWebSettings& settings) {
    const auto make = reinterpret_cast<decltype(&quillon_review_client_new)>(
        module_symbol(Module::Review, "quillon_review_client_new"));
    // The client's code lives in the module, so its later deletion relies on the module staying
    // loaded.
    return std::unique_ptr<platform::WebClient>(make(settings));
}

} // namespace app
