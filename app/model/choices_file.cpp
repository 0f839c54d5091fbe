/*
 * Turns the player's choices into TOML and back, keeps them in one file, and carries a run's
 * changes from the shared box to that file. Opening a FileChoicesStore reads the file once through
 * parse_choices and settles whether later saves may replace it. ChoicesKeeper compares the box
 * with what it last saw, marks the fields that moved, and after a calm spell lays them over the
 * choices the store was opened with. The save runs on the caller's thread or on a writer thread;
 * the two share waiting_, failures_, writing_ and closing_ under mutex_, and results are logged on
 * the caller's side.
 */
#include "app/model/choices_file.hpp"

#include "platform/durable_file.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <limits>
#include <sstream>
#include <utility>

namespace app {

namespace {

using scenes::PlayerChoices;
using Captions = PlayerChoices::Captions;

constexpr std::string_view kHeader = "# quillon choices\n";

// One table serves both directions, caption_name when writing and KeyReader::captions when
// reading, so a word added here is understood both ways.
struct CaptionName {
    Captions captions;
    std::string_view name;
};
constexpr CaptionName kCaptionNames[] = {{Captions::Auto, "auto"}, {Captions::On, "on"}, {Captions::Off, "off"}};

std::string_view caption_name(Captions captions) {
    for (const CaptionName& c : kCaptionNames) {
        if (c.captions == captions) {
            return c.name;
        }
    }
    // Reached only by a value outside the table; the reader accepts this word, so the file stays
    // readable.
    return "auto";
}

/// Reads the file's values into `choices`, key by key; a value the game does not take is named
/// in `ignored` and leaves its key as it was.
class KeyReader {
public:
    KeyReader(const toml::table& root, std::vector<std::string>& ignored) : root_(root), ignored_(ignored) {}

    void flag(std::string_view key, bool& into) {
        if (const toml::node* n = root_.get(key)) {
            // value_exact takes a TOML boolean and nothing else, so "mute = 1" is refused instead
            // of converted.
            if (const std::optional<bool> b = n->value_exact<bool>()) {
                into = *b;
            } else {
                refuse(key, *n);
            }
        }
    }
    /// A percent of 0 to 100.
    void percent(std::string_view key, int& into) {
        if (const toml::node* n = root_.get(key)) {
            // The type is tested first because value() would also convert a whole float: 50 is
            // taken, 50.0 is refused.
            const std::optional<std::int64_t> v = n->is_integer() ? n->value<std::int64_t>() : std::nullopt;
            // The range is checked at 64 bits, before the cast, so 4294967346 is refused and not
            // cut down to 50.
            if (v && *v >= 0 && *v <= 100) {
                into = static_cast<int>(*v);
            } else {
                refuse(key, *n);
            }
        }
    }
    void text_size(std::string_view key, int& into) {
        if (const toml::node* n = root_.get(key)) {
            const std::optional<std::int64_t> v = n->is_integer() ? n->value<std::int64_t>() : std::nullopt;
            // Membership in the list, not a range: 125 is taken, 110 is refused although it lies
            // between two sizes.
            if (v && std::find(std::begin(scenes::kTextSizes), std::end(scenes::kTextSizes), *v) !=
                         std::end(scenes::kTextSizes)) {
                into = static_cast<int>(*v);
            } else {
                refuse(key, *n);
            }
        }
    }
    void captions(std::string_view key, Captions& into) {
        if (const toml::node* n = root_.get(key)) {
            const std::optional<std::string> s = n->is_string() ? n->value<std::string>() : std::nullopt;
            // The match is exact, so "On" is refused; a value that is not a string leaves `s`
            // empty, matches no name and falls through to refuse().
            for (const CaptionName& c : kCaptionNames) {
                if (s && *s == c.name) {
                    into = c.captions;
                    return;
                }
            }
            refuse(key, *n);
        }
    }

private:
    void refuse(std::string_view key, const toml::node& n) {
        std::ostringstream shown;
        // Containers are named by kind, since printing their contents could spread over many lines
        // of what should be one log entry.
        if (n.is_table() || n.is_array()) {
            shown << (n.is_table() ? "a table" : "an array");
        } else {
            n.visit([&shown](const auto& value) { shown << toml::toml_formatter{value}; });
        }
        ignored_.push_back(std::string(key) + " = " + shown.str());
    }

    const toml::table& root_;
    std::vector<std::string>& ignored_;
};

} // namespace

// ---- the file's bytes -------------------------------------------------------------------------

std::string format_choices(const PlayerChoices& c) {
    // Equal choices give equal bytes, with fixed keys in a fixed order; save() relies on this to
    // recognise a file that needs no write.
    std::ostringstream out;
    // Both levels are clamped on the way out, so a music of 140 is written as 100, which percent()
    // accepts at the next read.
    out << kHeader << "version = " << kChoicesVersion << '\n'
        << "mute = " << (c.mute ? "true" : "false") << '\n'
        << "music = " << std::clamp(c.music, 0, 100) << '\n'
        << "effects = " << std::clamp(c.effects, 0, 100) << '\n'
        << "hints = " << (c.hints ? "true" : "false") << '\n'
        << "gentle = " << (c.gentle ? "true" : "false") << '\n'
        << "reduced_motion = " << (c.reduced_motion ? "true" : "false") << '\n'
        << "text_size = " << c.text_size << '\n'
        << "captions = \"" << caption_name(c.captions) << "\"\n";
    return out.str();
}

// Either `choices` or `problem` is filled, not both: each early return names a problem, while a
// bad value under a good version only lands in `ignored`.
ParsedChoices parse_choices(std::string_view bytes) {
    ParsedChoices parsed;
    toml::table root;
    try {
        root = toml::parse(bytes);
    } catch (const toml::parse_error& e) {
        parsed.problem = "not TOML at line " + std::to_string(e.source().begin.line) + ": " +
                         std::string(e.description());
        return parsed;
    }
    const toml::node* version = root.get("version");
    // The version must be a TOML integer; "1" in quotes or 1.0 counts as no version at all.
    if (version == nullptr || !version->is_integer()) {
        parsed.problem = "no version number";
        return parsed;
    }
    const std::int64_t number = *version->value<std::int64_t>();
    // Clamped, not just cast: 4294967297 could wrap to 1, but becomes the largest int, still above
    // kChoicesVersion, so the store leaves that file alone.
    parsed.version = static_cast<int>(
        std::clamp<std::int64_t>(number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    if (number > kChoicesVersion) {
        parsed.problem = "version " + std::to_string(number) + " is of a later game";
        return parsed;
    }
    // `version` is then not a later one, so the store treats such a file as corrupt and moves it
    // aside.
    if (number < 1) {
        parsed.problem = "version " + std::to_string(number) + " is no version of ours";
        return parsed;
    }
    // Starts from the defaults; a key that is missing or refused leaves its field untouched.
    PlayerChoices c;
    KeyReader keys(root, parsed.ignored);
    keys.flag("mute", c.mute);
    keys.percent("music", c.music);
    keys.percent("effects", c.effects);
    keys.flag("hints", c.hints);
    keys.flag("gentle", c.gentle);
    keys.flag("reduced_motion", c.reduced_motion);
    keys.text_size("text_size", c.text_size);
    keys.captions("captions", c.captions);
    parsed.choices = c;
    return parsed;
}

// ---- the file ---------------------------------------------------------------------------------

FileChoicesStore::FileChoicesStore(std::filesystem::path file, const platform::LogLineFn& log_line)
    : file_(std::move(file)) {
    using platform::ReadStatus;
    const auto log = [&log_line](const std::string& line) {
        if (log_line) {
            log_line(line);
        }
    };
    const std::string name = file_.string();
    const platform::ReadResult read = platform::read_guarded_file(file_, kMaxChoicesFileBytes);
    // Filled only when the file is to be moved aside. Cases that must leave the file in place set
    // keep_reason_ instead, and save() then refuses for the whole run.
    std::string problem;
    switch (read.status) {
    // Neither reason is set, so the defaults hold and a save may create the file.
    case ReadStatus::Missing:
        break;
    case ReadStatus::Failed:
        keep_reason_ = "the file there could not be read, so it is kept as it is";
        log("Could not read choices file " + name + ": " + platform::error_text(read.error) +
            "; starting with the default choices and keeping the file as it is");
        break;
    case ReadStatus::NotAFile:
        keep_reason_ = "what is there is not a regular file, so it is kept as it is";
        log("Choices file " + name + " is not a regular file; starting with the default choices and keeping it as it is");
        break;
    case ReadStatus::TooLarge:
        problem = "larger than " + std::to_string(kMaxChoicesFileBytes) + " bytes";
        break;
    case ReadStatus::Read: {
        ParsedChoices parsed = parse_choices(read.bytes);
        if (parsed.choices) {
            kept_ = *parsed.choices;
            if (!parsed.ignored.empty()) {
                std::string values;
                for (const std::string& v : parsed.ignored) {
                    values += (values.empty() ? "" : ", ") + v;
                }
                log("Choices file " + name + ": ignored " + values + "; those choices keep their defaults");
            }
        } else if (parsed.version > kChoicesVersion) {
            keep_reason_ = "it was written by a later version of the game, so it is kept as it is";
            log("Choices file " + name + " was written by a later version of the game (version " +
                std::to_string(parsed.version) + "); starting with the default choices and keeping it as it is");
        } else {
            problem = parsed.problem;
        }
        break;
    }
    }
    if (!problem.empty()) {
        // The file itself goes aside (through a link, the file the link names): the next save
        // writes a fresh one where it was, and the link stays.
        const std::filesystem::path target = platform::link_target(file_);
        int error = 0;
        if (const auto aside = platform::set_aside(target, platform::kCorruptCopyLimit, error)) {
            log("Choices file " + name + " is corrupt (" + problem + "); moved it to " + aside->string() +
                " and starting with the default choices");
        } else {
            // The corrupt file is still in place, and without this reason the next save would
            // overwrite it.
            keep_reason_ = "the corrupt file there could not be moved aside, so it is kept as it is";
            log("Choices file " + name + " is corrupt (" + problem + ") and could not be moved aside (" +
                platform::error_text(error) + "); starting with the default choices and keeping the file as it is");
        }
    }
    // Done for every outcome, on the same resolved path save() writes to, and before this store
    // has made a save of its own.
    platform::remove_stale_temp_files(platform::link_target(file_));
}

std::string FileChoicesStore::save(const PlayerChoices& choices) {
    if (!keep_reason_.empty()) {
        return "Could not save the choices to " + file_.string() + ": " + keep_reason_;
    }
    const std::string bytes = format_choices(choices);
    // The link is followed at each save, so the file it names is replaced and not the link itself.
    const std::filesystem::path target = platform::link_target(file_);
    if (platform::file_holds(target, bytes)) {
        return "";
    }
    if (const std::string failed = platform::replace_file_durably(target, bytes); !failed.empty()) {
        return "Could not save the choices to " + file_.string() + ": " + failed;
    }
    ++writes_;
    return "";
}

// ---- what the player changed ------------------------------------------------------------------

namespace {

/// Every choice, once: marking, applying and asking walk the same list.
template <typename Changed, typename Visit>
void each_choice(Changed& changed, Visit visit) {
    // A choice left out of this list would never be marked, and so never saved. `Changed` is
    // deduced as const for any() and apply(), which lets one list serve reading and marking.
    visit(changed.mute, &PlayerChoices::mute);
    visit(changed.music, &PlayerChoices::music);
    visit(changed.effects, &PlayerChoices::effects);
    visit(changed.hints, &PlayerChoices::hints);
    visit(changed.gentle, &PlayerChoices::gentle);
    visit(changed.reduced_motion, &PlayerChoices::reduced_motion);
    visit(changed.text_size, &PlayerChoices::text_size);
    visit(changed.captions, &PlayerChoices::captions);
}

} // namespace

bool ChangedChoices::any() const {
    bool any = false;
    each_choice(*this, [&any](const bool& marked, auto) { any = any || marked; });
    return any;
}

void ChangedChoices::mark(const PlayerChoices& before, const PlayerChoices& after) {
    // Marks are never cleared. If a run starts with music at 30 from the command line and the
    // player moves it to 50 and back, music stays marked and 30 counts as the player's choice.
    each_choice(*this, [&](bool& marked, auto field) { marked = marked || !(before.*field == after.*field); });
}

PlayerChoices ChangedChoices::apply(PlayerChoices base, const PlayerChoices& from) const {
    // With mute false and music 80 in `base`, mute true and music 50 in `from`, and only music
    // marked, the result is mute false and music 50: a mute set for this run alone stays out of
    // the file.
    each_choice(*this, [&](const bool& marked, auto field) {
        if (marked) {
            base.*field = from.*field;
        }
    });
    return base;
}

// ---- the keeper -------------------------------------------------------------------------------

ChoicesKeeper::ChoicesKeeper(std::shared_ptr<const scenes::ChoicesBox> box, ChoicesStore& store,
                             platform::LogLineFn log, Writes writes)
    : box_(std::move(box)), store_(store), log_(std::move(log)), writes_(writes),
      seen_revision_(box_->revision()), seen_(box_->get()), on_file_(store.kept()) {
#ifdef __EMSCRIPTEN__
    writes_ = Writes::Here; // no threads in the page, and its writes go to memory
#endif
}

// The writer must be joined before its std::thread is destroyed, or the program would terminate;
// the store has to outlive this call.
ChoicesKeeper::~ChoicesKeeper() { stop(); }

void ChoicesKeeper::look() {
    // The revision is the cheap test that lets a still frame end here, before any choices are
    // compared or copied.
    if (box_->revision() == seen_revision_) {
        return;
    }
    seen_revision_ = box_->revision();
    const PlayerChoices& now = box_->get();
    changed_.mark(seen_, now);
    seen_ = now;
    unsaved_ = true;
}

void ChoicesKeeper::frame(double now) {
    // look() has no clock, so a moved revision tells frame() to restart the calm period. Changes
    // at 10.0 and 10.6 are saved by the first frame at 11.6 or later.
    const std::uint64_t before = seen_revision_;
    look();
    if (seen_revision_ != before) {
        last_change_ = now;
    }
    say_failures();
    if (unsaved_ && now - last_change_ >= kChoicesCalm) {
        flush();
    }
}

void ChoicesKeeper::flush() {
    // Picks up a change made since the last frame, which matters when flush() is called on its own
    // or from stop().
    look();
    if (!unsaved_) {
        return;
    }
    unsaved_ = false;
    // The base is what the store held at opening, and the marks gather over the whole run, so each
    // save is complete and may replace an earlier one not yet written.
    const PlayerChoices choices = changed_.apply(store_.kept(), box_->get());
    // After a failure on_file_ may hold choices that never reached the file, so equality proves
    // nothing and the save is handed out again.
    if (choices == on_file_ && last_failure_.empty()) {
        return; // the player went back to what the file holds
    }
    on_file_ = choices;
    hand_out(choices);
}

void ChoicesKeeper::hand_out(const PlayerChoices& choices) {
    if (writes_ == Writes::Here) {
        heard(store_.save(choices));
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        waiting_ = choices; // a newer save replaces one not taken yet
    }
    // Started on first need, so a run without changes has no writer thread. The save is already in
    // waiting_, which a new thread finds even if it misses the notification.
    if (!writer_.joinable()) {
        writer_ = std::thread([this] { write_loop(); });
    }
    wake_.notify_all();
}

void ChoicesKeeper::write_loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return waiting_ || closing_; });
        // A waiting save is looked at before closing_, so one handed over just before the close is
        // still written.
        if (!waiting_) {
            return; // closing, with everything written
        }
        // Emptying the slot lets hand_out() leave a newer save there while this one is being
        // written.
        const PlayerChoices choices = *std::exchange(waiting_, std::nullopt);
        // Set under the same lock that emptied the slot, so settle() cannot see both clear while a
        // save is under way.
        writing_ = true;
        // The lock is not held during the save, so a frame handing out choices does not wait for
        // the disk.
        lock.unlock();
        std::string failure = store_.save(choices);
        lock.lock();
        writing_ = false;
        wake_.notify_all(); // settle() may be waiting for this one
        // Success is pushed too, as an empty string, so heard() can notice a recovery. The lock is
        // held until the next wait, so a woken settle() finds this entry.
        failures_.push_back(std::move(failure));
    }
}

void ChoicesKeeper::heard(const std::string& failure) {
    // Once per failure: the same failure again, save after save, adds nothing.
    if (!failure.empty() && failure != last_failure_ && log_) {
        log_(failure);
    } else if (failure.empty() && !last_failure_.empty() && log_) {
        log_("Saved the choices again");
    }
    // Results "x", "x" and "" log "x" once and then the recovery. flush() also reads this to
    // decide on a retry.
    last_failure_ = failure;
}

void ChoicesKeeper::say_failures() {
    if (writes_ == Writes::Here) {
        return;
    }
    std::vector<std::string> heard_now;
    {
        const std::lock_guard lock(mutex_);
        // Swapping keeps the lock short, and the log function is called without it.
        heard_now.swap(failures_);
    }
    for (const std::string& failure : heard_now) {
        heard(failure);
    }
}

void ChoicesKeeper::settle() {
    // No thread means no save was ever handed to one, so there is nothing to wait for.
    if (writer_.joinable()) {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !waiting_ && !writing_; });
    }
    say_failures();
}

void ChoicesKeeper::stop() {
    // Comes before closing_ is set, so the last changes are in waiting_ when the writer is told to
    // end.
    flush();
    if (writer_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            closing_ = true;
        }
        wake_.notify_all();
        writer_.join();
    }
    // After the join no more results can arrive, so this logs the last of them.
    say_failures();
}

} // namespace app
