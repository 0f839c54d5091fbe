/*
 * Writes a class round to disk as flat JSON lines, reads such lines back for replay, and turns a
 * round into CSV text. The constructor writes the start line, then taken() appends a line per
 * event until finish() closes the file. On the way back, read_results() passes lines through
 * flat_object() and event_of(), and ReplayLink hands the events out at their frames. Writer and
 * reader share only the key names spelled on each side, so a changed key must change in both.
 */
#include "app/class_mode/results_file.hpp"

#include "app/class_mode/class_round.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <stdexcept>

namespace class_mode {

namespace {

constexpr std::size_t kLongestLine = 4096; // bytes: a line past it is not ours

// Keeps three decimals, so 2.5 becomes "2.500" and anything finer than a thousandth is lost on
// reading back.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

/// The fields of one flat JSON object of ours: strings (unescaped), numbers and booleans as
/// their text. Nothing when the line is not such an object.
std::optional<std::map<std::string, std::string>> flat_object(std::string_view line) {
    // Both lambdas move the shared cursor `i`. A failed step may leave it mid-token, but the whole
    // line is then given up.
    std::map<std::string, std::string> out;
    std::size_t i = 0;
    auto skip = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
    };
    // Appends the unescaped text to `s`; a line cut off inside a string runs out before the
    // closing quote and gives false.
    auto string_at = [&](std::string& s) -> bool {
        if (i >= line.size() || line[i] != '"') {
            return false;
        }
        for (++i; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '"') {
                ++i;
                return true;
            }
            if (c != '\\') {
                s += c;
                continue;
            }
            if (++i >= line.size()) {
                return false;
            }
            switch (line[i]) {
            case 'n': s += '\n'; break;
            case 't': s += '\t'; break;
            case 'r': s += '\r'; break;
            case 'u': {
                if (i + 4 >= line.size()) {
                    return false;
                }
                const unsigned long code =
                    std::strtoul(std::string(line.substr(i + 1, 4)).c_str(), nullptr, 16);
                if (code >= 0x80) {
                    return false; // we escape only control characters
                }
                s += static_cast<char>(code);
                i += 4;
                break;
            }
            default: s += line[i]; break;
            }
        }
        return false;
    };
    skip();
    if (i >= line.size() || line[i++] != '{') {
        return std::nullopt;
    }
    for (;;) {
        skip();
        std::string key;
        if (!string_at(key)) {
            return std::nullopt;
        }
        skip();
        if (i >= line.size() || line[i++] != ':') {
            return std::nullopt;
        }
        skip();
        std::string value;
        if (i < line.size() && line[i] == '"') {
            if (!string_at(value)) {
                return std::nullopt;
            }
        } else {
            // A bare value is kept as raw text up to a comma or brace; checking its form is left
            // to the field's reader.
            while (i < line.size() && line[i] != ',' && line[i] != '}') {
                value += line[i++];
            }
        }
        out[key] = value;
        skip();
        if (i < line.size() && line[i] == ',') {
            ++i;
            continue;
        }
        if (i < line.size() && line[i] == '}') {
            return out;
        }
        return std::nullopt;
    }
}

// Accepts digits only, so a sign, a space or a decimal point is refused. Twenty digits is the
// length of the largest 64-bit value, 18446744073709551615.
std::optional<std::uint64_t> whole(const std::map<std::string, std::string>& o, const char* key) {
    const auto it = o.find(key);
    if (it == o.end() || it->second.empty() || it->second.size() > 20) {
        return std::nullopt;
    }
    for (const char c : it->second) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    // strtoull does not clear errno on success, so an old ERANGE would spoil a good number.
    // 99999999999999999999 passes the length check and is caught here.
    errno = 0;
    const unsigned long long value = std::strtoull(it->second.c_str(), nullptr, 10);
    return errno == ERANGE ? std::nullopt : std::optional<std::uint64_t>(value);
}

// Frame and pupil are required whatever the type, other fields only by the type that uses them. An
// empty result ends the reading in read_results().
std::optional<TakenEvent> event_of(const std::map<std::string, std::string>& o) {
    const auto type = o.find("type");
    const auto frame = whole(o, "frame");
    const auto id = whole(o, "pupil");
    if (type == o.end() || !frame || !id) {
        return std::nullopt;
    }
    const auto pupil = static_cast<PupilId>(*id);
    if (type->second == "join") {
        const auto name = o.find("name");
        if (name == o.end()) {
            return std::nullopt;
        }
        const auto again = o.find("again");
        return TakenEvent{*frame, PupilJoined{pupil, name->second,
                                              again != o.end() && again->second == "true"}};
    }
    if (type->second == "left") {
        return TakenEvent{*frame, PupilLeft{pupil}};
    }
    const auto question = whole(o, "question");
    const auto key = whole(o, "key");
    // The bounds are tested while the numbers are still 64-bit, so a huge value cannot shrink into
    // range in the cast to int.
    if (type->second == "answer" && question && key && *question <= kQuestions && *key <= kKeys) {
        return TakenEvent{*frame, PupilAnswer{pupil, static_cast<int>(*question),
                                              static_cast<int>(*key)}};
    }
    return std::nullopt;
}

} // namespace

std::string results_line(const ClassStart& s) {
    return R"({"type":"class","room":)" + json_quoted(s.room) + R"(,"seed":)" +
           std::to_string(s.seed) + R"(,"quiz":)" + json_quoted(s.quiz) + R"(,"answer_time":)" +
           number(s.answer_time) + R"(,"start_when":)" + std::to_string(s.start_when) + "}";
}

std::string results_line(const TakenEvent& e) {
    const std::string frame = std::to_string(e.frame);
    if (const auto* j = std::get_if<PupilJoined>(&e.event)) {
        return R"({"type":"join","frame":)" + frame + R"(,"pupil":)" + std::to_string(j->pupil) +
               R"(,"name":)" + json_quoted(j->name) + R"(,"again":)" +
               (j->again ? "true" : "false") + "}";
    }
    if (const auto* l = std::get_if<PupilLeft>(&e.event)) {
        return R"({"type":"left","frame":)" + frame + R"(,"pupil":)" + std::to_string(l->pupil) +
               "}";
    }
    const auto& a = std::get<PupilAnswer>(e.event);
    return R"({"type":"answer","frame":)" + frame + R"(,"pupil":)" + std::to_string(a.pupil) +
           R"(,"question":)" + std::to_string(a.question) + R"(,"key":)" + std::to_string(a.key) +
           "}";
}

ResultsFile::ResultsFile(std::filesystem::path path, const ClassStart& start)
    : path_(std::move(path)) {
    // This error is not looked at: if the folder could not be made, the open below fails and its
    // errno gives the reason.
    std::error_code error;
    std::filesystem::create_directories(path_.parent_path(), error);
    // O_EXCL refuses a path that already exists, so another class's results are never overwritten;
    // 0600 lets only the owner read the pupils' names.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        throw std::runtime_error("cannot make the class's results file " + path_.string() + ": " +
                                 std::strerror(errno));
    }
    write_line(results_line(start));
}

ResultsFile::~ResultsFile() { finish(); }

void ResultsFile::taken(std::uint64_t frame, const ClassEvent& event) {
    write_line(results_line(TakenEvent{frame, event}));
}

void ResultsFile::write_line(const std::string& line) {
    if (fd_ < 0) {
        return;
    }
    // One write(2) a line: the kernel has it once the call returns, whatever becomes of us.
    const std::string whole = line + "\n";
    std::size_t done = 0;
    // write may take only part of the line, so the loop goes on from `done`: if 30 of 80 bytes
    // went, the next call offers the other 50.
    while (done < whole.size()) {
        const ssize_t n = ::write(fd_, whole.data() + done, whole.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return; // a full disk: the round goes on, the file says what it could
        }
        done += static_cast<std::size_t>(n);
    }
}

void ResultsFile::finish() {
    if (fd_ >= 0) {
        ::fsync(fd_);
        ::close(fd_);
        // Marks the file closed for write_line() and for the destructor's finish(), which could
        // otherwise close a descriptor number since reused.
        fd_ = -1;
    }
}

ReadResults read_results(const std::filesystem::path& path) {
    ReadResults out;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        out.error = "cannot read " + path.string();
        return out;
    }
    std::string line;
    int number_of_line = 0;
    while (std::getline(in, line)) {
        ++number_of_line;
        const auto o = line.size() <= kLongestLine ? flat_object(line) : std::nullopt;
        std::optional<TakenEvent> e;
        if (o && number_of_line == 1) {
            const auto seed = whole(*o, "seed");
            const auto room = o->find("room");
            const auto quiz = o->find("quiz");
            const auto time = o->find("answer_time");
            const auto start_when = whole(*o, "start_when");
            if (seed && room != o->end() && quiz != o->end() && time != o->end() && start_when) {
                out.start = {room->second, *seed, quiz->second, std::atof(time->second.c_str()),
                             static_cast<int>(*start_when)};
                continue;
            }
        } else if (o) {
            e = event_of(*o);
        }
        if (!e) {
            out.error = path.string() + ": line " + std::to_string(number_of_line) + " does not read";
            return out;
        }
        out.events.push_back(std::move(*e));
    }
    return out;
}

// `next_` moves past each event given, so none comes twice and skipped frames are caught up. With
// events at 10, 10 and 12, a call at frame 11 gives the first two. The events must be in frame
// order.
std::vector<ClassEvent> ReplayLink::take_events() {
    std::vector<ClassEvent> out;
    const std::uint64_t now = frame_now_();
    while (next_ < events_.size() && events_[next_].frame <= now) {
        out.push_back(events_[next_++].event);
    }
    return out;
}

// For example, =1+1 comes out as "'=1+1" and a"b as "a""b".
std::string csv_cell(std::string_view text) {
    std::string out = "\"";
    if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' ||
                          text[0] == '\t' || text[0] == '\r')) {
        out += '\'';
    }
    for (const char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

// The heading loop and the row loop must keep the same four cells a question, in the same order.
std::string class_csv(const ClassRound& round) {
    std::string out = csv_cell("pupil");
    for (int q = 1; q <= kQuestions; ++q) {
        const std::string n = std::to_string(q);
        for (const char* what : {" answer", " right", " seconds", " points"}) {
            out += "," + csv_cell("Q" + n + what);
        }
    }
    out += "," + csv_cell("total") + "\r\n";
    for (const ClassPupil* p : round.standings()) {
        out += csv_cell(p->name);
        // An unanswered question still gives four cells, all empty, so later columns stay under
        // their headings.
        for (const std::optional<GivenAnswer>& a : p->answers) {
            out += "," + csv_cell(a ? a->answer : "");
            out += "," + csv_cell(a ? (a->right ? "right" : "wrong") : "");
            out += "," + csv_cell(a ? number(a->seconds) : "");
            out += "," + csv_cell(a ? std::to_string(a->points) : "");
        }
        out += "," + csv_cell(std::to_string(p->total)) + "\r\n";
    }
    return out;
}

std::filesystem::path classes_folder() {
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask. With neither
    // variable usable, the folder is relative to the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        return std::filesystem::path(xdg) / "quillon" / "classes";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "share" / "quillon" / "classes";
    }
    return std::filesystem::path("quillon-classes");
}

// Second 0 in room 1234 gives 19700101T000000Z-1234.jsonl. Two starts in the same second with the
// same room share a name, and ResultsFile throws if that file already exists.
std::string results_file_name(std::int64_t unix_seconds, const std::string& room) {
    const std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return std::string(stamp) + "-" + room + ".jsonl";
}

} // namespace class_mode
