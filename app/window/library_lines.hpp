#pragma once
// What the window's libraries say for themselves. SDL writes its log lines to standard error,
// and ALSA, which SDL opens for sound, prints a dozen lines there whenever no sound card
// answers: both would land in the terminal that launched the game. While a capture lives,
// their lines are taken through the libraries' own hooks (SDL's log output function, ALSA's
// error handler) and kept until the window's loop hands them to the game's log. The hooks may
// be called on the libraries' own threads, so the lines wait behind a lock.

#include <SDL_log.h>

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace window {

class LibraryLines {
public:
    /// Takes over SDL's and ALSA's output; only one capture at a time.
    LibraryLines();
    /// Gives the libraries back their own output.
    ~LibraryLines();
    LibraryLines(const LibraryLines&) = delete;
    LibraryLines& operator=(const LibraryLines&) = delete;

    /// Keeps one line (any thread).
    void add(std::string line);
    /// Hands every line kept so far to `write`, oldest first (the main thread).
    void drain(const std::function<void(std::string_view)>& write);

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
    SDL_LogOutputFunction sdl_previous_ = nullptr;
    void* sdl_previous_data_ = nullptr;
};

} // namespace window
