// The record is kept at every round's end, so a program can die in the middle of keeping it. Here
// real processes keep round after round in a record file and are killed with SIGKILL at random
// moments; after every kill the record read back must be whole: the rounds of one save, never
// some counts of one save and some of the next, never fewer rounds than already seen.

#include "app/model/record.hpp"
#include "app/model/record_store.hpp"
#include "app/model/round_review.hpp"
#include "platform/prefs_store.hpp"
#include "tests/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kMinKills = 60;
constexpr int kMaxKills = 150;
/// Past this, the run stops once it has killed kMinKills keepers.
constexpr auto kTimeBudget = std::chrono::seconds(5);
constexpr int kMaxDelayMicros = 15'000;
constexpr std::uint32_t kSeed = 0x7ec0dU;

/// Round n of the keeper: a math round whose score runs 0 to 7 and round again, over the bank's
/// questions in turn, so the saves differ in every kind of key.
app::RoundReview round_number(int n) {
    const auto bank = app::bank_of("math");
    app::RoundReview round{"math", {}};
    const int score = n % 8;
    for (int q = 0; q < 7; ++q) {
        const std::string text(bank[static_cast<std::size_t>((n * 7 + q) % static_cast<int>(bank.size()))]);
        round.rows.push_back({q + 1, text, "x", "y", q < score, 1.0});
    }
    return round;
}

/// Runs in the forked child: keeps round after round until it is killed; leaves through _exit.
[[noreturn]] void run_keeper(const fs::path& file) {
    try {
        app::FileRecordStore store(file, [](std::string_view) { ::_exit(90); });
        for (;;) {
            const int next = store.record().at("math").played;
            if (!app::keep_round(store, round_number(next))) {
                ::_exit(91);
            }
        }
    } catch (...) {
        ::_exit(92);
    }
}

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

/// This file's own scratch folder.
class TempFolder : public tests::TempFolder {
public:
    TempFolder() : tests::TempFolder("quillon-record-kill") {}
};

/// The records of 0, 1, 2 … kept rounds, counted afresh in memory as far as asked.
class Expected {
public:
    const app::Record& after(int rounds) {
        while (static_cast<int>(records_.size()) <= rounds) {
            if (!records_.empty()) {
                app::keep_round(store_, round_number(static_cast<int>(records_.size()) - 1));
            }
            records_.push_back(store_.record());
        }
        return records_[static_cast<std::size_t>(rounds)];
    }

private:
    app::MemoryRecordStore store_;
    std::vector<app::Record> records_;
};

TEST(RecordKill, AKeeperKilledAtRandomMomentsLeavesAWholeRecord) {
    const TempFolder folder;
    const fs::path file = folder.path() / "record.toml";
    const fs::path no_prefs = folder.path() / "preferences";
    std::mt19937 rng(kSeed);
    std::uniform_int_distribution<int> delay_micros(0, kMaxDelayMicros);
    int kills = 0;
    int last = 0;
    std::vector<std::string> faults;
    Expected expected;
    const auto start = std::chrono::steady_clock::now();
    while (kills < kMaxKills &&
           (kills < kMinKills || std::chrono::steady_clock::now() - start < kTimeBudget)) {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0) << "fork: " << std::strerror(errno);
        if (pid == 0) {
            run_keeper(file);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay_micros(rng)));
        ::kill(pid, SIGKILL);
        const std::optional<int> status = reap(pid);
        ASSERT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL)
            << "kill " << kills + 1 << ": the keeper stopped by itself, status "
            << (status ? *status : -1);
        ++kills;

        try {
            const app::Record seen = app::read_record_for_stats(no_prefs, file);
            const int played = seen.at("math").played;
            if (played < last) {
                faults.push_back("kill " + std::to_string(kills) + ": went back from " +
                                 std::to_string(last) + " rounds to " + std::to_string(played));
            } else if (seen != expected.after(played)) {
                faults.push_back("kill " + std::to_string(kills) + ": the record of " +
                                 std::to_string(played) + " rounds is not whole");
            }
            last = std::max(last, played);
        } catch (const std::runtime_error& e) {
            faults.push_back("kill " + std::to_string(kills) + ": " + e.what());
            break; // the keeper would start over on an empty file; nothing more to learn
        }
    }
    std::printf("[ kill run ] seed %#x: %d kills, %d rounds kept\n", kSeed, kills, last);
    std::string list;
    for (const std::string& f : faults) {
        list += "\n  " + f;
    }
    EXPECT_TRUE(faults.empty()) << list;
    EXPECT_GT(last, 0) << "no keeper ever finished a save, so the kills tested nothing";
}

} // namespace
