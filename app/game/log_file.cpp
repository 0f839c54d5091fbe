/*
 * Appends log lines to one file and moves it aside when the next line would not fit. The
 * constructor makes the folder and opens the file, and throws if either fails; later, a file that
 * cannot be reopened only silences the sink. The size is counted in memory from the one read at
 * opening, so whatever writes to the file must add to size_.
 */
#include "app/game/log_file.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace app {

std::filesystem::path default_log_path() {
    // Only an absolute $XDG_STATE_HOME counts: a relative one is ignored, as desktops expect.
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && *xdg == '/') {
        return std::filesystem::path(xdg) / "quillon" / "quillon.log";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "state" / "quillon" / "quillon.log";
    }
    return std::filesystem::path("quillon.log");
}

RotatingLogSink::RotatingLogSink(std::filesystem::path path, std::uintmax_t limit)
    : path_(std::move(path)), limit_(limit) {
    // A bare file name has no folder to make.
    if (path_.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(path_.parent_path(), ec);
        if (ec) {
            throw std::runtime_error("cannot make the log folder " + path_.parent_path().string() +
                                     ": " + ec.message());
        }
    }
    open();
}

RotatingLogSink::~RotatingLogSink() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void RotatingLogSink::open() {
    file_ = std::fopen(path_.c_str(), "a");
    if (file_ == nullptr) {
        throw std::runtime_error("cannot open log file " + path_.string() + ": " +
                                 std::strerror(errno));
    }
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path_, ec);
    // Bytes left by earlier runs count towards the limit; a size that cannot be read counts as 0.
    size_ = ec ? 0 : size;
}

void RotatingLogSink::rotate() {
    std::fclose(file_);
    // Cleared at once, so the destructor cannot close the same handle twice.
    file_ = nullptr;
    std::filesystem::path old = path_;
    old += ".1";
    std::error_code ec;
    std::filesystem::rename(path_, old, ec); // replaces the previous old log
    file_ = std::fopen(path_.c_str(), ec ? "w" : "a"); // a file that cannot move is cut instead
    size_ = 0;
}

void RotatingLogSink::write(std::string_view line) {
    const std::uintmax_t bytes = line.size() + 1;
    // With a limit of 100 and 90 bytes used, a line of 9 characters fits exactly and one of 10
    // rotates. An empty file is not rotated, so a line longer than the limit is written whole.
    if (file_ != nullptr && size_ > 0 && size_ + bytes > limit_) {
        rotate();
    }
    if (file_ == nullptr) {
        return; // the log folder went away under a running game: the game plays on
    }
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
    size_ += bytes;
}

} // namespace app
