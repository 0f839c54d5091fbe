#pragma once
// A host owns the loop of a run: the terminal, the window, the browser's main loop and headless
// runs all drive the game through the same four calls, so a run is started, fed, stepped and
// ended the same way whoever shows it.
//
//   start()    opens what the host needs (a window, the terminal) and runs the game's first
//              frame; false when it cannot, and stop() then gives the status
//   event(c)   one command for the host's input router: the host's own translated events, and
//              the commands of any input source (autoplay, a page's script)
//   frame()    one frame: the host's own pending events, the engine's tick, the picture and,
//              where the host paces itself, the wait; false once the run is over
//   stop()     what the game set is saved and the host closed; the exit status
//
// run_host() is the loop a native host runs; the browser calls the same four from its main loop.

#include "app/model/command.hpp"
#include "app/model/frame_model.hpp"
#include "app/model/input_router.hpp"
#include "platform/engine.hpp"

namespace app {

class Host {
public:
    virtual ~Host() = default;
    virtual bool start() = 0;
    virtual void event(const Command& command) = 0;
    virtual bool frame() = 0;
    virtual int stop() = 0;
    /// What the player can see and do after the last frame.
    virtual const FrameModel& model() const = 0;
};

/// Something that plays for the player: asked once before each frame, it reads what it needs
/// of `host.model()` and gives its commands through `host.event`. Returns false once it has
/// nothing more to play (the run then ends).
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual bool poll(Host& host) = 0;
};

/// start(), then frame() (each after the source's poll) until either says the run is over, then
/// stop(), whatever happened. Returns stop()'s status; what the source threw is thrown again
/// after stop(), so a host has given the screen back before anyone says why.
int run_host(Host& host, InputSource* source = nullptr);

/// Frames of 1/60 s with nobody watching: tests, demos, autoplay and benchmarks. It has no
/// first frame of its own (the first tick is the first frame an input source waits on) and
/// holds no one's hands.
class HeadlessHost final : public Host {
public:
    explicit HeadlessHost(platform::Engine& engine, const RoundWatch* watch = nullptr)
        : engine_(engine), model_(engine, watch), router_(engine) {
        model_.set_review(router_.review_state());
    }
    bool start() override { return true; }
    void event(const Command& command) override { router_.give(command, model_.model()); }
    bool frame() override {
        if (router_.restarting_lesson()) {
            router_.frame(model_.model());
        }
        engine_.tick(platform::kFrame);
        return true;
    }
    int stop() override { return 0; }
    const FrameModel& model() const override { return model_.model(); }
    InputRouter& router() { return router_; }

private:
    platform::Engine& engine_;
    FrameModelBuilder model_;
    InputRouter router_;
};

} // namespace app
