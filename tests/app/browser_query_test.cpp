// Settings from the page's address: each key becomes the command-line option it names, checked
// as the command line checks it, and whatever is wrong is one problem that leaves its setting at
// the default while the rest apply. The page reads its keys without the command line's parser,
// so one table holds the two together: the same options for a value both take, the same words
// for a value both refuse.

#include "app/browser/browser_services.hpp"
#include "app/browser/query_settings.hpp"
#include "app/game/options.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace {

using app::browser::settings_from_query;
using Args = std::vector<std::string>;
using ::testing::HasSubstr;
using ::testing::Not;

// Each row runs one query through settings_from_query and checks both halves of the result: the
// arguments it gives and the problem it reports.
TEST(BrowserQuery, EachKeyBecomesItsOptionAndEachFaultOneProblem) {
    struct Row {
        const char* name;
        const char* query;
        Args arguments;
        // Compared in rows with a problem too, so they also show what survives: "seed=1&seed=2"
        // reports the repeat and still gives --seed 1.
        std::vector<const char*> problem; // what the one problem must say; empty: no problem
    };
    // The doubled space in "seed:  7 is not" is meant: the plus in "seed=+7" decodes to a space,
    // so the refused value is " 7".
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
        // Fatal, because the loop below reads the first problem.
        ASSERT_EQ(got.problems.size(), 1u) << ::testing::PrintToString(got.problems);
        for (const char* part : row.problem) {
            EXPECT_THAT(got.problems[0], HasSubstr(part));
        }
        // Checks that a decoded line break, as from %0A, never reaches the message raw.
        EXPECT_THAT(got.problems[0], Not(HasSubstr("\n")));
    }
}

/// What the page's settings can change of the options, side by side, for one comparison.
void expect_same_settings(const app::Options& page, const app::Options& line) {
    EXPECT_EQ(page.seed, line.seed);
    EXPECT_EQ(page.start_scene, line.start_scene);
    EXPECT_EQ(page.trace, line.trace);
    EXPECT_EQ(page.no_hints, line.no_hints);
    // sound_given tells a setting that was given from one left alone, which window.audio cannot do
    // when the given value equals the default; so both are compared.
    EXPECT_EQ(page.sound_given.mute, line.sound_given.mute);
    EXPECT_EQ(page.sound_given.music, line.sound_given.music);
    EXPECT_EQ(page.sound_given.effects, line.sound_given.effects);
    EXPECT_EQ(page.window.audio.mute, line.window.audio.mute);
    EXPECT_EQ(page.window.audio.music, line.window.audio.music);
    EXPECT_EQ(page.window.audio.effects, line.window.audio.effects);
    EXPECT_EQ(page.window_flags, line.window_flags);
    // No key tested here names the frontend, frames or autoplay; these comparisons show that a
    // query leaves them as the command line does.
    EXPECT_EQ(page.frontend, line.frontend);
    EXPECT_EQ(page.frames, line.frames);
    EXPECT_EQ(page.autoplay, line.autoplay);
}

/// The command line's refusal of `args` as the page words it for `key`: "key: why".
std::string command_line_refusal(std::string_view key, std::string_view flag, const Args& args) {
    const app::ParseResult parsed = app::parse_options(args);
    // Not fatal: if the command line does take the value, the test fails here and goes on with
    // whatever output there is.
    EXPECT_FALSE(parsed.options) << "the command line took " << ::testing::PrintToString(args);
    std::string why = parsed.output;
    // The order matters, since the flag is at the front only once the program's name is gone. An
    // output "quillon: --scene: 3 is not in 0…2" becomes "3 is not in 0…2", and the key is put
    // before it at the end.
    for (const std::string& prefix : {std::string("quillon: "), std::string(flag) + ": "}) {
        if (why.starts_with(prefix)) {
            why.erase(0, prefix.size());
        }
    }
    while (!why.empty() && why.back() == '\n') {
        why.pop_back();
    }
    return std::string(key) + ": " + why;
}

/// `text` as a query's value: every byte but a letter or digit percent-encoded.
std::string form_encoded(std::string_view text) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // isalnum needs a value in the range of unsigned char, and the shift below needs one that
        // is not negative.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0) {
            out += c;
        } else {
            // The high four bits pick the first digit and the low four the second: a dot, 0x2E,
            // becomes %2E. A plus is encoded as well, or it would be read back as a space.
            out += {'%', kHex[byte >> 4], kHex[byte & 15]};
        }
    }
    return out;
}

TEST(BrowserQuery, ThePageTakesAndRefusesEachValueAsTheCommandLineDoes) {
    struct Key {
        const char* key;
        const char* flag;
        std::vector<const char*> values; // taken and refused alike
    };
    // The values crowd the edges: 18446744073709551615 is the largest 64-bit seed and the next one
    // overflows. Others try signs, spaces, leading zeros, exponents, hex, nan and inf, where two
    // separate readers could easily differ.
    const Key keys[] = {
        {"seed", "--seed",
         {"0", "7", "007", "18446744073709551615", "18446744073709551616", "-1", "+7", " 7", "7 ",
          "abc", "1e3", "0x10", "7.0", "", "1234567890123456789012345678x", "1\r2", "99999999999999999999999999999999"}},
        {"scene", "--scene", {"0", "1", "2", "00", "02", "3", "-0", "1.0", "x", "", "08"}},
        {"music_volume", "--music-volume",
         {"0", "1", "0.5", "0.25", ".5", "5.", "0.1", "0.333333333333333333333", "1.0", "1.5",
          "-0", "-0.0", "-0.1", "1e-1", "nan", "inf", "0,5", "", "0x0.8", "1.00000001"}},
        {"effects_volume", "--effects-volume", {"0.7", "1", "2", "-1", "abc", "0.0000001"}},
    };
    for (const Key& key : keys) {
        for (const char* value : key.values) {
            SCOPED_TRACE(std::string(key.key) + "=" + value);
            // Encoded so that the page reads exactly the text the command line gets.
            const app::browser::QuerySettings page =
                settings_from_query(std::string(key.key) + "=" + form_encoded(value));
            const Args args{key.flag, value};
            const app::ParseResult line = app::parse_options(args);
            // The command line decides which branch a value takes; the table does not say which
            // values are good. A change to one reader alone therefore fails here.
            if (line.options) {
                EXPECT_THAT(page.problems, ::testing::IsEmpty());
                // The argument keeps the text as written, so "007" is passed on as "007" and not
                // as 7.
                EXPECT_EQ(page.arguments, args);
                expect_same_settings(page.options, *line.options);
            } else {
                ASSERT_EQ(page.problems.size(), 1u) << ::testing::PrintToString(page.problems);
                EXPECT_EQ(page.problems[0], command_line_refusal(key.key, key.flag, args));
                // A refused value must leave the options as they are with no arguments at all.
                expect_same_settings(page.options, *app::parse_options({}).options);
            }
        }
    }
}

TEST(BrowserQuery, EveryQueryGivesTheOptionsOfItsArguments) {
    const char* queries[] = {
        "",
        "seed=18446744073709551615&mute&music_volume=0.25&hints=0&trace=1",
        "effects_volume=0.5&mute=1&music_volume=1",
        "music_volume=0.2&mute",
        "scene=1&hints=1&trace=0&mute=false",
        "scene=2&seed=x&effects_volume=0&fly=1",
        "mute=0&hints=false",
        "seed=1&seed=2&music_volume=2&effects_volume=0.125",
    };
    for (const char* query : queries) {
        SCOPED_TRACE(query);
        const app::browser::QuerySettings page = settings_from_query(query);
        // The arguments go back through the command line's parser, so the two results of one
        // query, its options and its arguments, are checked against each other.
        const app::ParseResult line = app::parse_options(page.arguments);
        // Must hold for queries with bad parts too, since a refused setting gives no argument. It
        // is fatal because the options are dereferenced next.
        ASSERT_TRUE(line.options) << line.output;
        expect_same_settings(page.options, *line.options);
    }
    // The loop only compares two readers with each other, so values both read wrongly would pass;
    // here the results are spelled out.
    const app::Options got =
        settings_from_query("seed=18446744073709551615&mute&music_volume=0.25&hints=0&trace=1")
            .options;
    EXPECT_EQ(got.seed, 18446744073709551615u);
    EXPECT_EQ(got.sound_given.mute, true);
    // 0.25 has an exact binary form, so plain equality is enough.
    EXPECT_EQ(got.sound_given.music, 0.25f);
    EXPECT_FALSE(got.sound_given.effects);
    EXPECT_TRUE(got.no_hints);
    EXPECT_TRUE(got.trace);
}

TEST(BrowserQuery, ALongQueryIsReadUpToItsLimitAtAPairsEnd) {
    // The value of junk alone fills the limit, and the 12 bytes before it push the query over. The
    // cut falls inside that value, so the whole pair is dropped and not reported as an unknown
    // key.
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
    // Eleven unknown keys make eleven problems, k0 to k10. The line lists the first eight, up to
    // k7, and counts the other three. The trailing & leaves an empty pair, which adds no problem.
    for (int i = 0; i < 11; ++i) {
        query += "k" + std::to_string(i) + "=1&";
    }
    const std::string line = app::browser::problems_line(settings_from_query(query).problems);
    EXPECT_THAT(line, HasSubstr("unknown setting \"k7\"; and 3 more"));
    EXPECT_THAT(line, Not(HasSubstr("k8")));
}

TEST(BrowserQuery, ThePagesSeamGivesTheOptionsAndTheLine) {
    // Filled beforehand to show that the call replaces the text and does not add to it.
    std::string error = "left from before";
    EXPECT_EQ(app::browser::options_from_query("seed=7&fly=1", error).seed, 7u);
    EXPECT_EQ(error, "Ignored in the address: unknown setting \"fly\"");
    EXPECT_EQ(app::browser::options_from_query("mute=1", error).sound_given.mute, true);
    // A query without problems clears the line left by the call before.
    EXPECT_EQ(error, "");
}

TEST(BrowserQuery, PercentDecodingTakesEveryByteAndRefusesCutEscapes) {
    struct Row {
        const char* text;
        bool ok;
        // A std::string and not a C string, because a decoded text may hold a zero byte, as the
        // %00 row does.
        std::string decoded;
    };
    // A plus decodes to a space and %2B to a plus. Hex digits are taken in lower case too, and a
    // character of several bytes comes back byte by byte. "100%" is refused although its good part
    // comes first.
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
        // What a refused text leaves in decoded is not checked, so nothing may be concluded about
        // it from this test.
        if (row.ok) {
            EXPECT_EQ(decoded, row.decoded);
        }
    }
}

} // namespace
