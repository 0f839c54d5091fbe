// Sounds made on demand in a window: the sample worker makes what it is asked for ahead of what
// it was asked for earlier, each clip once; and a voice whose samples are not made yet keeps
// the game's time in silence, then is heard from where it has got to.

#include "app/sound/mixer.hpp"
#include "app/sound/sample_worker.hpp"
#include "platform/audio_source.hpp"
#include "platform/engine.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using ClipPtr = std::shared_ptr<const platform::AudioClip>;

/// A clip of `frames` samples of `value` whose synthesis notes its name in `order`.
ClipPtr noted(std::string name, std::vector<std::string>& order, std::mutex& m,
              std::size_t frames = 8, float value = 0.5f) {
    return std::make_shared<const platform::AudioClip>(
        name, frames, 48000, [name, &order, &m, frames, value] {
            std::lock_guard lock(m);
            order.push_back(name);
            return std::make_shared<const std::vector<float>>(frames, value);
        });
}

TEST(SampleWorker, MakesWhatIsAskedAheadBeforeWhatWasAskedEarlierAndEachClipOnce) {
    std::vector<std::string> order;
    std::mutex m;
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The first clip holds the worker until the rest is queued, so the order is the queue's.
    const auto gate = std::make_shared<const platform::AudioClip>(
        "gate", 1, 48000, [&] {
            started.set_value();
            released.wait();
            std::lock_guard lock(m);
            order.push_back("gate");
            return std::make_shared<const std::vector<float>>(1, 0.0f);
        });
    const ClipPtr a = noted("a", order, m);
    const ClipPtr b = noted("b", order, m);
    const ClipPtr c = noted("c", order, m);
    window::SampleWorker worker;
    worker.later({gate, a, b});
    started.get_future().wait();
    worker.ahead({c, a}); // a again: made once, at its new place
    release.set_value();
    worker.wait_until_idle();
    EXPECT_EQ(order, (std::vector<std::string>{"gate", "c", "a", "b"}));
    for (const ClipPtr& clip : {a, b, c}) {
        EXPECT_NE(clip->samples.ready(), nullptr) << clip->name;
    }
}

TEST(SampleWorker, StopsWithoutMakingWhatIsLeft) {
    std::vector<std::string> order;
    std::mutex m;
    std::vector<ClipPtr> many;
    for (int i = 0; i < 200; ++i) {
        many.push_back(noted("clip-" + std::to_string(i), order, m, 48000));
    }
    {
        window::SampleWorker worker;
        worker.later(many);
    } // destroyed at once: joins after the clip in hand at most
    std::lock_guard lock(m);
    EXPECT_LT(order.size(), many.size());
}

// Without a thread of its own (the browser) the worker makes nothing by itself: each
// make_for takes the queue in the same order, at least one clip however small the budget, and
// says whether any is left.
TEST(SampleWorkerOnTheCallersThread, MakesTheQueueInOrderASliceAtATime) {
    std::vector<std::string> order;
    std::mutex m;
    const ClipPtr a = noted("a", order, m);
    const ClipPtr b = noted("b", order, m);
    const ClipPtr c = noted("c", order, m);
    const ClipPtr d = noted("d", order, m);
    window::SampleWorker worker(window::SampleWorker::Thread::Caller);
    worker.later({a, b});
    worker.ahead({c});
    {
        std::lock_guard lock(m);
        EXPECT_TRUE(order.empty()) << "nothing is made outside make_for";
    }
    EXPECT_TRUE(worker.make_for(std::chrono::steady_clock::duration::zero()));
    EXPECT_EQ(order, (std::vector<std::string>{"c"})) << "one clip for a spent budget";
    worker.ahead({d, b}); // b again: made once, at its new place
    EXPECT_TRUE(worker.make_for(std::chrono::steady_clock::duration::zero()));
    EXPECT_TRUE(worker.make_for(std::chrono::steady_clock::duration::zero()));
    EXPECT_FALSE(worker.make_for(std::chrono::steady_clock::duration::zero()))
        << "the last clip made, nothing is left";
    EXPECT_EQ(order, (std::vector<std::string>{"c", "d", "b", "a"}));
    EXPECT_FALSE(worker.make_for(std::chrono::hours(1))) << "an empty queue makes nothing";
}

TEST(SampleWorkerOnTheCallersThread, EveryClipIsMadeOnTheCallersThread) {
    std::mutex m;
    std::vector<std::thread::id> makers;
    std::vector<ClipPtr> clips;
    for (int i = 0; i < 8; ++i) {
        clips.push_back(std::make_shared<const platform::AudioClip>("clip", 8, 48000, [&] {
            std::lock_guard lock(m);
            makers.push_back(std::this_thread::get_id());
            return std::make_shared<const std::vector<float>>(8, 0.0f);
        }));
    }
    {
        window::SampleWorker worker(window::SampleWorker::Thread::Caller);
        worker.later(clips);
        worker.make_for(std::chrono::steady_clock::duration::zero());
        worker.wait_until_idle();
    }
    ASSERT_EQ(makers.size(), clips.size());
    for (const std::thread::id id : makers) {
        EXPECT_EQ(id, std::this_thread::get_id()) << "no thread of its own";
    }
}

TEST(SampleWorkerOnTheCallersThread, ABudgetMakesAsManyAsItHoldsAndWaitingMakesTheRest) {
    std::vector<std::string> order;
    std::mutex m;
    std::vector<ClipPtr> clips;
    for (int i = 0; i < 6; ++i) {
        clips.push_back(noted("clip-" + std::to_string(i), order, m));
    }
    window::SampleWorker worker(window::SampleWorker::Thread::Caller);
    worker.later(clips);
    EXPECT_FALSE(worker.make_for(std::chrono::hours(1))) << "a long budget makes all of them";
    EXPECT_EQ(order.size(), clips.size());

    std::vector<std::string> more_order;
    window::SampleWorker more(window::SampleWorker::Thread::Caller);
    const ClipPtr x = noted("x", more_order, m);
    const ClipPtr y = noted("y", more_order, m);
    more.later({x, y});
    more.wait_until_idle(); // no thread to wait for: it makes them itself
    EXPECT_EQ(more_order, (std::vector<std::string>{"x", "y"}));
}

TEST(WindowMixerOnDemand, AVoiceNotMadeYetKeepsTimeInSilenceThenIsHeardWhereItHasGot) {
    platform::Engine engine;
    engine.set_log_sink(std::make_unique<platform::NullLogSink>());
    window::Mixer mixer(48000, 1);
    engine.set_audio_output(&mixer);
    std::atomic<int> made{0};
    // A ramp: sample i is i / frames, so what is heard tells where the voice is.
    constexpr std::size_t kFrames = 4800;
    const auto ramp = std::make_shared<const platform::AudioClip>("ramp", kFrames, 48000, [&] {
        ++made;
        auto s = std::make_shared<std::vector<float>>(kFrames);
        for (std::size_t i = 0; i < kFrames; ++i) {
            (*s)[i] = 0.5f * static_cast<float>(i) / kFrames;
        }
        return std::shared_ptr<const std::vector<float>>(std::move(s));
    });
    platform::GameObject& o = engine.create_object("speaker");
    o.add_component<platform::AudioSource>(platform::AudioSourceDef{.clip = ramp}).play();
    ASSERT_EQ(mixer.voice_count(), 1u);
    std::vector<float> out(1200, 1.0f);
    mixer.mix(out);
    EXPECT_EQ(made.load(), 0) << "the audio callback never synthesizes";
    for (const float y : out) {
        ASSERT_EQ(y, 0.0f);
    }
    ramp->samples.get(); // the worker's part
    mixer.mix(out);
    // What comes out is the mix after the limiter's look-ahead, raised by the master gain.
    const float master = static_cast<float>(std::pow(10.0, window::kMasterGain / 20.0));
    const std::size_t delay = mixer.latency();
    EXPECT_NEAR(out[delay], 0.5f * 1200.0f / kFrames * master, 1e-5f)
        << "heard from the 1200th sample on";
    std::vector<float> rest(4000);
    mixer.mix(rest);
    EXPECT_EQ(mixer.voice_count(), 0u) << "it ends when its length has been played";
    engine.set_audio_output(nullptr);
}

} // namespace
