// The class hosted with no big screen, over a fake server: the join address and room code on
// the first line, Start pressed once enough pupils have joined, the whole round, and the CSV's
// and the results file's paths at the end, both files there.

#include "app/class_mode/class_host.hpp"
#include "app/class_mode/results_file.hpp"
#include "tests/app/class_fixture.hpp"
#include "tests/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

using namespace tests;

class FakeServer final : public class_mode::ClassServer {
public:
    FakeServer(std::vector<Planned> plan, std::function<std::uint64_t()> now)
        : link(std::move(plan), std::move(now)) {}
    std::vector<ClassEvent> take_events() override { return link.take_events(); }
    void send(PupilId p, std::string m) override { link.send(p, std::move(m)); }
    void send_all(std::string m) override { link.send_all(std::move(m)); }
    std::vector<std::string> addresses() const override {
        return {"http://127.0.0.1:8765/", "http://[fe80::1]:8765/"};
    }
    void stop() override { ++stopped; }
    FakeLink link;
    int stopped = 0;
};

TEST(ClassHost, WaitsForTheClassPlaysTheRoundAndSaysWhereTheResultsAre) {
    TempFolder dir("class-host");
    platform::Engine engine;
    prepare(engine, 5);
    scenes::register_all(engine);
    engine.load_scene(scenes::kClassroom);
    std::vector<std::string> journal;
    engine.journal().subscribe([&](const platform::Effect& e) { journal.push_back(platform::format_effect(e)); });
    constexpr int kSecondJoins = 300; // frames: five seconds in the lobby
    FakeServer server({join(1, "Ana"), join(2, "Bo", 0, kSecondJoins), answer(1, 1, 1, 3),
                       answer(2, 1, 2, 5)},
                      [&engine] { return engine.frame(); });
    class_mode::HeadlessClass hosting;
    hosting.teacher.start_when = 2;
    hosting.answer_time = 2;
    hosting.room_code = "0042";
    hosting.seed = 5;
    hosting.quiz_name = "math";
    hosting.folder = dir.path() / "classes";
    hosting.paced = false;
    const std::filesystem::path out_file = dir.path() / "out.txt";
    std::FILE* out = std::fopen(out_file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    const int status = class_mode::host_class(engine, server, hosting, out);
    std::fclose(out);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(server.stopped, 1);

    std::ifstream in(out_file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "join http://127.0.0.1:8765/ room 0042");
    ASSERT_EQ(lines[3].rfind("results ", 0), 0u);
    const std::filesystem::path results = lines[3].substr(8);
    EXPECT_EQ(results.parent_path(), hosting.folder);
    EXPECT_EQ(results.filename().string().substr(15), "Z-0042.jsonl");
    const class_mode::ReadResults read = class_mode::read_results(results);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.events.size(), 4u);
    ASSERT_EQ(lines[2].rfind("csv ", 0), 0u);
    std::ifstream csv(lines[2].substr(4));
    std::stringstream csv_text;
    csv_text << csv.rdbuf();
    EXPECT_NE(csv_text.str().find("\"Ana\",\""), std::string::npos);

    // The file plays the same round again, from its own seed and start, to the same CSV.
    {
        platform::Engine again;
        prepare(again, read.start.seed);
        scenes::register_all(again);
        again.load_scene(scenes::kClassroom);
        const std::filesystem::path replayed = dir.path() / "replayed.csv";
        std::FILE* to = std::fopen(replayed.c_str(), "w");
        ASSERT_NE(to, nullptr);
        EXPECT_EQ(class_mode::replay_class(again, read, app::QuizChoice::Math, to), 0);
        std::fclose(to);
        std::ifstream replayed_in(replayed);
        std::stringstream replayed_text;
        replayed_text << replayed_in.rdbuf();
        EXPECT_EQ(replayed_text.str(), csv_text.str());
    }

    // Start waited for the second pupil; the round went to its end panel.
    const auto start = std::find_if(journal.begin(), journal.end(), [](const std::string& l) {
        return l.find("\"StartButton\"") != std::string::npos;
    });
    ASSERT_NE(start, journal.end());
    EXPECT_GE(std::stod(*start), kSecondJoins / 60.0) << *start;
    EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), [](const std::string& l) {
        return l.find("\"GameOverPanel\"") != std::string::npos || l.find("\"WinPanel\"") != std::string::npos;
    }));
}

} // namespace
