/*
 * Tests the preferences code from the bottom up: the key rule, the text format in both directions,
 * the behaviour both stores share, then the file store against real files. The row tables feed
 * several tests: canonical_rows checks the writer and, through parse_rows, also the reader and the
 * mutation test. The two check_ helpers take a PrefsStore reference, so the memory store and the
 * file store pass through the same checks. The file tests share a fixture with its own folder and
 * a log_ that collects the store's lines. A file store reads its file when constructed and writes
 * its values in save, so a test arranges the disk, constructs, then saves.
 */
#include "platform/prefs_store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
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

std::string with_header(std::string_view body) { return std::string(kPrefsHeader) + "\n" + std::string(body); }

// substr cuts at the end of text, so a text shorter than the prefix compares unequal instead of
// throwing. Used for log lines whose ending a test leaves open.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// ---- keys ------------------------------------------------------------------------------------

TEST(ValidPrefKey, AcceptsOnlyShortKeysOfLettersDigitsAndThreeMarks) {
    // The key is a std::string and not a char pointer, because one row holds a NUL byte that would
    // end a C string early.
    struct Row {
        const char* name;
        std::string key;
        bool valid;
    };
    // Lengths count bytes, with 64 and 65 on either side of the limit. The NUL row passes its
    // length of 3; without it the key would shrink to "a", which is valid. The row "just past the
    // ranges" holds the ASCII neighbours of the allowed ranges: '/' and ':' around the digits, '@'
    // and '[' around the capitals, '`' and '{' around the small letters.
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
        SCOPED_TRACE(row.name);
        EXPECT_EQ(valid_pref_key(row.key), row.valid);
    }
}

// ---- file format -----------------------------------------------------------------------------

struct ParseRow {
    const char* name;
    std::string bytes;
    std::optional<PrefsMap> expected;             // nullopt: wholly not ours
    std::vector<std::size_t> dropped_lines = {};  // numbers of the lines left out
};

// Files exactly as format_prefs writes them.
std::vector<ParseRow> canonical_rows() {
    // Exactly at the length limit, so the longest valid key is covered in both directions.
    const std::string max_key(64, 'k');
    return {
        {"header only", with_header(""), PrefsMap{}},
        {"one entry", with_header("Character=2\n"), PrefsMap{{"Character", 2}}},
        {"game keys", with_header("Character=2\nRewards=-15\n"), PrefsMap{{"Character", 2}, {"Rewards", -15}}},
        {"zero", with_header("a=0\n"), PrefsMap{{"a", 0}}},
        {"extremes", with_header("hi=2147483647\nlo=-2147483648\n"), PrefsMap{{"hi", kIntMax}, {"lo", kIntMin}}},
        {"upper case sorts first", with_header("B=1\na=2\n"), PrefsMap{{"B", 1}, {"a", 2}}},
        {"prefix sorts first", with_header("a=1\na.b=2\nab=3\n"), PrefsMap{{"a", 1}, {"a.b", 2}, {"ab", 3}}},
        {"longest key", with_header(max_key + "=7\n"), PrefsMap{{max_key, 7}}},
    };
}

// The canonical files come first, since whatever the writer produces must also be readable,
// followed by files the writer would not produce. The mutation test takes its seeds from here too,
// so a new row widens that test as well.
std::vector<ParseRow> parse_rows() {
    std::vector<ParseRow> rows = canonical_rows();
    const std::string header(kPrefsHeader);
    // Two kinds of failure are kept apart: nullopt refuses the whole file, while an empty map with
    // dropped lines means a file of ours in which nothing was usable. A NUL refuses the file
    // wherever it stands, but other odd bytes cost just their line. Numbers are judged by value
    // and not by digit count: 00000000001 reads as 1, while 2147483648 is one too many. A CR alone
    // ends no line, so "a=1\rb=2" is lost as a single line.
    const std::vector<ParseRow> edited = {
        // a person's edits, read whole
        {"zero bytes", "", PrefsMap{}},
        {"blank lines only", "\n \r\n\t\n", PrefsMap{}},
        {"byte order mark alone", "\xef\xbb\xbf", PrefsMap{}},
        {"header without line end", header, PrefsMap{}},
        {"byte order mark", "\xef\xbb\xbf" + with_header("a=1\n"), PrefsMap{{"a", 1}}},
        {"CRLF throughout", header + "\r\nCharacter=2\r\nRewards=3\r\n", PrefsMap{{"Character", 2}, {"Rewards", 3}}},
        {"blank lines", "\n" + with_header("\na=1\n\n\r\nb=2\n\n"), PrefsMap{{"a", 1}, {"b", 2}}},
        {"spaces and tabs", "  " + header + " \n\t a = 1 \n b\t=\t-2\n", PrefsMap{{"a", 1}, {"b", -2}}},
        {"unsorted keys", with_header("b=1\na=2\n"), PrefsMap{{"a", 2}, {"b", 1}}},
        {"repeated key, the last wins", with_header("a=1\nb=5\na=2\n"), PrefsMap{{"a", 2}, {"b", 5}}},
        {"last line without line end", with_header("a=1\nb=2"), PrefsMap{{"a", 1}, {"b", 2}}},
        {"plus, zeros, minus zero",
         with_header("a=+1\nb=007\nc=-0\nd=-07\ne=00000000001\nf=+0\ng=-002147483648\n"),
         PrefsMap{{"a", 1}, {"b", 7}, {"c", 0}, {"d", -7}, {"e", 1}, {"f", 0}, {"g", kIntMin}}},
        // wholly not ours
        {"no header", "a=1\n", std::nullopt},
        {"other version", "# quillon preferences 2\na=1\n", std::nullopt},
        {"header misspelt", "# quillon preference 1\n", std::nullopt},
        {"text before the header", "x\n" + with_header("a=1\n"), std::nullopt},
        {"CR alone as line end", header + "\ra=1\r", std::nullopt},
        {"binary junk", "\x01\x02not preferences at all\xff", std::nullopt},
        {"nul in key", with_header(std::string("a\0b=1\n", 6)), std::nullopt},
        {"nul after digits", with_header(std::string("a=1\0\n", 5)), std::nullopt},
        // lines left out, the rest read
        {"header twice", with_header(header + "\na=1\n"), PrefsMap{{"a", 1}}, {2}},
        {"comment line", with_header("# note\na=1\n"), PrefsMap{{"a", 1}}, {2}},
        {"no equals sign", with_header("a\nb=2\n"), PrefsMap{{"b", 2}}, {2}},
        {"two equals signs", with_header("a=1=2\n"), PrefsMap{}, {2}},
        {"empty key", with_header("=1\n"), PrefsMap{}, {2}},
        {"key of 65 bytes", with_header(std::string(65, 'k') + "=1\n"), PrefsMap{}, {2}},
        {"space in key", with_header("a b=1\n"), PrefsMap{}, {2}},
        {"utf-8 key", with_header("caf\xc3\xa9=1\n"), PrefsMap{}, {2}},
        {"invalid utf-8", with_header("\xff\xfe=1\n"), PrefsMap{}, {2}},
        {"empty value", with_header("a=\n"), PrefsMap{}, {2}},
        {"signs alone", with_header("a=-\nb=+\nc=+-1\n"), PrefsMap{}, {2, 3, 4}},
        {"space inside the value", with_header("a=1 2\n"), PrefsMap{}, {2}},
        {"one past max", with_header("a=2147483648\n"), PrefsMap{}, {2}},
        {"one past min", with_header("a=-2147483649\n"), PrefsMap{}, {2}},
        {"twenty digits", with_header("a=99999999999999999999\n"), PrefsMap{}, {2}},
        {"hex", with_header("a=0x10\n"), PrefsMap{}, {2}},
        {"letter after digits", with_header("a=1x\n"), PrefsMap{}, {2}},
        {"decimal point", with_header("a=1.5\n"), PrefsMap{}, {2}},
        {"lone CR inside a line", with_header("a=1\rb=2\nc=3\n"), PrefsMap{{"c", 3}}, {2}},
        {"a bad line among good ones, counted with blank lines", "\n" + header + "\r\nx=1\r\n\r\ny=nope\r\nz=3\r\n",
         PrefsMap{{"x", 1}, {"z", 3}}, {5}},
    };
    rows.insert(rows.end(), edited.begin(), edited.end());
    return rows;
}

TEST(ParsePrefs, ReadsWhatIsValidLeavesOutOtherLinesAndRefusesWhatIsNotOurs) {
    for (const ParseRow& row : parse_rows()) {
        SCOPED_TRACE(row.name);
        const auto reading = platform::read_prefs_text(row.bytes);
        // This has to be an ASSERT: the code below dereferences both optionals, which is valid
        // only once they are known to agree.
        ASSERT_EQ(reading.has_value(), row.expected.has_value());
        // parse_prefs must give the same values as the full reading and refuse the same files; it
        // just leaves out the report on dropped lines.
        EXPECT_EQ(parse_prefs(row.bytes), row.expected);
        if (!reading) {
            continue;
        }
        EXPECT_EQ(reading->values, *row.expected);
        std::vector<std::size_t> dropped;
        for (const platform::DroppedPrefsLine& line : reading->dropped) {
            dropped.push_back(line.number);
            // Only the presence of a reason is checked here; the exact wording is pinned by the
            // next test and by the log lines of the file tests.
            EXPECT_FALSE(line.reason.empty());
        }
        EXPECT_EQ(dropped, row.dropped_lines);
    }
}

TEST(ParsePrefs, ALeftOutLineIsKeptAsFoundWithoutItsLineEnd) {
    // The line ends in CRLF and holds an escape byte after the digit, so its value "2\x1b[2J" is
    // not a number and the line is left out.
    const auto reading = platform::read_prefs_text(with_header("Character = 2\x1b[2J\r\n"));
    ASSERT_TRUE(reading.has_value());
    // The text is kept raw, spaces and escape byte included, with just the CRLF gone. Escaping
    // belongs to the log line, which the hand-edit test checks.
    EXPECT_EQ(reading->dropped, (std::vector<platform::DroppedPrefsLine>{
                                    {2, "Character = 2\x1b[2J",
                                     "the value is not a whole number from -2147483648 to 2147483647"}}));
}

TEST(FormatPrefs, WritesTheHeaderThenOneSortedLinePerEntry) {
    // The entries are listed out of order on purpose, so the expected text shows that the output
    // is sorted by key and not by how the map was written down.
    const PrefsMap values = {{"Rewards", -15}, {"Character", 2}, {"Volume", kIntMin}};
    EXPECT_EQ(format_prefs(values),
              "# quillon preferences 1\nCharacter=2\nRewards=-15\nVolume=-2147483648\n");
    // No values still give a header, which reads back as an empty map and not as a foreign file.
    EXPECT_EQ(format_prefs({}), "# quillon preferences 1\n");
}

TEST(FormatPrefs, RoundTripsThroughTheReader) {
    // The last map mixes the three marks, whose byte order is '-' (45), '.' (46), '_' (95), and
    // adds a key of the full 64 bytes.
    const std::vector<PrefsMap> maps = {
        {},
        {{"Character", 0}},
        {{"hi", kIntMax}, {"lo", kIntMin}, {"minus_one", -1}},
        {{"B", 1}, {"a", 2}, {"a.b", 3}, {"a-b", 4}, {"a_b", 5}, {std::string(64, 'z'), 6}},
    };
    for (const PrefsMap& values : maps) {
        SCOPED_TRACE(format_prefs(values));
        // The empty second member demands that no line was dropped, so a value lost on the way
        // cannot pass as a successful read.
        EXPECT_EQ(platform::read_prefs_text(format_prefs(values)), (platform::PrefsReading{values, {}}));
    }
    // The canonical files are exactly what format_prefs writes for their values.
    for (const ParseRow& row : canonical_rows()) {
        SCOPED_TRACE(row.name);
        // The opposite direction from the loop above: bytes to values to the same bytes. Every
        // canonical row has a map in expected, so the dereference holds.
        EXPECT_EQ(format_prefs(*row.expected), row.bytes);
    }
}

TEST(FormatPrefs, LeavesOutKeysThatCouldNotBeReadBack) {
    // Written as it stands, the key "line\nbreak" would become two lines, and the second,
    // "break=3", would read back as a key nobody set. The writer has to filter keys itself, since
    // a plain map can hold any string.
    const PrefsMap values = {{"", 1}, {"bad key", 2}, {"line\nbreak", 3}, {"ok", 4}, {std::string(65, 'k'), 5}};
    EXPECT_EQ(platform::read_prefs_text(format_prefs(values)), (platform::PrefsReading{{{"ok", 4}}, {}}));
}

// A small deterministic stand-in for the fuzz target: mutated files must never crash the reader,
// and whatever it reads must write back to a file that reads again to the same values, whole.
TEST(ParsePrefs, WhatAnyMutationReadsWritesBackAndReadsAgainTheSame) {
    // Mutating files that are nearly right reaches much deeper into the reader than random bytes
    // would, as those would mostly fail at the header.
    std::vector<std::string> seeds;
    for (const ParseRow& row : parse_rows()) {
        seeds.push_back(row.bytes);
    }
    // The explicit length of 23 keeps the NUL and the tab after it; without it the string would
    // stop at the NUL. The characters are those that carry meaning in the format, plus a few that
    // are not allowed.
    const std::string alphabet("0123456789-=+\n\r ab.#\xff\0\t", 23);
    // The fixed seed makes a failure repeatable with the same standard library. The generator's
    // sequence is set by the standard, but how the distribution maps it to a range is not.
    std::mt19937 random(20240611);
    // Returns an index from 0 to bound - 1. The bound must be at least 1, since 0 - 1 would wrap
    // to the largest size_t.
    auto pick = [&random](std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
    };
    int accepted = 0;
    int with_dropped = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string bytes = seeds[pick(seeds.size())];
        const std::size_t edits = 1 + pick(3);
        for (std::size_t e = 0; e < edits; ++e) {
            const char c = alphabet[pick(alphabet.size())];
            // The position may equal the size, which lets an insert append and gives an empty file
            // a valid position 0. Erase and overwrite have no byte there, so they do nothing in
            // that case.
            const std::size_t at = pick(bytes.size() + 1);
            switch (pick(3)) {
            case 0: bytes.insert(at, 1, c); break;
            case 1: if (at < bytes.size()) bytes.erase(at, 1); break;
            default: if (at < bytes.size()) bytes[at] = c; break;
            }
        }
        // A refused file has no values to write back, so the round trip applies just to what was
        // read.
        if (const auto reading = platform::read_prefs_text(bytes)) {
            ++accepted;
            with_dropped += reading->dropped.empty() ? 0 : 1;
            const std::string written = format_prefs(reading->values);
            // The first reading may have dropped lines, but the second may not: what the writer
            // makes of the surviving values must be read completely. The ASSERT stops at the first
            // failing input and prints it.
            ASSERT_EQ(platform::read_prefs_text(written), (platform::PrefsReading{reading->values, {}}))
                << "read from: " << bytes;
        }
    }
    EXPECT_GT(accepted, 0) << "no mutation was read, so the property was never checked";
    EXPECT_GT(with_dropped, 0) << "no mutation had a line left out";
}

// ---- both stores -----------------------------------------------------------------------------

// The store promises the same behaviour whatever keeps the values.
void check_store_basics(PrefsStore& store) {
    // Needs a store without these keys. It leaves Character at 0 and Rewards at the smallest int,
    // and the memory store's test relies on that 0 afterwards.
    EXPECT_FALSE(store.has_key("Character"));
    EXPECT_EQ(store.get_int("Character"), 0);
    EXPECT_EQ(store.get_int("Character", 42), 42);

    store.set_int("Character", 3);
    EXPECT_TRUE(store.has_key("Character"));
    EXPECT_EQ(store.get_int("Character", 42), 3);

    store.set_int("Character", 0);  // a stored zero is still there, not a missing key
    EXPECT_TRUE(store.has_key("Character"));
    EXPECT_EQ(store.get_int("Character", 42), 0);

    // The smallest int is an ordinary value here, so a store must not use it to mark a missing
    // key.
    store.set_int("Rewards", kIntMin);
    EXPECT_EQ(store.get_int("Rewards"), kIntMin);
    EXPECT_FALSE(store.has_key("character"));  // keys are case-sensitive
}

// expected_line is the complete log line, so a change to the message's wording has to be made here
// too.
struct BadKeyRow {
    const char* name;
    std::string key;
    std::string expected_line;
};

// Shows how a bad key is quoted: a newline becomes \x0a, a quote gets a backslash, and each byte
// of the UTF-8 letter is written in hex. A key of 65 bytes is shown whole, while one of 200 is cut
// to its first 80 with the full length behind it.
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
    // The log must be the very vector the store writes to. It is held by reference, so lines added
    // during the loop are seen here.
    for (const BadKeyRow& row : bad_key_rows()) {
        SCOPED_TRACE(row.name);
        // Only the growth is compared, so earlier lines in the log do no harm.
        const std::size_t before = log.size();
        store.set_int(row.key, 5);
        EXPECT_FALSE(store.has_key(row.key));
        EXPECT_EQ(store.get_int(row.key, -1), -1);
        // Checked after has_key and get_int, so this also proves that asking for a bad key logs
        // nothing; just set_int does. The ASSERT keeps back() from being called on an empty log.
        ASSERT_EQ(log.size(), before + 1);
        EXPECT_EQ(log.back(), row.expected_line);
    }
}

TEST(MemoryPrefsStore, BehavesLikeAStoreAndCountsSaves) {
    MemoryPrefsStore store;
    check_store_basics(store);
    // The values set by the basics have not counted as saves; the counter moves with calls to save
    // alone.
    EXPECT_EQ(store.saves(), 0);
    EXPECT_TRUE(store.save());
    EXPECT_TRUE(store.save());
    EXPECT_EQ(store.saves(), 2);
    EXPECT_EQ(store.get_int("Character", 42), 0);  // saving changes nothing in memory
}

TEST(MemoryPrefsStore, RejectsBadKeysWithALogLine) {
    std::vector<std::string> log;
    // The initial values pass through the same key check as set_int. The log is declared before
    // the store, so it outlives the function that refers to it.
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
    // Gives the test an empty folder with a name such as
    // quillon-prefs-test-<pid>-1-BehavesLikeAStore.
    void SetUp() override {
        // The test's name as well as the pid: where every process has the same pid (the
        // browser build's), tests running side by side must still not share a folder.
        static int counter = 0;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() /
                  ("quillon-prefs-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) +
                   "-" + test->name());
        // Process ids are reused, so a folder of the same name may be left over from a run that
        // died before TearDown.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        prefs_ = folder_ / "prefs.txt";
    }

    // Clean-up must not fail a test: both calls take an error code instead of throwing. Write
    // access is given back first, because without it on the folder its entries could not be
    // removed.
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder_, ignored);
    }

    // The function holds a pointer to the fixture, so a store must not outlive the test. Several
    // stores in one test add to the same log_, and the text is copied because the argument is just
    // a view.
    platform::LogLineFn logger() {
        return [this](std::string_view line) { log_.emplace_back(line); };
    }

    // Binary mode keeps CRLF and NUL bytes as given. Truncating rewrites an existing file in
    // place, so its inode stays the same, which the test of unneeded writes depends on.
    static void write_bytes(const fs::path& path, std::string_view bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // An ASSERT in a helper leaves the helper and not the test; the test goes on but is marked
        // as failed.
        ASSERT_TRUE(out.good()) << path;
    }

    // A file that cannot be opened gives an empty string, so this alone does not tell a missing
    // file from an empty one.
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
        // A directory is listed in no particular order, so the names are sorted to compare with a
        // fixed list. Subfolders appear by name, and what is in them is not listed.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
    // SetUp only chooses this path; the file does not exist until a test or a store writes it.
    fs::path prefs_;
    std::vector<std::string> log_;
};

TEST_F(FilePrefsStoreTest, BehavesLikeAStore) {
    FilePrefsStore store(prefs_, logger());
    check_store_basics(store);
    // Neither a missing file at the start nor lookups of missing keys are worth a log line.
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
    // Compares bytes and not values, so the file must be exactly what format_prefs writes.
    EXPECT_EQ(read_bytes(prefs_), format_prefs(values));
    EXPECT_EQ(entries(), std::vector<std::string>{"prefs.txt"});  // no temporary file left

    FilePrefsStore again(prefs_, logger());
    // The first store is gone by now, so these values can only have come from the disk.
    EXPECT_EQ(again.values(), values);
    again.set_int("Character", 4);
    ASSERT_TRUE(again.save());  // replaces the file it loaded
    EXPECT_EQ(FilePrefsStore(prefs_, logger()).get_int("Character"), 4);
    EXPECT_TRUE(log_.empty());
}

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
    // Shows that destroying a store does not save: Character is still 1 and Rewards was never
    // written.
    EXPECT_EQ(after.values(), (PrefsMap{{"Character", 1}}));
    EXPECT_TRUE(log_.empty());
}

// A save goes through a temporary file renamed over the target, so a write gives the file a new
// inode: an inode that stays is a save that wrote nothing. Each row starts from a store loaded
// from a saved file and does one thing before saving again.
TEST_F(FilePrefsStoreTest, ASaveWritesOnlyWhenTheBytesOnDiskWouldChange) {
    const PrefsMap saved = {{"Character", 2}, {"Rewards", 0}};
    struct Row {
        const char* name;
        std::function<void(FilePrefsStore&, const fs::path&)> before_save;
        bool writes;
    };
    // What counts is the file's content at the time of the save, not whether the store was
    // changed. The rows that edit or remove the file leave the store alone, yet must write. In the
    // row with one line more, Other=5 disappears, since the store's own values replace the file.
    const std::vector<Row> rows = {
        {"nothing set since the start", [](FilePrefsStore&, const fs::path&) {}, false},
        {"a value set to what it holds", [](FilePrefsStore& s, const fs::path&) { s.set_int("Character", 2); }, false},
        {"a value changed and changed back",
         [](FilePrefsStore& s, const fs::path&) { s.set_int("Character", 3); s.set_int("Character", 2); }, false},
        {"a value changed", [](FilePrefsStore& s, const fs::path&) { s.set_int("Character", 3); }, true},
        {"a key added", [](FilePrefsStore& s, const fs::path&) { s.set_int("Extra", 1); }, true},
        {"a key erased", [](FilePrefsStore& s, const fs::path&) { s.erase("Rewards"); }, true},
        {"the file edited since to the same values in another form",
         [](FilePrefsStore&, const fs::path& f) { write_bytes(f, with_header("Rewards = 0\r\nCharacter=2\r\n")); }, true},
        {"the file edited since to hold one line more",
         [](FilePrefsStore&, const fs::path& f) { write_bytes(f, format_prefs({{"Character", 2}, {"Other", 5}, {"Rewards", 0}})); }, true},
        {"the file removed since", [](FilePrefsStore&, const fs::path& f) { fs::remove(f); }, true},
    };
    // A missing file gives 0, so in the row that removes it the save shows up as a change from 0
    // to a real inode.
    const auto inode = [](const fs::path& f) -> ino_t {
        struct stat info {};
        return ::stat(f.c_str(), &info) == 0 ? info.st_ino : 0;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(prefs_);
        {
            FilePrefsStore first(prefs_, logger());
            for (const auto& [key, value] : saved) {
                first.set_int(key, value);
            }
            ASSERT_TRUE(first.save());
        }
        FilePrefsStore store(prefs_, logger());
        row.before_save(store, prefs_);
        // Must come after before_save, which may itself remove the file; the comparison should
        // show the effect of the save alone.
        const ino_t before = inode(prefs_);

        ASSERT_TRUE(store.save());
        // The temporary file is created while the old file still exists, so the two cannot share
        // an inode and a replaced file must show a different number.
        EXPECT_EQ(inode(prefs_) != before, row.writes);
        EXPECT_EQ(read_bytes(prefs_), format_prefs(store.values()));
        EXPECT_EQ(entries(), std::vector<std::string>{"prefs.txt"}); // no temporary file either
    }
    EXPECT_TRUE(log_.empty());
}

TEST_F(FilePrefsStoreTest, MissingFileIsAnEmptyStoreAndIsNotCreatedUntilSaved) {
    const fs::path nested = folder_ / "new" / "deeper" / "prefs.txt";
    FilePrefsStore store(nested, logger());
    EXPECT_TRUE(store.values().empty());
    EXPECT_FALSE(store.has_key("Character"));
    EXPECT_EQ(store.get_int("Character"), 0);
    // Looking for the file must not create the folders leading to it.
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
    // The rejected keys have already been logged. The save must not mention them again, so the
    // count is taken here and compared after it.
    const std::size_t lines = log_.size();
    ASSERT_TRUE(store.save());
    EXPECT_EQ(log_.size(), lines);
    EXPECT_EQ(parse_prefs(read_bytes(prefs_)), (PrefsMap{{"Character", 1}}));
}

TEST_F(FilePrefsStoreTest, CorruptFileIsMovedAsideAndTheNextSaveWritesAFreshOne) {
    // A file of the right shape that is merely too large: the size limit alone rejects it.
    PrefsMap many;
    // Each entry is 10 bytes: 'k', six digits, "=0" and the line end. The loop runs while i * 10
    // is within the limit, so the entries together exceed it even before the header is added.
    for (int i = 0; static_cast<std::size_t>(i) * 10 <= platform::kMaxPrefsFileBytes; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "k%06d", i);
        many.emplace(key, 0);
    }
    struct Row {
        const char* name;
        std::string bytes;
    };
    // A file of another version is treated like garbage: it is moved aside whole, and no attempt
    // is made to read its entries. The NUL row gives its length of 13 so that the bytes from the
    // NUL on are kept.
    const std::vector<Row> rows = {
        {"garbage", "\x01\x02not preferences at all\xff"},
        {"no header", "Character=2\n"},
        {"another version", "# quillon preferences 2\nCharacter=2\n"},
        {"a NUL byte", with_header(std::string("Character=2\0\n", 13))},
        {"too large", format_prefs(many)},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        log_.clear();
        // Each row has its own file name. With a shared one, the second row would find .corrupt
        // taken and its file would go to .corrupt.1 instead.
        const fs::path file = folder_ / ("row" + std::to_string(i) + ".txt");
        const fs::path aside = file.string() + ".corrupt";
        write_bytes(file, row.bytes);

        FilePrefsStore store(file, logger());
        EXPECT_TRUE(store.values().empty());
        EXPECT_EQ(log_, std::vector<std::string>{"Preferences file " + file.string() + " is corrupt; moved it to " +
                                                 aside.string() + " and starting empty"});
        // The file was moved and not copied, so its old name is free and the next save starts
        // afresh.
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(read_bytes(aside), row.bytes);

        store.set_int("Character", 1);
        ASSERT_TRUE(store.save());
        EXPECT_EQ(parse_prefs(read_bytes(file)), (PrefsMap{{"Character", 1}}));
        // The save that writes the new file must leave the one set aside untouched, as it may be
        // the player's only copy.
        EXPECT_EQ(read_bytes(aside), row.bytes);
        EXPECT_EQ(log_.size(), 1u);
    }
}

// A person's edit is read; only a line the reader leaves out costs a log line, and then the
// first save keeps the file as found beside it before writing the canonical form.
TEST_F(FilePrefsStoreTest, HandEditsAreReadAndALeftOutLineIsLoggedAndKeptInACopy) {
    struct Row {
        const char* name;
        std::string bytes;
        PrefsMap values;
        std::vector<std::string> log; // "P" stands for the file's path
        // True exactly for the rows with log lines: a copy is made when a line would be lost, not
        // when the file is merely rewritten in another form.
        bool copied;
    };
    const std::string header(kPrefsHeader);
    const std::string range = "the value is not a whole number from -2147483648 to 2147483647";
    std::string nine_bad = with_header("Character=1\n");
    for (int i = 0; i < 9; ++i) {
        nine_bad += "bad line " + std::to_string(i) + "\n";
    }
    // In the text editor's row the byte order mark, CRLF, spaces and the repeated key are all
    // read, so nothing is logged or copied, and the later Character = 1 wins. A quoted line is cut
    // after 80 bytes with its full length given, as with bad keys.
    const std::vector<Row> rows = {
        {"zero bytes", "", {}, {}, false},
        {"a text editor's file", "\xef\xbb\xbf" + header + "\r\n\r\nRewards = 0\r\nCharacter = 2\r\nCharacter = 1\r\n",
         {{"Character", 1}, {"Rewards", 0}}, {}, false},
        {"a value out of range", with_header("Character=2\nRewards=99999999999\n"), {{"Character", 2}},
         {"P, line 3: left out \"Rewards=99999999999\", since " + range}, true},
        {"control bytes escaped", header + "\r\nCharacter=2\x1b[2J\r\nRe\rwards=1\r\n", {},
         {"P, line 2: left out \"Character=2\\x1b[2J\", since " + range,
          "P, line 3: left out \"Re\\rwards=1\", since the key is not 1 to 64 letters, digits, '_', '.' or '-'"},
         true},
        {"a long line cut", with_header(std::string(100, 'x') + "\n"), {},
         {"P, line 2: left out \"" + std::string(80, 'x') + "\"... (100 bytes), since it is not key=integer"}, true},
        {"many bad lines, the rest counted", nine_bad, {{"Character", 1}},
         {"P, line 3: left out \"bad line 0\", since it is not key=integer",
          "P, line 4: left out \"bad line 1\", since it is not key=integer",
          "P, line 5: left out \"bad line 2\", since it is not key=integer",
          "P, line 6: left out \"bad line 3\", since it is not key=integer",
          "P, line 7: left out \"bad line 4\", since it is not key=integer",
          "P: left out 4 more lines that are not key=integer"},
         true},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        log_.clear();
        const fs::path file = folder_ / ("row" + std::to_string(i) + ".txt");
        const fs::path aside = file.string() + ".corrupt";
        write_bytes(file, row.bytes);
        std::vector<std::string> expected_log;
        for (const std::string& line : row.log) {
            // Replaces the leading "P" by the words and path that begin the real line, since the
            // path is not known when the table is written.
            expected_log.push_back("Preferences file " + file.string() + line.substr(1));
        }

        FilePrefsStore store(file, logger());
        EXPECT_EQ(store.values(), row.values);
        EXPECT_EQ(log_, expected_log);
        EXPECT_EQ(read_bytes(file), row.bytes) << "reading changes nothing on disk";
        EXPECT_FALSE(fs::exists(aside)) << "nothing is set aside before a save";

        // Nothing has been set, yet this save writes: the bytes on disk are not in canonical form.
        // Even the file of zero bytes gains its header.
        ASSERT_TRUE(store.save());
        EXPECT_EQ(read_bytes(file), format_prefs(row.values));
        if (row.copied) {
            expected_log.push_back("Kept preferences file " + file.string() + " as it was found in " +
                                   aside.string() + ", since this save leaves out the lines that could not be read");
            EXPECT_EQ(read_bytes(aside), row.bytes);
        } else {
            EXPECT_FALSE(fs::exists(aside));
        }
        EXPECT_EQ(log_, expected_log);

        // A changed value forces a second real write; without it the save would find the bytes
        // equal and prove nothing about a second copy.
        store.set_int("Character", 7);
        ASSERT_TRUE(store.save());
        EXPECT_EQ(log_, expected_log) << "the copy is kept once";
        EXPECT_FALSE(fs::exists(aside.string() + ".1"));
        FilePrefsStore again(file, logger());
        EXPECT_EQ(log_, expected_log) << "what the game wrote reads without a word";
    }
}

TEST_F(FilePrefsStoreTest, TheCopyOfAHandEditedFileKeepsItsModeAndTakesTheFirstFreeName) {
    const std::string base = prefs_.string() + ".corrupt";
    write_bytes(base, "an older corrupt file");
    // "lots" is not a number, so this line is left out on reading, which is what makes the first
    // save keep a copy.
    const std::string edited = with_header("Character=2\nRewards=lots\n");
    write_bytes(prefs_, edited);
    // Narrower than a new file usually gets, so finding 0600 on both files afterwards shows that
    // the mode was carried over.
    ASSERT_EQ(::chmod(prefs_.c_str(), 0600), 0);
    {
        FilePrefsStore unsaved(prefs_, logger());
        EXPECT_EQ(unsaved.get_int("Character"), 2);
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"prefs.txt", "prefs.txt.corrupt"}))
        << "a store that never saves sets nothing aside";

    FilePrefsStore store(prefs_, logger());
    ASSERT_TRUE(store.save());
    // The older file under the first name is left alone, so the copy goes to the next free name,
    // .corrupt.1.
    EXPECT_EQ(read_bytes(base), "an older corrupt file");
    EXPECT_EQ(read_bytes(base + ".1"), edited);
    for (const std::string& name : {prefs_.string(), base + ".1"}) {
        struct stat info {};
        ASSERT_EQ(::stat(name.c_str(), &info), 0);
        // st_mode also holds the file's type; the mask leaves just the permission bits and the
        // set-id and sticky bits.
        EXPECT_EQ(info.st_mode & 07777, 0600u) << name;
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"prefs.txt", "prefs.txt.corrupt", "prefs.txt.corrupt.1"}));
}

TEST_F(FilePrefsStoreTest, AHandEditedFileWithNoNameLeftForItsCopyIsNeverOverwritten) {
    const std::string base = prefs_.string() + ".corrupt";
    write_bytes(base, "taken");
    // Starts at 1 because the plain .corrupt above is the first name. A limit of 3 would mean
    // .corrupt, .corrupt.1 and .corrupt.2, so after the loop every name is taken.
    for (int copy = 1; copy < platform::kCorruptCopyLimit; ++copy) {
        write_bytes(base + "." + std::to_string(copy), "taken");
    }
    const std::string edited = with_header("Character=2\nRewards=lots\n");
    write_bytes(prefs_, edited);

    FilePrefsStore store(prefs_, logger());
    EXPECT_EQ(store.get_int("Character"), 2);
    // This one line reports the value that could not be read; the refused saves add the second.
    ASSERT_EQ(log_.size(), 1u);
    // The file can still be read in part, but saving would destroy the line left out. With no
    // place for a copy the save must refuse, and repeating it adds no further log line.
    EXPECT_FALSE(store.save());
    EXPECT_FALSE(store.save());
    ASSERT_EQ(log_.size(), 2u);
    EXPECT_EQ(log_[1], "Could not save preferences to " + prefs_.string() +
                           ": lines of the file there could not be read, and no copy of it as found could be kept "
                           "(every name to keep a copy under (" + base + "…) is taken)");
    EXPECT_EQ(read_bytes(prefs_), edited);
}

TEST_F(FilePrefsStoreTest, CorruptFileTakesTheFirstFreeNameAside) {
    const std::string base = prefs_.string() + ".corrupt";
    // The three files hold different text, so the checks below can tell whether any of them was
    // overwritten or swapped.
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
    for (int copy = 1; copy < platform::kCorruptCopyLimit; ++copy) {
        write_bytes(base + "." + std::to_string(copy), "taken");
    }
    write_bytes(prefs_, "player's corrupt file");
    // Counted before the store exists, so a temporary file or an extra copy left by the refused
    // saves would show at the end.
    const std::size_t files = entries().size();

    FilePrefsStore store(prefs_, logger());
    EXPECT_TRUE(store.values().empty());
    ASSERT_EQ(log_.size(), 1u);
    // Only the beginning is compared; the reason in the brackets is left open.
    EXPECT_TRUE(starts_with(log_[0], "Preferences file " + prefs_.string() + " is corrupt and could not be moved aside ("))
        << log_[0];

    store.set_int("Character", 2);
    EXPECT_FALSE(store.save());
    EXPECT_FALSE(store.save());
    ASSERT_EQ(log_.size(), 2u);  // the refusal once, however many saves
    EXPECT_EQ(log_[1], "Could not save preferences to " + prefs_.string() +
                           ": the corrupt file there could not be moved aside, so it is kept as it is");
    EXPECT_EQ(read_bytes(prefs_), "player's corrupt file");
    // A refused save costs nothing in memory: the game can go on with its values for this session.
    EXPECT_EQ(store.get_int("Character"), 2);
    EXPECT_EQ(entries().size(), files);
}

TEST_F(FilePrefsStoreTest, UnreadableFileIsNeverOverwritten) {
    // A folder where the file should be cannot be read, even by root.
    fs::create_directory(prefs_);
    // The file inside makes any replacing or emptying of the folder visible, since its content is
    // checked at the end.
    write_bytes(prefs_ / "keep", "mine");

    FilePrefsStore store(prefs_, logger());
    EXPECT_TRUE(store.values().empty());
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0], "Preferences file " + prefs_.string() +
                           " is not a regular file; starting empty and keeping it as it is");

    // Loading refused the path, and the store must remember that: a save must not put a file where
    // the folder is.
    store.set_int("Character", 2);
    EXPECT_FALSE(store.save());
    ASSERT_EQ(log_.size(), 2u);
    EXPECT_EQ(log_[1], "Could not save preferences to " + prefs_.string() +
                           ": what is there is not a regular file, so it is kept as it is");
    EXPECT_EQ(read_bytes(prefs_ / "keep"), "mine");
    EXPECT_EQ(entries(), std::vector<std::string>{"prefs.txt"});
}

TEST_F(FilePrefsStoreTest, FileWithoutReadPermissionIsNeverOverwritten) {
    const std::string original = with_header("Character=2\n");
    write_bytes(prefs_, original);
    fs::permissions(prefs_, fs::perms::none);
    // Tries the open itself instead of asking for the user's id, since what matters is whether the
    // mode bits are enforced. Where they are not, the store would simply read the file and the
    // test would have nothing to show.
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
    // Read permission has to come back first; otherwise read_bytes could not open the file and
    // would return an empty string.
    fs::permissions(prefs_, fs::perms::owner_read);
    EXPECT_EQ(read_bytes(prefs_), original);
}

TEST_F(FilePrefsStoreTest, SaveFailsWithOneLogLineWhenTheFolderCannotBeMade) {
    // The file's folder would have to be a plain file: creating it fails, root or not.
    const fs::path blocker = folder_ / "blocker";
    write_bytes(blocker, "not a folder");
    const fs::path file = blocker / "prefs.txt";

    FilePrefsStore store(file, logger());
    // A path that leads through a plain file counts as a missing file on loading, so the trouble
    // comes to light only at the save.
    EXPECT_TRUE(log_.empty());
    store.set_int("Character", 2);
    EXPECT_FALSE(store.save());
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_TRUE(starts_with(log_[0], "Could not save preferences to " + file.string() + ": ")) << log_[0];
    // Something must follow the colon. The system's reason varies between platforms, so the test
    // asks that there is one and not what it says.
    EXPECT_GT(log_[0].size(), ("Could not save preferences to " + file.string() + ": ").size());
    EXPECT_EQ(log_[0].find('\n'), std::string::npos);

    EXPECT_EQ(store.get_int("Character"), 2);  // the game goes on with its values
    EXPECT_EQ(read_bytes(blocker), "not a folder");
    EXPECT_EQ(entries(), std::vector<std::string>{"blocker"});
}

TEST_F(FilePrefsStoreTest, FailedSaveRemovesItsTemporaryFileAndALaterSaveSucceeds) {
    // The store must be built while the path is still free. Had the folder been there already,
    // loading would have marked it as something to keep, and the save would not fail in the way
    // tested here.
    FilePrefsStore store(prefs_, logger());
    store.set_int("Character", 2);
    // After loading, something puts a folder where the file goes: the temporary file is written,
    // then the rename over the folder fails.
    fs::create_directory(prefs_);
    write_bytes(prefs_ / "keep", "mine");

    EXPECT_FALSE(store.save());
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_TRUE(starts_with(log_[0], "Could not save preferences to " + prefs_.string() + ": ")) << log_[0];
    // The listing holds just the folder in the way, so the temporary file was removed after the
    // failed save.
    EXPECT_EQ(entries(), std::vector<std::string>{"prefs.txt"});
    EXPECT_EQ(read_bytes(prefs_ / "keep"), "mine");
    EXPECT_EQ(store.get_int("Character"), 2);

    fs::remove_all(prefs_);
    EXPECT_TRUE(store.save());
    EXPECT_EQ(FilePrefsStore(prefs_, logger()).values(), (PrefsMap{{"Character", 2}}));
    ASSERT_EQ(log_.size(), 2u);
    // The good news is logged because the failure was; a first save that succeeds says nothing.
    EXPECT_EQ(log_[1], "Saved preferences to " + prefs_.string() + " again");
}

TEST_F(FilePrefsStoreTest, AFailingSaveIsLoggedOnceAndAgainOnlyWhenItChangesOrClears) {
    const fs::path sub = folder_ / "sub";
    const fs::path file = sub / "prefs.txt";
    // A plain file named sub makes it impossible to create the folder for prefs.txt, which is the
    // first kind of failure.
    write_bytes(sub, "a plain file where the folder goes");
    FilePrefsStore store(file, logger());
    store.set_int("Character", 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(store.save());
    }
    ASSERT_EQ(log_.size(), 1u) << "three saves, one failure";

    ASSERT_TRUE(fs::remove(sub));
    fs::create_directories(file); // now a folder where the file goes: another failure
    EXPECT_FALSE(store.save());
    EXPECT_FALSE(store.save());
    ASSERT_EQ(log_.size(), 2u);
    // The wording differs from that of a store which met the folder while loading: there was no
    // file when this one started, so there is nothing it has promised to keep.
    EXPECT_EQ(log_[1], "Could not save preferences to " + file.string() +
                           ": what is there is not a regular file");

    fs::remove(file);
    EXPECT_TRUE(store.save());
    // The second good save is silent, so the log grows by one line for the recovery and not by one
    // per save.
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
    // Opening a FIFO for reading normally waits until a writer comes. Loading on another thread
    // turns such a wait into a failed test instead of a run that hangs.
    auto loading = std::async(std::launch::async, [&] { return std::make_unique<FilePrefsStore>(prefs_, logger()); });
    if (loading.wait_for(std::chrono::seconds(1)) == std::future_status::timeout) {
        ::close(::open(prefs_.c_str(), O_WRONLY)); // a writer lets the blocked open go
        ADD_FAILURE() << "blocked on the FIFO";
    }
    // get waits for the loading thread to finish, so reading log_ after this does not race with
    // the lines that thread adds.
    const std::unique_ptr<FilePrefsStore> owned = loading.get();
    FilePrefsStore& store = *owned;
    EXPECT_EQ(log_, std::vector<std::string>{"Preferences file " + prefs_.string() +
                                             " is not a regular file; starting empty and keeping "
                                             "it as it is"});
    store.set_int("Character", 2);
    EXPECT_FALSE(store.save());
    // symlink_status looks at the entry itself, so this shows that the FIFO was neither replaced
    // nor removed by the save.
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
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    // The system resolves a relative link from the folder the link is in, not from the working
    // directory, so a store that follows the link by hand has to do the same.
    fs::create_symlink(fs::path("real") / "prefs.txt", prefs_); // a relative link

    FilePrefsStore store(prefs_, logger());
    EXPECT_EQ(store.get_int("Character"), 1);
    store.set_int("Character", 3);
    ASSERT_TRUE(store.save());

    // Renaming a temporary file over the link's own path would replace the link with a file, so
    // the save has to aim at the file behind it.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(prefs_))) << "the link is still a link";
    EXPECT_EQ(FilePrefsStore(real, logger()).values(), (PrefsMap{{"Character", 3}}));
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    // The save puts a new file in place of the old one, so the mode set above survives only if it
    // is carried over.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // No temporary file or copy is left beside the link. This does not look inside "real", which
    // is listed by name.
    EXPECT_EQ(entries(), (std::vector<std::string>{"prefs.txt", "real"}));
    EXPECT_TRUE(log_.empty());
}

// A link to a corrupt file: the file it leads to is moved aside and written afresh, the link stays.
TEST_F(FilePrefsStoreTest, ACorruptFileBehindASymbolicLinkIsMovedAsideAndTheLinkStays) {
    const fs::path real = folder_ / "real" / "prefs.txt";
    fs::create_directories(real.parent_path());
    write_bytes(real, "not preferences");
    fs::create_symlink(fs::path("real") / "prefs.txt", prefs_);

    FilePrefsStore store(prefs_, logger());
    EXPECT_TRUE(store.values().empty());
    // The message names both the link the game knows and the file that was really moved, so the
    // player can find it.
    EXPECT_EQ(log_, std::vector<std::string>{"Preferences file " + prefs_.string() +
                                             " is corrupt; moved the file it links to, " + real.string() +
                                             ", to " + real.string() + ".corrupt and starting empty"});
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(prefs_)));
    EXPECT_EQ(read_bytes(real.string() + ".corrupt"), "not preferences");

    store.set_int("Character", 2);
    ASSERT_TRUE(store.save());
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(prefs_))) << "the link is still a link";
    EXPECT_EQ(parse_prefs(read_bytes(real)), (PrefsMap{{"Character", 2}}));
    EXPECT_EQ(entries(), (std::vector<std::string>{"prefs.txt", "real"}));

    // A hand edit behind the link keeps its copy beside the file it leads to as well.
    write_bytes(real, with_header("Character=3\nRewards=x\n"));
    log_.clear();
    FilePrefsStore edited(prefs_, logger());
    EXPECT_EQ(edited.get_int("Character"), 3);
    ASSERT_TRUE(edited.save());
    // The corrupt file from the first half still holds .corrupt in that folder, so this copy
    // becomes .corrupt.1.
    EXPECT_EQ(read_bytes(real.string() + ".corrupt.1"), with_header("Character=3\nRewards=x\n"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(prefs_)));
    EXPECT_EQ(entries(), (std::vector<std::string>{"prefs.txt", "real"}));
}

} // namespace

// A saving program killed mid-save leaves its temporary file; the next store clears away those
// of programs that no longer run, and keeps a running writer's and anything else.
TEST_F(FilePrefsStoreTest, TemporaryFilesOfDeadSaversAreClearedAtTheNextStart) {
    // Forking yields a pid that certainly belonged to a process and has ended, which no made-up
    // number could promise.
    const pid_t dead = ::fork();
    // The child leaves through _exit so that it neither runs the rest of the tests nor flushes
    // output buffered by the parent.
    if (dead == 0) {
        ::_exit(0);
    }
    ASSERT_GT(dead, 0);
    int status = 0;
    // The child must be reaped before the store looks: until then it remains as a zombie and its
    // pid still exists.
    ASSERT_EQ(::waitpid(dead, &status, 0), dead);
    const std::string dead_temp = "prefs.txt.tmp-" + std::to_string(dead);
    // The test's own process stands for the writer that is still running, so its file must stay.
    const std::string live_temp = "prefs.txt.tmp-" + std::to_string(::getpid());
    write_bytes(folder_ / dead_temp, "# quillon preferences 1\nCharacter=");
    write_bytes(folder_ / live_temp, "# quillon preferences 1\n");
    // The suffix is not a number, so the name is not that of a saver's temporary file and must be
    // left alone.
    write_bytes(folder_ / "prefs.txt.tmp-notapid", "x");
    // Has the right form but belongs to another preferences file, which this store must not touch.
    write_bytes(folder_ / "other.txt.tmp-1", "x");
    write_bytes(prefs_, "# quillon preferences 1\nCharacter=2\n");

    // Constructing the store is enough to clear the leftovers; no save is called in this test.
    platform::FilePrefsStore store(prefs_, logger());

    EXPECT_EQ(store.get_int("Character"), 2);
    EXPECT_TRUE(log_.empty());
    // Of the five files, only the dead saver's is gone. The live name comes before "notapid"
    // because digits sort before letters.
    EXPECT_EQ(entries(), (std::vector<std::string>{"other.txt.tmp-1", "prefs.txt", live_temp,
                                                   "prefs.txt.tmp-notapid"}));
}
