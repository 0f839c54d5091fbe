// Times programs from their start to their first presented frame, side by side: each round
// starts every command once, in turn, and reads the steady-clock time of its first present from
// the figures file it writes (QUILLON_FRAME_STATS, set here). Rounds alternate so a slow moment
// of the machine falls on both. Prints each command's median, minimum and mean in milliseconds,
// and the ratio of each median to the first command's; then the same for the first frame of the
// game's scene, for programs that report one (first_scene_monotonic_ns; others count their
// first present).
//
//   window_first_frame_timer ROUNDS -- COMMAND ARGS... [-- COMMAND ARGS...]...

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

namespace {

struct Times {
    double present = -1; ///< milliseconds from the start to the first present
    double scene = -1;   ///< to the first frame of the scene
};

/// The times of one run of `command`; negative on failure.
Times time_one(const std::vector<std::string>& command, const std::string& stats) {
    std::remove(stats.c_str());
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QUILLON_FRAME_STATS", stats.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& a : command) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Times t;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return t;
    }
    const auto begun = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    std::ifstream in(stats);
    std::string key;
    long long ns = 0;
    while (in >> key) {
        if (key == "first_present_monotonic_ns" && (in >> ns)) {
            t.present = static_cast<double>(ns - begun) / 1e6;
        } else if (key == "first_scene_monotonic_ns" && (in >> ns)) {
            t.scene = static_cast<double>(ns - begun) / 1e6;
        }
        std::getline(in, key);
    }
    if (t.scene < 0) {
        t.scene = t.present;
    }
    return t;
}

void report(const char* what, const std::vector<std::vector<std::string>>& commands,
            const std::vector<std::vector<double>>& times) {
    std::printf("%s\n", what);
    double first_median = 0;
    for (std::size_t c = 0; c < commands.size(); ++c) {
        std::vector<double> t = times[c];
        std::sort(t.begin(), t.end());
        const double median = t[t.size() / 2];
        const double mean = std::accumulate(t.begin(), t.end(), 0.0) / static_cast<double>(t.size());
        if (c == 0) {
            first_median = median;
        }
        std::printf("  %-40s median %8.1f ms  min %8.1f ms  mean %8.1f ms  ratio %.2f\n",
                    commands[c][0].c_str(), median, t.front(), mean, median / first_median);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || std::string(argv[2]) != "--") {
        std::fprintf(stderr, "usage: window_first_frame_timer ROUNDS -- COMMAND... [-- COMMAND...]\n");
        return 2;
    }
    const int rounds = std::max(1, std::atoi(argv[1]));
    std::vector<std::vector<std::string>> commands(1);
    for (int i = 3; i < argc; ++i) {
        if (std::string(argv[i]) == "--") {
            commands.emplace_back();
        } else {
            commands.back().emplace_back(argv[i]);
        }
    }
    const std::string stats = "/tmp/window_first_frame_timer." + std::to_string(getpid());
    std::vector<std::vector<double>> present(commands.size());
    std::vector<std::vector<double>> scene(commands.size());
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t c = 0; c < commands.size(); ++c) {
            const Times t = time_one(commands[c], stats);
            if (t.present < 0) {
                std::fprintf(stderr, "window_first_frame_timer: %s failed or wrote no figure\n",
                             commands[c][0].c_str());
                return 1;
            }
            present[c].push_back(t.present);
            scene[c].push_back(t.scene);
        }
    }
    std::remove(stats.c_str());
    report("first presented frame", commands, present);
    report("first frame of the scene", commands, scene);
    return 0;
}
