#include "app/window/library_lines.hpp"

#include <SDL.h>
// A page has no ALSA (the browser plays the sound): there, only SDL's own lines are taken.
#ifndef __EMSCRIPTEN__
// ALSA 1.2.8 declares snd_lib_error_set_local outside its C linkage block.
extern "C" {
#include <alsa/asoundlib.h>
}
#endif

#include <cstdarg>
#include <cstdio>

namespace window {

namespace {

#ifndef __EMSCRIPTEN__
/// The capture ALSA's handler writes to: its handler takes no user data.
LibraryLines* g_alsa_capture = nullptr;

void alsa_line(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // Where ALSA has set a handler of its own for this thread (it does while it lists the
    // devices, to keep quiet about the ones that are not there), that one speaks, as it would
    // through ALSA's default handler.
    const snd_local_error_handler_t local = snd_lib_error_set_local(nullptr);
    snd_lib_error_set_local(local);
    if (local != nullptr) {
        local(file, line, function, err, fmt, args);
        va_end(args);
        return;
    }
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    char full[768];
    std::snprintf(full, sizeof full, "ALSA lib %s:%d:(%s) %s%s%s", file, line, function, text,
                  err != 0 ? ": " : "", err != 0 ? snd_strerror(err) : "");
    if (LibraryLines* capture = g_alsa_capture; capture != nullptr) {
        capture->add(full);
    }
}
#endif

void sdl_line(void* user, int /*category*/, SDL_LogPriority /*priority*/, const char* message) {
    static_cast<LibraryLines*>(user)->add(std::string("SDL: ") + message);
}

} // namespace

LibraryLines::LibraryLines() {
    SDL_LogGetOutputFunction(&sdl_previous_, &sdl_previous_data_);
    SDL_LogSetOutputFunction(sdl_line, this);
#ifndef __EMSCRIPTEN__
    g_alsa_capture = this;
    snd_lib_error_set_handler(alsa_line);
#endif
}

LibraryLines::~LibraryLines() {
#ifndef __EMSCRIPTEN__
    snd_lib_error_set_handler(nullptr); // ALSA's own handler again
    g_alsa_capture = nullptr;
#endif
    SDL_LogSetOutputFunction(sdl_previous_, sdl_previous_data_);
}

void LibraryLines::add(std::string line) {
    const std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
}

void LibraryLines::drain(const std::function<void(std::string_view)>& write) {
    std::vector<std::string> lines;
    {
        const std::lock_guard lock(mutex_);
        lines.swap(lines_);
    }
    for (const std::string& line : lines) {
        write(line);
    }
}

} // namespace window
