#pragma once
// The log a player's run keeps. Playing in a terminal or a window, log lines must not land on
// the screen being drawn or in the terminal that launched the game, so they go to a file in the
// user's state folder, where a player (or a bug report) expects to find them. The file is
// bounded: when a line would take it past its limit, it becomes `quillon.log.1` (replacing the
// one before) and a fresh file starts, so the log never takes more than twice the limit.

#include "platform/services.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace app {

/// Largest size of the log file before it is rotated.
inline constexpr std::uintmax_t kLogFileLimit = 1 << 20; // bytes

/// $XDG_STATE_HOME/quillon/quillon.log, or ~/.local/state/quillon/quillon.log.
std::filesystem::path default_log_path();

/// Log lines appended to a file kept under a size limit, flushed after each line.
class RotatingLogSink final : public platform::LogSink {
public:
    /// Creates the file's folder if needed and opens `path` for appending; throws
    /// std::runtime_error naming the path when it cannot. `limit` is in bytes.
    explicit RotatingLogSink(std::filesystem::path path, std::uintmax_t limit = kLogFileLimit);
    ~RotatingLogSink() override;
    RotatingLogSink(const RotatingLogSink&) = delete;
    RotatingLogSink& operator=(const RotatingLogSink&) = delete;
    void write(std::string_view line) override;

private:
    void open();
    void rotate();

    std::filesystem::path path_;
    std::uintmax_t limit_;
    std::uintmax_t size_ = 0; ///< bytes in the open file
    std::FILE* file_ = nullptr;
};

} // namespace app
