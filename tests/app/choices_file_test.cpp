// The player's choices file and its keeper: what is saved reads back the same; a broken file is
// one log line, goes aside, and the defaults hold; what the command line or the settings file say
// for one run is never written back unless the player changed that very choice; nothing is
// written when nothing changed; a held volume button saves once, when it is let go; a headless
// run reads no file it was not given; and the sound levels at start come from the file when
// nothing overrides them.

#include "app/game/front_ends.hpp"
#include "app/game/game_start.hpp"
#include "app/game/options.hpp"
#include "app/model/choices_file.hpp"
#include "platform/durable_file.hpp"
#include "tests/temp_folder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using app::ChoicesKeeper;
using app::FileChoicesStore;
using scenes::PlayerChoices;
using Captions = PlayerChoices::Captions;
using testing::HasSubstr;

// A file that is missing or can't be opened reads as "", the same as an empty one, so tests that
// care about the difference ask fs::exists as well. Binary mode keeps every byte as it is on the
// disk.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the caller's next line opens it. What the file held before is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

/// Log lines, kept.
struct Lines {
    std::vector<std::string> lines;
    platform::LogLineFn fn() {
        // The function points back to this object, so a Lines must outlive every store and keeper
        // it is given to. Each line is copied into a string because the view is only borrowed for
        // the call.
        return [this](std::string_view line) { lines.emplace_back(line); };
    }
};

// Every field is set, so one that the file forgets to write or read comes back as its default and
// breaks the comparison. A new field in PlayerChoices needs a line here to be covered.
PlayerChoices everything_changed() {
    PlayerChoices c;
    c.mute = true;
    c.music = 30;
    c.effects = 0;
    c.hints = false;
    c.gentle = true;
    c.reduced_motion = true;
    c.text_size = 150;
    c.captions = Captions::Off;
    return c;
}

// ---- the file ---------------------------------------------------------------------------------

TEST(ChoicesFile, WhatIsSavedReadsBackTheSameInTheNextRun) {
    // everything_changed() turns captions Off, so On needs a row of its own to show that it
    // survives the file too.
    PlayerChoices captions_on;
    captions_on.captions = Captions::On;
    captions_on.text_size = 125;
    const struct {
        const char* name;
        PlayerChoices choices;
    } rows[] = {{"the defaults", PlayerChoices{}},
                {"every choice away from its default", everything_changed()},
                {"captions on at 125 %", captions_on}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        tests::TempFolder dir("quillon-choices");
        const fs::path file = dir.path() / "quillon" / "choices.toml"; // its folder made by the save
        Lines log;
        {
            // An empty string means the save succeeded; otherwise the string says what went wrong.
            // The block ends this store before the next one opens the file, as one run ends before
            // another starts.
            FileChoicesStore store(file, log.fn());
            EXPECT_EQ(store.save(row.choices), "");
        }
        FileChoicesStore again(file, log.fn());
        EXPECT_EQ(again.kept(), row.choices);
        // Both stores log here, and the first was opened before the file or its folder existed, so
        // a missing file is not something to report.
        EXPECT_THAT(log.lines, testing::IsEmpty());
        EXPECT_THAT(read_bytes(file), testing::StartsWith("# quillon choices\nversion = 1\n"));
    }
}

TEST(ChoicesFile, ABrokenFileIsOneLineIsMovedAsideAndTheDefaultsHold) {
    const struct {
        const char* name;
        // A std::string and not a plain pointer, because the binary row starts with a zero byte:
        // its length of 10 is given by hand (three odd bytes and the seven letters of "version"),
        // or the text would end before it began. The row over the cap is 14 bytes too long but
        // otherwise good TOML with a good version, so only its size can be what is refused.
        std::string bytes;
        const char* said;
    } rows[] = {
        {"not TOML", "music = = 3\n", "not TOML at line 1"},
        {"no version", "music = 40\n", "no version number"},
        {"version 0", "version = 0\nmusic = 40\n", "no version of ours"},
        {"larger than the cap", "version = 1\n#" + std::string(app::kMaxChoicesFileBytes, 'x') + "\n",
         "larger than"},
        {"binary bytes", std::string("\x00\xff\x01version", 10), "not TOML"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        tests::TempFolder dir("quillon-choices");
        const fs::path file = dir.path() / "choices.toml";
        write_bytes(file, row.bytes);
        Lines log;
        FileChoicesStore store(file, log.fn());
        EXPECT_EQ(store.kept(), PlayerChoices{});
        // An ASSERT, since lines[0] is read next. One line has to carry both the reason and the
        // name the file was moved to.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_THAT(log.lines[0], HasSubstr(row.said));
        EXPECT_THAT(log.lines[0], HasSubstr("choices.toml.corrupt"));
        EXPECT_EQ(read_bytes(dir.path() / "choices.toml.corrupt"), row.bytes) << "kept aside as it was";
        EXPECT_FALSE(fs::exists(file));
        // The next save writes a fresh file where the broken one was.
        EXPECT_EQ(store.save(everything_changed()), "");
        // Read through a new store, so the answer comes from the disk and not from what the saving
        // store remembers. A null log function is accepted.
        EXPECT_EQ(FileChoicesStore(file, nullptr).kept(), everything_changed());
    }
}

// Version 2 is treated unlike version 0 in the test before: that file is moved aside and replaced,
// while this one may belong to a newer game and must stay usable by it. A folder in the file's
// place is likewise left alone. The price is that this run can't save, and save() says so.
TEST(ChoicesFile, AFileOfALaterGameOrNotAFileIsLeftAsItIsAndNeverSavedOver) {
    tests::TempFolder dir("quillon-choices");
    const fs::path later = dir.path() / "later.toml";
    write_bytes(later, "version = 2\nmusic = 10\n");
    const fs::path folder = dir.path() / "folder.toml";
    fs::create_directory(folder);
    for (const fs::path& file : {later, folder}) {
        SCOPED_TRACE(file.filename().string());
        Lines log;
        FileChoicesStore store(file, log.fn());
        EXPECT_EQ(store.kept(), PlayerChoices{});
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_THAT(log.lines[0], HasSubstr("keeping"));
        EXPECT_THAT(store.save(everything_changed()), HasSubstr("Could not save the choices"));
        EXPECT_FALSE(fs::exists(fs::path(file.string() + ".corrupt")));
    }
    // Checked after the loop, so the bytes have been through both the opening and the refused
    // save.
    EXPECT_EQ(read_bytes(later), "version = 2\nmusic = 10\n");
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST(ChoicesFile, AValueTheGameDoesNotTakeKeepsItsDefaultAndTheRestAreRead) {
    tests::TempFolder dir("quillon-choices");
    const fs::path file = dir.path() / "choices.toml";
    // Four values are refused, each in its own way: music is past its range, hints is a string
    // where a bool belongs, text_size is a number that is not offered, and captions is an unknown
    // word. Good values stand between and after them, so reading that stopped at the first bad one
    // would miss effects, gentle and reduced_motion.
    write_bytes(file, "version = 1\nmusic = 150\neffects = 40\nhints = \"no\"\ngentle = true\n"
                      "text_size = 110\ncaptions = \"loud\"\nreduced_motion = true\nfuture_key = 3\n");
    Lines log;
    FileChoicesStore store(file, log.fn());
    // Starts from the defaults, which is what the four refused values must come back as.
    PlayerChoices expected;
    expected.effects = 40;
    expected.gentle = true;
    expected.reduced_motion = true;
    EXPECT_EQ(store.kept(), expected);
    ASSERT_EQ(log.lines.size(), 1u) << "one line for the file";
    for (const char* named : {"music = 150", "hints = 'no'", "text_size = 110", "captions = 'loud'"}) {
        EXPECT_THAT(log.lines[0], HasSubstr(named));
    }
    EXPECT_THAT(log.lines[0], testing::Not(HasSubstr("future_key"))) << "a later game's key is no fault";
    EXPECT_TRUE(fs::exists(file)) << "not set aside";
}

TEST(ChoicesFile, SavingWhatTheFileHoldsWritesNothing) {
    tests::TempFolder dir("quillon-choices");
    const fs::path file = dir.path() / "choices.toml";
    FileChoicesStore store(file, nullptr);
    ASSERT_EQ(store.save(everything_changed()), "");
    EXPECT_EQ(store.writes(), 1);
    const fs::file_time_type written = fs::last_write_time(file);
    // The file's time is moved an hour back so that a second write would show clearly, even where
    // the file system's clock is too coarse to tell two quick saves apart.
    fs::last_write_time(file, written - std::chrono::hours(1));
    EXPECT_EQ(store.save(everything_changed()), "");
    EXPECT_EQ(store.writes(), 1);
    EXPECT_EQ(fs::last_write_time(file), written - std::chrono::hours(1)) << "the file not touched";
}

// ---- the keeper ------------------------------------------------------------------------------

/// A box watched by a keeper writing on the test's thread into a file of its own.
struct Kept {
    // `held` is what the file says and `in_force` is what the box starts with; they differ when a
    // flag or the settings file overrides the player's file. An empty `held` makes no file at all.
    explicit Kept(const std::string& held = "", PlayerChoices in_force = PlayerChoices{},
                  ChoicesKeeper::Writes writes = ChoicesKeeper::Writes::Here)
        : dir("quillon-keeper"), file(dir.path() / "choices.toml") {
        if (!held.empty()) {
            write_bytes(file, held);
        }
        // The order here matters. The store takes in the file when it is made, so the bytes are
        // written first. The box is set before the keeper is made, so `in_force` is the keeper's
        // starting point and not a change by the player.
        store.emplace(file, log.fn());
        box->set(in_force);
        keeper.emplace(box, *store, log.fn(), writes);
    }
    // Reads with a new store each time, so it sees the disk and not the memory of the store under
    // test. With no file there it returns the defaults.
    PlayerChoices on_disk() const { return FileChoicesStore(file, nullptr).kept(); }
    /// The player changes one choice, as the settings panel does.
    template <typename Change>
    void player(Change change) {
        PlayerChoices c = box->get();
        change(c);
        box->set(c);
    }

    // The order of the members matters: `file` is built from `dir`, and the keeper works with the
    // log, the store and the box above it. Members are destroyed from the last to the first, so
    // the keeper goes before anything it uses and the folder goes last.
    tests::TempFolder dir;
    fs::path file;
    Lines log;
    std::optional<FileChoicesStore> store;
    std::shared_ptr<scenes::ChoicesBox> box = std::make_shared<scenes::ChoicesBox>();
    std::optional<ChoicesKeeper> keeper;
};

TEST(ChoicesKeeper, AnOverrideForOneRunIsNotWrittenBackUnlessThePlayerChangedThatChoice) {
    const std::string held = "version = 1\nmusic = 40\neffects = 70\nhints = true\n";
    // In force for this run: --music-volume 0.2 and --no-hints over the file's.
    PlayerChoices in_force;
    in_force.music = 20;
    in_force.effects = 70;
    in_force.hints = false;
    {
        Kept k(held, in_force);
        // Only effects moves away from what was in force, so only effects is put over the file's
        // choices: 50 from the player, with music 40 and hints true still from the file.
        k.player([](PlayerChoices& c) { c.effects = 50; });
        k.keeper->stop();
        const PlayerChoices saved = k.on_disk();
        EXPECT_EQ(saved.effects, 50) << "the player's change";
        EXPECT_EQ(saved.music, 40) << "the flag's level stays the run's";
        EXPECT_TRUE(saved.hints) << "--no-hints stays the run's";
    }
    {
        Kept k(held, in_force);
        k.player([](PlayerChoices& c) { c.music = 60; });
        k.keeper->stop();
        EXPECT_EQ(k.on_disk().music, 60) << "the player moved the very choice the flag set";
        EXPECT_TRUE(k.on_disk().hints);
    }
    {
        // Set to what the flag already gave: the player chose it, so it is the file's now.
        Kept k(held, in_force);
        // The file says 40, the flag gave 20, and the player goes to 30 and back to 20. The box
        // ends where it began, so comparing only the start with the end would leave 40 in the
        // file. The frame after each step lets the keeper see the music move.
        k.player([](PlayerChoices& c) { c.music = 30; });
        k.keeper->frame(0.0);
        k.player([](PlayerChoices& c) { c.music = 20; });
        k.keeper->frame(0.1);
        k.keeper->stop();
        EXPECT_EQ(k.on_disk().music, 20);
    }
}

TEST(ChoicesKeeper, NothingIsWrittenWhenNothingChangedOrThePlayerWentBack) {
    // The first line is the player's own comment. A save writes its own heading, so any rewrite
    // would show in the bytes even if the choices came out the same.
    const std::string held = "# as the player wrote it\nversion = 1\nmusic = 40\n";
    {
        // The box holds the defaults here while the file says music 40. That difference alone is
        // not a change by the player and must not cause a write.
        Kept k(held);
        // 300 frames at 60 a second are five seconds, well past the calm after which a change
        // would be saved.
        for (int f = 0; f < 300; ++f) {
            k.keeper->frame(f / 60.0);
        }
        k.keeper->stop();
        EXPECT_EQ(read_bytes(k.file), held) << "an unchanged run leaves the file as it was";
        EXPECT_EQ(k.store->writes(), 0);
    }
    {
        PlayerChoices from_file;
        from_file.music = 40;
        Kept k(held, from_file);
        k.player([](PlayerChoices& c) { c.gentle = true; });
        k.keeper->frame(0.1);
        k.player([](PlayerChoices& c) { c.gentle = false; });
        k.keeper->frame(0.2);
        // This frame is long past the calm, so a save still waiting would happen now. None does,
        // because gentle is back to what the file already gives.
        k.keeper->frame(5.0);
        k.keeper->stop();
        EXPECT_EQ(read_bytes(k.file), held);
    }
    {
        Kept k; // no file: a run that changed nothing makes none
        k.keeper->stop();
        EXPECT_FALSE(fs::exists(k.file));
    }
}

TEST(ChoicesKeeper, AHeldVolumeButtonSavesOnceASecondAfterItIsLetGo) {
    Kept k;
    // The music button repeats every 0.1 s for 0.9 s, then the player lets go.
    double t = 0;
    for (int repeat = 0; repeat < 10; ++repeat, t += 0.1) {
        k.player([](PlayerChoices& c) { c.music -= 10; });
        k.keeper->frame(t);
        // Five more frames fill the gap before the next repeat. The last is at t + 0.083, below t
        // + 0.1, so the time given to the keeper never runs backwards.
        for (int f = 1; f < 6; ++f) {
            k.keeper->frame(t + f / 60.0);
        }
    }
    EXPECT_EQ(k.store->writes(), 0) << "nothing while the button repeats";
    // The loop adds 0.1 once more after its last press, so t is 1.0 here and the last change was
    // at 0.9. The calm is counted from that change; counted from the first, at 0, the save would
    // already have happened by the next check.
    const double let_go = t - 0.1;
    k.keeper->frame(let_go + app::kChoicesCalm - 0.02);
    EXPECT_EQ(k.store->writes(), 0);
    k.keeper->frame(let_go + app::kChoicesCalm);
    EXPECT_EQ(k.store->writes(), 1);
    EXPECT_EQ(k.on_disk().music, 0);
    for (double later = let_go + 1.1; later < let_go + 5; later += 0.5) {
        // Later frames and the final stop() find nothing new, so neither adds a second write.
        k.keeper->frame(later);
    }
    k.keeper->stop();
    EXPECT_EQ(k.store->writes(), 1) << "once";
}

TEST(ChoicesKeeper, StopSavesWhatTheLastSecondChangedAndTheWriterThreadEndsFirst) {
    Kept k("", PlayerChoices{}, ChoicesKeeper::Writes::OnThread);
    k.player([](PlayerChoices& c) { c.reduced_motion = true; });
    // The first frame notices the change at 0.0 and the second comes only half a second later, so
    // the save is still pending when stop() is called.
    k.keeper->frame(0.0);
    k.keeper->frame(0.5);
    EXPECT_FALSE(fs::exists(k.file)) << "not calm yet";
    k.keeper->stop();
    // Read straight after stop() with no waiting, so the test fails if stop() returns while the
    // writer thread is still at work.
    EXPECT_TRUE(k.on_disk().reduced_motion) << "written before stop() returned";
    k.keeper->stop(); // twice is harmless
}

TEST(ChoicesKeeper, AFailedSaveIsOneLineOnTheCallersThreadAndIsTriedAgain) {
    tests::TempFolder dir("quillon-keeper");
    const fs::path folder = dir.path() / "folder";
    fs::create_directory(folder);
    const fs::path file = folder / "choices.toml";
    std::vector<std::thread::id> threads;
    std::vector<std::string> lines;
    // Notes the thread of every line beside its text. The saves run on the writer's thread, so a
    // line logged from there would carry another id.
    const platform::LogLineFn log = [&](std::string_view line) {
        threads.push_back(std::this_thread::get_id());
        lines.emplace_back(line);
    };
    // The store is opened while its place is still free. Opened on a folder, it would refuse to
    // save for the whole run, and the recovery at the end could not be tested.
    FileChoicesStore store(file, log);
    auto box = std::make_shared<scenes::ChoicesBox>();
    ChoicesKeeper keeper(box, store, log, ChoicesKeeper::Writes::OnThread);
    // The file's place is taken by a folder now: every save fails until it goes.
    fs::create_directory(file);
    PlayerChoices c;
    c.music = 50;
    box->set(c);
    // The first frame notices the change and the second, two seconds on, is past the calm, so the
    // save is tried. settle() comes before the next change so that the two attempts stay separate.
    keeper.frame(0);
    keeper.frame(2);
    keeper.settle();
    c.music = 40;
    box->set(c);
    keeper.frame(2.1);
    keeper.frame(4);
    keeper.settle();
    // The folder is empty, so remove() can take it away, and the save made by stop() finds its
    // place free again.
    fs::remove(file);
    c.music = 30;
    box->set(c);
    keeper.stop();
    // Two saves failed and one succeeded, yet there are two lines: the second failure adds nothing
    // to the first, and the success is reported because a failure came before it.
    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    EXPECT_THAT(lines[0], HasSubstr("Could not save the choices"));
    EXPECT_EQ(lines[1], "Saved the choices again");
    for (const std::thread::id id : threads) {
        EXPECT_EQ(id, std::this_thread::get_id()) << "logged where the engine's log may be written";
    }
    EXPECT_EQ(FileChoicesStore(file, nullptr).kept().music, 30);
}

// ---- the start --------------------------------------------------------------------------------

/// Sets an environment variable for a test's length.
class Environment {
public:
    // Only the pointer to the name is kept, so it must outlive this object; the tests pass string
    // literals. The old value is copied before the variable is set, because setenv may change the
    // memory that getenv pointed to.
    Environment(const char* name, const std::string& value) : name_(name) {
        if (const char* was = std::getenv(name)) {
            was_ = was;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~Environment() {
        // A variable that was not set before is removed and not left empty, since a program can
        // tell the two apart.
        if (was_) {
            ::setenv(name_, was_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> was_;
};

app::Options options_of(std::vector<std::string> args) {
    app::ParseResult parsed = app::parse_options(args);
    EXPECT_TRUE(parsed.options) << parsed.output;
    // Arguments that don't parse fail the test above, and the default options let it run on to its
    // end instead of reading an empty optional.
    return parsed.options.value_or(app::Options{});
}

TEST(ChoicesStart, AHeadlessRunReadsOnlyTheFileItIsGiven) {
    tests::TempFolder dir("quillon-choices");
    // Set before any path is asked for, so the player's folder is inside the temporary one and the
    // real one of whoever runs the tests stays out of it.
    const Environment config("XDG_CONFIG_HOME", dir.path().string());
    const fs::path player = dir.path() / "quillon" / "choices.toml";
    // An empty path means that no choices file is used. Autoplay counts as headless even on the
    // terminal. --prefs gives the choices a place beside it only where a player is present, while
    // --choices is obeyed everywhere.
    const struct {
        const char* name;
        std::vector<std::string> args;
        app::Frontend frontend;
        fs::path expected;
    } rows[] = {
        {"headless", {"--seed", "1"}, app::Frontend::Headless, {}},
        {"headless with --prefs", {"--prefs", "/tmp/p"}, app::Frontend::Headless, {}},
        {"autoplay on the terminal", {"--autoplay", "1"}, app::Frontend::Terminal, {}},
        {"headless with --choices", {"--choices", "/tmp/c.toml"}, app::Frontend::Headless, "/tmp/c.toml"},
        {"the terminal", {}, app::Frontend::Terminal, player},
        {"the window", {}, app::Frontend::Window, player},
        {"the window with --prefs", {"--prefs", "/tmp/p"}, app::Frontend::Window, "/tmp/p.choices.toml"},
        {"the window with --choices", {"--choices", "/tmp/c.toml"}, app::Frontend::Window, "/tmp/c.toml"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        app::Options o = options_of(row.args);
        // Set by hand, as none of the rows names a front end in its arguments.
        o.frontend = row.frontend;
        EXPECT_EQ(app::choices_path(o), row.expected);
    }
}

TEST(ChoicesStart, AHeadlessRunLeavesThePlayersFileUnread) {
    // A broken file would be moved aside, with a line in the log, by any run that read it.
    tests::TempFolder dir("quillon-choices");
    const Environment config("XDG_CONFIG_HOME", dir.path().string());
    fs::create_directories(dir.path() / "quillon");
    const fs::path player = dir.path() / "quillon" / "choices.toml";
    // Broken on purpose: a good file could be read without leaving a trace, while this one would
    // be moved aside and logged.
    const std::string held = "music = = broken\n";
    write_bytes(player, held);
    testing::internal::CaptureStdout();
    const int status = app::run(options_of({"--frontend", "headless", "--seed", "1", "--frames", "30", "--log",
                                            (dir.path() / "log").string()}));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_bytes(player), held);
    EXPECT_FALSE(fs::exists(dir.path() / "quillon" / "choices.toml.corrupt"));
    // The first letter is left out so that both "Choices" and "choices" are found.
    EXPECT_EQ(read_bytes(dir.path() / "log").find("hoices"), std::string::npos);
}

/// Services that keep the choices in a given store, and nothing else.
class ChoicesServices final : public app::GameServices {
public:
    explicit ChoicesServices(const fs::path& file) : file_(file) {}
    app::SettingsResult settings() override { return settings_; }
    std::unique_ptr<platform::PrefsStore> prefs(const platform::LogLineFn&) override {
        return std::make_unique<platform::MemoryPrefsStore>();
    }
    std::unique_ptr<app::RecordStore> record(const platform::LogLineFn&) override {
        return std::make_unique<app::MemoryRecordStore>();
    }
    std::unique_ptr<platform::WebClient> web_client(const scenes::GameSettings&,
                                                    const platform::LogLineFn&) override {
        return nullptr;
    }
    std::unique_ptr<app::ChoicesStore> choices(const platform::LogLineFn& log) override {
        return std::make_unique<FileChoicesStore>(file_, log);
    }
    // Saves happen on the test's own thread, so there is no writer thread to wait for.
    ChoicesKeeper::Writes choice_writes() const override { return ChoicesKeeper::Writes::Here; }

    // Public so that a test can fill it in before start_game() asks for the settings.
    app::SettingsResult settings_;

private:
    fs::path file_;
};

TEST(ChoicesStart, TheBoxHoldsTheFilesChoicesWithTheFlagsAndSettingsOverThem) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::optional<float> settings_music;
        std::optional<bool> settings_hints;
        bool mute;
        int music;
        // The level the sound gets, kept apart from the whole-number choice beside it: 0.35 on the
        // command line is 35 in the box and 0.35 in the sound.
        float music_level;
        int effects;
        bool hints;
    } rows[] = {
        {"the file's", {}, {}, {}, false, 40, 0.4f, 70, false},
        {"--music-volume over the file, exact", {"--music-volume", "0.35"}, {}, {}, false, 35, 0.35f, 70, false},
        {"the settings file over the file", {}, 0.9f, true, false, 90, 0.9f, 70, true},
        {"the flag over the settings file", {"--music-volume", "0.1"}, 0.9f, {}, false, 10, 0.1f, 70, false},
        {"--mute", {"--mute"}, {}, {}, true, 40, 0.4f, 70, false},
        {"--no-hints over settings' hints", {"--no-hints"}, {}, true, false, 40, 0.4f, 70, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        tests::TempFolder dir("quillon-choices");
        const fs::path file = dir.path() / "choices.toml";
        const std::string held = "version = 1\nmusic = 40\neffects = 70\nhints = false\ngentle = true\n";
        write_bytes(file, held);
        ChoicesServices services(file);
        services.settings_.sound.music_volume = row.settings_music;
        services.settings_.hints = row.settings_hints;
        platform::Engine engine;
        engine.set_log_sink(std::make_unique<platform::NullLogSink>());
        std::vector<std::string> args = row.args;
        args.insert(args.end(), {"--seed", "3"});
        app::Options options = options_of(args);
        options.frontend = app::Frontend::Headless;
        {
            app::Game game = app::start_game(engine, options, services);
            const PlayerChoices& in_force = game.choices->get();
            EXPECT_EQ(in_force.mute, row.mute);
            EXPECT_EQ(in_force.music, row.music);
            EXPECT_EQ(in_force.effects, row.effects);
            EXPECT_EQ(in_force.hints, row.hints);
            EXPECT_TRUE(in_force.gentle) << "the file's own, with nothing over it";
            EXPECT_EQ(game.sound.mute, row.mute);
            // Compared exactly, so a level from a flag has to arrive as the very float it was
            // parsed to. The effects below come from the whole number 70 and are allowed a
            // rounding difference.
            EXPECT_EQ(game.sound.music, row.music_level);
            EXPECT_FLOAT_EQ(game.sound.effects, 0.7f);
            // The same object and not an equal copy: a change made through the scenes' settings
            // has to reach the box the game holds.
            EXPECT_EQ(game.choices.get(), game.settings.settings.choices.get()) << "the scenes' box";
            ASSERT_TRUE(game.keeper);
            // stop() is where a waiting save would be written, so the bytes are compared only
            // after it and after the game is gone.
            game.keeper->stop();
        }
        EXPECT_EQ(read_bytes(file), held) << "what was in force for the run is not written back";
    }
}

} // namespace
