// The class's flags: their defaults and values, the lesson from --quiz, and each bad value or
// combination refused with one line and status 2.

#include "app/game/options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Parses twice: the bare flag for the defaults, then each flag with a value unlike its default, so
// a flag that was read but not stored would show.
TEST(ClassOptions, TheClassFlagsGiveTheirValuesAndDefaults) {
    const app::ParseResult plain = app::parse_options({"--class"});
    // options is empty after a refusal, and output then holds the line that says why. This must
    // come before the reference below, which points into plain.
    ASSERT_TRUE(plain.options) << plain.output;
    const auto& d = plain.options->class_hosting;
    EXPECT_TRUE(d.on);
    EXPECT_EQ(d.port, 8765);
    EXPECT_EQ(d.bind, "");
    EXPECT_EQ(d.size, 100);
    EXPECT_EQ(d.answer_time, 20);
    EXPECT_EQ(d.start_when, 1);

    // Some flags are here because others need them: --class-start is refused without the headless
    // frontend, and --quiz lesson without a --lesson file. The size of 500 is the highest allowed,
    // and the start of 3 stays under it.
    const app::ParseResult r = app::parse_options(
        {"--class", "--frontend", "headless", "--class-port", "9001", "--class-bind", "127.0.0.1",
         "--class-size", "500", "--answer-time", "5", "--class-start", "3", "--quiz", "lesson",
         "--lesson", "a.toml"});
    ASSERT_TRUE(r.options) << r.output;
    const auto& c = r.options->class_hosting;
    EXPECT_EQ(c.port, 9001);
    EXPECT_EQ(c.bind, "127.0.0.1");
    EXPECT_EQ(c.size, 500);
    EXPECT_EQ(c.answer_time, 5);
    EXPECT_EQ(c.start_when, 3);
    EXPECT_EQ(r.options->quiz, app::QuizChoice::Lesson);
    // A bare IPv6 address is taken as it is, without brackets; a host name such as localhost is
    // not.
    EXPECT_TRUE(app::parse_options({"--class", "--class-bind", "fe80::1"}).options);
    EXPECT_EQ(app::parse_options({"--class", "--class-port", "0"}).options->class_hosting.port, 0)
        << "a free port, shown on the first line";
}

TEST(ClassOptions, BadClassValuesAndCombinationsAreOneLineAndStatusTwo) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        // The whole output, with the program's name in front and the newline at the end. Changing
        // the wording of a refusal means changing it here too.
        const char* line;
    };
    // The range rows use the nearest whole number outside, such as 65536 and -1 for the port or
    // 501 and 0 for the size. A row must be good in all but the fault it names, or another check
    // could answer first: "start 0" gives --frontend headless so that the range is what is
    // refused, not the missing frontend. In "start past the size" 6 and 5 are each within 1…500,
    // and only the two together are wrong, since a class of 5 could never reach 6.
    const Row rows[] = {
        {"port past 65535", {"--class", "--class-port", "65536"},
         "quillon: --class-port: 65536 is not in 0…65535\n"},
        {"port below 0", {"--class", "--class-port", "-1"},
         "quillon: --class-port: -1 is not in 0…65535\n"},
        {"size past 500", {"--class", "--class-size", "501"},
         "quillon: --class-size: 501 is not in 1…500\n"},
        {"size 0", {"--class", "--class-size", "0"}, "quillon: --class-size: 0 is not in 1…500\n"},
        {"answer time 0", {"--class", "--answer-time", "0"},
         "quillon: --answer-time: 0 is not in 1…600\n"},
        {"answer time a fraction", {"--class", "--answer-time", "2.5"},
         "quillon: --answer-time: 2.5 is not in 1…600\n"},
        {"start 0", {"--class", "--frontend", "headless", "--class-start", "0"},
         "quillon: --class-start: 0 is not in 1…500\n"},
        {"a host name to bind", {"--class", "--class-bind", "localhost"},
         "quillon: --class-bind: localhost is not an IPv4 or IPv6 address (as 192.168.1.20)\n"},
        {"a flag of the class without it", {"--class-size", "30"},
         "quillon: --class-size only says how --class hosts a class: give --class too\n"},
        {"with autoplay", {"--class", "--autoplay", "1"},
         "quillon: --class plays a round with a class: it does not go with --autoplay\n"},
        {"with frames", {"--class", "--frames", "10"},
         "quillon: --class plays a round with a class: it does not go with --frames\n"},
        {"cycling quizzes", {"--class", "--quiz", "cycle"},
         "quillon: --class teaches one lesson: name it with --quiz math, capitals, countries or "
         "lesson\n"},
        {"a teacher's lesson unnamed", {"--class", "--quiz", "lesson"},
         "quillon: --quiz lesson plays the first lesson named with --lesson FILE: name one\n"},
        {"start on a big screen", {"--class", "--class-start", "2"},
         "quillon: --class-start is for a class hosted headless: give --frontend headless too\n"},
        {"replay with a class", {"--class-replay", "/dev/null", "--class"},
         "quillon: --class-replay plays the class's own round again: it does not go with --class\n"},
        {"replay with a lesson of its own", {"--class-replay", "/dev/null", "--quiz", "math"},
         "quillon: --class-replay plays the class's own round again: it does not go with --quiz\n"},
        {"replay with a class's setting",
         {"--class-replay", "/dev/null", "--answer-time", "3"},
         "quillon: --class-replay takes the class's settings from its file: it does not go with "
         "--answer-time\n"},
        {"replay in the terminal", {"--class-replay", "/dev/null", "--frontend", "terminal"},
         "quillon: --class-replay plays headless: it does not go with another --frontend\n"},
        {"start past the size",
         {"--class", "--frontend", "headless", "--class-size", "5", "--class-start", "6"},
         "quillon: --class-start 6 waits for more pupils than --class-size 5 lets in\n"},
    };
    // The checks below are EXPECTs, as nothing is taken out of the empty options, so one wrong row
    // does not hide the rows after it.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const app::ParseResult r = app::parse_options(row.args);
        EXPECT_FALSE(r.options);
        // Status and text are checked apart: a script sees the 2, a person reads the line.
        EXPECT_EQ(r.exit_status, 2);
        EXPECT_EQ(r.output, row.line);
    }
}

} // namespace
