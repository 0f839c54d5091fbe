#pragma once
// Timed sequences are C++20 coroutines that read like the steps they do:
//
//     TimedSequence Gmanager::ShowBubbles(int i) {
//         co_await wait_seconds(kRevealDelay);
//         Bubbles[i].set_active(true);
//     }
//
// A sequence does nothing until a component starts it (`start(ShowBubbles(2))`); the start runs
// its body at once up to the first wait. From then on only the engine's frame loop resumes it,
// never a thread or a timer, and it ends for good with its component's object.

#include <coroutine>
#include <exception>
#include <utility>

namespace platform {

/// Something a sequence can wait for besides time, polled once a frame (a web request, say).
class WaitCondition {
public:
    virtual ~WaitCondition() = default;
    virtual bool ready() const = 0;
};

struct WaitSeconds {
    double seconds = 0;
};

/// Wait at least `seconds` of engine time; resumes on the first later frame whose time reaches
/// the time of the frame that began the wait plus `seconds` (never the same frame, even for 0).
constexpr WaitSeconds wait_seconds(double seconds) { return {seconds}; }

class TimedSequence {
public:
    struct promise_type {
        enum class Wait { None, Time, Condition };

        Wait wait = Wait::None;
        double seconds = 0;
        const WaitCondition* condition = nullptr;
        std::exception_ptr error;

        TimedSequence get_return_object() {
            return TimedSequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        auto await_transform(WaitSeconds w) {
            wait = Wait::Time;
            seconds = w.seconds;
            condition = nullptr;
            return std::suspend_always{};
        }
        auto await_transform(const WaitCondition& c) {
            wait = Wait::Condition;
            condition = &c;
            return std::suspend_always{};
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    TimedSequence() = default;
    explicit TimedSequence(Handle h) : handle_(h) {}
    TimedSequence(TimedSequence&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    TimedSequence& operator=(TimedSequence&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    TimedSequence(const TimedSequence&) = delete;
    TimedSequence& operator=(const TimedSequence&) = delete;
    ~TimedSequence() { reset(); }

    /// Gives up ownership to the engine's scheduler.
    Handle release() { return std::exchange(handle_, {}); }

private:
    void reset() {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }
    Handle handle_;
};

} // namespace platform
