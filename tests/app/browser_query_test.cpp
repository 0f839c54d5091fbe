// Settings from the page's address: each key becomes the command-line option it names, checked
// by the command line itself, and whatever is wrong is one problem that leaves its setting at
// the default while the rest apply.

#include "app/browser/browser_services.hpp"
#include "app/browser/query_settings.hpp"
#include "app/game/options.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using app::browser::settings_from_query;
using Args = std::vector<std::string>;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(BrowserQuery, EachKeyBecomesItsOptionAndEachFaultOneProblem) {
    struct Row {
        const char* name;
        const char* query;
        Args arguments;
        std::vector<const char*> problem; // what the one problem must say; empty: no problem
    };
    const Row rows[] = {
        {"nothing", "", {}, {}},
        {"seed and mute", "seed=7&mute=1", {"--seed", "7", "--mute"}, {}},
        {"leading ? and a fragment", "?seed=7#top", {"--seed", "7"}, {}},
        {"a bare switch is on", "mute", {"--mute"}, {}},
        {"a switch off gives nothing", "mute=0&trace=false", {}, {}},
        {"true and 1 alike", "mute=true&trace=1", {"--mute", "--trace"}, {}},
        {"hints off", "hints=0", {"--no-hints"}, {}},
        {"hints on is the default", "hints=1", {}, {}},
        {"a scene to start in", "scene=2", {"--scene", "2"}, {}},
        {"no such scene", "scene=3", {}, {"scene: 3 is not in 0…2"}},
        {"volumes", "music_volume=0.5&effects_volume=1",
         {"--music-volume", "0.5", "--effects-volume", "1"}, {}},
        {"percent-encoded value", "seed=%37", {"--seed", "7"}, {}},
        {"percent-encoded key", "s%65ed=8", {"--seed", "8"}, {}},
        {"empty pairs say nothing", "&&seed=3&", {"--seed", "3"}, {}},
        {"the command line's range", "music_volume=1.5", {}, {"music_volume", "1.5", "0…1"}},
        {"the command line's number", "seed=abc", {}, {"seed", "abc", "is not in 0…"}},
        {"+ is a space, and a space is no digit", "seed=+7", {}, {"seed:  7 is not"}},
        {"negative seed", "seed=-1", {}, {"seed", "-1"}},
        {"a value left off", "seed", {}, {"seed needs a value"}},
        {"a switch neither on nor off", "mute=yes", {}, {"mute \"yes\" is not 1 or 0"}},
        {"an empty switch value", "mute=", {}, {"mute \"\" is not 1 or 0"}},
        {"a cut escape", "seed=7%", {}, {"\"seed=7%\"", "percent-encoded"}},
        {"a non-hex escape", "seed=%zz", {}, {"percent-encoded"}},
        {"unknown key", "colour=red", {}, {"unknown setting \"colour\""}},
        {"a key twice keeps the first", "seed=1&seed=2", {"--seed", "1"}, {"seed", "more than once"}},
        {"the good ones stay", "seed=x&mute=1", {"--mute"}, {"seed: x is not in"}},
        {"a flag's name is no key", "--seed=4", {}, {"unknown setting \"--seed\""}},
        {"a control byte is shown escaped", "c%0Alr=1", {}, {"\"c\\nlr\""}},
        {"and in a refused value too", "seed=1%0D2", {}, {"seed: 1\\r2 is not in"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const app::browser::QuerySettings got = settings_from_query(row.query);
        EXPECT_EQ(got.arguments, row.arguments);
        if (row.problem.empty()) {
            EXPECT_THAT(got.problems, ::testing::IsEmpty());
            continue;
        }
        ASSERT_EQ(got.problems.size(), 1u) << ::testing::PrintToString(got.problems);
        for (const char* part : row.problem) {
            EXPECT_THAT(got.problems[0], HasSubstr(part));
        }
        EXPECT_THAT(got.problems[0], Not(HasSubstr("\n")));
    }
}

TEST(BrowserQuery, TheArgumentsGiveTheOptionsTheyName) {
    const app::browser::QuerySettings got =
        settings_from_query("seed=18446744073709551615&mute&music_volume=0.25&hints=0&trace=1");
    ASSERT_THAT(got.problems, ::testing::IsEmpty());
    const app::ParseResult parsed = app::parse_options(got.arguments);
    ASSERT_TRUE(parsed.options) << parsed.output;
    EXPECT_EQ(parsed.options->seed, 18446744073709551615u);
    EXPECT_EQ(parsed.options->sound_given.mute, true);
    EXPECT_EQ(parsed.options->sound_given.music, 0.25f);
    EXPECT_FALSE(parsed.options->sound_given.effects);
    EXPECT_TRUE(parsed.options->no_hints);
    EXPECT_TRUE(parsed.options->trace);
}

TEST(BrowserQuery, ALongQueryIsReadUpToItsLimitAtAPairsEnd) {
    const std::string query = "seed=7&junk=" + std::string(app::browser::kMaxQueryBytes, 'x');
    const app::browser::QuerySettings got = settings_from_query(query);
    EXPECT_EQ(got.arguments, (Args{"--seed", "7"}));
    ASSERT_EQ(got.problems.size(), 1u);
    EXPECT_THAT(got.problems[0], HasSubstr("longer than 4096 bytes"));
}

TEST(BrowserQuery, TheProblemsMakeOneLineThatCountsPastItsListing) {
    EXPECT_EQ(app::browser::problems_line({}), "");
    EXPECT_EQ(app::browser::problems_line({"a", "b"}), "Ignored in the address: a; b");
    std::string query;
    for (int i = 0; i < 11; ++i) {
        query += "k" + std::to_string(i) + "=1&";
    }
    const std::string line = app::browser::problems_line(settings_from_query(query).problems);
    EXPECT_THAT(line, HasSubstr("unknown setting \"k7\"; and 3 more"));
    EXPECT_THAT(line, Not(HasSubstr("k8")));
}

TEST(BrowserQuery, ThePagesSeamGivesTheArgumentsAndTheLine) {
    std::string error = "left from before";
    EXPECT_EQ(app::browser::arguments_from_query("seed=7&fly=1", error), (Args{"--seed", "7"}));
    EXPECT_EQ(error, "Ignored in the address: unknown setting \"fly\"");
    EXPECT_EQ(app::browser::arguments_from_query("mute=1", error), (Args{"--mute"}));
    EXPECT_EQ(error, "");
}

TEST(BrowserQuery, PercentDecodingTakesEveryByteAndRefusesCutEscapes) {
    struct Row {
        const char* text;
        bool ok;
        std::string decoded;
    };
    const Row rows[] = {
        {"a+b", true, "a b"},          {"%2B", true, "+"},       {"%41%62", true, "Ab"},
        {"%e2%80%a6", true, "\xe2\x80\xa6"}, {"%00", true, std::string(1, '\0')},
        {"%", false, ""},              {"%4", false, ""},        {"%g1", false, ""},
        {"100%", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::string decoded;
        EXPECT_EQ(app::browser::percent_decode(row.text, decoded), row.ok);
        if (row.ok) {
            EXPECT_EQ(decoded, row.decoded);
        }
    }
}

} // namespace
