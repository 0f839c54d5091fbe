// A stand-in for the game's thread for the class server's load test: it starts the server on
// 127.0.0.1, runs frames at 60 a second that take the pupils' events at the frame's start as
// the game does, asks `--questions` questions once `--pupils` have joined, and says at the end
// what it saw: joins, comebacks, answers, pupils doubled, the longest frame while idle and while
// everyone answered, and its memory with no pupil and with all of them.
//
//   class_load_host --pupils 200 --questions 3
//
// First line out: the join address and the room code. Last line: one JSON object. Every
// answer's key 1 is right (1000 points); a pupil back mid-question is sent the question again.

#include "app/class_mode/class_server.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrame = std::chrono::microseconds(16'667); // 60 frames a second
constexpr auto kGiveUp = std::chrono::seconds(40);          // the test's own time limit is near
constexpr int kRightKey = 1;
constexpr int kPointsRight = 1000;

long rss_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

struct Pupil {
    std::string name;
    int total = 0;
    bool connected = false;
    std::set<int> answered; // questions
};

std::string question_message(int question) {
    return "{\"type\":\"question\",\"question\":" + std::to_string(question) +
           ",\"answers\":[\"one\",\"two\",\"three\",\"four\",\"five\"],\"seconds\":20}";
}

} // namespace

int main(int argc, char** argv) {
    int pupils_wanted = 200;
    int questions = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--pupils") == 0) {
            pupils_wanted = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--questions") == 0) {
            questions = std::atoi(argv[i + 1]);
        }
    }
    class_mode::ClassServerOptions options;
    options.bind = "127.0.0.1";
    options.port = 0;
    options.max_pupils = std::max(pupils_wanted, 100);
    options.room_code = "4821";
    std::string error;
    auto server = class_mode::start_class_server(options, error);
    if (!server) {
        std::fprintf(stderr, "class_load_host: %s\n", error.c_str());
        return 2;
    }
    const long rss_empty = rss_kb(); // the server running, no pupil yet
    std::printf("%s room %s\n", server->addresses().front().c_str(), options.room_code.c_str());
    std::fflush(stdout);

    std::map<class_mode::PupilId, Pupil> pupils;
    int joins = 0, comebacks = 0, leaves = 0, answers = 0, doubled = 0, late_answers = 0;
    long rss_full = -1;
    int question = 0; // the open question, 0 before the first and after the last
    int answered_now = 0;
    double idle_frame_ms = 0, busy_frame_ms = 0;
    const auto started = Clock::now();
    auto next_frame = Clock::now();
    for (;;) {
        std::this_thread::sleep_until(next_frame);
        next_frame += kFrame;
        const auto frame_start = Clock::now();
        if (frame_start - started > kGiveUp) {
            std::fprintf(stderr, "class_load_host: gave up waiting (question %d, %d answered)\n", question, answered_now);
            break;
        }
        int answers_this_frame = 0;
        for (const auto& event : server->take_events()) {
            if (const auto* joined = std::get_if<class_mode::PupilJoined>(&event)) {
                auto [it, fresh] = pupils.try_emplace(joined->pupil);
                if (fresh == joined->again) {
                    ++doubled; // a new pupil said to be back, or a known one said to be new
                }
                it->second.name = joined->name;
                it->second.connected = true;
                ++(joined->again ? comebacks : joins);
                server->send(joined->pupil, "{\"type\":\"lobby\",\"pupils\":" + std::to_string(pupils.size()) + "}");
                if (question > 0 && !it->second.answered.contains(question)) {
                    server->send(joined->pupil, question_message(question));
                }
            } else if (const auto* left = std::get_if<class_mode::PupilLeft>(&event)) {
                pupils[left->pupil].connected = false;
                ++leaves;
            } else if (const auto* answer = std::get_if<class_mode::PupilAnswer>(&event)) {
                Pupil& pupil = pupils[answer->pupil];
                if (answer->question != question || !pupil.answered.insert(question).second) {
                    ++late_answers;
                    continue;
                }
                ++answers;
                ++answered_now;
                ++answers_this_frame;
                pupil.total += answer->key == kRightKey ? kPointsRight : 0;
                server->send(answer->pupil, "{\"type\":\"taken\",\"key\":" + std::to_string(answer->key) + "}");
            }
        }
        if (question == 0 && joins >= pupils_wanted) {
            rss_full = rss_kb();
            question = 1;
            answered_now = 0;
            server->send_all(question_message(question));
        } else if (question > 0 && answered_now >= pupils_wanted) {
            server->send_all("{\"type\":\"closed\"}");
            for (const auto& [id, pupil] : pupils) {
                server->send(id, "{\"type\":\"result\",\"question\":" + std::to_string(question) +
                                     ",\"total\":" + std::to_string(pupil.total) + "}");
            }
            if (question == questions) {
                question = -1;
                break;
            }
            ++question;
            answered_now = 0;
            server->send_all(question_message(question));
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - frame_start).count();
        double& longest = answers_this_frame > 0 ? busy_frame_ms : idle_frame_ms;
        longest = std::max(longest, ms);
    }
    // Let the last results go out before the connections close.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::printf("{\"pupils\":%zu,\"joins\":%d,\"comebacks\":%d,\"leaves\":%d,\"answers\":%d,\"late_answers\":%d,"
                "\"doubled\":%d,\"finished\":%s,\"idle_frame_ms\":%.3f,\"busy_frame_ms\":%.3f,"
                "\"rss_empty_kb\":%ld,\"rss_full_kb\":%ld}\n",
                pupils.size(), joins, comebacks, leaves, answers, late_answers, doubled,
                question == -1 ? "true" : "false", idle_frame_ms, busy_frame_ms, rss_empty, rss_full);
    std::fflush(stdout);
    server->stop();
    return question == -1 ? 0 : 1;
}
