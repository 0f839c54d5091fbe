#pragma once
// The window's sounds are synthesized on demand, and a synthesis takes milliseconds a clip: far
// too long for a frame or for the audio callback. The sample worker makes them on its own
// thread, ahead of need: first the clips the scene on show plays, then every other clip of the
// game, so by the time a rewards visit or a reaction wants its sound the samples are there. A
// clip asked for before it is made plays silence in the mixer rather than stall anything.

#include "platform/audio_source.hpp"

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

    SampleWorker();
    /// Finishes the clip in hand, drops the rest, and joins the thread.
    ~SampleWorker();
    SampleWorker(const SampleWorker&) = delete;
    SampleWorker& operator=(const SampleWorker&) = delete;

    /// Makes these clips next, in the order given, before anything asked for earlier.
    void ahead(const std::vector<ClipPtr>& clips);
    /// Makes these clips after everything asked for so far.
    void later(const std::vector<ClipPtr>& clips);
    /// Blocks until nothing is left to make (tests and figures).
    void wait_until_idle();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<ClipPtr> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace window
