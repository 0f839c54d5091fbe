/*
 * Keeps a queue of clips and has their samples made one at a time, by the thread running work() or
 * by a caller of make_for(). Both take clips through next_clip() under mutex_ and let the lock go
 * before the synthesis, so ahead() and later() can queue more meanwhile. wake_ tells the thread of
 * new clips or of stopping; idle_ tells wait_until_idle() to look again at the queue and busy_.
 */
#include "app/sound/sample_worker.hpp"

#include <algorithm>

namespace window {

SampleWorker::SampleWorker(Thread thread) {
    if (thread == Thread::Own) {
        thread_ = std::thread([this] { work(); });
    }
}

SampleWorker::~SampleWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void SampleWorker::ahead(const std::vector<ClipPtr>& clips) {
    {
        std::lock_guard lock(mutex_);
        // Walking backwards while pushing to the front keeps the given order: with C queued,
        // asking for A, B pushes B, then A, and leaves A, B, C.
        for (auto it = clips.rbegin(); it != clips.rend(); ++it) {
            if (*it && (*it)->samples.ready() == nullptr) {
                queue_.push_front(*it);
            }
        }
    }
    wake_.notify_one();
}

void SampleWorker::later(const std::vector<ClipPtr>& clips) {
    {
        std::lock_guard lock(mutex_);
        for (const ClipPtr& clip : clips) {
            if (clip && clip->samples.ready() == nullptr) {
                queue_.push_back(clip);
            }
        }
    }
    wake_.notify_one();
}

void SampleWorker::wait_until_idle() {
    if (!thread_.joinable()) {
        while (make_for(std::chrono::steady_clock::duration::max())) {
        }
        return;
    }
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

SampleWorker::ClipPtr SampleWorker::next_clip() {
    // A clip asked for twice is in the queue twice: once made, its later places are skipped.
    while (!queue_.empty()) {
        ClipPtr clip = std::move(queue_.front());
        queue_.pop_front();
        if (clip->samples.ready() == nullptr) {
            return clip;
        }
    }
    return nullptr;
}

bool SampleWorker::make_for(std::chrono::steady_clock::duration budget) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        ClipPtr clip;
        {
            std::lock_guard lock(mutex_);
            clip = next_clip();
        }
        if (!clip) {
            return false;
        }
        clip->samples.get();
        // The time is checked only after a clip is made, so even a budget of zero makes one.
        if (std::chrono::steady_clock::now() - start >= budget) {
            std::lock_guard lock(mutex_);
            // Entries left may all be repeats of clips already made, so a queue that is not empty
            // does not by itself mean work remains.
            return std::any_of(queue_.begin(), queue_.end(),
                               [](const ClipPtr& c) { return c->samples.ready() == nullptr; });
        }
    }
}

void SampleWorker::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) {
            return;
        }
        const ClipPtr clip = next_clip();
        if (!clip) {
            idle_.notify_all(); // what was left had been made already
            continue;
        }
        // Set before the lock is let go: the queue may be empty while this clip is still being
        // made, and a waiter must not take that for idle.
        busy_ = true;
        lock.unlock();
        clip->samples.get(); // a clip asked for twice is made once; the second ask returns at once
        lock.lock();
        busy_ = false;
        if (queue_.empty()) {
            idle_.notify_all();
        }
    }
}

} // namespace window
