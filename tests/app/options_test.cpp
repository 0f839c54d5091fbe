// The command line: good flags give options, help and version exit 0 with their text, and any
// bad flag or value is one line naming it with exit status 2.

#include "app/game/options.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Runs argument lists, without a program name, through parse_options and checks the result it
// returns. A list that should start the game or a task fills the options; help, version and errors
// leave them empty and carry text, an exit status and a mark telling error text from normal
// output. Most tests walk a table of rows and compare either a fragment or the exact line. Where
// options are read, their presence is asserted first, since reading an empty result would be
// undefined. Flags that refuse each other are parsed in separate calls.
TEST(Options, GoodFlagsGiveTheOptions) {
    // --quiz, --answers and --rewards-every are accepted here because --autoplay is present;
    // without it they are refused, as a later table shows.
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

    // --frames needs a call of its own because it cannot be combined with --autoplay.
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
        // Empty options do not mean failure: a caller has to look at the exit status and the error
        // mark to tell help from a mistake.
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
    // Most rows expect the bad value to be named. An unknown flag or one missing its value has no
    // such value to show, so the flag itself is expected.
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
        // One newline in total, with the check below that it comes last, means the output is a
        // single finished line with no usage text after it.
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
    // Each value here is valid by itself; the combination, or the lack of a flag it depends on, is
    // what gets refused. For instance --quiz math fails only because --autoplay is absent. The
    // order of the flags must not matter, so --scene comes after --autoplay in one row and before
    // it in another.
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
        // Autoplay starts each round from the classroom's start button.
        {{"--autoplay", "1", "--scene", "1"}, "--scene 1"},
        {{"--scene", "2", "--autoplay", "3", "--frontend", "window"}, "--scene 2"},
        // A lesson round needs a lesson; the check of lesson files plays nothing.
        {{"--autoplay", "1", "--quiz", "lesson"}, "--lesson FILE"},
        {{"--check-lesson", "a.toml", "--autoplay", "1"}, "--autoplay"},
        {{"--check-lesson", "a.toml", "--stats"}, "--stats"},
    };
    for (const Row& row : refused) {
        // Rows have no name, so the trace is built from their arguments. A row needs at least two,
        // or args[1] would read past the end.
        SCOPED_TRACE(row.args[0] + " " + row.args[1] + " " + row.args.back());
        const app::ParseResult r = app::parse_options(row.args);
        EXPECT_FALSE(r.options);
        EXPECT_EQ(r.exit_status, 2);
        EXPECT_TRUE(r.output_is_error);
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        EXPECT_NE(r.output.find(row.named), std::string::npos) << r.output;
    }
    // Close relatives of the refused rows, to show that the rules are no wider than needed: --fast
    // passes with the window front end and --autoplay, --scene 0 passes with --autoplay, and
    // --scene 2 passes with --frames.
    const std::vector<std::string> accepted[] = {
        {"--frontend", "window", "--autoplay", "1", "--fast", "--screenshot-dir", "shots"},
        {"--frontend", "terminal", "--autoplay", "2", "--quiz", "math"},
        {"--frontend", "headless", "--frames", "3", "--trace"},
        {"--frontend", "window", "--trace", "--frames", "5"},
        {"--autoplay", "3", "--answers", "right", "--rewards-every", "0"},
        {"--autoplay", "1", "--scene", "0"},
        {"--scene", "2", "--frames", "60"},
        {"--autoplay", "1", "--quiz", "lesson", "--lesson", "a.toml", "--lesson", "b.csv"},
        {"--check-lesson", "a.toml", "b.csv"},
    };
    for (const auto& args : accepted) {
        // The trace reads args[2], so a row in this table needs at least three arguments.
        SCOPED_TRACE(args[1] + " " + args[2]);
        const app::ParseResult r = app::parse_options(args);
        EXPECT_TRUE(r.options) << r.output;
    }
    // --lesson is one file a time, as often as wanted; --check-lesson takes every file after it.
    const app::ParseResult lessons =
        app::parse_options({"--lesson", "a.toml", "--seed", "1", "--lesson", "b.csv"});
    ASSERT_TRUE(lessons.options) << lessons.output;
    // The files keep the order of the command line, even with another flag between them.
    EXPECT_EQ(lessons.options->lessons, (std::vector<std::string>{"a.toml", "b.csv"}));
    // One flag takes both names here, while --lesson had to be repeated for its second file.
    const app::ParseResult check = app::parse_options({"--check-lesson", "a.toml", "b.csv"});
    ASSERT_TRUE(check.options) << check.output;
    EXPECT_EQ(check.options->check_lessons, (std::vector<std::string>{"a.toml", "b.csv"}));
}

// Every number and name on the command line is checked whole: nothing wraps, saturates,
// falls back to a default or reaches the game as NaN. Each bad value is this one short line.
TEST(Options, BadNumbersAndEmptyNamesAreRefusedWithTheirRange) {
    struct Row {
        std::vector<std::string> args;
        const char* line; // on standard error, status 2
    };
    // Several values sit just past an edge: 18446744073709551616 is one more than 64 unsigned bits
    // hold, and would wrap to 0, while -1 would wrap to the largest seed. 9223372036854775808 is
    // one more than a signed 64-bit integer holds, and 10000001 is one above the frame limit. A
    // plus sign, a hexadecimal prefix or an exponent is refused too, not read in part. An empty
    // value is shown as "" so that the line does not seem to have a gap, and the 300 digits are
    // cut short with an ellipsis.
    const Row rows[] = {
        {{"--seed", "-1"}, "quillon: --seed: -1 is not in 0…18446744073709551615\n"},
        {{"--seed", "18446744073709551616"},
         "quillon: --seed: 18446744073709551616 is not in 0…18446744073709551615\n"},
        {{"--seed", ""}, "quillon: --seed: \"\" is not in 0…18446744073709551615\n"},
        {{"--seed", "+5"}, "quillon: --seed: +5 is not in 0…18446744073709551615\n"},
        {{"--seed", "0x10"}, "quillon: --seed: 0x10 is not in 0…18446744073709551615\n"},
        {{"--frames", "9223372036854775808"},
         "quillon: --frames: 9223372036854775808 is not in 0…10000000\n"},
        {{"--frames", "10000001"}, "quillon: --frames: 10000001 is not in 0…10000000\n"},
        {{"--frames", "1.5"}, "quillon: --frames: 1.5 is not in 0…10000000\n"},
        {{"--autoplay", "0"}, "quillon: --autoplay: 0 is not in 1…1000000\n"},
        {{"--autoplay", "1000001"}, "quillon: --autoplay: 1000001 is not in 1…1000000\n"},
        {{"--autoplay", "1e308"}, "quillon: --autoplay: 1e308 is not in 1…1000000\n"},
        {{"--music-volume", "nan"}, "quillon: --music-volume: nan is not in 0…1\n"},
        {{"--effects-volume", "inf"}, "quillon: --effects-volume: inf is not in 0…1\n"},
        {{"--music-volume", "1.5"}, "quillon: --music-volume: 1.5 is not in 0…1\n"},
        {{"--music-volume", ""}, "quillon: --music-volume: \"\" is not in 0…1\n"},
        {{"--prefs", ""}, "quillon: --prefs: needs a name, not \"\"\n"},
        {{"--config", ""}, "quillon: --config: needs a name, not \"\"\n"},
        {{"--log", ""}, "quillon: --log: needs a name, not \"\"\n"},
        {{"--scene", "3"}, "quillon: --scene: 3 is not in 0…2\n"},
        {{"--rewards-every", "-1"}, "quillon: --rewards-every: -1 is not in 0…1000000\n"},
        {{"--frontend", "2"}, "quillon: --frontend: 2 is not one of headless|terminal|window\n"},
        {{"--quiz", "history"}, "quillon: --quiz: history is not one of capitals|countries|cycle|lesson|math\n"},
        {{"--answers", "maybe"}, "quillon: --answers: maybe is not one of random|right|wrong\n"},
        {{"--seed", std::string(300, '9')},
         "quillon: --seed: 999999999999999999999999… is not in 0…18446744073709551615\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.front() + " " + row.args.back());
        const app::ParseResult r = app::parse_options(row.args);
        EXPECT_FALSE(r.options);
        EXPECT_EQ(r.exit_status, 2);
        EXPECT_TRUE(r.output_is_error);
        // The whole text is compared, so a changed word, range or choice list in the parser has to
        // be changed in this table as well.
        EXPECT_EQ(r.output, row.line);
    }
}

// What the player typed is shown back with its control bytes written as the log writes them:
// an error line never moves the cursor, recolours the terminal or starts a line of its own.
TEST(Options, AnErrorLineEchoesControlBytesEscaped) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* line;
    };
    // A single backslash puts the real control byte into the argument; a double one expects a
    // visible backslash in the output. The four rows reach different errors: a range, a choice, an
    // unknown flag and a missing file. When adding a row, mind that \x in a literal swallows all
    // hexadecimal digits after it, so split the literal if the next character is one.
    const Row rows[] = {
        {"a value with an escape sequence and a carriage return", {"--seed", "1\x1b[2J\r"},
         "quillon: --seed: 1\\x1b[2J\\r is not in 0…18446744073709551615\n"},
        {"a choice with a line feed", {"--frontend", "window\nheadless"},
         "quillon: --frontend: window\\nheadless is not one of headless|terminal|window\n"},
        {"an unknown flag that sets the title", {"--fly\x1b]0;owned\x07"},
         "quillon: The following argument was not expected: --fly\\x1b]0;owned\\x07\n"},
        {"a file that is not there", {"--input-script", "/no/such\rscript"},
         "quillon: --input-script: File does not exist: /no/such\\rscript\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const app::ParseResult r = app::parse_options(row.args);
        EXPECT_FALSE(r.options);
        EXPECT_EQ(r.exit_status, 2);
        // An exact match also shows that no raw control byte is left beside its escaped form,
        // which a search for a fragment would miss.
        EXPECT_EQ(r.output, row.line);
    }
}

// The help and the version answer a command line they can make sense of; one unknown word in
// it, before or after them, is the usual error instead.
TEST(Options, AnUnknownFlagIsAnErrorBesideHelpOrVersionToo) {
    struct Row {
        std::vector<std::string> args;
        const char* line;
    };
    // The parser cannot stop as soon as it meets --help or --version, because an unknown word
    // after it still has to win. Two unknown words share one line, in the order they were typed,
    // and a stray word without dashes counts as unknown too.
    const Row rows[] = {
        {{"--bogus", "--version"}, "quillon: The following argument was not expected: --bogus\n"},
        {{"--version", "--bogus"}, "quillon: The following argument was not expected: --bogus\n"},
        {{"--help", "--bogus", "--fly"},
         "quillon: The following arguments were not expected: --bogus --fly\n"},
        {{"stray", "-h"}, "quillon: The following argument was not expected: stray\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.front() + " " + row.args.back());
        const app::ParseResult r = app::parse_options(row.args);
        EXPECT_FALSE(r.options);
        EXPECT_EQ(r.exit_status, 2);
        EXPECT_TRUE(r.output_is_error);
        EXPECT_EQ(r.output, row.line);
    }
    // A valid flag beside --version does no harm: the version is still printed alone and the exit
    // status is 0.
    const app::ParseResult known = app::parse_options({"--seed", "3", "--version"});
    EXPECT_EQ(known.exit_status, 0);
    EXPECT_EQ(known.output, "quillon 0.1.0\n");
}

TEST(Options, NumbersAtTheEndsOfTheirRangesAreTaken) {
    // The inclusive upper ends, except for effects volume, which takes its lower end so that one
    // call covers both ends of the volume range. "Window" also shows that the names of choices
    // ignore case, as "MATH" does further down.
    const app::ParseResult top = app::parse_options(
        {"--seed", "18446744073709551615", "--autoplay", "1000000", "--music-volume", "1",
         "--effects-volume", "0", "--frontend", "Window"});
    ASSERT_TRUE(top.options) << top.output;
    EXPECT_EQ(top.options->seed, UINT64_MAX);
    // Parsed apart from the call above, which has --autoplay and would refuse --frames.
    const app::ParseResult most_frames = app::parse_options({"--frames", "10000000"});
    ASSERT_TRUE(most_frames.options) << most_frames.output;
    EXPECT_EQ(most_frames.options->frames, 10'000'000);
    EXPECT_EQ(top.options->autoplay, 1'000'000);
    // Exact comparison of floats is fine here, since 0 and 1 have exact representations.
    EXPECT_EQ(top.options->sound_given.music, 1.0f);
    EXPECT_EQ(top.options->sound_given.effects, 0.0f);
    EXPECT_EQ(top.options->frontend, app::Frontend::Window);
    // --autoplay 1 is the lowest count and also what allows --quiz to be given.
    const app::ParseResult bottom =
        app::parse_options({"--seed", "0", "--autoplay", "1", "--quiz", "MATH"});
    ASSERT_TRUE(bottom.options) << bottom.output;
    EXPECT_EQ(bottom.options->seed, 0u);
    // Zero is a valid number of frames, unlike --autoplay, whose range starts at 1.
    const app::ParseResult no_frames = app::parse_options({"--frames", "0"});
    ASSERT_TRUE(no_frames.options) << no_frames.output;
    EXPECT_EQ(no_frames.options->frames, 0);
    EXPECT_EQ(bottom.options->autoplay, 1);
    EXPECT_EQ(bottom.options->quiz, app::QuizChoice::Math);
}

TEST(Options, HelpNamesTheChoicesAndTheFiles) {
    // The string takes over the text, so it outlives the temporary result it comes from.
    const std::string help = app::parse_options({"--help"}).output;
    // The limits quoted here are the ones the range errors enforce for --frames and --autoplay, so
    // help and parser must change together. The space after FILE in the last two makes sure that
    // nothing is attached to the word.
    for (const char* shown : {"--frontend headless|terminal|window", "--log FILE", "--prefs FILE",
                              "--config FILE", "--quiz capitals|countries|cycle|lesson|math",
                              "--answers random|right|wrong", "at most 10000000", "1 to 1000000",
                              "--input-script FILE ", "--render-audio FILE "}) {
        EXPECT_NE(help.find(shown), std::string::npos) << shown << " in\n" << help;
    }
    // --render-audio writes the file named, as named: the help promises no ".wav" of its own.
    for (const char* hidden : {"->", "ENUM", "TEXT", "INT", "FLOAT", "{1,2,3}", "FILE.wav"}) {
        EXPECT_EQ(help.find(hidden), std::string::npos) << hidden << " in\n" << help;
    }
}

TEST(Options, TheFlagsOfHintsReviewAndRecordGoTogetherAsTheySay) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        bool ok;
    };
    // Three rules are at work: --review needs --autoplay, --json needs --stats, and --stats
    // refuses --autoplay. The first two are shown both with and without the flag they depend on.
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
        // Compares presence with the expected outcome, so a row fails both when a bad list is
        // accepted and when a good one is refused; the parser's text is printed to tell why.
        EXPECT_EQ(r.options.has_value(), row.ok) << r.output;
        if (!row.ok) {
            EXPECT_EQ(r.exit_status, 2);
        }
    }
    // The table only shows that lists are accepted. From here on the flags are checked to reach
    // their own fields, and --stats to stay off when it was not given.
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
