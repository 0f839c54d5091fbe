#pragma once
// The window's sounds are synthesized on demand, and a synthesis takes milliseconds a clip: far
// too long for a frame or for the audio callback. The sample worker makes them on its own
// thread, ahead of need: first the clips the scene on show plays, then every other clip of the
// game, so by the time a rewards visit or a reaction wants its sound the samples are there. A
// clip asked for before it is made plays silence in the mixer rather than stall anything.
//
// Where there are no threads (the browser) the worker has none of its own: the front end makes
// the queue's clips in the same order, a slice of time each frame (make_for).

#include "platform/audio_source.hpp"

#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace window {

class SampleWorker {
public:
    using ClipPtr = std::shared_ptr<const platform::AudioClip>;

    enum class Thread : std::uint8_t {
        Own,    ///< the clips are made on the worker's own thread
        Caller, ///< no thread: they are made only in make_for, on the caller's
    };

    explicit SampleWorker(Thread thread = Thread::Own);
    /// Finishes the clip in hand, drops the rest, and joins the thread.
    ~SampleWorker();
    SampleWorker(const SampleWorker&) = delete;
    SampleWorker& operator=(const SampleWorker&) = delete;

    /// Makes these clips next, in the order given, before anything asked for earlier.
    void ahead(const std::vector<ClipPtr>& clips);
    /// Makes these clips after everything asked for so far.
    void later(const std::vector<ClipPtr>& clips);
    /// Blocks until nothing is left to make (tests and figures). With no thread of its own,
    /// makes all that is left itself.
    void wait_until_idle();
    /// Makes clips of the queue, in its order, on this thread until `budget` is spent (at least
    /// one, when one is waiting: a clip is never cut short). False when nothing is left.
    bool make_for(std::chrono::steady_clock::duration budget);

private:
    void work();
    /// Takes the next clip off the queue (under the lock); null when it is empty.
    ClipPtr next_clip();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<ClipPtr> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace window
