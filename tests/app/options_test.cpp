// The command line: good flags give options, help and version exit 0 with their text, and any
// bad flag or value is one line naming it with exit status 2.

#include "app/options.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(Options, GoodFlagsGiveTheOptions) {
    const app::ParseResult r = app::parse_options(
        {"--frontend", "headless", "--seed", "42", "--frames", "120", "--trace", "--log", "x.log",
         "--autoplay", "3", "--quiz", "capitals", "--answers", "wrong", "--rewards-every", "3"});
    ASSERT_TRUE(r.options) << r.output;
    EXPECT_EQ(r.options->frontend, app::Frontend::Headless);
    EXPECT_EQ(r.options->seed, 42u);
    EXPECT_EQ(r.options->frames, 120);
    EXPECT_TRUE(r.options->trace);
    EXPECT_EQ(r.options->log_file, "x.log");
    EXPECT_EQ(r.options->autoplay, 3);
    EXPECT_EQ(r.options->quiz, app::QuizChoice::Capitals);
    EXPECT_EQ(r.options->answers, app::AnswerChoice::Wrong);
    EXPECT_EQ(r.options->rewards_every, 3);
}

TEST(Options, HelpAndVersionExitZeroWithTheirText) {
    struct Row {
        const char* flag;
        const char* expected;
    };
    for (const Row row : {Row{"--help", "--frames"}, Row{"--version", "quillon 0.1.0"}}) {
        SCOPED_TRACE(row.flag);
        const app::ParseResult r = app::parse_options({row.flag});
        EXPECT_FALSE(r.options);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_FALSE(r.output_is_error);
        EXPECT_NE(r.output.find(row.expected), std::string::npos) << r.output;
    }
}

TEST(Options, ABadFlagOrValueIsOneLineNamingItAndStatusTwo) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* named; // what the line must mention
    };
    const Row rows[] = {
        {"unknown flag", {"--fly"}, "--fly"},
        {"front end not known", {"--frontend", "toaster"}, "toaster"},
        {"seed not a number", {"--seed", "abc"}, "abc"},
        {"negative frames", {"--frames", "-5"}, "-5"},
        {"no rounds", {"--autoplay", "0"}, "0"},
        {"quiz not known", {"--quiz", "history"}, "history"},
        {"answers not known", {"--answers", "maybe"}, "maybe"},
        {"negative rewards period", {"--rewards-every", "-1"}, "-1"},
        {"scene not in the build", {"--scene", "3"}, "3"},
        {"missing value", {"--log"}, "--log"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const app::ParseResult r = app::parse_options(row.args);
        EXPECT_FALSE(r.options);
        EXPECT_EQ(r.exit_status, 2);
        EXPECT_TRUE(r.output_is_error);
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        EXPECT_EQ(r.output.back(), '\n');
        EXPECT_NE(r.output.find(row.named), std::string::npos) << r.output;
    }
}

TEST(Options, TheFlagsOfHintsReviewAndRecordGoTogetherAsTheySay) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        bool ok;
    };
    const Row rows[] = {
        {"review with autoplay", {"--autoplay", "2", "--review"}, true},
        {"review without autoplay", {"--review"}, false},
        {"stats alone", {"--stats"}, true},
        {"stats as json", {"--stats", "--json", "--prefs", "p"}, true},
        {"json without stats", {"--json"}, false},
        {"stats while autoplaying", {"--stats", "--autoplay", "1"}, false},
        {"no hints", {"--no-hints"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const app::ParseResult r = app::parse_options(row.args);
        EXPECT_EQ(r.options.has_value(), row.ok) << r.output;
        if (!row.ok) {
            EXPECT_EQ(r.exit_status, 2);
        }
    }
    const app::ParseResult all = app::parse_options({"--no-hints", "--autoplay", "1", "--review"});
    ASSERT_TRUE(all.options);
    EXPECT_TRUE(all.options->no_hints);
    EXPECT_TRUE(all.options->review);
    EXPECT_FALSE(all.options->stats);
    const app::ParseResult json = app::parse_options({"--stats", "--json"});
    ASSERT_TRUE(json.options);
    EXPECT_TRUE(json.options->stats && json.options->stats_json);
}

} // namespace
