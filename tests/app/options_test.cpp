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
        {"--frontend", "headless", "--seed", "42", "--trace", "--log", "x.log",
         "--autoplay", "3", "--quiz", "capitals", "--answers", "wrong", "--rewards-every", "3"});
    ASSERT_TRUE(r.options) << r.output;
    EXPECT_EQ(r.options->frontend, app::Frontend::Headless);
    EXPECT_EQ(r.options->seed, 42u);
    EXPECT_FALSE(r.options->frames);
    EXPECT_TRUE(r.options->trace);
    EXPECT_EQ(r.options->log_file, "x.log");
    EXPECT_EQ(r.options->autoplay, 3);
    EXPECT_EQ(r.options->quiz, app::QuizChoice::Capitals);
    EXPECT_EQ(r.options->answers, app::AnswerChoice::Wrong);
    EXPECT_EQ(r.options->rewards_every, 3);

    const app::ParseResult frames = app::parse_options({"--frames", "120"});
    ASSERT_TRUE(frames.options) << frames.output;
    EXPECT_EQ(frames.options->frames, 120);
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

TEST(Options, FlagsThatCannotWorkTogetherAreOneLineAndStatusTwo) {
    struct Row {
        std::vector<std::string> args;
        const char* named; // the flag the line must mention
    };
    const Row refused[] = {
        {{"--frames", "1", "--autoplay", "1"}, "--autoplay"},
        {{"--frontend", "terminal", "--trace"}, "--trace"},
        {{"--frontend", "terminal", "--frames", "10"}, "--frames"},
        {{"--frontend", "headless", "--screenshot-dir", "shots"}, "--screenshot-dir"},
        {{"--frontend", "terminal", "--fast"}, "--fast"},
        {{"--frontend", "headless", "--geometry", "800x600"}, "--geometry"},
        {{"--frontend", "headless", "--window"}, "--window"},
        {{"--quiz", "math"}, "--quiz"},
        {{"--answers", "right", "--frames", "5"}, "--answers"},
        {{"--rewards-every", "3"}, "--rewards-every"},
    };
    for (const Row& row : refused) {
        SCOPED_TRACE(row.args[0] + " " + row.args[1] + " " + row.args.back());
        const app::ParseResult r = app::parse_options(row.args);
        EXPECT_FALSE(r.options);
        EXPECT_EQ(r.exit_status, 2);
        EXPECT_TRUE(r.output_is_error);
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        EXPECT_NE(r.output.find(row.named), std::string::npos) << r.output;
    }
    const std::vector<std::string> accepted[] = {
        {"--frontend", "window", "--autoplay", "1", "--fast", "--screenshot-dir", "shots"},
        {"--frontend", "terminal", "--autoplay", "2", "--quiz", "math"},
        {"--frontend", "headless", "--frames", "3", "--trace"},
        {"--frontend", "window", "--trace", "--frames", "5"},
        {"--autoplay", "3", "--answers", "right", "--rewards-every", "0"},
    };
    for (const auto& args : accepted) {
        SCOPED_TRACE(args[1] + " " + args[2]);
        const app::ParseResult r = app::parse_options(args);
        EXPECT_TRUE(r.options) << r.output;
    }
}

} // namespace
