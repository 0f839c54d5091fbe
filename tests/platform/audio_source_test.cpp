// Audio sources on the engine clock: is-playing across the end of a clip for several frame
// rates, restarts, clip changes, volume, inactive sources and deactivation. A fake output stands
// in for the mixer and records what it was told.

#include "tests/platform/probe.hpp"

#include "platform/audio_source.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::AudioClip;
using platform::AudioSource;
using platform::AudioSourceDef;
using platform::EffectKind;
using platform::GameObject;
using quillon_test::Scene;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using platform::kFrame; // seconds per test frame

// Keeps the notifications as text in the order they arrive, so one comparison checks both which
// calls came and their sequence.
class FakeOutput final : public platform::AudioOutput {
  public:
    // Uses the clip without a null check, which relies on a source without a clip never being
    // reported as started. A stop makes no such promise, hence the "-" there.
    void started(const AudioSource& s) override { calls.push_back("started " + s.clip()->name); }
    void stopped(const AudioSource& s) override {
        calls.push_back("stopped " + (s.clip() ? s.clip()->name : std::string("-")));
    }
    void volume_changed(const AudioSource& s) override {
        // The volume is written as a whole percentage with the fraction cut off, so 0.5 becomes
        // "volume 50".
        calls.push_back("volume " + std::to_string(static_cast<int>(s.volume() * 100)));
    }
    std::vector<std::string> calls;
};

// Gives the clip a length and no samples, which is enough for tests that only follow the clock.
std::shared_ptr<const AudioClip> clip(std::string name, double length) {
    return std::make_shared<const AudioClip>(std::move(name), length);
}

// The engine is given the address of the output member, so a Speaker has to stay where it was
// built. The tick in the constructor puts the source past its first frame before a test touches
// it.
struct Speaker {
    Scene s;
    FakeOutput output;
    GameObject* object = nullptr;
    AudioSource* source = nullptr;

    explicit Speaker(AudioSourceDef def = {.clip = clip("scream", 1.0)}) {
        s.engine.set_audio_output(&output);
        object = &s.engine.create_object("Speaker");
        source = &object->add_component<AudioSource>(std::move(def));
        s.engine.tick(kFrame);
    }
};

struct EndCase {
    const char* name;
    double dt;
    // With steps of 0.3 the clip still plays at 0.3, 0.6 and 0.9 and is over at 1.2, so the value
    // is 3. With 0.25 the fourth frame lands on the end exactly and already counts as stopped.
    int last_playing_frame; // frames after play in which it still plays
};

TEST(AudioSource, PlaysUntilTheFirstFrameAtOrPastTheClipsEnd) {
    // A clip of 1 s played at t: playing at every frame before t + 1, stopped from the first
    // frame at or past it, whatever the frame rate (and however its sums round).
    const EndCase kCases[] = {
        {"hundredths", 0.01, 99},
        {"sixtieths", kFrame, 59},
        {"tenths", 0.1, 9},
        {"quarters", 0.25, 3},
        {"a frame that straddles the end", 0.3, 3},
    };
    for (const EndCase& row : kCases) {
        SCOPED_TRACE(row.name);
        Speaker sp;
        // Moves the clock on by one step of the row's size, so the end is worked out from a start
        // time other than zero.
        sp.s.engine.tick(row.dt);
        sp.source->play();
        // Goes one frame beyond the last playing one; for tenths that is frames 1 to 10, with 10
        // checked after the loop.
        for (int frame = 1; frame <= row.last_playing_frame + 1; ++frame) {
            sp.s.engine.tick(row.dt);
            if (frame <= row.last_playing_frame) {
                EXPECT_TRUE(sp.source->is_playing()) << "frame " << frame;
            }
        }
        EXPECT_FALSE(sp.source->is_playing());
        // The output hears about a clip that ran out just as it does about a stop on request. Only
        // the journal tells the two apart.
        EXPECT_THAT(sp.output.calls, ElementsAre("started scream", "stopped scream"));
        // Running out is not a stop anybody asked for.
        EXPECT_THAT(sp.s.journal.of(EffectKind::SoundStopped), IsEmpty());
    }
}

// The second play at 0.5 s moves the end from 1.0 to 1.5. The source is therefore still playing at
// 1.4 and silent at 1.6, and each play is journaled.
TEST(AudioSource, PlayWhilePlayingRestartsTheClip) {
    Speaker sp;
    sp.source->play();
    sp.s.engine.run_for(0.5);
    sp.source->play();
    sp.s.engine.run_for(0.9);
    EXPECT_TRUE(sp.source->is_playing()); // 1.4 s after the first play
    sp.s.engine.run_for(0.2);
    EXPECT_FALSE(sp.source->is_playing());
    EXPECT_THAT(sp.s.journal.of(EffectKind::SoundPlayed),
                ElementsAre("Speaker scream", "Speaker scream"));
}

TEST(AudioSource, SourceWithoutAClipNeverPlays) {
    Speaker sp(AudioSourceDef{});
    sp.source->play();
    EXPECT_FALSE(sp.source->is_playing());
    sp.s.engine.run_for(0.1);
    EXPECT_FALSE(sp.source->is_playing());
    EXPECT_THAT(sp.s.journal.of(EffectKind::SoundPlayed), IsEmpty());
    EXPECT_THAT(sp.output.calls, IsEmpty());
}

// Changing the clip counts as a requested stop and is journaled for the old clip. The 0.5 s clip
// is then checked on either side of its end, at 0.45 and 0.55; it runs out by itself and adds no
// second stop.
TEST(AudioSource, AssigningAClipStopsTheCurrentOneAndDoesNotStartTheNew) {
    Speaker sp;
    sp.source->play();
    sp.s.engine.run_for(0.2);
    sp.source->set_clip(clip("giggle", 0.5));
    EXPECT_FALSE(sp.source->is_playing());
    sp.s.engine.run_for(0.2);
    EXPECT_FALSE(sp.source->is_playing());
    sp.source->play();
    sp.s.engine.run_for(0.45);
    EXPECT_TRUE(sp.source->is_playing());
    sp.s.engine.run_for(0.1);
    EXPECT_FALSE(sp.source->is_playing()); // the new clip's length counts
    EXPECT_THAT(sp.s.journal.of(EffectKind::SoundStopped), ElementsAre("Speaker scream"));
    EXPECT_THAT(sp.s.journal.of(EffectKind::SoundPlayed),
                ElementsAre("Speaker scream", "Speaker giggle"));
}

// Volume can enter through the setter or through the definition the source is built from, and both
// have to clamp. Each row checks both with the same number.
TEST(AudioSource, VolumeIsClampedToZeroToOne) {
    const struct {
        const char* name;
        float asked;
        float kept;
    } kCases[] = {
        {"below silence", -0.5f, 0.0f},
        {"in range", 0.3f, 0.3f},
        {"above full", 1.7f, 1.0f},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        Speaker sp;
        sp.source->set_volume(row.asked);
        EXPECT_FLOAT_EQ(sp.source->volume(), row.kept);
        Speaker built({.clip = clip("scream", 1.0), .volume = row.asked});
        EXPECT_FLOAT_EQ(built.source->volume(), row.kept);
    }
}

TEST(AudioSource, PlayOnAnInactiveSourceLogsAWarningAndDoesNothing) {
    const struct {
        const char* name;
        void (*switch_off)(GameObject&, AudioSource&);
    } kCases[] = {
        {"object inactive", [](GameObject& o, AudioSource&) { o.set_active(false); }},
        {"component disabled", [](GameObject&, AudioSource& a) { a.set_enabled(false); }},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        Speaker sp;
        row.switch_off(*sp.object, *sp.source);
        sp.source->play();
        EXPECT_FALSE(sp.source->is_playing());
        EXPECT_THAT(sp.s.journal.of(EffectKind::SoundPlayed), IsEmpty());
        EXPECT_THAT(sp.s.log_lines(),
                    ElementsAre(AllOf(HasSubstr("Warning"), HasSubstr("\"Speaker\""))));
        // Both switches are turned on whichever one the row used, so the source is fully active
        // when the test looks for a delayed start.
        sp.object->set_active(true);
        sp.source->set_enabled(true);
        sp.s.engine.run_for(0.1);
        EXPECT_FALSE(sp.source->is_playing()); // nothing was remembered for later
    }
}

// The stop takes effect inside set_active(false), with no tick needed. Switching back on starts
// nothing, because this source was not built with play_on_start.
TEST(AudioSource, DeactivatingTheObjectStopsIt) {
    Speaker sp;
    sp.source->play();
    sp.s.engine.run_for(0.2);
    sp.object->set_active(false);
    EXPECT_FALSE(sp.source->is_playing());
    EXPECT_THAT(sp.s.journal.of(EffectKind::SoundStopped), ElementsAre("Speaker scream"));
    sp.object->set_active(true);
    sp.s.engine.run_for(0.2);
    EXPECT_FALSE(sp.source->is_playing()); // it does not pick up where it was
    EXPECT_THAT(sp.output.calls, ElementsAre("started scream", "stopped scream"));
}

TEST(AudioSource, DestroyingTheObjectStopsIt) {
    Speaker sp;
    sp.source->play();
    // The object and source pointers are not used from here on; the journal and the output, which
    // outlive the object, hold what is checked.
    sp.object->destroy();
    sp.s.engine.tick(kFrame);
    EXPECT_THAT(sp.s.journal.of(EffectKind::SoundStopped), ElementsAre("Speaker scream"));
    EXPECT_THAT(sp.output.calls, ElementsAre("started scream", "stopped scream"));
}

TEST(AudioSource, PlayOnStartPlaysWheneverItsObjectStarts) {
    Scene s;
    AudioSource* music = nullptr;
    s.load(0, [&](platform::Engine& e) {
        music = &e.create_object("Music").add_component<AudioSource>(
            AudioSourceDef{.clip = clip("theme", 10.0), .loop = true, .play_on_start = true});
    });
    s.engine.tick(kFrame);
    EXPECT_TRUE(music->is_playing());
    // 120 steps of 0.25 s cover three laps. A new lap is not a new play, so the journal's two
    // entries come from the first start and the reactivation, and its two stops from the
    // deactivation and stop().
    s.engine.run_for(30.0, 0.25); // looping: three times its length and still going
    EXPECT_TRUE(music->is_playing());
    music->game_object().set_active(false);
    music->game_object().set_active(true);
    EXPECT_TRUE(music->is_playing());
    music->stop();
    EXPECT_FALSE(music->is_playing());
    EXPECT_THAT(s.journal.of(EffectKind::SoundPlayed), ElementsAre("Music theme", "Music theme"));
    EXPECT_THAT(s.journal.of(EffectKind::SoundStopped), ElementsAre("Music theme", "Music theme"));
}

} // namespace

namespace {

TEST(ClipSamples, AreMadeOnceOnTheFirstAskAndNeverBeforeIt) {
    // Atomic because the counter is raised on whichever thread ends up making the samples.
    std::atomic<int> made{0};
    const platform::AudioClip clip("hum", 4, 8000, [&made] {
        ++made;
        return std::make_shared<const std::vector<float>>(4, 0.5f);
    });
    // Four frames at 8000 per second give 0.0005 s, worked out from the constructor arguments
    // without calling the function.
    EXPECT_EQ(clip.length, 4.0 / 8000.0) << "the length is known without the samples";
    EXPECT_EQ(clip.frame_count(), 4u);
    // ready() only reports samples that already exist and any() only whether there is a way to get
    // them. Neither may trigger the synthesis, so the counter stays at 0 after both.
    EXPECT_EQ(clip.samples.ready(), nullptr);
    EXPECT_TRUE(clip.samples.any());
    EXPECT_EQ(made.load(), 0);
    std::vector<std::thread> askers;
    // Sized before the threads start, so each one writes its own element without a lock and the
    // vector never moves. The joins below make those writes visible before they are read.
    std::vector<const std::vector<float>*> seen(6, nullptr);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        askers.emplace_back([&clip, &seen, i] { seen[i] = &clip.samples.get(); });
    }
    for (std::thread& t : askers) {
        t.join();
    }
    EXPECT_EQ(made.load(), 1) << "one synthesis however many ask at once";
    for (const auto* s : seen) {
        // Equal addresses show that all askers share one buffer and none received a copy.
        EXPECT_EQ(s, clip.samples.ready());
    }
    EXPECT_EQ(clip.samples.get(), std::vector<float>(4, 0.5f));
}

// get() may be called even when there are no samples: it yields an empty vector, so callers need
// not ask any() first.
TEST(ClipSamples, AClipWithoutSamplesOnlyCountsTime) {
    const platform::AudioClip clip("silence", 2.0);
    EXPECT_FALSE(clip.samples.any());
    EXPECT_TRUE(clip.samples.get().empty());
    EXPECT_EQ(clip.frame_count(), 0u);
}

} // namespace
