#pragma once
// A class's results file: one JSON object a line, written with write(2) the moment the round
// takes what it says, so a host that dies mid-round has lost no answer it took. The first line
// says how the round was started (room, seed, lesson, answer time); then one line per join,
// leave and answer taken, each with the frame it was taken in. Fed back at those frames by a
// replay link, with the same seed, the lines play the same round again.
//
// At the end of the round the file is synced to the disk, and a CSV of the class beside it
// opens in a spreadsheet: every cell quoted, and a cell a spreadsheet would run as a formula
// made text.

#include "app/class_mode/class_link.hpp"
#include "app/model/json_text.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace class_mode {

class ClassRound;

/// The round's messages and the results file's lines quote their texts so.
using app::json_quoted;

/// How the round was started: the first line of its file.
struct ClassStart {
    std::string room;
    std::uint64_t seed = 0;
    std::string quiz;        ///< as the command line's --quiz names it
    double answer_time = 0;  ///< seconds
    int start_when = 1;      ///< pupils joined when the teacher pressed Start
};

/// One event the round took, at the frame it took it in.
struct TakenEvent {
    std::uint64_t frame = 0;
    ClassEvent event;
};

/// Pure: the line of the results file for `e` (no newline).
std::string results_line(const TakenEvent& e);
std::string results_line(const ClassStart& s);

/// The results file, open for the round. Every line is one write(2), at once.
class ResultsFile {
public:
    /// Creates `path` (and its folder) or throws std::runtime_error saying why.
    ResultsFile(std::filesystem::path path, const ClassStart& start);
    ~ResultsFile();
    ResultsFile(const ResultsFile&) = delete;
    ResultsFile& operator=(const ResultsFile&) = delete;

    /// One line for what the round took (the round's TakenFn).
    void taken(std::uint64_t frame, const ClassEvent& event);
    /// Synced to the disk and closed; the lines after it are dropped.
    void finish();
    const std::filesystem::path& path() const { return path_; }

private:
    void write_line(const std::string& line);
    std::filesystem::path path_;
    int fd_ = -1;
};

/// A results file read back: its start and its events, in order. Lines that do not read (a
/// line cut short by a crash) end the reading; `error` says where, the rest is kept.
struct ReadResults {
    ClassStart start;
    std::vector<TakenEvent> events;
    std::string error;
};
ReadResults read_results(const std::filesystem::path& path);

/// A link that plays a results file's events back at their frames: take_events() gives the
/// events whose frame has come (`frame_now()` says which frame that is). What it is sent goes
/// nowhere (a count is kept for tests).
class ReplayLink final : public ClassLink {
public:
    ReplayLink(std::vector<TakenEvent> events, std::function<std::uint64_t()> frame_now)
        : events_(std::move(events)), frame_now_(std::move(frame_now)) {}
    std::vector<ClassEvent> take_events() override;
    void send(PupilId, std::string) override { ++sent_; }
    void send_all(std::string) override { ++sent_; }
    bool done() const { return next_ == events_.size(); }

private:
    std::vector<TakenEvent> events_;
    std::function<std::uint64_t()> frame_now_;
    std::size_t next_ = 0;
    std::size_t sent_ = 0;
};

/// Pure: one CSV cell: quoted, quotes doubled, and a leading ' inside the quotes where the
/// text starts with =, +, -, @, a tab or a carriage return (a spreadsheet would run it).
std::string csv_cell(std::string_view text);

/// Pure: the class's CSV: a pupil a row, each question's answer, right or wrong, seconds and
/// points, then the total; rows best first.
std::string class_csv(const ClassRound& round);

/// The folder a class's files go in: $XDG_DATA_HOME/quillon/classes, else
/// ~/.local/share/quillon/classes.
std::filesystem::path classes_folder();

/// "20270103T021500Z-1234.jsonl": the round's start (UTC) and its room.
std::string results_file_name(std::int64_t unix_seconds, const std::string& room);

} // namespace class_mode
