// The terminal front end's options: the command line's --no-color and --log with what the
// environment says (NO_COLOR, QUILLON_BELL, QUILLON_FRAME_STATS).

#include "app/terminal/terminal_frontend.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

/// Sets (or with nullptr unsets) one variable for the life of the object.
class ScopedEnv {
public:
    // Copies the old value into a string before the change, because setenv and unsetenv may
    // invalidate the pointer that getenv returned.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        // A null value and an empty one differ: null removes the variable, "" sets it to nothing.
        // The 1 lets setenv overwrite a value already there.
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { old_.empty() ? ::unsetenv(name_) : ::setenv(name_, old_.c_str(), 1); }
    // A copy would restore the variable a second time, at the end of its own life.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, and the destructor uses it, so the name must outlive the object.
    // The tests pass literals.
    const char* name_;
    std::string old_;
};

TEST(TerminalOptions, ColourBellAndFiguresComeFromTheFlagsAndTheEnvironment) {
    struct Row {
        const char* name;
        bool no_color_flag;
        const char* no_color_env;
        const char* bell_env;
        bool color, bell;
    };
    const Row rows[] = {
        {"colour by default, no bell", false, nullptr, nullptr, true, false},
        {"--no-color", true, nullptr, nullptr, false, false},
        {"NO_COLOR with any value", false, "1", nullptr, false, false},
        {"an empty NO_COLOR does not count", false, "", nullptr, true, false},
        {"the bell asked for", false, nullptr, "1", true, true},
        {"the bell turned off", false, nullptr, "0", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both variables are set or removed in each row, even where the row has null, so the
        // environment the tests are run from cannot change the outcome. They are restored before
        // the next row.
        const ScopedEnv no_color("NO_COLOR", row.no_color_env);
        const ScopedEnv bell("QUILLON_BELL", row.bell_env);
        const terminal::TerminalOptions o = terminal::options_from_environment(row.no_color_flag, false);
        EXPECT_EQ(o.color, row.color);
        EXPECT_EQ(o.bell, row.bell);
    }
}

TEST(TerminalOptions, LogLinesStayOffTheScreenUnlessALogFileIsGiven) {
    const ScopedEnv stats("QUILLON_FRAME_STATS", "/tmp/figures");
    EXPECT_TRUE(terminal::options_from_environment(false, false).quiet_log);
    // The second argument says that a log file was given; only then may log lines be written.
    EXPECT_FALSE(terminal::options_from_environment(false, true).quiet_log);
    EXPECT_EQ(terminal::options_from_environment(false, false).stats_file, "/tmp/figures");
}

} // namespace
