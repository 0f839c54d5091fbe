#pragma once
// A class hosted on the big screen: the window or the terminal shows the classroom and the
// class's view over it, and the teacher plays the game's own controls at the laptop (Start, the
// lesson, each Go and Skip). The class is started by --class or by "Teach a class" on the main
// menu; from then on its round runs once before each frame, beside any other input source, as
// one more source of taps for the front end's input router. When the run ends the server stops
// and the results file and its CSV are finished.

#include "app/class_mode/class_round.hpp"
#include "app/class_mode/class_server.hpp"
#include "app/class_mode/results_file.hpp"
#include "app/model/host.hpp"
#include "platform/engine.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace class_mode {

struct ScreenClassOptions {
    ClassServerOptions server;               ///< the room code is drawn when the class starts
    double answer_time = kDefaultAnswerTime; ///< seconds
    std::uint64_t seed = 0;                  ///< the run's, for the results file
    std::string quiz_name = "math";          ///< as --quiz names it, for the results file
    std::filesystem::path folder;            ///< where the results file and the CSV go
};

/// The class of a run with a big screen: none until start(), then one for the rest of the run.
class ScreenClass final : public app::InputSource {
public:
    ScreenClass(platform::Engine& engine, ScreenClassOptions options);
    ~ScreenClass() override;
    ScreenClass(const ScreenClass&) = delete;
    ScreenClass& operator=(const ScreenClass&) = delete;

    /// Starts the class: the server listening, the results file open. "" once it runs (a second
    /// call changes nothing), else why it cannot, in words for the teacher.
    std::string start();
    /// What the big screen shows this frame, or null while no class runs.
    const ClassView* view() const;
    /// A teacher's control the front end's router took (end the wait, end the round).
    void control(const app::Command& command);
    /// Runs the round before the host's frame (its tap goes to the host's router); always true,
    /// so a class never ends the run.
    bool poll(app::Host& host) override;
    /// Stops the server and finishes the results file and the CSV, saying their paths on `out`;
    /// nothing when no class ran. Called once, at the end of the run (the destructor does it
    /// too, silently).
    int finish(std::FILE* out);

private:
    struct Running;
    platform::Engine& engine_;
    ScreenClassOptions options_;
    std::unique_ptr<Running> running_;
};

/// Two input sources as one: the class's first (it reads the frame and gives the class's tap),
/// then `inner`'s, whose end is the run's end (none: the run goes on).
class WithClass final : public app::InputSource {
public:
    WithClass(app::InputSource* klass, app::InputSource* inner) : class_(klass), inner_(inner) {}
    bool poll(app::Host& host) override {
        if (class_ != nullptr) {
            class_->poll(host);
        }
        return inner_ == nullptr || inner_->poll(host);
    }

private:
    app::InputSource* class_;
    app::InputSource* inner_;
};

} // namespace class_mode
