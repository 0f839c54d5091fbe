#pragma once
// A script that plays a frame at a time: a C++20 coroutine that reads like the steps a player
// takes ("wait for the Start button, press it, wait for the lesson panel…") and gives the
// frame back at every `co_await next_frame()`. A host asks it once before each frame (step());
// a script can call another as a step (`co_await play_round()`), and what it throws comes out
// of step().

#include <coroutine>
#include <exception>
#include <utility>

namespace app {

class FrameScript {
public:
    struct promise_type {
        std::coroutine_handle<> continuation; ///< the script that awaits this one, if any
        std::coroutine_handle<>* leaf = &own_leaf; ///< where the innermost suspended step is kept
        std::coroutine_handle<> own_leaf;
        std::exception_ptr error;

        FrameScript get_return_object() {
            return FrameScript(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct Final {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                const std::coroutine_handle<> next = h.promise().continuation;
                return next ? next : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        Final final_suspend() noexcept { return {}; }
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
        std::coroutine_handle<>& leaf = *h_.promise().leaf;
        (leaf ? leaf : std::coroutine_handle<>(h_)).resume();
        if (h_.done()) {
            if (h_.promise().error) {
                std::rethrow_exception(std::exchange(h_.promise().error, nullptr));
            }
            return false;
        }
        return true;
    }

    // Awaited by another script: it runs as one step of that one.
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
        h_.promise().continuation = parent;
        h_.promise().leaf = parent.promise().leaf;
        return h_;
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
        *h.promise().leaf = h;
    }
    void await_resume() const noexcept {}
};

} // namespace app
