// The record file: any quiz title and question text kept as they are, what is not a record of
// ours told apart, a bad file moved aside or kept as it is and never replaced, a record still in
// old preferences moved into its file once (a kill between the two saves losing nothing, the
// record file winning where both hold a quiz), and --stats reading every file as the game does,
// without blocking and without changing anything.

#include "app/model/record.hpp"
#include "app/model/record_store.hpp"
#include "platform/prefs_store.hpp"
#include "tests/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using app::QuizRecord;
using app::Record;

/// This file's own scratch folder.
class TempFolder : public tests::TempFolder {
public:
    TempFolder() : tests::TempFolder("quillon-record-file") {}
};

// Binary mode keeps the bytes exactly as given, and truncation drops any older content, so tests
// can compare files byte for byte. The stream closes on return, so a store opened next sees the
// whole text.
void write_file(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that is missing or cannot be opened reads as an empty string, the same as a file of 0
// bytes; tests that care about the difference ask fs::exists.
std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Equals what a record file holding just `played = n` for a quiz reads as, so tests can compare a
// hand-written file with it directly.
QuizRecord played(int rounds) {
    return {.played = rounds, .won = 0, .best_score = 0, .streak = 0, .best_streak = 0, .questions = {}};
}

// A round trip: the record is built in memory, formatted, parsed again and compared, so a text
// that is quoted or escaped wrongly on either side shows up as a difference.
TEST(RecordFile, KeysAnyQuizAndAnyQuestionTextAndReadsBackWhatItWrote) {
    app::KeptRecord kept;
    kept.record.at("math") = {.played = 2, .won = 1, .best_score = 6, .streak = 1, .best_streak = 1,
                              .questions = {{"6 x 7 =", {2, 0}}}};
    // A lesson from a file: a free title, and texts with quotes, a newline, '=', '#' and more
    // than ASCII.
    const std::string title = "Les fleuves d'Europe: \"\xce\x95\xce\xbb\xce\xbb\xce\xac\xce\xb4\xce\xb1\" = [ok]";
    // The title is a new key, so it is added with []; "math" above is reached with at(), which
    // throws unless a fresh KeptRecord already has that quiz.
    kept.record[title] = {.played = 1, .won = 0, .best_score = 3, .streak = 0, .best_streak = 0,
                          .questions = {{"O\xc3\xb9 coule\nla Loire ?", {1, 1}}, {"a = b # c", {1, 0}}}};
    kept.held = {"math", title};
    const std::string bytes = app::format_record(kept);
    // The version has to come before the first table: in TOML, a key written after a table header
    // belongs to that table.
    EXPECT_TRUE(bytes.starts_with("# quillon record\nversion = 1\n")) << bytes;
    EXPECT_EQ(bytes.find("capitals"), std::string::npos) << "a quiz never played takes no room\n" << bytes;
    const app::ParsedRecord back = app::parse_record(bytes);
    // Fatal on failure, since the lines below dereference back.kept.
    ASSERT_TRUE(back.kept) << back.problem << "\n" << bytes;
    EXPECT_EQ(back.kept->record, kept.record);
    EXPECT_EQ(back.kept->held, kept.held);
}

// Each bad value is mended by itself and the rest of the file still counts. Fields are not checked
// against each other: won stays 3 though played has become 0.
TEST(RecordFile, HandEditedNonsenseReadsAsNoneAndTheBestScoreStaysWithinARound) {
    // Traced: played -5 becomes 0, best_score 40 is cut to 7, a streak given as text and one of
    // 1.5 become 0, and the unknown key colour is passed over. Under questions, asked -1 becomes 0
    // beside a right of 2 that is kept, while "9 - 5 =" is dropped because 3 is not a table.
    const app::ParsedRecord parsed = app::parse_record(
        "version = 1\n"
        "[quizzes.math]\nplayed = -5\nwon = 3\nbest_score = 40\nstreak = \"two\"\nbest_streak = 1.5\n"
        "colour = \"red\"\n"
        "[quizzes.math.questions]\n\"6 x 7 =\" = { asked = -1, right = 2 }\n\"9 - 5 =\" = 3\n");
    ASSERT_TRUE(parsed.kept) << parsed.problem;
    const QuizRecord r = parsed.kept->record.at("math");
    EXPECT_EQ(r.played, 0);
    EXPECT_EQ(r.won, 3);
    EXPECT_EQ(r.best_score, 7);
    EXPECT_EQ(r.streak, 0);
    EXPECT_EQ(r.best_streak, 0);
    EXPECT_EQ(r.questions, (std::map<std::string, app::QuestionTally>{{"6 x 7 =", {0, 2}}}));
}

// A refused file still reports the version it claims where one could be read, and 0 otherwise.
// That keeps a later game's file (version 2, nothing kept) apart from a corrupt one.
TEST(RecordFile, WhatIsNotARecordOfOursIsToldApart) {
    struct Row {
        const char* name;
        const char* bytes;
        bool ours;
        int version;
    };
    // The old preferences are valid TOML, a comment and a dotted key, so it is the absent version
    // that refuses them. Zero bytes are the exception to that rule: they count as an empty record
    // of version 1.
    const Row rows[] = {
        {"no quizzes yet", "version = 1\n", true, 1},
        {"not TOML", "version = 1\n[quizzes.math\n", false, 0},
        {"no version", "[quizzes.math]\nplayed = 1\n", false, 0},
        {"a version that is text", "version = \"1\"\n", false, 0},
        {"version 0", "version = 0\n", false, 0},
        {"a later version", "version = 2\n[quizzes.math]\nplayed = 1\n", false, 2},
        {"quizzes not a table", "version = 1\nquizzes = 3\n", false, 1},
        {"old preferences", "# quillon preferences 1\nRecord.math.played=2\n", false, 0},
        {"invalid UTF-8", "version = 1\n[quizzes.\"\xff\"]\n", false, 0},
        {"0 bytes: an empty record", "", true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const app::ParsedRecord parsed = app::parse_record(row.bytes);
        EXPECT_EQ(parsed.kept.has_value(), row.ours) << parsed.problem;
        EXPECT_EQ(parsed.version, row.version);
        EXPECT_EQ(parsed.problem.empty(), row.ours) << parsed.problem;
    }
}

TEST(RecordFile, EachPreferencesFileHasItsOwnRecordFile) {
    const fs::path data = fs::path("data-home") / "quillon";
    // With false the record is record.toml in the preferences' folder; with true its name is built
    // from the preferences file's own, so "prefs" gives "prefs.record.toml" and two runs sharing a
    // folder do not share a record.
    EXPECT_EQ(app::record_path_for(data / "preferences", false), data / "record.toml");
    const fs::path run = fs::path("run-a") / "prefs";
    EXPECT_EQ(app::record_path_for(run, true), fs::path("run-a") / "prefs.record.toml");
    EXPECT_NE(app::record_path_for("a", true), app::record_path_for("b", true));
}

/// A folder with a preferences file and its record file, and the stores' log lines.
class RecordFiles : public ::testing::Test {
protected:
    fs::path prefs() const { return folder_.path() / "preferences"; }
    fs::path record() const { return app::record_path_for(prefs(), true); }
    // The callback holds a pointer to the fixture, so a store given it must not log after the test
    // ends. Each line is copied, as the view may not outlive the call.
    platform::LogLineFn logger() {
        return [this](std::string_view line) { log.emplace_back(line); };
    }

    TempFolder folder_;
    std::vector<std::string> log;
};

/// Preferences as the version before the record file left them: math played twice (question
/// "6 x 7 =" asked twice), countries once.
const char* const kOldPrefs =
    "# quillon preferences 1\n"
    "Character=2\n"
    "Record.countries.played=1\n"
    "Record.countries.streak=0\n"
    "Record.math.best_score=6\n"
    "Record.math.best_streak=1\n"
    "Record.math.played=2\n"
    "Record.math.q0095e113.asked=2\n"
    "Record.math.streak=1\n"
    "Record.math.won=1\n"
    "Rewards=-15\n";
// kOldPrefs without its Record lines: a move must take out all of those and leave the other
// settings byte for byte.
const char* const kNewPrefs = "# quillon preferences 1\nCharacter=2\nRewards=-15\n";

/// What kOldPrefs holds.
Record old_record() {
    // Starts from the empty record so that quizzes the preferences do not mention compare equal
    // too. The question has no "right" key in kOldPrefs, hence its tally of {2, 0}.
    Record r = app::empty_record();
    r.at("math") = {.played = 2, .won = 1, .best_score = 6, .streak = 1, .best_streak = 1,
                    .questions = {{"6 x 7 =", {2, 0}}}};
    r.at("countries") = played(1);
    return r;
}

/// A start of the game on these files, as far as the stores go.
Record start(const fs::path& prefs_file, const fs::path& record_file, const platform::LogLineFn& log) {
    // Both stores read their files before the move begins. They are gone when this returns, so a
    // second call reads everything from disk again, as a new process would.
    platform::FilePrefsStore prefs(prefs_file, log);
    app::FileRecordStore record(record_file, log);
    app::migrate_record(prefs, record, log);
    return record.record();
}

TEST_F(RecordFiles, ARecordInOldPreferencesMovesIntoItsFileOnce) {
    // The old keys hold an id in place of the question's text. If question_id gave another id for
    // this text, the tally under q0095e113 could not be matched to its question and the
    // comparisons below would fail for that reason alone.
    ASSERT_EQ(app::question_id("6 x 7 ="), "0095e113");
    write_file(prefs(), kOldPrefs);
    // Has to come before the first start, which takes the old keys out of the preferences.
    EXPECT_EQ(app::read_record_for_stats(prefs(), record()), old_record()) << "--stats reads the old keys";
    EXPECT_FALSE(fs::exists(record())) << "--stats changes nothing on disk";
    EXPECT_EQ(read_text(prefs()), kOldPrefs);

    EXPECT_EQ(start(prefs(), record(), logger()), old_record());
    EXPECT_EQ(read_text(prefs()), kNewPrefs);
    // A new store reads the file again, so this checks what reached the disk and not what the
    // first store had in memory.
    EXPECT_EQ(app::FileRecordStore(record(), logger()).record(), old_record());
    EXPECT_EQ(log, (std::vector<std::string>{"Moved the record of 2 quizzes out of the preferences into its own file"}));

    const std::string kept = read_text(record());
    log.clear();
    EXPECT_EQ(start(prefs(), record(), logger()), old_record());
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(read_text(record()), kept) << "a second start has nothing to move";
}

TEST_F(RecordFiles, AStartKilledBetweenTheTwoSavesLosesNothingAndTheNextFinishesTheMove) {
    write_file(prefs(), kOldPrefs);
    // The first start saved the record file and was killed before it rewrote the preferences.
    {
        // This store is used just to list the quizzes the old keys hold. It is never saved, which
        // leaves the files as a kill after the first save would: the record in both places.
        platform::FilePrefsStore old_prefs(prefs(), {});
        app::FileRecordStore file(record(), logger());
        for (const std::string& quiz : app::legacy_record(old_prefs).held) {
            file.set_quiz(quiz, old_record().at(quiz));
        }
        ASSERT_TRUE(file.save());
    }
    ASSERT_EQ(read_text(prefs()), kOldPrefs);
    // Math must still show 2 rounds: adding the two copies together would give 4.
    EXPECT_EQ(start(prefs(), record(), logger()), old_record()) << "nothing lost, nothing counted twice";
    EXPECT_EQ(read_text(prefs()), kNewPrefs) << "the next start finishes the move";
    EXPECT_EQ(app::FileRecordStore(record(), logger()).record(), old_record());
}

// Math ends at 9 rounds, not 2 and not 11, and without the old tally for "6 x 7 =", because a quiz
// is taken whole from one side. The log counts 1 quiz since countries alone moved, yet the old
// math keys leave the preferences as well.
TEST_F(RecordFiles, WhereBothHoldAQuizTheRecordFilesWinsAndTheOthersMove) {
    write_file(prefs(), kOldPrefs);
    write_file(record(), "version = 1\n[quizzes.math]\nplayed = 9\n");
    const Record after = start(prefs(), record(), logger());
    EXPECT_EQ(after.at("math"), played(9));
    EXPECT_EQ(after.at("countries"), old_record().at("countries"));
    EXPECT_EQ(read_text(prefs()), kNewPrefs);
    EXPECT_EQ(app::FileRecordStore(record(), logger()).record(), after);
    EXPECT_EQ(log, (std::vector<std::string>{"Moved the record of 1 quiz out of the preferences into its own file"}));
}

// The same files as in the test above, but read without a move: math comes from the record file,
// countries from the preferences, and the preferences keep their old keys.
TEST_F(RecordFiles, StatsPrefersTheRecordFileToTheOldKeysAsTheGameWould) {
    write_file(prefs(), kOldPrefs);
    write_file(record(), "version = 1\n[quizzes.math]\nplayed = 9\n");
    Record expected = old_record();
    expected.at("math") = played(9);
    EXPECT_EQ(app::read_record_for_stats(prefs(), record()), expected);
    EXPECT_EQ(read_text(prefs()), kOldPrefs);
}

TEST_F(RecordFiles, ARecordFileThatCannotBeSavedLeavesTheOldKeysWhereTheyAre) {
    write_file(prefs(), kOldPrefs);
    // The old keys may be removed only once the record file is saved; removing them first would
    // lose the record here.
    fs::create_directory(record()); // a folder where the record file would go
    const Record after = start(prefs(), record(), logger());
    EXPECT_EQ(after, old_record()) << "this run still shows the record it found";
    EXPECT_EQ(read_text(prefs()), kOldPrefs);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Kept the record in the preferences: the record file could not be saved");
}

// A save replaces the file through a temporary one, so a write gives it a new inode; one that
// stays is a save that wrote nothing. written() is the file's bytes either way: the page's
// IndexedDB copy follows it.
TEST_F(RecordFiles, ASaveWritesOnlyWhenTheBytesOnDiskWouldChange) {
    struct Row {
        const char* name;
        std::function<void(app::FileRecordStore&, const fs::path&)> before_save;
        bool writes;
    };
    const Row rows[] = {
        {"nothing set since the start", [](app::FileRecordStore&, const fs::path&) {}, false},
        {"a quiz set to what it holds", [](app::FileRecordStore& s, const fs::path&) { s.set_quiz("math", played(2)); }, false},
        {"a round more", [](app::FileRecordStore& s, const fs::path&) { s.set_quiz("math", played(3)); }, true},
        {"another quiz played", [](app::FileRecordStore& s, const fs::path&) { s.set_quiz("capitals", played(1)); }, true},
        {"the file edited since to the same record in another form",
         [](app::FileRecordStore&, const fs::path& f) {
             // The same record but without the heading comment that a save writes, so the bytes
             // differ and the save must rewrite the file.
             write_file(f, "version = 1\n[quizzes.math]\nplayed = 2\n");
         },
         true},
        {"the file removed since", [](app::FileRecordStore&, const fs::path& f) { fs::remove(f); }, true},
    };
    // A missing file gives 0, so in the row where the file is removed, the inode goes from 0 to a
    // real one and counts as a write.
    const auto inode = [](const fs::path& f) -> ino_t {
        struct stat info {};
        return ::stat(f.c_str(), &info) == 0 ? info.st_ino : 0;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(record());
        {
            app::FileRecordStore first(record(), logger());
            first.set_quiz("math", played(2));
            ASSERT_TRUE(first.save());
        }
        // A second store, so that what it knows of the file comes from reading it and not from
        // having saved it.
        app::FileRecordStore store(record(), logger());
        row.before_save(store, record());
        // Taken after before_save, so that only what save() does to the file is measured.
        const ino_t before = inode(record());

        ASSERT_TRUE(store.save());
        EXPECT_EQ(inode(record()) != before, row.writes);
        EXPECT_EQ(read_text(record()), store.written());
        EXPECT_EQ(app::parse_record(store.written()).kept->record, store.record());
    }
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(RecordFiles, ACorruptRecordFileIsMovedAsideAndOneThatIsNotAFileIsNeverReplaced) {
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool moved_aside; ///< else kept as it is, and no save replaces it
    };
    // The large file is a valid version line and one long comment, 12 bytes over the limit, so its
    // size is what condemns it. The later version is an ordinary file, yet it stays put, since
    // another game can still read it.
    const Row rows[] = {
        {"not TOML", [](const fs::path& f) { write_file(f, "played = = 3\n"); }, true},
        {"too large",
         [](const fs::path& f) { write_file(f, "version = 1\n" + std::string(app::kMaxRecordFileBytes, '#')); },
         true},
        {"a later version", [](const fs::path& f) { write_file(f, "version = 7\n"); }, false},
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, false},
        {"a folder", [](const fs::path& f) { fs::create_directory(f); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path folder = folder_.path() / "r";
        fs::remove_all(folder);
        fs::create_directory(folder);
        const fs::path file = folder / "record.toml";
        row.make(file);
        // Looks at the path itself without opening it, so it cannot block on the FIFO.
        const fs::file_type before = fs::symlink_status(file).type();
        log.clear();
        // Opened on a thread of its own: a FIFO must not hold up the start.
        auto opening = std::async(std::launch::async,
                                  [&] { return std::make_unique<app::FileRecordStore>(file, logger()); });
        ASSERT_EQ(opening.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the read blocked";
        const std::unique_ptr<app::FileRecordStore> store = opening.get();
        EXPECT_EQ(store->record(), app::empty_record());
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find(file.string()), std::string::npos) << log[0];
        store->set_quiz("math", played(1));
        if (row.moved_aside) {
            EXPECT_TRUE(fs::exists(file.string() + ".corrupt")) << log[0];
            EXPECT_TRUE(store->save());
            EXPECT_EQ(app::FileRecordStore(file, {}).record().at("math"), played(1));
        } else {
            EXPECT_FALSE(fs::exists(file.string() + ".corrupt")) << log[0];
            EXPECT_FALSE(store->save());
            EXPECT_FALSE(store->save());
            // One line from opening the file and one from the first failed save; the second
            // failure adds none.
            EXPECT_EQ(log.size(), 2u) << "a failing save says so once";
            EXPECT_EQ(fs::symlink_status(file).type(), before) << "kept as it is";
        }
    }
}

TEST(Stats, AFileTheGameWouldNotReadIsOneLineSayingWhichAndWhatTheGameDoes) {
    const TempFolder folder;
    const fs::path none = folder.path() / "none";
    const fs::path corrupt = folder.path() / "corrupt";
    write_file(corrupt, "Character=2\n");
    const fs::path huge = folder.path() / "huge";
    write_file(huge, "# quillon preferences 1\n" + std::string(platform::kMaxPrefsFileBytes, '#'));
    write_file(folder.path() / "not-toml", "[quizzes\n");
    const fs::path later = folder.path() / "later";
    write_file(later, "version = 3\n");
    const fs::path a_folder = folder.path() / "folder";
    fs::create_directory(a_folder);
    const fs::path fifo = folder.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Shared by the rows whose preferences are a folder, a FIFO or a device: the wording does not
    // depend on which kind it is.
    constexpr const char* kIgnored = "is not a regular file; the game reads nothing from it and leaves it as it is";
    struct Row {
        const char* name;
        fs::path prefs;
        fs::path record;
        const char* says; ///< what the game would do
    };
    // Each row pairs one bad file with `none`, a path that does not exist, so the error can only
    // be about the bad one.
    const Row rows[] = {
        // Larger than any preferences file: corrupt however tolerant the reading of lines is.
        {"preferences too large", huge, none, "is not one this game wrote; the game moves it aside at its next start"},
        {"preferences that are a folder", a_folder, none, kIgnored},
        {"preferences that are a FIFO", fifo, none, kIgnored},
        {"preferences that are a device", "/dev/null", none, kIgnored},
        {"a record that is not TOML", none, folder.path() / "not-toml", "is corrupt (not TOML at line 1"},
        {"a record without a version", none, corrupt, "is corrupt (no version number); the game moves it aside at its next start"},
        {"a record of a later game", none, later, "later version of the game (version 3); the game leaves it as it is"},
        {"a record that is a FIFO", none, fifo, "is not a regular file; the game leaves it as it is and keeps no record"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto reading = std::async(std::launch::async, [&] { return app::read_record_for_stats(row.prefs, row.record); });
        ASSERT_EQ(reading.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the read blocked";
        try {
            // get() rethrows here what the reading thread threw; returning normally means the bad
            // file was accepted in silence.
            reading.get();
            ADD_FAILURE() << "read without a word";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            // The row's bad file is whichever path is not `none`. The space added to it below
            // makes sure the message names the full path and not a longer one that begins the same
            // way.
            const fs::path& named = row.record == none ? row.prefs : row.record;
            EXPECT_NE(what.find(named.string() + " "), std::string::npos) << what;
            EXPECT_NE(what.find(row.says), std::string::npos) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        }
    }
    EXPECT_EQ(read_text(corrupt), "Character=2\n") << "reading the record moves nothing aside";
    EXPECT_TRUE(fs::exists(huge));
    EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
}

} // namespace
