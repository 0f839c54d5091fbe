// A process that is saving its preferences can die at any instant: the player kills it, the
// system runs out of memory, the power button. Here real saving processes are killed with SIGKILL
// at random moments, again and again, and after every kill the file must hold one whole save,
// either the one before or the one being written: never torn, never missing, never older than a
// file already seen. Every key of a save holds the same number, the save's generation, so a file
// that mixed two saves shows at once.

#include "platform/prefs_store.hpp"
#include "tests/temp_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::FilePrefsStore;
using platform::PrefsMap;

constexpr int kMinKills = 100;
constexpr int kMaxKills = 200;
/// Past this, the run stops once it has killed kMinKills savers.
constexpr auto kTimeBudget = std::chrono::seconds(8);
constexpr int kMaxDelayMicros = 20'000;
constexpr std::uint32_t kSeed = 0x5eedc0deu;

// How a saver that stopped on its own (it never should) tells the parent why.
constexpr int kSaverLogged = 90;
constexpr int kSaverSaveFailed = 91;
constexpr int kSaverThrew = 92;

/// The game's keys plus 64 padding keys of the longest allowed name, so that one save is more
/// than a page of bytes and a torn write has room to show.
std::vector<std::string> generation_keys() {
    std::vector<std::string> keys = {"Character", "Rewards"};
    for (int i = 0; i < 64; ++i) {
        std::string key = (i < 10 ? "k0" : "k") + std::to_string(i) + ".";
        key.resize(platform::kMaxPrefKeyBytes, 'p');
        keys.push_back(std::move(key));
    }
    return keys;
}

/// Runs in the forked child and never returns into the test framework: it saves generation after
/// generation until it is killed, and leaves through _exit on anything unexpected.
[[noreturn]] void run_saver(const fs::path& file, const std::vector<std::string>& keys) {
    try {
        bool logged = false;
        FilePrefsStore store(file, [&logged](std::string_view) { logged = true; });
        for (;;) {
            if (logged) {
                ::_exit(kSaverLogged);
            }
            const int next = store.get_int("Character") + 1;
            for (const std::string& key : keys) {
                store.set_int(key, next);
            }
            if (!store.save()) {
                ::_exit(kSaverSaveFailed);
            }
        }
    } catch (...) {
        ::_exit(kSaverThrew);
    }
}

/// The wait status of `pid`, or nullopt when waitpid itself failed.
std::optional<int> reap(pid_t pid) {
    int status = 0;
    for (;;) {
        if (::waitpid(pid, &status, 0) == pid) {
            return status;
        }
        if (errno != EINTR) {
            return std::nullopt;
        }
    }
}

/// Kills and reaps the child however the test leaves the scope, so no saver outlives a failed
/// assertion.
class SaverGuard {
public:
    explicit SaverGuard(pid_t pid) : pid_(pid) {}
    SaverGuard(const SaverGuard&) = delete;
    SaverGuard& operator=(const SaverGuard&) = delete;
    ~SaverGuard() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            reap(pid_);
        }
    }

    /// Sends SIGKILL and returns the wait status; the guard has nothing left to do afterwards.
    std::optional<int> kill_and_reap() {
        const pid_t pid = std::exchange(pid_, -1);
        ::kill(pid, SIGKILL);
        return reap(pid);
    }

private:
    pid_t pid_;
};

std::string describe_status(int status) {
    if (WIFEXITED(status)) {
        const int code = WEXITSTATUS(status);
        const char* why = code == kSaverLogged       ? " (the store logged a line)"
                          : code == kSaverSaveFailed ? " (a save failed)"
                          : code == kSaverThrew      ? " (the store threw)"
                                                     : "";
        return "saver exited by itself with code " + std::to_string(code) + why;
    }
    if (WIFSIGNALED(status)) {
        return "saver died of signal " + std::to_string(WTERMSIG(status));
    }
    return "saver wait status " + std::to_string(status);
}

/// A unique folder under the system's temporary folder, removed with everything in it.
/// This file's own scratch folder.
class TempFolder : public tests::TempFolder {
public:
    TempFolder() : tests::TempFolder("quillon-prefs-kill") {}
};

struct FolderScan {
    int temps = 0;                    // `<file>.tmp-<pid>` left by killed savers
    std::vector<std::string> corrupt;  // anything moved aside as corrupt
    std::vector<std::string> others;   // anything else but the file itself
};

FolderScan scan_folder(const fs::path& file) {
    const std::string name = file.filename().string();
    const std::string temp_prefix = name + ".tmp-";
    FolderScan scan;
    for (const fs::directory_entry& entry : fs::directory_iterator(file.parent_path())) {
        const std::string seen = entry.path().filename().string();
        if (seen == name) {
            continue;
        }
        const std::string_view rest = std::string_view(seen).substr(std::min(seen.size(), temp_prefix.size()));
        if (seen.compare(0, temp_prefix.size(), temp_prefix) == 0 && !rest.empty() &&
            rest.find_first_not_of("0123456789") == std::string_view::npos) {
            ++scan.temps;
        } else if (seen.find(".corrupt") != std::string::npos) {
            scan.corrupt.push_back(seen);
        } else {
            scan.others.push_back(seen);
        }
    }
    return scan;
}

/// The generation a whole save holds, or nullopt with `why` set when the file is not one.
std::optional<int> whole_generation(const fs::path& file, const std::vector<std::string>& keys, std::string& why) {
    std::error_code error;
    if (!fs::exists(file, error)) {
        why = "file missing";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = "file could not be opened";
        return std::nullopt;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::optional<PrefsMap> parsed = platform::parse_prefs(bytes);
    if (!parsed) {
        why = "file does not parse (" + std::to_string(bytes.size()) + " bytes)";
        return std::nullopt;
    }
    if (parsed->size() != keys.size()) {
        why = "file holds " + std::to_string(parsed->size()) + " keys instead of " + std::to_string(keys.size());
        return std::nullopt;
    }
    const auto first = parsed->find(keys.front());
    if (first == parsed->end()) {
        why = "file lacks " + keys.front();
        return std::nullopt;
    }
    for (const std::string& key : keys) {
        const auto found = parsed->find(key);
        if (found == parsed->end()) {
            why = "file lacks " + key;
            return std::nullopt;
        }
        if (found->second != first->second) {
            why = "file mixes generations " + std::to_string(first->second) + " and " +
                  std::to_string(found->second) + " (" + key + ")";
            return std::nullopt;
        }
    }
    return first->second;
}

/// Puts a whole save of `generation` back after a broken one, so the following kills still measure.
void restore(const fs::path& file, const std::vector<std::string>& keys, int generation) {
    PrefsMap values;
    for (const std::string& key : keys) {
        values.emplace(key, generation);
    }
    const std::string bytes = platform::format_prefs(values);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(FilePrefsStoreKill, SaverKilledAtRandomMomentsLeavesTheOldOrTheNewFileNeverTornOrMissing) {
    const TempFolder folder;
    const fs::path file = folder.path() / "prefs.txt";
    const std::vector<std::string> keys = generation_keys();
    {
        FilePrefsStore first(file, {});
        for (const std::string& key : keys) {
            first.set_int(key, 0);
        }
        ASSERT_TRUE(first.save());
    }
    ASSERT_GT(fs::file_size(file), 4096u) << "one save should be more than a page of bytes";

    std::mt19937 rng(kSeed);
    std::uniform_int_distribution<int> delay_micros(0, kMaxDelayMicros);
    int kills = 0;
    int torn = 0;
    int kills_after_progress = 0;
    int last = 0;
    std::vector<std::string> faults;
    const auto start = std::chrono::steady_clock::now();
    while (kills < kMaxKills && (kills < kMinKills || std::chrono::steady_clock::now() - start < kTimeBudget)) {
        std::fflush(nullptr);  // the child must not inherit and repeat buffered output
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0) << "fork: " << std::strerror(errno);
        if (pid == 0) {
            run_saver(file, keys);
        }
        SaverGuard saver(pid);
        std::this_thread::sleep_for(std::chrono::microseconds(delay_micros(rng)));
        const std::optional<int> status = saver.kill_and_reap();
        ASSERT_TRUE(status.has_value()) << "waitpid: " << std::strerror(errno);
        ASSERT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL)
            << "kill " << kills + 1 << ": " << describe_status(*status);
        ++kills;

        std::string why;
        const std::optional<int> generation = whole_generation(file, keys, why);
        if (!generation) {
            ++torn;
            faults.push_back("kill " + std::to_string(kills) + ": " + why);
            restore(file, keys, last);
        } else if (*generation < last) {
            ++torn;
            faults.push_back("kill " + std::to_string(kills) + ": generation went back from " +
                             std::to_string(last) + " to " + std::to_string(*generation));
            restore(file, keys, last);
        } else {
            if (*generation > last) {
                ++kills_after_progress;
            }
            last = *generation;
        }

        const FolderScan seen = scan_folder(file);
        ASSERT_TRUE(seen.corrupt.empty()) << "kill " << kills << ": " << seen.corrupt.front();
        ASSERT_TRUE(seen.others.empty()) << "kill " << kills << ": unexpected " << seen.others.front();
    }
    const double wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int leftovers = scan_folder(file).temps;

    std::printf("[ kill run ] seed %#x: %d kills, %d torn or missing files, %d leftover temp files, "
                "%d saves completed (generation reached), %d kills after progress, %.2f s\n",
                kSeed, kills, torn, leftovers, last, kills_after_progress, wall_seconds);
    RecordProperty("kills", kills);
    RecordProperty("torn", torn);
    RecordProperty("leftover_temp_files", leftovers);
    RecordProperty("saves_completed", last);

    std::string fault_list;
    for (const std::string& fault : faults) {
        fault_list += "\n  " + fault;
    }
    EXPECT_EQ(torn, 0) << fault_list;
    EXPECT_GT(last, 0) << "no saver ever completed a save, so the kills tested nothing";

    // A later run reads the last whole save, clears away the temporary files the killed savers
    // left behind, and its own save goes through.
    std::vector<std::string> lines;
    {
        FilePrefsStore later(file, [&lines](std::string_view line) { lines.emplace_back(line); });
        for (const std::string& key : keys) {
            EXPECT_EQ(later.get_int(key, -1), last) << key;
            later.set_int(key, last + 1);
        }
        EXPECT_TRUE(later.save());
    }
    EXPECT_TRUE(lines.empty()) << lines.front();
    std::string why;
    EXPECT_EQ(whole_generation(file, keys, why), std::optional<int>(last + 1)) << why;
    const FolderScan after = scan_folder(file);
    EXPECT_EQ(after.temps, 0) << leftovers << " leftovers before the later run";
    EXPECT_TRUE(after.corrupt.empty());
    EXPECT_TRUE(after.others.empty());
    EXPECT_FALSE(fs::exists(file.string() + ".tmp-" + std::to_string(static_cast<long long>(::getpid()))));
}

} // namespace
