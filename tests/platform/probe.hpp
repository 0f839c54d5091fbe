#pragma once
// The recording probe the engine tests share. A Probe is a component that writes "Name:hook" into
// a log the test owns each time the engine calls one of its hooks, and runs whatever action the
// test hung on that hook, so a whole scenario is built from probes and its order read back from
// one vector of strings. `Scene` wraps an engine with a quiet log sink and a journal recorder.

#include "platform/component.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/journal.hpp"
#include "platform/operation.hpp"
#include "platform/services.hpp"
#include "platform/timed_sequence.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon_test {

using HookLog = std::vector<std::string>;

enum class Hook {
    Created,
    Enabled,
    FirstFrame,
    PhysicsStep,
    Tap,
    TriggerEnter,
    Frame,
    Disabled,
    Destroyed,
};
inline constexpr std::size_t kHookCount = 9;

inline std::string_view hook_name(Hook hook) {
    constexpr std::array<std::string_view, kHookCount> kNames = {
        "created",       "enabled", "first-frame", "physics-step", "tap",
        "trigger-enter", "frame",   "disabled",    "destroyed"};
    return kNames[static_cast<std::size_t>(hook)];
}

class Probe : public platform::Component {
  public:
    using Action = std::function<void(Probe&)>;

    Probe(std::string name, HookLog& log, bool enabled = true)
        : name_(std::move(name)), log_(&log) {
        set_initially_enabled(enabled);
    }

    const std::string& name() const { return name_; }

    /// Runs `action` every time `hook` is called, after the hook is logged.
    Probe& on(Hook hook, Action action) {
        actions_[static_cast<std::size_t>(hook)] = std::move(action);
        return *this;
    }
    /// Runs `action` in the frame hook of engine frame `frame` only.
    Probe& on_frame_number(std::uint64_t frame, Action action) {
        return on(Hook::Frame, [frame, action = std::move(action)](Probe& self) {
            if (self.engine().frame() == frame) {
                action(self);
            }
        });
    }

    /// Writes "Name:what" into the log.
    void note(std::string_view what) { log_->push_back(name_ + ":" + std::string(what)); }
    /// Starts a timed sequence owned by this probe.
    void run(platform::TimedSequence sequence) { start(std::move(sequence)); }

    // Operations for buttons and animation events.
    void Ping() { note("Ping"); }
    void Score(int points) { note("Score " + std::to_string(points)); }
    std::span<const platform::Operation> operations() const override {
        static constexpr platform::Operation kOps[] = {
            platform::op<&Probe::Ping>("Ping"),
            platform::op<&Probe::Score>("Score"),
        };
        return kOps;
    }

  protected:
    void on_created() override { hit(Hook::Created); }
    void on_enabled() override { hit(Hook::Enabled); }
    void on_first_frame() override { hit(Hook::FirstFrame); }
    void on_physics_step() override { hit(Hook::PhysicsStep); }
    void on_tap() override { hit(Hook::Tap); }
    void on_trigger_enter(platform::GameObject& other) override {
        note("trigger-enter " + other.name());
        run_action(Hook::TriggerEnter);
    }
    void on_frame() override { hit(Hook::Frame); }
    void on_disabled() override { hit(Hook::Disabled); }
    void on_destroyed() override { hit(Hook::Destroyed); }

  private:
    void hit(Hook hook) {
        note(hook_name(hook));
        run_action(hook);
    }
    void run_action(Hook hook) {
        // A copy: the action may replace itself.
        const Action action = actions_[static_cast<std::size_t>(hook)];
        if (action) {
            action(*this);
        }
    }

    std::string name_;
    HookLog* log_;
    std::array<Action, kHookCount> actions_{};
};

/// The log without the entries of the given hooks ("physics-step"), to keep a scenario readable.
inline HookLog without(const HookLog& log, std::initializer_list<std::string_view> hooks) {
    HookLog out;
    for (const std::string& entry : log) {
        const auto colon = entry.find(':');
        const std::string_view what = colon == std::string::npos
                                          ? std::string_view(entry)
                                          : std::string_view(entry).substr(colon + 1);
        if (std::find(hooks.begin(), hooks.end(), what) == hooks.end()) {
            out.push_back(entry);
        }
    }
    return out;
}

/// Only the log entries whose hook part starts with `what`.
inline HookLog only(const HookLog& log, std::string_view what) {
    HookLog out;
    for (const std::string& entry : log) {
        const auto colon = entry.find(':');
        if (colon != std::string::npos &&
            std::string_view(entry).substr(colon + 1).starts_with(what)) {
            out.push_back(entry);
        }
    }
    return out;
}

/// Only the entries no probe wrote (those without "Name:"), such as the lines of sequences.
inline HookLog plain(const HookLog& log) {
    HookLog out;
    for (const std::string& entry : log) {
        if (entry.find(':') == std::string::npos) {
            out.push_back(entry);
        }
    }
    return out;
}

/// An engine that logs nowhere but its journal, with a recorder on that journal.
struct Scene {
    Scene() { engine.set_log_sink(std::make_unique<platform::NullLogSink>()); }

    /// Registers `build` as scene `index` and requests it; it is built by the next tick.
    void load(int index, platform::Engine::SceneBuilder build) {
        engine.register_scene(index, "scene " + std::to_string(index), std::move(build));
        engine.load_scene(index);
    }
    Probe& probe(platform::GameObject& object, std::string name, bool enabled = true) {
        return object.add_component<Probe>(std::move(name), log, enabled);
    }
    /// Log lines written through the engine, in order.
    std::vector<std::string> log_lines() const {
        std::vector<std::string> out;
        for (const platform::Effect& e : journal.effects()) {
            if (e.kind == platform::EffectKind::LogLine) {
                out.push_back(e.detail);
            }
        }
        return out;
    }

    HookLog log; // before the engine: probes point at it until the engine is gone
    platform::Engine engine;
    platform::JournalRecorder journal{engine.journal()};
};

} // namespace quillon_test
