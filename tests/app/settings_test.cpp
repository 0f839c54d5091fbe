// The settings file: each key takes a good value and refuses a bad one with one line naming it,
// falling back to its own default and leaving the others alone; the scheme may only be "http"
// with a loopback host; a broken or missing file is quiet or loud depending on whether the
// player named it with --config.

#include "app/game/front_ends.hpp"
#include "app/game/options.hpp"
#include "app/game/settings_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <optional>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using app::load_settings;
using app::parse_settings;
using app::SettingsFileError;
using app::SettingsResult;
using scenes::GameSettings;
using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

struct Row {
    const char* name;
    const char* toml;  // one or more lines of a settings file
    bool good;         // every value in it is taken
    // Good rows need it too: it picks the field to look at and finds the expected value in the
    // text.
    const char* key;   // the key a bad row's message names
};

// Gives a pointer to the member, so one helper can read the same field from the parsed settings
// and from the defaults. Any key not named here ends at review_host, so a row for a new key needs
// a line of its own.
std::string GameSettings::*field_of(std::string_view key) {
    if (key == "rate_app_id") return &GameSettings::rate_app_id;
    if (key == "store_link") return &GameSettings::store_link;
    if (key == "ad_game_id") return &GameSettings::ad_game_id;
    if (key == "review_scheme") return &GameSettings::review_scheme;
    return &GameSettings::review_host;
}

/// The string a row gives `key`, as TOML reads it (the rows use no escapes in good values).
std::string value_of(std::string_view toml, std::string_view key) {
    // The search text is the key, one space, an equals sign, one space and a quote, so good rows
    // must be spaced exactly like that. In ad_game_id = "0012345" the value starts right after
    // that quote and ends before the next one.
    const std::string start = std::string(key) + " = \"";
    const auto open = toml.find(start) + start.size();
    return std::string(toml.substr(open, toml.find('"', open) - open));
}

// Runs each row through parse_settings. A good row must leave no problem and set its field to the
// text in the file; a bad row must leave exactly one problem and the field at its default.
void check_rows(const std::vector<Row>& rows) {
    const GameSettings defaults;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SettingsResult r = parse_settings(row.toml);
        // Holds for bad rows too: a refused value is still well-formed TOML, and syntax_ok speaks
        // only of the syntax.
        EXPECT_TRUE(r.syntax_ok);
        const auto field = field_of(row.key);
        if (row.good) {
            EXPECT_THAT(r.problems, IsEmpty());
            EXPECT_EQ(r.settings.*field, value_of(row.toml, row.key));
        } else {
            // A failed ASSERT here returns from check_rows, so the rows after it are not tried,
            // but problems[0] is not read from an empty list.
            ASSERT_EQ(r.problems.size(), 1u);
            EXPECT_THAT(r.problems[0], StartsWith(row.key));
            EXPECT_THAT(r.problems[0], HasSubstr("using the default"));
            EXPECT_THAT(r.problems[0], Not(HasSubstr("\n")));
            EXPECT_EQ(r.settings.*field, defaults.*field);
        }
    }
}

// The wide digits are seven characters but 21 bytes and none of them is ASCII, so they are refused
// although they look like digits. The bare number is valid TOML of the wrong type, so it is a bad
// value and not a syntax error.
TEST(Settings, AdGameIdIsExactlySevenAsciiDigits) {
    check_rows({
        {"seven digits", R"(ad_game_id = "1234567")", true, "ad_game_id"},
        {"leading zeros kept", R"(ad_game_id = "0012345")", true, "ad_game_id"},
        {"six", R"(ad_game_id = "123456")", false, "ad_game_id"},
        {"eight", R"(ad_game_id = "12345678")", false, "ad_game_id"},
        {"a letter", R"(ad_game_id = "12345a7")", false, "ad_game_id"},
        {"a space", R"(ad_game_id = " 1234567")", false, "ad_game_id"},
        {"wide digits", "ad_game_id = \"\xef\xbc\x91\xef\xbc\x92\xef\xbc\x93\xef\xbc\x94\xef\xbc\x95"
                        "\xef\xbc\x96\xef\xbc\x97\"",
         false, "ad_game_id"},
        {"a number, not a string", "ad_game_id = 1234567", false, "ad_game_id"},
    });
}

// Segments are separated by dots, must not be empty and must not start with a digit; letters,
// digits and underscores are taken. "com.quillon." fails because a dot at the end leaves an empty
// last segment, and the ampersand fails because it could start another query parameter in a link.
TEST(Settings, RateAppIdIsAReverseDnsIdentifier) {
    check_rows({
        {"three segments", R"(rate_app_id = "com.example.quillon")", true, "rate_app_id"},
        {"digits and underscores", R"(rate_app_id = "org.game_studio.Quiz2")", true,
         "rate_app_id"},
        {"one segment", R"(rate_app_id = "quillon")", false, "rate_app_id"},
        {"empty segment", R"(rate_app_id = "com..quillon")", false, "rate_app_id"},
        {"trailing dot", R"(rate_app_id = "com.quillon.")", false, "rate_app_id"},
        {"segment starting with a digit", R"(rate_app_id = "com.1quillon")", false, "rate_app_id"},
        {"hyphen", R"(rate_app_id = "com.example-app")", false, "rate_app_id"},
        {"query smuggled in", R"(rate_app_id = "com.example&referrer=x")", false, "rate_app_id"},
        {"empty", R"(rate_app_id = "")", false, "rate_app_id"},
    });
}

TEST(Settings, StoreLinkIsAnHttpsLinkWithNothingButUrlCharacters) {
    // In the line break row the raw string holds a backslash and an n, which TOML turns into a
    // real line break before the value is checked. The last row needs the x delimiter because its
    // text contains a closing bracket followed by a quote, which would end a plain raw string.
    check_rows({
        {"store page", R"(store_link = "https://store.example.com/apps/quillon")", true,
         "store_link"},
        {"host only", R"(store_link = "https://example.com")", true, "store_link"},
        {"port, query, escapes, fragment",
         R"(store_link = "https://example.com:8443/a?id=com.x&b=%20#top")", true, "store_link"},
        {"plain http", R"(store_link = "http://store.example.com/apps/quillon")", false,
         "store_link"},
        {"no host", R"(store_link = "https:///apps")", false, "store_link"},
        {"user in the authority", R"(store_link = "https://me@example.com/")", false,
         "store_link"},
        {"space", R"(store_link = "https://example.com/a b")", false, "store_link"},
        {"line break", R"(store_link = "https://example.com/\nmore text")", false, "store_link"},
        {"bad escape", R"(store_link = "https://example.com/%zz")", false, "store_link"},
        {"another scheme", R"x(store_link = "javascript:alert(1)")x", false, "store_link"},
    });
}

TEST(Settings, ReviewHostIsAHostNameWithAnOptionalPortAndNothingElse) {
    check_rows({
        {"name", R"(review_host = "status.example.com")", true, "review_host"},
        {"name and port", R"(review_host = "status.example.com:8443")", true, "review_host"},
        {"loopback address", R"(review_host = "127.0.0.1")", true, "review_host"},
        {"with a path", R"(review_host = "status.example.com/x")", false, "review_host"},
        {"with a scheme", R"(review_host = "https://status.example.com")", false, "review_host"},
        {"with a user", R"(review_host = "me@status.example.com")", false, "review_host"},
        {"port zero", R"(review_host = "status.example.com:0")", false, "review_host"},
        {"port too big", R"(review_host = "status.example.com:65536")", false, "review_host"},
        {"port alone", R"(review_host = ":80")", false, "review_host"},
        {"label starting with a hyphen", R"(review_host = "-status.example.com")", false,
         "review_host"},
        {"underscore", R"(review_host = "status_page.example.com")", false, "review_host"},
        {"address out of range", R"(review_host = "256.0.0.1")", false, "review_host"},
        {"space", R"(review_host = "status example.com")", false, "review_host"},
    });
}

TEST(Settings, ReviewSchemeIsHttpsOrHttpOnlyWithALoopbackHost) {
    check_rows({
        {"https", R"(review_scheme = "https")", true, "review_scheme"},
        {"http with localhost", "review_scheme = \"http\"\nreview_host = \"localhost:8080\"", true,
         "review_scheme"},
        {"http with 127.x", "review_scheme = \"http\"\nreview_host = \"127.10.0.1\"", true,
         "review_scheme"},
        {"http with the default host", R"(review_scheme = "http")", false, "review_scheme"},
        {"http with a look-alike host",
         "review_scheme = \"http\"\nreview_host = \"127.0.0.1.example.com\"", false,
         "review_scheme"},
        {"http with localhost as a subdomain",
         "review_scheme = \"http\"\nreview_host = \"localhost.example.com\"", false,
         "review_scheme"},
        {"upper case", R"(review_scheme = "HTTPS")", false, "review_scheme"},
        {"another scheme", R"(review_scheme = "ftp")", false, "review_scheme"},
    });
}

TEST(Settings, AFileOfGoodValuesSetsThemAllAndTheDefaultsPassTheirOwnChecks) {
    // The line breaks and the indentation inside the raw string mean nothing to TOML, so this
    // reads like a file written by hand.
    const SettingsResult good = parse_settings(R"(
        rate_app_id = "org.example.scaryschool"
        store_link = "https://apps.example.org/quillon"
        ad_game_id = "7654321"
        review_scheme = "http"
        review_host = "localhost:8080"
    )");
    EXPECT_TRUE(good.syntax_ok);
    EXPECT_THAT(good.problems, IsEmpty());
    EXPECT_EQ(good.settings.rate_app_id, "org.example.scaryschool");
    EXPECT_EQ(good.settings.store_link, "https://apps.example.org/quillon");
    EXPECT_EQ(good.settings.ad_game_id, "7654321");
    EXPECT_EQ(good.settings.review_scheme, "http");
    EXPECT_EQ(good.settings.review_host, "localhost:8080");

    const GameSettings d;
    // Writes the defaults out as a settings file and parses them, so that they meet the same
    // checks as a player's values. They are pasted in without escaping, so a default containing a
    // quote or a backslash would break this text.
    const SettingsResult spelled_out =
        parse_settings("rate_app_id = \"" + d.rate_app_id + "\"\nstore_link = \"" + d.store_link +
                       "\"\nad_game_id = \"" + d.ad_game_id + "\"\nreview_scheme = \"" +
                       d.review_scheme + "\"\nreview_host = \"" + d.review_host + "\"\n");
    EXPECT_THAT(spelled_out.problems, IsEmpty()) << "a default that fails its own check";
}

TEST(Settings, BadAndUnknownKeysAreReportedOneLineEachAndTheRestIsTaken) {
    const SettingsResult r = parse_settings(R"(
        ad_game_id = "12"
        store_lnik = "https://typo.example.com"
        rate_app_id = "org.example.fine"
        [review]
        host = "x.example.com"
    )");
    EXPECT_TRUE(r.syntax_ok);
    // Three lines for five entries: the good rate_app_id has none, and the [review] table counts
    // as one unknown key, with no line of its own for the host inside it.
    EXPECT_THAT(r.problems, ElementsAre(StartsWith("ad_game_id \"12\""),
                                        "unknown key \"store_lnik\" ignored",
                                        "unknown key \"review\" ignored"));
    EXPECT_EQ(r.settings.ad_game_id, GameSettings{}.ad_game_id);
    // The good value stands between bad entries and is still taken.
    EXPECT_EQ(r.settings.rate_app_id, "org.example.fine");
}

// A file of thousands of unknown keys (a wrong file named, a generated one) names the first few
// in the order the file has them and counts the rest, instead of a line for each.
TEST(Settings, ManyUnknownKeysNameTheFirstFiveInFileOrderAndCountTheRest) {
    // The rows lie on both sides of the limit of five: five keys need no closing line, six need
    // one in the singular, and 8000 leave 8000 - 5 = 7995 to count.
    struct CountRow {
        const char* name;
        int unknown;
        std::string last_line; // "" when every unknown key has its line
    };
    const CountRow rows[] = {
        {"five", 5, ""},
        {"six", 6, "1 more unknown key ignored"},
        {"eight thousand", 8000, "7995 more unknown keys ignored"},
    };
    for (const CountRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Keys that sort otherwise than they stand: z7999 … z0000, then a known key.
        std::string text;
        // Counts down, so the file's order is the reverse of the sorted one. With six keys the
        // file runs from z0005 to z0000; the first five are named and z0000 is the "1 more".
        for (int i = row.unknown - 1; i >= 0; --i) {
            char key[16];
            std::snprintf(key, sizeof key, "z%04d", i);
            text += std::string(key) + " = 1\n";
        }
        // The bad known key stands last in the file, yet its problem is expected first: known keys
        // are reported before unknown ones, and thousands of unknown keys cannot push it out.
        text += "ad_game_id = \"12\"\n";
        const SettingsResult r = parse_settings(text);
        std::vector<std::string> expected = {"ad_game_id \"12\" is not exactly seven digits; using the default \"" +
                                             GameSettings{}.ad_game_id + "\""};
        // Two bounds: stop after five keys, or at z0000 when there are no more.
        for (int i = row.unknown - 1; i >= 0 && i >= row.unknown - 5; --i) {
            char key[16];
            std::snprintf(key, sizeof key, "z%04d", i);
            expected.push_back("unknown key \"" + std::string(key) + "\" ignored");
        }
        if (!row.last_line.empty()) {
            expected.push_back(row.last_line);
        }
        // Whole lists are compared, so the wording, the order and the number of lines are all
        // fixed.
        EXPECT_EQ(r.problems, expected);
    }
}

// A value or key from the file can hold any byte once TOML's escapes are read: what a problem
// line quotes is escaped, so that it can neither drive a terminal nor split the log line.
TEST(Settings, ProblemLinesEscapeTheControlBytesOfWhatTheyQuote) {
    // The doubled backslashes leave TOML escapes in the text, and TOML turns them into real
    // control bytes in the value and in the quoted key. The problem lines must show them as \x and
    // two hex digits, so the escape byte becomes \x1b.
    const SettingsResult r = parse_settings(
        "store_link = \"https://a.example.com/\\u001b[2J\\r\\n\"\n\"k\\u001b]0;x\\u0007\" = 1\n");
    EXPECT_THAT(r.problems,
                ElementsAre("store_link \"https://a.example.com/\\x1b[2J\\x0d\\x0a\" is not an https:// link to "
                            "the store page; using the default \"" + GameSettings{}.store_link + "\"",
                            "unknown key \"k\\x1b]0;x\\x07\" ignored"));
    // The expected texts hold no control bytes, and this loop states the rule by itself for each
    // line: no byte below 0x20.
    for (const std::string& line : r.problems) {
        // The cast matters where char is signed: a byte of 0x80 or more would be negative and
        // would be counted as a control byte.
        EXPECT_EQ(std::count_if(line.begin(), line.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
                  0)
            << line;
    }
}

TEST(Settings, TextThatIsNotTomlGivesTheDefaultsAndOneLineSayingWhere) {
    // Four ways to fail: a key without a value, a key given twice, a table header left open, and
    // bytes that are not UTF-8.
    for (const char* text : {"ad_game_id = ", "ad_game_id = \"1234567\"\nad_game_id = \"7654321\"",
                             "[unclosed", "\xff\xfe"}) {
        SCOPED_TRACE(text);
        const SettingsResult r = parse_settings(text);
        EXPECT_FALSE(r.syntax_ok);
        ASSERT_EQ(r.problems.size(), 1u);
        EXPECT_THAT(r.problems[0], HasSubstr("line"));
        EXPECT_THAT(r.problems[0], Not(HasSubstr("\n")));
        // In the text with the key given twice, the first value is good by itself. It must not be
        // kept: a file that does not parse gives nothing but defaults.
        EXPECT_EQ(r.settings.ad_game_id, GameSettings{}.ad_game_id);
    }
}

// ---- the file ---------------------------------------------------------------------------------

class SettingsFile : public ::testing::Test {
protected:
    // The test's name and the process id in the folder name keep tests that run at the same time
    // apart, and a leftover folder of the same name is removed first. XDG_CONFIG_HOME then points
    // into the folder, so the default settings path does not lead to the user's own file.
    SettingsFile() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("quillon-settings-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                   "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    }
    // The overload with an error code does not throw when the removal fails; an exception leaving
    // a destructor would end the whole test program.
    ~SettingsFile() override {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    // Creates the folders above the file first, since a stream does not make them. The stream is a
    // temporary that is closed at the end of its statement, so the text is on disk before the path
    // is returned.
    std::filesystem::path write(const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    std::filesystem::path default_file() const { return folder_ / "quillon" / "settings.toml"; }

    std::filesystem::path folder_;
};

TEST_F(SettingsFile, DefaultFileLivesInTheConfigFolderAndMayBeMissing) {
    EXPECT_EQ(app::default_settings_path(), default_file());
    // No argument means the default place. Nothing has been written there yet, and that must not
    // bring a problem line.
    const SettingsResult r = load_settings();
    EXPECT_THAT(r.problems, IsEmpty());
    EXPECT_EQ(r.settings.store_link, GameSettings{}.store_link);

    write(default_file(), "ad_game_id = \"2468024\"\n");
    // The second call finds the new file, so settings are read again on each call and not
    // remembered from the first.
    EXPECT_EQ(load_settings().settings.ad_game_id, "2468024");
}

TEST_F(SettingsFile, ABrokenDefaultFileIsLoggedAndTheGameRunsOnTheDefaults) {
    // The first line is good and the second has no value, so the file as a whole does not parse
    // and the good line is lost with it.
    write(default_file(), "ad_game_id = \"2468024\"\nstore_link = ");
    const SettingsResult broken = load_settings();
    ASSERT_EQ(broken.problems.size(), 1u);
    EXPECT_THAT(broken.problems[0], HasSubstr(default_file().string()));
    EXPECT_EQ(broken.settings.ad_game_id, GameSettings{}.ad_game_id);

    // This file parses and only its value is bad, five digits where seven are needed. The problem
    // line then has the file's path in front of the usual text.
    write(default_file(), "ad_game_id = \"24680\"\n");
    const SettingsResult bad_value = load_settings();
    EXPECT_THAT(bad_value.problems,
                ElementsAre(StartsWith(default_file().string() + ": ad_game_id")));
}

TEST_F(SettingsFile, ANamedFileThatIsMissingOrBrokenIsAnErrorNamingIt) {
    const std::filesystem::path missing = folder_ / "nowhere.toml";
    const std::filesystem::path broken = write(folder_ / "broken.toml", "ad_game_id = [");
    // Three kinds of failure: no such file, a file that is not valid TOML, and a folder in place
    // of a file.
    for (const auto& file : {missing, broken, folder_}) {
        SCOPED_TRACE(file.string());
        try {
            load_settings(file.string());
            // Reached only when load_settings returns instead of throwing.
            ADD_FAILURE() << "no error";
        } catch (const SettingsFileError& e) {
            EXPECT_THAT(e.what(), HasSubstr(file.string()));
            EXPECT_THAT(std::string(e.what()), Not(HasSubstr("\n")));
        }
    }
    // The same call with a good file returns its value, so the errors above come from the files
    // and not from naming one.
    const std::filesystem::path good = write(folder_ / "good.toml", "ad_game_id = \"1357913\"\n");
    EXPECT_EQ(load_settings(good.string()).settings.ad_game_id, "1357913");
}

// A FIFO, a device or a folder is never read as settings, and never waited on: at the default
// place it is one line and the defaults; named on the command line it is an error.
TEST_F(SettingsFile, OnlyARegularFileIsReadAndNothingElseBlocksTheStart) {
    std::filesystem::create_directories(default_file().parent_path());
    // Opening a FIFO for reading normally waits until somebody opens it for writing, and nobody
    // does here, so a loader that simply opened the file would hang.
    ASSERT_EQ(::mkfifo(default_file().c_str(), 0600), 0);
    const auto load_within_a_second = [](const std::string& named) {
        // The load runs on its own thread so that the test can measure it. The name is captured by
        // copy, so the thread has a string of its own.
        auto loading = std::async(std::launch::async, [named] { return load_settings(named); });
        // Reporting the timeout would not be enough: both get() and the destructor of a future
        // from std::async wait for the thread. Opening the FIFO for writing releases the reader,
        // and closing it again gives the reader its end of file.
        if (loading.wait_for(std::chrono::seconds(1)) == std::future_status::timeout) {
            // Blocked opening the FIFO: a writer lets it go, so that the test can end.
            const int writer = ::open(
                (named.empty() ? app::default_settings_path().string() : named).c_str(), O_WRONLY);
            ::close(writer);
            ADD_FAILURE() << "blocked on " << named;
        }
        // get() also rethrows what load_settings threw on the other thread, which the try block
        // below depends on.
        return loading.get();
    };
    // An empty name stands for the default place, where the FIFO now lies.
    const SettingsResult at_default = load_within_a_second("");
    EXPECT_THAT(at_default.problems,
                ElementsAre("cannot read settings file " + default_file().string() +
                            ": it is not a regular file; using the defaults"));
    // The FIFO is used again, this time by name, which turns the problem line into an exception.
    // /dev/zero never reaches an end, so a loader that read it to the end would not come back.
    for (const std::string& named : {default_file().string(), std::string("/dev/zero"),
                                     folder_.string()}) {
        SCOPED_TRACE(named);
        try {
            load_within_a_second(named);
            ADD_FAILURE() << "no error";
        } catch (const SettingsFileError& e) {
            EXPECT_THAT(e.what(), HasSubstr(named));
            EXPECT_THAT(e.what(), AnyOf(HasSubstr("not a regular file"), HasSubstr("folder")));
        }
    }
}

// `--config /dev/null` says "no settings": the defaults without a word. Only that path: any other
// device, even /dev/null spelt another way, is refused as before.
TEST_F(SettingsFile, DevNullNamedIsAnEmptySettingsFileAndNoOtherDeviceIs) {
    // The default file holds a good value that differs from the built-in default, so falling back
    // to that file would show up as 2468024.
    write(default_file(), "ad_game_id = \"2468024\"\n");
    const SettingsResult none = load_settings("/dev/null");
    EXPECT_THAT(none.problems, IsEmpty());
    EXPECT_EQ(none.settings.ad_game_id, GameSettings{}.ad_game_id) << "not the default file either";
    // The first two spellings lead to the same device, but the path is compared as written, so
    // they are refused like any other device.
    for (const std::string named : {"/dev//null", "/dev/../dev/null", "/dev/zero"}) {
        SCOPED_TRACE(named);
        try {
            load_settings(named);
            ADD_FAILURE() << "no error";
        } catch (const SettingsFileError& e) {
            // The text ends without "using the defaults", unlike the line for the default place,
            // because a named file stops the load.
            EXPECT_EQ(std::string(e.what()), "cannot read settings file " + named + ": it is not a regular file");
        }
    }
    // The same choice through the command line. Preferences and log go into the test's folder, and
    // one frame is enough to see the game start and finish with status 0.
    const app::ParseResult parsed = app::parse_options(
        {"--frontend", "headless", "--frames", "1", "--prefs", (folder_ / "prefs").string(),
         "--log", (folder_ / "log").string(), "--config", "/dev/null"});
    ASSERT_TRUE(parsed.options);
    EXPECT_EQ(app::run(*parsed.options), 0);
}

TEST_F(SettingsFile, TheCommandLineNamesTheFileAndAMissingOneEndsTheRunWithStatusTwo) {
    const app::ParseResult parsed = app::parse_options(
        {"--frontend", "headless", "--frames", "1", "--prefs", (folder_ / "prefs").string(),
         "--log", (folder_ / "log").string(), "--config", (folder_ / "nowhere.toml").string()});
    // Parsing succeeds although the file does not exist: parse_options only stores the path, and
    // the missing file shows when run uses it.
    ASSERT_TRUE(parsed.options);
    EXPECT_EQ(parsed.options->config_file, (folder_ / "nowhere.toml").string());
    // Status 2 and not an exception: run turns the settings error into an exit code.
    EXPECT_EQ(app::run(*parsed.options), 2);
}

} // namespace

TEST(PlaceholderHost, ReservedExampleDomainsNeverGoOnTheNetwork) {
    struct Row {
        const char* host;
        bool placeholder;
    };
    // Case and port do not matter, as EXAMPLE.org:8443 shows. A match must be the end of the name
    // and begin at a dot or at the start: notexample.com only shares its last letters with
    // example.com, and example.com.evil.io only begins with it.
    const Row rows[] = {
        {"status.example.com", true}, {"example.com", true},      {"EXAMPLE.org:8443", true},
        {"a.b.example.net", true},    {"host.test", true},        {"x.invalid", true},
        {"game.example", true},       {"localhost:8080", false},  {"127.0.0.1", false},
        {"status.studio.io", false},  {"notexample.com", false},  {"example.com.evil.io", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.host);
        EXPECT_EQ(app::placeholder_host(row.host), row.placeholder);
    }
}

TEST(SoundSettings, TheWindowsLevelsComeFromTheFileWhenGoodAndAreIgnoredWhenNot) {
    struct Row {
        const char* name;
        const char* text;
        // An empty optional means that the file gives no usable value. A refused value leaves it
        // empty too; there is no built-in default here as there is for the text settings.
        std::optional<bool> mute;
        std::optional<float> music;
        std::optional<float> effects;
        std::size_t problems;
    };
    // The whole number 1 is taken as a volume of 1.0, the upper limit, while 1.5 and -0.1 lie
    // outside. The floats can be compared exactly because 0.25 and 1 have exact binary forms.
    const Row rows[] = {
        {"all three", "mute = true\nmusic_volume = 0.25\neffects_volume = 1\n", true, 0.25f, 1.0f, 0},
        {"none", "", std::nullopt, std::nullopt, std::nullopt, 0},
        {"volume above one", "music_volume = 1.5\n", std::nullopt, std::nullopt, std::nullopt, 1},
        {"negative volume", "effects_volume = -0.1\n", std::nullopt, std::nullopt, std::nullopt, 1},
        {"mute as text", "mute = \"yes\"\n", std::nullopt, std::nullopt, std::nullopt, 1},
        {"volume as text", "music_volume = \"loud\"\n", std::nullopt, std::nullopt, std::nullopt, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const app::SettingsResult r = app::parse_settings(row.text);
        EXPECT_EQ(r.sound.mute, row.mute);
        EXPECT_EQ(r.sound.music_volume, row.music);
        EXPECT_EQ(r.sound.effects_volume, row.effects);
        EXPECT_EQ(r.problems.size(), row.problems);
    }
}

TEST(HintSettings, TheKeyTurnsTheRightAnswerAfterAMissOffOrOnAndNothingElse) {
    struct HintRow {
        const char* name;
        const char* text;
        // Three outcomes: on, off, and not given, which is also the result of a refused value. The
        // problem count tells a refused value from a key that is simply absent.
        std::optional<bool> hints;
        std::size_t problems;
    };
    // Only a TOML boolean is taken. The number 0 is refused and not read as false, and a file that
    // sets only mute leaves hints empty without a problem.
    const HintRow rows[] = {
        {"off", "hints = false\n", false, 0},
        {"on", "hints = true\n", true, 0},
        {"not given", "mute = true\n", std::nullopt, 0},
        {"as text", "hints = \"no\"\n", std::nullopt, 1},
        {"as a number", "hints = 0\n", std::nullopt, 1},
    };
    for (const HintRow& row : rows) {
        SCOPED_TRACE(row.name);
        const app::SettingsResult r = app::parse_settings(row.text);
        EXPECT_EQ(r.hints, row.hints);
        // Asserted, so that problems[0] below is read only when the list holds the expected single
        // line.
        ASSERT_EQ(r.problems.size(), row.problems);
        if (row.problems > 0) {
            EXPECT_NE(r.problems[0].find("hints"), std::string::npos) << r.problems[0];
        }
    }
}
