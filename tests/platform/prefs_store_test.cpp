/*
 * Checks the preferences code from the inside out: the key rule and the text format first, then
 * the in-memory and file stores, then how the file store treats files, folders and links on the
 * real file system. One table of sample files feeds the parse test, the round trip and the random
 * mutations, and two shared checks run against both kinds of store. The file tests get a fresh
 * folder from their fixture, a path where no file exists yet, and one log that their stores write
 * to. What is on disk matters at construction, because the constructor loads the file, moves a
 * corrupt one aside and clears old temporary files. After that set_int changes memory alone until
 * save() writes the file.
 */
#include "platform/prefs_store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::FilePrefsStore;
using platform::format_prefs;
using platform::kPrefsHeader;
using platform::MemoryPrefsStore;
using platform::parse_prefs;
using platform::PrefsMap;
using platform::PrefsStore;
using platform::valid_pref_key;

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

// Adds the one line end that closes the header, so with_header("") is a complete file with no
// entries. The body brings its own line ends. Rows that test a damaged header therefore build on
// kPrefsHeader directly.
std::string with_header(std::string_view body) { return std::string(kPrefsHeader) + "\n" + std::string(body); }

// substr cuts at the end of the text, so a text shorter than the prefix compares unequal instead
// of throwing.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// ---- keys ------------------------------------------------------------------------------------

TEST(ValidPrefKey, AcceptsOnlyShortKeysOfLettersDigitsAndThreeMarks) {
    struct Row {
        const char* name;
        std::string key;
        bool valid;
    };
    // The lengths 64 and 65 sit on both sides of the limit. The nul row passes its length of 3
    // because a plain literal would end at the nul and become the valid key "a".
    const std::vector<Row> rows = {
        {"game key", "Character", true},
        {"one byte", "x", true},
        {"every allowed kind", "Az09_.-", true},
        {"64 bytes", std::string(64, 'k'), true},
        {"empty", "", false},
        {"65 bytes", std::string(65, 'k'), false},
        {"space", "Bad Key", false},
        {"equals sign", "a=b", false},
        {"newline", "a\nb", false},
        {"nul byte", std::string("a\0b", 3), false},
        {"slash", "a/b", false},
        {"just past the ranges", "@[`{:/", false},
        {"utf-8 letter", "caf\xc3\xa9", false},
        {"high byte", "\xff", false},
    };
    for (const Row& row : rows) {
        // Puts the row's name into a failure message. The check below is an EXPECT, so one bad row
        // does not hide the rows after it.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(valid_pref_key(row.key), row.valid);
    }
}

// ---- file format -----------------------------------------------------------------------------

struct ParseRow {
    const char* name;
    // The whole file, header included, exactly as it would lie on disk.
    std::string bytes;
    std::optional<PrefsMap> expected;  // nullopt: corrupt
};

// Three tests share this table, so a new row has to suit them all. A row with an expected map must
// be spelled exactly as format_prefs would write it, because the round-trip test formats the map
// and compares the bytes. Every row, accepted or corrupt, is also a starting point for the
// mutation test.
std::vector<ParseRow> parse_rows() {
    const std::string max_key(64, 'k');
    // Order is by the bytes of the key, not of the whole line. "a" comes before "a.b" although '.'
    // (0x2e) is smaller than '=' (0x3d), so comparing whole lines would turn those two round.
    // "a.b" comes before "ab" because '.' is smaller than 'b'. Rows with a nul byte give their
    // length, 6 or 5, so that the literal is not cut short there.
    return {
        // accepted
        {"header only", with_header(""), PrefsMap{}},
        {"one entry", with_header("Character=2\n"), PrefsMap{{"Character", 2}}},
        {"game keys", with_header("Character=2\nRewards=-15\n"), PrefsMap{{"Character", 2}, {"Rewards", -15}}},
        {"zero", with_header("a=0\n"), PrefsMap{{"a", 0}}},
        {"extremes", with_header("hi=2147483647\nlo=-2147483648\n"), PrefsMap{{"hi", kIntMax}, {"lo", kIntMin}}},
        {"upper case sorts first", with_header("B=1\na=2\n"), PrefsMap{{"B", 1}, {"a", 2}}},
        {"prefix sorts first", with_header("a=1\na.b=2\nab=3\n"), PrefsMap{{"a", 1}, {"a.b", 2}, {"ab", 3}}},
        {"longest key", with_header(max_key + "=7\n"), PrefsMap{{max_key, 7}}},
        // header
        {"zero bytes", "", std::nullopt},
        {"header without line end", std::string(kPrefsHeader), std::nullopt},
        {"no header", "a=1\n", std::nullopt},
        {"other version", "# quillon preferences 2\na=1\n", std::nullopt},
        {"header with trailing space", std::string(kPrefsHeader) + " \n", std::nullopt},
        {"header with CRLF", std::string(kPrefsHeader) + "\r\n", std::nullopt},
        {"byte order mark", "\xef\xbb\xbf" + with_header(""), std::nullopt},
        {"header twice", with_header(std::string(kPrefsHeader) + "\n"), std::nullopt},
        // lines
        {"last line without line end", with_header("a=1"), std::nullopt},
        {"blank line", with_header("a=1\n\nb=2\n"), std::nullopt},
        {"trailing blank line", with_header("a=1\n\n"), std::nullopt},
        {"CRLF entry", with_header("a=1\r\n"), std::nullopt},
        {"no equals sign", with_header("a\n"), std::nullopt},
        {"two equals signs", with_header("a=1=2\n"), std::nullopt},
        {"comment line", with_header("# note\n"), std::nullopt},
        {"duplicate key", with_header("a=1\na=2\n"), std::nullopt},
        {"unsorted keys", with_header("b=1\na=2\n"), std::nullopt},
        // keys
        {"empty key", with_header("=1\n"), std::nullopt},
        {"key of 65 bytes", with_header(std::string(65, 'k') + "=1\n"), std::nullopt},
        {"space in key", with_header("a b=1\n"), std::nullopt},
        {"space before equals", with_header("a =1\n"), std::nullopt},
        {"utf-8 key", with_header("caf\xc3\xa9=1\n"), std::nullopt},
        {"invalid utf-8", with_header("\xff\xfe=1\n"), std::nullopt},
        {"nul in key", with_header(std::string("a\0b=1\n", 6)), std::nullopt},
        // values
        {"empty value", with_header("a=\n"), std::nullopt},
        {"minus alone", with_header("a=-\n"), std::nullopt},
        {"plus sign", with_header("a=+1\n"), std::nullopt},
        {"space after equals", with_header("a= 1\n"), std::nullopt},
        {"trailing space", with_header("a=1 \n"), std::nullopt},
        {"leading zero", with_header("a=07\n"), std::nullopt},
        {"double zero", with_header("a=00\n"), std::nullopt},
        {"minus zero", with_header("a=-0\n"), std::nullopt},
        {"negative leading zero", with_header("a=-07\n"), std::nullopt},
        {"one past max", with_header("a=2147483648\n"), std::nullopt},
        {"one past min", with_header("a=-2147483649\n"), std::nullopt},
        {"twenty digits", with_header("a=99999999999999999999\n"), std::nullopt},
        {"eleven digit zero padded", with_header("a=00000000001\n"), std::nullopt},
        {"hex", with_header("a=0x10\n"), std::nullopt},
        {"letter after digits", with_header("a=1x\n"), std::nullopt},
        {"decimal point", with_header("a=1.5\n"), std::nullopt},
        {"nul after digits", with_header(std::string("a=1\0\n", 5)), std::nullopt},
    };
}

TEST(ParsePrefs, AcceptsOnlyWellFormedFiles) {
    for (const ParseRow& row : parse_rows()) {
        SCOPED_TRACE(row.name);
        // Compares optionals, so a corrupt file (nullopt) and a good file without entries (an
        // empty map) are different results.
        EXPECT_EQ(parse_prefs(row.bytes), row.expected);
    }
}

TEST(FormatPrefs, WritesTheHeaderThenOneSortedLinePerEntry) {
    // Listed out of order on purpose: Rewards stands before Character here and after it in the
    // expected text.
    const PrefsMap values = {{"Rewards", -15}, {"Character", 2}, {"Volume", kIntMin}};
    // The header is written out instead of taken from kPrefsHeader, so a change to that constant
    // fails here. Files that players already have start with this exact line.
    EXPECT_EQ(format_prefs(values),
              "# quillon preferences 1\nCharacter=2\nRewards=-15\nVolume=-2147483648\n");
    EXPECT_EQ(format_prefs({}), "# quillon preferences 1\n");
}

TEST(FormatPrefs, RoundTripsThroughParseBothWays) {
    // The last map mixes the marks that are easy to sort wrongly. By byte value its keys run B, a,
    // a-b, a.b, a_b, then the 64 z's, and parse_prefs refuses a file in any other order.
    const std::vector<PrefsMap> maps = {
        {},
        {{"Character", 0}},
        {{"hi", kIntMax}, {"lo", kIntMin}, {"minus_one", -1}},
        {{"B", 1}, {"a", 2}, {"a.b", 3}, {"a-b", 4}, {"a_b", 5}, {std::string(64, 'z'), 6}},
    };
    for (const PrefsMap& values : maps) {
        SCOPED_TRACE(format_prefs(values));
        EXPECT_EQ(parse_prefs(format_prefs(values)), values);
    }
    // Every accepted file is already in the one spelling format_prefs writes.
    for (const ParseRow& row : parse_rows()) {
        if (row.expected) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(format_prefs(*row.expected), row.bytes);
        }
    }
}

TEST(FormatPrefs, LeavesOutKeysThatCouldNotBeReadBack) {
    const PrefsMap values = {{"", 1}, {"bad key", 2}, {"line\nbreak", 3}, {"ok", 4}, {std::string(65, 'k'), 5}};
    // One bad key in the output would cost every value, since parse_prefs rejects the whole file
    // for a single bad line. The extra parentheses keep the commas inside the braces from
    // splitting the macro's arguments.
    EXPECT_EQ(parse_prefs(format_prefs(values)), (PrefsMap{{"ok", 4}}));
}

// A small deterministic stand-in for the fuzz target: mutated files must never crash the parser,
// and any mutation it accepts must be exactly what format_prefs would write for the result.
TEST(ParsePrefs, AnyMutationItAcceptsIsCanonical) {
    std::vector<std::string> seeds;
    for (const ParseRow& row : parse_rows()) {
        seeds.push_back(row.bytes);
    }
    // The 22 counts the nul at the end, which a plain literal would lose. The characters are those
    // that matter to the format, such as digits, signs, line ends and '#', so that many edits land
    // close to a valid file.
    const std::string alphabet("0123456789-=+\n\r ab.#\xff\0", 22);
    // The fixed seed repeats the same rounds on each run of one build. How the distribution turns
    // the generator's output into numbers is up to the standard library, so another library may
    // try other mutations.
    std::mt19937 random(20240611);
    // Returns 0 to bound - 1. The bound must be at least 1, because 0 - 1 would wrap round to the
    // largest size_t.
    auto pick = [&random](std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
    };
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string bytes = seeds[pick(seeds.size())];
        const std::size_t edits = 1 + pick(3);
        for (std::size_t e = 0; e < edits; ++e) {
            const char c = alphabet[pick(alphabet.size())];
            // May equal bytes.size(), so an insert can append and the zero-byte seed still gives a
            // valid bound of 1. Erasing or overwriting at that position has nothing to act on, and
            // the edit is skipped.
            const std::size_t at = pick(bytes.size() + 1);
            switch (pick(3)) {
            case 0: bytes.insert(at, 1, c); break;
            case 1: if (at < bytes.size()) bytes.erase(at, 1); break;
            default: if (at < bytes.size()) bytes[at] = c; break;
            }
        }
        if (const auto parsed = parse_prefs(bytes)) {
            ++accepted;
            ASSERT_EQ(format_prefs(*parsed), bytes);
        }
    }
    EXPECT_GT(accepted, 0) << "no mutation was accepted, so the property was never checked";
}

// ---- both stores -----------------------------------------------------------------------------

// The store promises the same behaviour whatever keeps the values.
void check_store_basics(PrefsStore& store) {
    // Needs a store that holds neither "Character" nor "character". It leaves Character at 0 and
    // Rewards at kIntMin in memory and never calls save(), which callers rely on when they go on
    // with the same store.
    EXPECT_FALSE(store.has_key("Character"));
    EXPECT_EQ(store.get_int("Character"), 0);
    EXPECT_EQ(store.get_int("Character", 42), 42);

    store.set_int("Character", 3);
    EXPECT_TRUE(store.has_key("Character"));
    EXPECT_EQ(store.get_int("Character", 42), 3);

    store.set_int("Character", 0);  // a stored zero is still there, not a missing key
    EXPECT_TRUE(store.has_key("Character"));
    EXPECT_EQ(store.get_int("Character", 42), 0);

    store.set_int("Rewards", kIntMin);
    EXPECT_EQ(store.get_int("Rewards"), kIntMin);
    EXPECT_FALSE(store.has_key("character"));  // keys are case-sensitive
}

struct BadKeyRow {
    const char* name;
    std::string key;
    std::string expected_line;
};

// The expected lines pin how a key is quoted so that it cannot break the log into several lines: a
// newline becomes \x0a, a quote gets a backslash, and each byte of a UTF-8 letter becomes its own
// \x code. The 65-byte key is shown whole, while the 200-byte key is cut to its first 80 bytes and
// followed by its real size.
std::vector<BadKeyRow> bad_key_rows() {
    const std::string tail = ": a key is 1 to 64 letters, digits, '_', '.' or '-'";
    return {
        {"empty", "", "Ignored preference \"\"" + tail},
        {"space", "Bad Key", "Ignored preference \"Bad Key\"" + tail},
        {"65 bytes", std::string(65, 'k'), "Ignored preference \"" + std::string(65, 'k') + "\"" + tail},
        {"newline and quote", "a\n\"b", "Ignored preference \"a\\x0a\\\"b\"" + tail},
        {"utf-8", "caf\xc3\xa9", "Ignored preference \"caf\\xc3\\xa9\"" + tail},
        {"very long", std::string(200, 'k'),
         "Ignored preference \"" + std::string(80, 'k') + "\"... (200 bytes)" + tail},
    };
}

// An invalid key is the game's own mistake: one log line naming it, and nothing stored.
void check_rejects_bad_keys(PrefsStore& store, const std::vector<std::string>& log) {
    // The log must be the same vector the store's logger appends to, since its size is read again
    // after each call. Lines already in it do no harm, because only the growth is counted.
    for (const BadKeyRow& row : bad_key_rows()) {
        SCOPED_TRACE(row.name);
        const std::size_t before = log.size();
        store.set_int(row.key, 5);
        EXPECT_FALSE(store.has_key(row.key));
        EXPECT_EQ(store.get_int(row.key, -1), -1);
        // Counted after has_key and get_int as well, so this also shows that asking for a bad key
        // is silent and only set_int reports it. Being an ASSERT, it keeps back() from running on
        // an empty log.
        ASSERT_EQ(log.size(), before + 1);
        EXPECT_EQ(log.back(), row.expected_line);
    }
}

TEST(MemoryPrefsStore, BehavesLikeAStoreAndCountsSaves) {
    MemoryPrefsStore store;
    check_store_basics(store);
    // Setting values is not saving: the calls in check_store_basics leave the count at zero.
    EXPECT_EQ(store.saves(), 0);
    EXPECT_TRUE(store.save());
    EXPECT_TRUE(store.save());
    EXPECT_EQ(store.saves(), 2);
    EXPECT_EQ(store.get_int("Character", 42), 0);  // saving changes nothing in memory
}

TEST(MemoryPrefsStore, RejectsBadKeysWithALogLine) {
    std::vector<std::string> log;
    // Starting values pass through the same key rule as set_int: "bad key" is dropped with one log
    // line and Character is kept.
    MemoryPrefsStore store({{"Character", 1}, {"bad key", 2}}, [&log](std::string_view line) { log.emplace_back(line); });
    EXPECT_EQ(store.values(), (PrefsMap{{"Character", 1}}));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(starts_with(log[0], "Ignored preference \"bad key\""));
    check_rejects_bad_keys(store, log);
    EXPECT_EQ(store.values(), (PrefsMap{{"Character", 1}}));

    MemoryPrefsStore quiet;  // the default store has nowhere to log, and still stores nothing
    quiet.set_int("bad key", 1);
    EXPECT_TRUE(quiet.values().empty());
}

// ---- files -----------------------------------------------------------------------------------

class FilePrefsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name as well as the pid: where every process has the same pid (the
        // browser build's), tests running side by side must still not share a folder.
        static int counter = 0;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() /
                  ("quillon-prefs-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) +
                   "-" + test->name());
        // A folder of the same name may remain from an earlier run whose process had the same pid,
        // and its files would be loaded or listed as if this test had made them.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // Only the path is set. A test that needs a file there writes it before it constructs the
        // store.
        prefs_ = folder_ / "prefs.txt";
    }

    // Runs after a failed assertion too. The permissions come first, because nothing can be
    // deleted from a folder its owner may not write to or enter. The error_code overloads keep a
    // failed cleanup from throwing over the test's own result.
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder_, ignored);
    }

    // The function holds a pointer to the fixture, so a store using it must not outlive the test.
    // Each line is copied into log_, as the view is only good for the length of the call.
    platform::LogLineFn logger() {
        return [this](std::string_view line) { log_.emplace_back(line); };
    }

    // Binary mode writes the bytes as given, which the CRLF rows need. The ASSERT leaves only this
    // helper; the calling test records the failure and carries on.
    static void write_bytes(const fs::path& path, std::string_view bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good()) << path;
    }

    // A file that cannot be opened reads as an empty string, the same as an empty file.
    static std::string read_bytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    /// Names in the test folder, sorted: shows leftovers such as temporary files.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator gives names in no fixed order, so they are sorted before tests
        // compare the list. Subfolders appear by name, and what is inside them does not.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
    fs::path prefs_;
    // Every store made with logger() appends here, so a test with several stores counts the lines
    // of all of them.
    std::vector<std::string> log_;
};

TEST_F(FilePrefsStoreTest, BehavesLikeAStore) {
    FilePrefsStore store(prefs_, logger());
    check_store_basics(store);
    // Starting without a file and reading absent keys are normal events and log nothing.
    EXPECT_TRUE(log_.empty());
}

TEST_F(FilePrefsStoreTest, SavedValuesComeBackInANewStore) {
    const PrefsMap values = {{"Character", 3}, {"Rewards", -7}, {"hi", kIntMax}};
    {
        FilePrefsStore store(prefs_, logger());
        for (const auto& [key, value] : values) {
            store.set_int(key, value);
        }
        ASSERT_TRUE(store.save());
    }
    // Compared byte for byte, so the file is exactly what format_prefs writes. A check through
    // parse_prefs would say less about the spelling.
    EXPECT_EQ(read_bytes(prefs_), format_prefs(values));
    EXPECT_EQ(entries(), std::vector<std::string>{"prefs.txt"});  // no temporary file left

    FilePrefsStore again(prefs_, logger());
    EXPECT_EQ(again.values(), values);
    again.set_int("Character", 4);
    ASSERT_TRUE(again.save());  // replaces the file it loaded
    EXPECT_EQ(FilePrefsStore(prefs_, logger()).get_int("Character"), 4);
    EXPECT_TRUE(log_.empty());
}

// Going out of scope must not save. The second store finds Character at 1, not 2, and no Rewards
// at all.
TEST_F(FilePrefsStoreTest, ValuesSetAfterTheLastSaveAreLostWithTheStore) {
    {
        FilePrefsStore store(prefs_, logger());
        store.set_int("Character", 1);
        ASSERT_TRUE(store.save());
        store.set_int("Character", 2);
        store.set_int("Rewards", 5);
        // the app dies here without saving
    }
    FilePrefsStore after(prefs_, logger());
    EXPECT_EQ(after.values(), (PrefsMap{{"Character", 1}}));
    EXPECT_TRUE(log_.empty());
}

TEST_F(FilePrefsStoreTest, MissingFileIsAnEmptyStoreAndIsNotCreatedUntilSaved) {
    const fs::path nested = folder_ / "new" / "deeper" / "prefs.txt";
    FilePrefsStore store(nested, logger());
    EXPECT_TRUE(store.values().empty());
    EXPECT_FALSE(store.has_key("Character"));
    EXPECT_EQ(store.get_int("Character"), 0);
    // Loading made neither the file nor the two folders above it.
    EXPECT_TRUE(entries().empty());

    store.set_int("Character", 2);
    ASSERT_TRUE(store.save());  // makes the folders on the way
    EXPECT_EQ(parse_prefs(read_bytes(nested)), (PrefsMap{{"Character", 2}}));
    EXPECT_TRUE(log_.empty());
}

TEST_F(FilePrefsStoreTest, BadKeysAreNeitherStoredNorSaved) {
    FilePrefsStore store(prefs_, logger());
    store.set_int("Character", 1);
    check_rejects_bad_keys(store, log_);
    // Taken after the bad keys have logged their lines, to show that the save adds none of its own
    // about them.
    const std::size_t lines = log_.size();
    ASSERT_TRUE(store.save());
    EXPECT_EQ(log_.size(), lines);
    EXPECT_EQ(parse_prefs(read_bytes(prefs_)), (PrefsMap{{"Character", 1}}));
}

TEST_F(FilePrefsStoreTest, CorruptFileIsMovedAsideAndTheNextSaveWritesAFreshOne) {
    // A file of the right shape that is merely too large: the size limit alone rejects it.
    PrefsMap many;
    // Each line, such as "k000000=0" with its line end, takes 10 bytes, and the loop runs until
    // the lines alone pass the limit. With a limit of 95 it would add i = 0 to 9, which is 100
    // bytes before the header. The padding to six digits keeps the lines at that length.
    for (int i = 0; static_cast<std::size_t>(i) * 10 <= platform::kMaxPrefsFileBytes; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "k%06d", i);
        many.emplace(key, 0);
    }
    struct Row {
        const char* name;
        std::string bytes;
    };
    // The row with Rewards=007 also holds a good Character=2, and the store must still start
    // empty: a file is taken whole or not at all.
    const std::vector<Row> rows = {
        {"garbage", "\x01\x02not preferences at all\xff"},
        {"zero bytes", ""},
        {"one bad line", with_header("Character=2\nRewards=007\n")},
        {"CRLF line ends", "# quillon preferences 1\r\nCharacter=2\r\n"},
        {"too large", format_prefs(many)},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        log_.clear();
        // Each row gets its own file name, so that its ".corrupt" name is still free. With a
        // shared name the second row would be moved to ".corrupt.1" instead.
        const fs::path file = folder_ / ("row" + std::to_string(i) + ".txt");
        const fs::path aside = file.string() + ".corrupt";
        write_bytes(file, row.bytes);

        FilePrefsStore store(file, logger());
        EXPECT_TRUE(store.values().empty());
        EXPECT_EQ(log_, std::vector<std::string>{"Preferences file " + file.string() + " is corrupt; moved it to " +
                                                 aside.string() + " and starting empty"});
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(read_bytes(aside), row.bytes);

        store.set_int("Character", 1);
        ASSERT_TRUE(store.save());
        EXPECT_EQ(parse_prefs(read_bytes(file)), (PrefsMap{{"Character", 1}}));
        // The fresh save leaves the copy of the corrupt file alone, and the unchanged log shows
        // that a first good save is not announced.
        EXPECT_EQ(read_bytes(aside), row.bytes);
        EXPECT_EQ(log_.size(), 1u);
    }
}

TEST_F(FilePrefsStoreTest, CorruptFileTakesTheFirstFreeNameAside) {
    // The names are tried in the order .corrupt, .corrupt.1, .corrupt.2, so with two of them taken
    // the file goes to the third. The earlier copies must keep their contents.
    const std::string base = prefs_.string() + ".corrupt";
    write_bytes(base, "first");
    write_bytes(base + ".1", "second");
    write_bytes(prefs_, "third");

    FilePrefsStore store(prefs_, logger());
    EXPECT_EQ(log_, std::vector<std::string>{"Preferences file " + prefs_.string() + " is corrupt; moved it to " +
                                             base + ".2 and starting empty"});
    EXPECT_EQ(read_bytes(base), "first");
    EXPECT_EQ(read_bytes(base + ".1"), "second");
    EXPECT_EQ(read_bytes(base + ".2"), "third");
}

TEST_F(FilePrefsStoreTest, CorruptFileThatCannotBeMovedAsideIsNeverOverwritten) {
    const std::string base = prefs_.string() + ".corrupt";
    write_bytes(base, "taken");
    // Together with the plain ".corrupt" this takes every name the store may try. With a limit of
    // 3 they would be .corrupt, .corrupt.1 and .corrupt.2.
    for (int copy = 1; copy < platform::kCorruptCopyLimit; ++copy) {
        write_bytes(base + "." + std::to_string(copy), "taken");
    }
    write_bytes(prefs_, "player's corrupt file");
    // Compared again at the end: the refused saves must leave neither a temporary file nor another
    // copy behind.
    const std::size_t files = entries().size();

    FilePrefsStore store(prefs_, logger());
    EXPECT_TRUE(store.values().empty());
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_TRUE(starts_with(log_[0], "Preferences file " + prefs_.string() + " is corrupt and could not be moved aside ("))
        << log_[0];

    store.set_int("Character", 2);
    EXPECT_FALSE(store.save());
    EXPECT_FALSE(store.save());
    ASSERT_EQ(log_.size(), 2u);  // the refusal once, however many saves
    EXPECT_EQ(log_[1], "Could not save preferences to " + prefs_.string() +
                           ": the corrupt file there could not be moved aside, so it is kept as it is");
    EXPECT_EQ(read_bytes(prefs_), "player's corrupt file");
    EXPECT_EQ(store.get_int("Character"), 2);
    EXPECT_EQ(entries().size(), files);
}

TEST_F(FilePrefsStoreTest, UnreadableFileIsNeverOverwritten) {
    // A folder where the file should be cannot be read, even by root.
    fs::create_directory(prefs_);
    write_bytes(prefs_ / "keep", "mine");

    FilePrefsStore store(prefs_, logger());
    EXPECT_TRUE(store.values().empty());
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0], "Preferences file " + prefs_.string() +
                           " is not a regular file; starting empty and keeping it as it is");

    store.set_int("Character", 2);
    EXPECT_FALSE(store.save());
    ASSERT_EQ(log_.size(), 2u);
    EXPECT_EQ(log_[1], "Could not save preferences to " + prefs_.string() +
                           ": what is there is not a regular file, so it is kept as it is");
    EXPECT_EQ(read_bytes(prefs_ / "keep"), "mine");
    // Unlike a file with corrupt contents, a folder is not moved aside, so no ".corrupt" name
    // turns up.
    EXPECT_EQ(entries(), std::vector<std::string>{"prefs.txt"});
}

TEST_F(FilePrefsStoreTest, FileWithoutReadPermissionIsNeverOverwritten) {
    const std::string original = with_header("Character=2\n");
    write_bytes(prefs_, original);
    fs::permissions(prefs_, fs::perms::none);
    // Asks the system instead of checking for root: if the open succeeds, permissions do not bind
    // this user and the store would simply read the file.
    if (const int fd = ::open(prefs_.c_str(), O_RDONLY); fd >= 0) {
        ::close(fd);
        GTEST_SKIP() << "this user reads files without read permission (root); the folder case above still runs";
    }

    FilePrefsStore store(prefs_, logger());
    EXPECT_TRUE(store.values().empty());
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_TRUE(starts_with(log_[0], "Could not read preferences file " + prefs_.string() + ": ")) << log_[0];
    EXPECT_FALSE(store.save());
    EXPECT_EQ(log_.size(), 2u);
    // Needed before read_bytes, which would otherwise get an empty string and fail the comparison.
    fs::permissions(prefs_, fs::perms::owner_read);
    EXPECT_EQ(read_bytes(prefs_), original);
}

TEST_F(FilePrefsStoreTest, SaveFailsWithOneLogLineWhenTheFolderCannotBeMade) {
    // The file's folder would have to be a plain file: creating it fails, root or not.
    const fs::path blocker = folder_ / "blocker";
    write_bytes(blocker, "not a folder");
    const fs::path file = blocker / "prefs.txt";

    FilePrefsStore store(file, logger());
    // A path that runs through a plain file counts as a missing file when loading. The trouble is
    // reported only once a save needs the folder.
    EXPECT_TRUE(log_.empty());
    store.set_int("Character", 2);
    EXPECT_FALSE(store.save());
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_TRUE(starts_with(log_[0], "Could not save preferences to " + file.string() + ": ")) << log_[0];
    // The line must be longer than its prefix, so some reason follows, and the next check keeps
    // that reason on one line.
    EXPECT_GT(log_[0].size(), ("Could not save preferences to " + file.string() + ": ").size());
    EXPECT_EQ(log_[0].find('\n'), std::string::npos);

    EXPECT_EQ(store.get_int("Character"), 2);  // the game goes on with its values
    EXPECT_EQ(read_bytes(blocker), "not a folder");
    EXPECT_EQ(entries(), std::vector<std::string>{"blocker"});
}

TEST_F(FilePrefsStoreTest, FailedSaveRemovesItsTemporaryFileAndALaterSaveSucceeds) {
    FilePrefsStore store(prefs_, logger());
    store.set_int("Character", 2);
    // After loading, something puts a folder where the file goes: the temporary file is written,
    // then the rename over the folder fails.
    fs::create_directory(prefs_);
    write_bytes(prefs_ / "keep", "mine");

    EXPECT_FALSE(store.save());
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_TRUE(starts_with(log_[0], "Could not save preferences to " + prefs_.string() + ": ")) << log_[0];
    EXPECT_EQ(entries(), std::vector<std::string>{"prefs.txt"});
    EXPECT_EQ(read_bytes(prefs_ / "keep"), "mine");
    EXPECT_EQ(store.get_int("Character"), 2);

    // With the obstacle gone the same store object saves its value, so a failed save does not stop
    // later ones. The recovery is logged once, with "again" at the end.
    fs::remove_all(prefs_);
    EXPECT_TRUE(store.save());
    EXPECT_EQ(FilePrefsStore(prefs_, logger()).values(), (PrefsMap{{"Character", 2}}));
    ASSERT_EQ(log_.size(), 2u);
    EXPECT_EQ(log_[1], "Saved preferences to " + prefs_.string() + " again");
}

TEST_F(FilePrefsStoreTest, AFailingSaveIsLoggedOnceAndAgainOnlyWhenItChangesOrClears) {
    const fs::path sub = folder_ / "sub";
    const fs::path file = sub / "prefs.txt";
    write_bytes(sub, "a plain file where the folder goes");
    FilePrefsStore store(file, logger());
    store.set_int("Character", 2);
    // The log grows 1, 2, 3, 4 over this test: one line for three equal failures, one when the
    // reason changes, one for the first good save after them, and one when the failure returns.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(store.save());
    }
    ASSERT_EQ(log_.size(), 1u) << "three saves, one failure";

    ASSERT_TRUE(fs::remove(sub));
    fs::create_directories(file); // now a folder where the file goes: another failure
    EXPECT_FALSE(store.save());
    EXPECT_FALSE(store.save());
    ASSERT_EQ(log_.size(), 2u);
    // A folder found at load time gets a longer message ending in "so it is kept as it is". This
    // one appeared after loading, and the message stops at the reason.
    EXPECT_EQ(log_[1], "Could not save preferences to " + file.string() +
                           ": what is there is not a regular file");

    fs::remove(file);
    EXPECT_TRUE(store.save());
    EXPECT_TRUE(store.save());
    ASSERT_EQ(log_.size(), 3u);
    EXPECT_EQ(log_[2], "Saved preferences to " + file.string() + " again");

    fs::remove(file);
    fs::create_directories(file);
    EXPECT_FALSE(store.save());
    EXPECT_EQ(log_.size(), 4u) << "the same failure as before is news after a good save";
}

TEST_F(FilePrefsStoreTest, OnlyARegularFileIsReadAndAFifoNeverBlocks) {
    ASSERT_EQ(::mkfifo(prefs_.c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, so the store is built on another
    // thread where the test can time it. The unique_ptr hands the store back without moving it.
    auto loading = std::async(std::launch::async, [&] { return std::make_unique<FilePrefsStore>(prefs_, logger()); });
    if (loading.wait_for(std::chrono::seconds(1)) == std::future_status::timeout) {
        ::close(::open(prefs_.c_str(), O_WRONLY)); // a writer lets the blocked open go
        ADD_FAILURE() << "blocked on the FIFO";
    }
    // get() waits for the loading thread to finish, so log_ can be read from here on without a
    // lock. It is also why a blocked open has to be released first: this line would wait for ever.
    const std::unique_ptr<FilePrefsStore> owned = loading.get();
    FilePrefsStore& store = *owned;
    EXPECT_EQ(log_, std::vector<std::string>{"Preferences file " + prefs_.string() +
                                             " is not a regular file; starting empty and keeping "
                                             "it as it is"});
    store.set_int("Character", 2);
    EXPECT_FALSE(store.save());
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(prefs_))) << "what was there stays";
    EXPECT_EQ(entries(), std::vector<std::string>{"prefs.txt"});
}

TEST_F(FilePrefsStoreTest, SavingThroughASymbolicLinkKeepsTheLinkAndTheFilesMode) {
    const fs::path real = folder_ / "real" / "prefs.txt";
    fs::create_directories(real.parent_path());
    {
        FilePrefsStore first(real, logger());
        first.set_int("Character", 1);
        ASSERT_TRUE(first.save());
    }
    // A mode unlike the usual 0644 of a new file, so that a save which forgot to carry the mode
    // over would show.
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    // A relative target counts from the link's own folder, not from the current directory, so the
    // store has to resolve it from there.
    fs::create_symlink(fs::path("real") / "prefs.txt", prefs_); // a relative link

    FilePrefsStore store(prefs_, logger());
    EXPECT_EQ(store.get_int("Character"), 1);
    store.set_int("Character", 3);
    ASSERT_TRUE(store.save());

    // Had the save replaced the name prefs_ itself, a regular file would stand here and the real
    // file would still hold 1.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(prefs_))) << "the link is still a link";
    EXPECT_EQ(FilePrefsStore(real, logger()).values(), (PrefsMap{{"Character", 3}}));
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permission bits together with setuid, setgid
    // and sticky.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(entries(), (std::vector<std::string>{"prefs.txt", "real"}));
    EXPECT_TRUE(log_.empty());
}

} // namespace

// A saving program killed mid-save leaves its temporary file; the next store clears away those
// of programs that no longer run, and keeps a running writer's and anything else.
TEST_F(FilePrefsStoreTest, TemporaryFilesOfDeadSaversAreClearedAtTheNextStart) {
    // Forking yields a pid that really belonged to a process. The child leaves through _exit so
    // that it neither runs the rest of the tests nor flushes output buffered by the parent.
    const pid_t dead = ::fork();
    if (dead == 0) {
        ::_exit(0);
    }
    ASSERT_GT(dead, 0);
    int status = 0;
    // The child must be reaped before the store starts. Until then it is a zombie, and its pid
    // still counts as an existing process.
    ASSERT_EQ(::waitpid(dead, &status, 0), dead);
    const std::string dead_temp = "prefs.txt.tmp-" + std::to_string(dead);
    const std::string live_temp = "prefs.txt.tmp-" + std::to_string(::getpid());
    write_bytes(folder_ / dead_temp, "# quillon preferences 1\nCharacter=");
    write_bytes(folder_ / live_temp, "# quillon preferences 1\n");
    // These two must survive for different reasons: the first does not end in a number, and the
    // second belongs to another file name although it ends in one.
    write_bytes(folder_ / "prefs.txt.tmp-notapid", "x");
    write_bytes(folder_ / "other.txt.tmp-1", "x");
    write_bytes(prefs_, "# quillon preferences 1\nCharacter=2\n");

    platform::FilePrefsStore store(prefs_, logger());

    EXPECT_EQ(store.get_int("Character"), 2);
    EXPECT_TRUE(log_.empty());
    // Only the dead process's file is gone. The order holds for any pid, because digits sort
    // before the 'n' of "notapid".
    EXPECT_EQ(entries(), (std::vector<std::string>{"other.txt.tmp-1", "prefs.txt", live_temp,
                                                   "prefs.txt.tmp-notapid"}));
}
