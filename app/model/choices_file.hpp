#pragma once
// Where the player's choices outlive a run: a small TOML file of the game's own, written with the
// preferences' durability (the whole file replaced atomically, and not at all when it already
// holds those bytes) and read with the same guards (regular files only, without blocking, a size
// cap). A broken file gets one log line, is moved aside as a corrupt preferences file is, and the
// defaults hold; one that cannot be read, is not a regular file or is of a later version is left
// as it is and never saved over.
//
//   # quillon choices
//   version = 1
//   mute = false
//   music = 100              # percent, 0 to 100
//   effects = 100            # percent, 0 to 100
//   hints = true
//   gentle = false
//   reduced_motion = false
//   text_size = 100          # 100, 125 or 150
//   captions = "auto"        # "auto", "on" or "off"
//
// A key missing, or of a value the game does not take, keeps its default (the value is named in
// the one line the file's problems get); an unknown key is ignored, so a later game's choices do
// not break an older one.
//
// The keeper is the other half: what the command line and the settings file say for one run is
// in force in the box but is no choice of the player's. So the keeper saves only the choices the
// player changed during the run over what the file held, and does it at a calm moment: once
// the box has been still for a second (a volume button held down saves once), and at stop.
// Natively the write (two syncs of the disk) happens on a thread of its own, never in a frame.

#include "platform/prefs_store.hpp"
#include "scenes/player_choices.hpp"

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace app {

/// The layout the game writes and the newest it reads.
inline constexpr int kChoicesVersion = 1;
/// A larger choices file is not ours; it counts as broken without being parsed.
inline constexpr std::size_t kMaxChoicesFileBytes = std::size_t{64} << 10;
/// The box must have been still this long before the keeper saves what moved.
inline constexpr double kChoicesCalm = 1.0; // seconds of engine time

/// Pure: the bytes of a choices file holding `choices`.
std::string format_choices(const scenes::PlayerChoices& choices);

/// What a choices file's bytes hold, or why they are not a choices file of ours.
struct ParsedChoices {
    std::optional<scenes::PlayerChoices> choices; ///< nullopt: not ours (`problem` says why)
    int version = 0;                              ///< a later version than ours leaves `choices` empty
    std::string problem;
    /// Values the game does not take, each keeping its key's default ("music = 55").
    std::vector<std::string> ignored;
};
/// Pure: reads the bytes of a choices file.
ParsedChoices parse_choices(std::string_view bytes);

/// Where the choices are kept.
class ChoicesStore {
public:
    virtual ~ChoicesStore() = default;
    /// The choices the store held when it was opened: the defaults when there were none.
    virtual const scenes::PlayerChoices& kept() const = 0;
    /// Keeps `choices`; "" when done (or pending a confirmation the store waits for), else why
    /// not. May be called from a thread other than the one that made the store, one call at a
    /// time.
    virtual std::string save(const scenes::PlayerChoices& choices) = 0;
};

/// The choices in one file, read at construction (logging through `log`, on that thread).
class FileChoicesStore final : public ChoicesStore {
public:
    FileChoicesStore(std::filesystem::path file, const platform::LogLineFn& log);
    const scenes::PlayerChoices& kept() const override { return kept_; }
    /// Writes nothing when the file already holds these bytes.
    std::string save(const scenes::PlayerChoices& choices) override;
    const std::filesystem::path& file() const { return file_; }
    /// How many times save() replaced the file.
    int writes() const { return writes_; }

private:
    std::filesystem::path file_;
    scenes::PlayerChoices kept_;
    std::string keep_reason_; ///< why saves must not replace the file; empty when they may
    int writes_ = 0;
};

/// The choices the player changed, by choice: what the keeper writes over the file's.
struct ChangedChoices {
    bool mute = false, music = false, effects = false, hints = false, gentle = false,
         reduced_motion = false, text_size = false, captions = false;
    bool any() const;
    /// Marks each choice that differs between `before` and `after`.
    void mark(const scenes::PlayerChoices& before, const scenes::PlayerChoices& after);
    /// `base` with the marked choices taken from `from`.
    scenes::PlayerChoices apply(scenes::PlayerChoices base, const scenes::PlayerChoices& from) const;
};

/// Keeps the box's changes in a store; see the top of this file. One per run.
class ChoicesKeeper {
public:
    enum class Writes {
        Here,     ///< on the caller's thread (the page, where a write is into memory; tests)
        OnThread, ///< on a writer thread of the keeper's own (where a write syncs a disk)
    };
    /// Watches `box` from now on: what it holds now is the start, changed by nobody.
    ChoicesKeeper(std::shared_ptr<const scenes::ChoicesBox> box, ChoicesStore& store,
                  platform::LogLineFn log, Writes writes = Writes::OnThread);
    ~ChoicesKeeper();
    ChoicesKeeper(const ChoicesKeeper&) = delete;
    ChoicesKeeper& operator=(const ChoicesKeeper&) = delete;

    /// Once a frame, with the engine's time: notes what the player changed and, once the box
    /// has been still for kChoicesCalm, saves it. Cheap when nothing moved.
    void frame(double now);
    /// Saves what is still unsaved now (the page going away), without waiting for the write.
    void flush();
    /// flush(), then waits for the writes to end (the end of a run). Safe to call twice.
    void stop();
    /// Waits until the writer has written every save handed to it so far, and says what failed.
    void settle();

    /// What the file holds after the saves handed out so far: the file's, with the player's
    /// changes over it.
    const scenes::PlayerChoices& on_file() const { return on_file_; }

private:
    void look();
    void hand_out(const scenes::PlayerChoices& choices);
    void write_loop();
    void heard(const std::string& failure);
    void say_failures();

    std::shared_ptr<const scenes::ChoicesBox> box_;
    ChoicesStore& store_;
    platform::LogLineFn log_;
    Writes writes_;
    std::uint64_t seen_revision_;
    scenes::PlayerChoices seen_;
    ChangedChoices changed_;
    scenes::PlayerChoices on_file_;
    bool unsaved_ = false;
    double last_change_ = 0;
    std::string last_failure_;

    // The writer thread, started at the first save handed to it.
    std::thread writer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<scenes::PlayerChoices> waiting_; ///< the newest save not taken yet
    std::vector<std::string> failures_;            ///< what the writer heard, for the caller's log
    bool writing_ = false;
    bool closing_ = false;
};

} // namespace app
