/*
 * Names haptic kinds and writes log lines to standard error or to an appended file. Both sinks
 * escape control bytes first, so a newline inside a message cannot split its line.
 */
#include "platform/services.hpp"

#include "platform/journal.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace platform {

std::string_view to_string(HapticKind kind) {
    switch (kind) {
    case HapticKind::Selection: return "selection";
    case HapticKind::LightImpact: return "light impact";
    case HapticKind::MediumImpact: return "medium impact";
    }
    return "unknown";
}

void StderrLogSink::write(std::string_view line) {
    const std::string escaped = escape_controls(line);
    std::fwrite(escaped.data(), 1, escaped.size(), stderr);
    std::fputc('\n', stderr);
}

FileLogSink::FileLogSink(const std::string& path) : file_(std::fopen(path.c_str(), "a")) {
    if (file_ == nullptr) {
        // Throwing here means the destructor never runs, so fclose and write always have an open
        // file.
        throw std::runtime_error("cannot open log file " + path + ": " + std::strerror(errno));
    }
}

FileLogSink::~FileLogSink() { std::fclose(file_); }

void FileLogSink::write(std::string_view line) {
    const std::string escaped = escape_controls(line);
    std::fwrite(escaped.data(), 1, escaped.size(), file_);
    std::fputc('\n', file_);
    // Hands the line to the system at once, so it outlives a crash of the program.
    std::fflush(file_);
}

} // namespace platform
