#pragma once
// A script that plays a frame at a time: a C++20 coroutine that reads like the steps a player
// takes ("wait for the Start button, press it, wait for the lesson panel…") and gives the
// frame back at every `co_await next_frame()`. A host asks it once before each frame (step());
// a script can call another as a step (`co_await play_round()`), and what it throws comes out
// of step().
//
// step() runs the steps as a trampoline (resume the innermost, then its caller when it ends)
// rather than by one coroutine resuming another, so no tail calls are needed: the same code
// runs in the browser's WebAssembly.

#include <coroutine>
#include <exception>
#include <utility>

namespace app {

class FrameScript {
public:
    /// What the steps of one script share: the step to resume, and whether it waits on a frame.
    struct Run {
        std::coroutine_handle<> leaf;
        bool frame_wanted = false;
    };

    struct promise_type {
        std::coroutine_handle<> caller; ///< the step that awaits this one, if any
        Run own;
        Run* run = &own;
        std::exception_ptr error;

        FrameScript get_return_object() {
            return FrameScript(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    FrameScript() = default; ///< a script that has ended
    FrameScript(FrameScript&& other) noexcept : h_(std::exchange(other.h_, {})) {}
    FrameScript& operator=(FrameScript&& other) noexcept {
        std::swap(h_, other.h_);
        return *this;
    }
    FrameScript(const FrameScript&) = delete;
    FrameScript& operator=(const FrameScript&) = delete;
    ~FrameScript() {
        if (h_) {
            h_.destroy();
        }
    }

    /// Runs the script to its next frame: true when it waits for one, false once it has ended.
    /// What the script threw is thrown here.
    bool step() {
        if (!h_ || h_.done()) {
            return false;
        }
        Run& run = h_.promise().own;
        if (!run.leaf) {
            run.leaf = h_;
        }
        run.frame_wanted = false;
        while (!run.frame_wanted) {
            std::coroutine_handle<> at = run.leaf; // not const: resume() is not, in every library
            at.resume(); // to its next frame, into a step it calls, or to its end
            if (at.done() && !run.frame_wanted && run.leaf == at) {
                if (at == h_) {
                    if (h_.promise().error) {
                        std::rethrow_exception(std::exchange(h_.promise().error, nullptr));
                    }
                    return false;
                }
                // A step has ended: its caller goes on (and rethrows what the step threw).
                run.leaf = std::coroutine_handle<promise_type>::from_address(at.address()).promise().caller;
            }
        }
        return true;
    }

    // Awaited by another script: it runs as one step of that one.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<promise_type> caller) noexcept {
        h_.promise().caller = caller;
        h_.promise().run = caller.promise().run;
        h_.promise().run->leaf = h_;
    }
    void await_resume() {
        if (h_.promise().error) {
            std::rethrow_exception(std::exchange(h_.promise().error, nullptr));
        }
    }

private:
    explicit FrameScript(std::coroutine_handle<promise_type> h) : h_(h) {}
    std::coroutine_handle<promise_type> h_;
};

/// `co_await next_frame()`: the frame goes to the host; the script goes on after it.
struct next_frame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<FrameScript::promise_type> h) const noexcept {
        h.promise().run->leaf = h;
        h.promise().run->frame_wanted = true;
    }
    void await_resume() const noexcept {}
};

} // namespace app
