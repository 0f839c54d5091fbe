#pragma once
// The teacher's side of a class with no big screen: an input source that runs the class round
// before each frame and plays the teacher's part through the input router, as a person at the
// laptop would: it waits in the lobby for enough pupils, presses Start and the lesson, and for
// each question its Go, then waits for the class's answer and Quillon's reaction before Skip.
// It ends once the round is over and the podium sent.

#include "app/class_mode/class_round.hpp"
#include "app/class_mode/class_server.hpp"
#include "app/class_mode/results_file.hpp"
#include "app/model/autoplay.hpp"
#include "app/model/frame_script.hpp"
#include "app/model/host.hpp"
#include "platform/engine.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace class_mode {

struct TeacherOptions {
    app::QuizChoice quiz = app::QuizChoice::Math; ///< Lesson: the first teacher's lesson
    int start_when = 1; ///< pupils joined before Start is pressed
    /// Seconds the class watches Quillon react before the teacher goes on.
    double watch_reaction = 2.5;
};

/// A step of the teacher's that never came (the scene did not show what it waits for).
class TeacherStuck : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ClassSource final : public app::InputSource {
public:
    ClassSource(platform::Engine& engine, ClassRound& round, TeacherOptions options);
    bool poll(app::Host& host) override;
    /// Whether the pupils are waiting on the game's clock now: in the lobby, while a question
    /// is open, and while Quillon reacts to the class's answer (their result on their phones).
    /// Between those (the teacher's presses, a question's cinematic) a host with no screen
    /// need not keep to the wall clock.
    bool pupils_waiting() const;

private:
    app::FrameScript teach();
    app::FrameScript press(std::string name);
    template <class Pred> app::FrameScript wait_until(Pred done, std::string what, double limit);

    platform::Engine& engine_;
    ClassRound& round_;
    TeacherOptions options_;
    app::Host* host_ = nullptr;
    bool lobby_ = true;
    bool reacting_ = false;
    app::FrameScript script_;
};

/// A headless host whose frames of 1/60 s keep to the wall clock while `paced()` says so, so
/// the pupils' seconds are the game's seconds; other frames go as fast as they tick.
class PacedHeadlessHost final : public app::Host {
public:
    PacedHeadlessHost(platform::Engine& engine, std::function<bool()> paced)
        : inner_(engine), paced_(std::move(paced)) {}
    bool start() override;
    void event(const app::Command& command) override { inner_.event(command); }
    bool frame() override;
    int stop() override { return inner_.stop(); }
    const app::FrameModel& model() const override { return inner_.model(); }

private:
    app::HeadlessHost inner_;
    std::function<bool()> paced_;
    std::chrono::steady_clock::time_point next_{};
};

/// A class hosted with no big screen.
struct HeadlessClass {
    TeacherOptions teacher;
    double answer_time = kDefaultAnswerTime; ///< seconds
    std::string room_code;
    std::uint64_t seed = 0;  ///< the run's, for the results file
    std::string quiz_name;   ///< as --quiz names it
    std::filesystem::path folder; ///< where the results file and the CSV go
    /// Frames on the wall clock while the pupils wait on the game's clock; tests: false.
    bool paced = true;
};

/// Hosts the class on `server` in `engine` (its classroom loaded): the join address and the room
/// code as the first line of `out`, the round, then the CSV's path and, last, the results
/// file's. Returns the exit status (1 when the teacher's script stuck, 2 when the results file
/// cannot be made); the server is stopped whatever happened.
int host_class(platform::Engine& engine, ClassServer& server, const HeadlessClass& options,
               std::FILE* out);

/// Plays a class's results file again in `engine` (its classroom loaded, its random source
/// seeded with the file's seed), headless at full speed, and writes the round's CSV to `out`.
/// Returns 1 when the teacher's script stuck (the file is of another lesson or build).
int replay_class(platform::Engine& engine, const ReadResults& results, app::QuizChoice quiz,
                 std::FILE* out);

/// Pure: the room code from four random bytes: four digits, "0000" to "9999".
std::string room_code_of(std::uint32_t random_bits);
/// Four digits from getrandom(2).
std::string draw_room_code();

} // namespace class_mode
