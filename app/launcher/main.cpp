// quillon: the command a player runs. It answers --version itself, with nothing mapped but the
// C library, and hands every other run to the game proper, quillon.so: the engine, the game, the
// scenes and the headless front end, with Bullet, the C++ library and the rest they need. The
// launcher loads it with RTLD_GLOBAL, so the front-end modules the game loads later link to it.
//
// This file uses the C library only (no C++ library, no exceptions, no static objects): the
// link drops libstdc++ and the loader has next to nothing to do before main().
//
// The launcher is the one place that looks for the module folder: the install's module folder
// as seen from this binary's folder (games/../lib/quillon under the prefix), then beside the
// binary, where a build tree keeps it. The folder quillon.so is found in is the module folder of
// the run: the launcher checks that quillon.so is of its own version and hands that folder to
// the game's entry point, and the game loads its modules from there and nowhere else
// (app/launcher/modules.hpp). It is this way round because the launcher has to find quillon.so before
// anything of the game can run; the game, given the folder, has nothing left to search.

#include "app/game/game_entry.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define QUILLON_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLON_ADDRESS_SANITIZER 1
#endif
#endif

#ifndef QUILLON_VERSION
#error "QUILLON_VERSION: the game's version"
#endif
#ifndef QUILLON_MODULES_FROM_BINARY
#error "QUILLON_MODULES_FROM_BINARY: the module folder, relative to the binary's folder"
#endif
#ifndef QUILLON_MODULES_INSTALLED
#error "QUILLON_MODULES_INSTALLED: the installed module folder, absolute"
#endif

namespace {

constexpr const char* kGameFile = "quillon.so";
constexpr int kPathBytes = 4096; ///< PATH_MAX on Linux, terminator included
constexpr int kExitCannotStart = 2;

/// A path of up to PATH_MAX bytes; only what is written of it is touched (no zeroing of pages).
struct Path {
    char text[kPathBytes];
    Path() { text[0] = '\0'; }
};

/// `out` = first + second + third; false, with `out` empty, for a path too long for Linux.
bool join(Path& out, const char* first, const char* second = "", const char* third = "") {
    const int written = std::snprintf(out.text, sizeof out.text, "%s%s%s", first, second, third);
    if (written < 0 || written >= kPathBytes) {
        out.text[0] = '\0';
        return false;
    }
    return true;
}

/// The folders quillon.so is looked for in, in order; returns how many (1 or 2).
int game_folders(Path (&folders)[2]) {
    Path here;
    const ssize_t length = ::readlink("/proc/self/exe", here.text, sizeof here.text - 1);
    if (length <= 0 || length >= kPathBytes - 1) {
        // Without /proc the binary cannot see its own folder: the configured prefix's folder.
        join(folders[0], QUILLON_MODULES_INSTALLED);
        return 1;
    }
    here.text[length] = '\0';
    // The binary's folder (the kernel gives the path without "." or "..").
    if (char* slash = std::strrchr(here.text, '/'); slash != nullptr) {
        slash[slash == here.text ? 1 : 0] = '\0';
    }
    const char* from_binary = QUILLON_MODULES_FROM_BINARY;
    if (from_binary[0] == '/') {
        join(folders[0], from_binary);
    } else {
        // Each leading "../" of the relative folder takes one folder off the binary's.
        Path base = here;
        while (std::strncmp(from_binary, "../", 3) == 0 || std::strcmp(from_binary, "..") == 0) {
            if (char* slash = std::strrchr(base.text, '/'); slash != nullptr && slash != base.text) {
                *slash = '\0';
            } else {
                join(base, "/");
            }
            from_binary += from_binary[2] == '/' ? 3 : 2;
        }
        const bool at_root = std::strcmp(base.text, "/") == 0;
        if (from_binary[0] == '\0') {
            folders[0] = base;
        } else {
            join(folders[0], base.text, at_root ? "" : "/", from_binary);
        }
    }
    if (std::strcmp(folders[0].text, here.text) == 0) {
        return 1;
    }
    folders[1] = here;
    return 2;
}

/// How the game is loaded. RTLD_GLOBAL: the front-end modules it loads later link to it. Lazy
/// binding, as a program's own libraries get: a run binds only the functions it calls.
constexpr int kGameLoadFlags = RTLD_LAZY | RTLD_GLOBAL;

} // namespace

#ifdef QUILLON_ADDRESS_SANITIZER
/// The defaults of a sanitized build's runs, under whatever ASAN_OPTIONS adds. The game's
/// thread-local data lives in quillon.so, which is loaded at run time, so each thread's block of
/// it is malloc'd on first use. The runtime's hook on __tls_get_addr takes any such block that
/// starts 16 bytes into a page for one with an old glibc's header before it, and reads the two
/// words there (the allocator's own bookkeeping) as the block's start and size; the leak check
/// at exit then scans that range and its tracer dies of SIGSEGV ("Tracer caught signal 11").
/// Where the block lands is a matter of how many small allocations came before it, so any change
/// to the start-up, or a loaded machine's different timing, can bring it on. Without the hook the
/// leak check still sees those blocks: the loader allocates them, and it counts what the loader
/// allocates as reachable and scans it.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

int main(int argc, char** argv) {
    // The version is answered before anything of the game is loaded.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("quillon %s\n", QUILLON_VERSION);
        return 0;
    }

    Path folders[2];
    const int count = game_folders(folders);
    Path found;
    const char* module_folder = nullptr;
    for (int i = 0; i < count && module_folder == nullptr; ++i) {
        if (join(found, folders[i].text, "/", kGameFile) && ::access(found.text, R_OK) == 0) {
            module_folder = folders[i].text;
        }
    }
    if (module_folder == nullptr) {
        std::fprintf(stderr, "quillon: the game is not installed: no %s in %s%s%s\n", kGameFile,
                     folders[0].text, count == 2 ? " or " : "", count == 2 ? folders[1].text : "");
        return kExitCannotStart;
    }

    void* game = ::dlopen(found.text, kGameLoadFlags);
    if (game == nullptr) {
        const char* why = ::dlerror();
        std::fprintf(stderr, "quillon: cannot load the game: %s\n", why != nullptr ? why : found.text);
        return kExitCannotStart;
    }
    const auto version = reinterpret_cast<decltype(&quillon_module_version)>(
        ::dlsym(game, "quillon_module_version"));
    const char* built_for = version != nullptr ? version() : "an unknown version";
    if (std::strcmp(built_for, QUILLON_VERSION) != 0) {
        std::fprintf(stderr, "quillon: %s is from quillon %s, not %s: reinstall the game\n",
                     found.text, built_for, QUILLON_VERSION);
        return kExitCannotStart;
    }
    const auto game_main =
        reinterpret_cast<decltype(&quillon_game_main)>(::dlsym(game, "quillon_game_main"));
    if (game_main == nullptr) {
        std::fprintf(stderr, "quillon: %s has no quillon_game_main: reinstall the game\n", found.text);
        return kExitCannotStart;
    }
    return game_main(argc, argv, module_folder);
}
