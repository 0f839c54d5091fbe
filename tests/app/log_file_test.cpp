// The player's log file: where it lives, and that it stays bounded without losing the newest
// lines or ever splitting one.

#include "app/game/log_file.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <unistd.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks where the log file lives by default and how a size-limited sink fills it. The file tests
// write through a sink and then read the folder back from disk, often while the sink is still
// open, so a line must have reached the file by the time write() returns. The fixture gives each
// of them an empty folder and removes it afterwards. The default path test uses no folder; it
// swaps environment variables through a scope guard instead.
class LogFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder.
        // Removing the folder first clears what a killed run with the same id may have left.
        dir_ = fs::temp_directory_path() / ("quillon-log-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A file that cannot be opened gives an empty list, not an error. getline drops the newline,
    // so a last line without one looks the same as a complete line.
    static std::vector<std::string> lines(const fs::path& p) {
        std::ifstream in(p);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        return out;
    }

    fs::path dir_;
};

/// Sets an environment variable for one scope, and puts the old value back.
class EnvVar {
public:
    // Only the pointer to the name is kept, so the name must outlive the guard; the callers pass
    // literals. A null value unsets the variable, which differs from setting it to "".
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // The old value is copied because setenv or unsetenv may invalidate the pointer getenv
            // returned.
            old_ = old;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvVar() {
        // An empty optional means the variable did not exist before, so it is removed again rather
        // than left as an empty string.
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DefaultLogPath, IsInTheStateFolderAndIgnoresARelativeOne) {
    struct Row {
        const char* name;
        const char* state_home;
        const char* home;
        const char* expected;
    };
    // An absolute XDG_STATE_HOME wins; unset, empty or relative falls back to .local/state under
    // HOME. With neither, the bare file name is left, relative to the working directory.
    const Row rows[] = {
        {"XDG_STATE_HOME set", "/states/st", "/players/p", "/states/st/quillon/quillon.log"},
        {"XDG_STATE_HOME unset", nullptr, "/players/p", "/players/p/.local/state/quillon/quillon.log"},
        {"XDG_STATE_HOME empty", "", "/players/p", "/players/p/.local/state/quillon/quillon.log"},
        {"XDG_STATE_HOME relative", "state", "/players/p", "/players/p/.local/state/quillon/quillon.log"},
        {"no home at all", nullptr, nullptr, "quillon.log"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const EnvVar state("XDG_STATE_HOME", row.state_home);
        const EnvVar home("HOME", row.home);
        EXPECT_EQ(app::default_log_path(), fs::path(row.expected));
    }
}

TEST_F(LogFile, MakesItsFolderAndAppendsToWhatIsThere) {
    const fs::path path = dir_ / "state" / "quillon" / "quillon.log";
    {
        // The inner scope destroys this sink before the next one opens the same path, as two runs
        // in a row would.
        app::RotatingLogSink sink(path);
        sink.write("first run");
    }
    {
        app::RotatingLogSink sink(path);
        sink.write("second run");
    }
    EXPECT_EQ(lines(path), (std::vector<std::string>{"first run", "second run"}));
}

TEST_F(LogFile, RotatesBeforeALineWouldPassTheLimitKeepingOneOldFile) {
    const fs::path path = dir_ / "quillon.log";
    const fs::path old = dir_ / "quillon.log.1";
    // A line takes 11 bytes, so three make 33 and a fourth would make 44, past 40.
    constexpr std::uintmax_t kLimit = 40; // bytes: three lines of ten characters and a newline
    app::RotatingLogSink sink(path, kLimit);
    for (int i = 0; i < 10; ++i) {
        sink.write("line " + std::to_string(i) + "....");
        ASSERT_LE(fs::file_size(path), kLimit) << "after line " << i;
    }
    // Lines 0-2, 3-5, 6-8 filled a file each; 9 started the fourth. The oldest went.
    EXPECT_EQ(lines(old), (std::vector<std::string>{"line 6....", "line 7....", "line 8...."}));
    EXPECT_EQ(lines(path), (std::vector<std::string>{"line 9...."}));
    EXPECT_FALSE(fs::exists(dir_ / "quillon.log.2"));
}

TEST_F(LogFile, AFileLeftFullByAnEarlierRunRotatesOnTheFirstLine) {
    const fs::path path = dir_ / "quillon.log";
    {
        // These 36 bytes plus the 8 of "new run" make 44, over the limit of 40. Rotation happens
        // only if the sink counts what the file already held when it was opened.
        std::ofstream(path) << std::string(35, 'x') << "\n";
    }
    app::RotatingLogSink sink(path, 40);
    sink.write("new run");
    EXPECT_EQ(lines(dir_ / "quillon.log.1"), (std::vector<std::string>{std::string(35, 'x')}));
    EXPECT_EQ(lines(path), (std::vector<std::string>{"new run"}));
}

TEST_F(LogFile, ALineLongerThanTheLimitIsWrittenWholeInAFileOfItsOwn) {
    const fs::path path = dir_ / "quillon.log";
    std::ofstream(dir_ / "quillon.log.1") << "older run\n";
    app::RotatingLogSink sink(path, 10);
    const std::string long_line(25, 'L');
    sink.write(long_line); // into the empty file: nothing to rotate, the older run stays
    EXPECT_EQ(lines(dir_ / "quillon.log.1"), (std::vector<std::string>{"older run"}));
    // The file holds 26 bytes, so this line moves the long one to ".1", replacing the older run.
    // The next long line finds 6 bytes, and 6 + 26 is past 10, so "short" takes that place in
    // turn.
    sink.write("short");
    sink.write(long_line);
    EXPECT_EQ(lines(dir_ / "quillon.log.1"), (std::vector<std::string>{"short"}));
    EXPECT_EQ(lines(path), (std::vector<std::string>{long_line}));
}

TEST_F(LogFile, AFolderThatCannotBeMadeIsAnErrorNamingIt) {
    // A regular file used as a parent folder makes creating the folders below it fail.
    std::ofstream(dir_ / "plain-file") << "not a folder\n";
    try {
        app::RotatingLogSink sink(dir_ / "plain-file" / "quillon" / "quillon.log");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("plain-file"), std::string::npos) << e.what();
    }
}

} // namespace
