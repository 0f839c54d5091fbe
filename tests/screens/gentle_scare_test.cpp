// Gentle mode on the jump-scare screen: a whole visit from the rewards screen takes the same
// steps as the scary one, in the same order, with the chime in place of the scream: the tap
// plays the chime on the scream's own source, and the way back to the rewards with its one
// interstitial comes on the first frame the chime has ended. No scream is played or even set
// anywhere in the visit, and the screen says its hello. Off by default, and read when the screen
// loads: a change of mind later takes effect at the next visit.

#include "platform/audio_source.hpp"
#include "platform/engine.hpp"
#include "platform/journal.hpp"
#include "platform/prefs_store.hpp"
#include "platform/services.hpp"
#include "platform/ui.hpp"
#include "scenes/characters.hpp"
#include "scenes/scene_names.hpp"
#include "scenes/scenes.hpp"
#include "screens/ad_manager.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using platform::Effect;
using platform::EffectKind;
using platform::kFrame;

/// The side screens with a box of choices the test holds. One at a time: the music keeper's
/// class-wide handle belongs to the program's latest engine.
struct Visit {
    explicit Visit(bool gentle) {
        scenes::PlayerChoices c;
        c.gentle = gentle;
        settings.choices->set(c);
        engine.set_log_sink(std::make_unique<platform::NullLogSink>());
        engine.set_prefs(std::make_unique<platform::MemoryPrefsStore>());
        scenes::register_all(engine, settings);
    }
    ~Visit() { game::AdManager::unbind_service(engine); }
    Visit(const Visit&) = delete;
    Visit& operator=(const Visit&) = delete;

    scenes::GameSettings settings;
    platform::Engine engine;
    platform::JournalRecorder journal{engine.journal()};

    platform::GameObject* find(std::string_view name) const {
        for (platform::GameObject* root : engine.roots()) {
            if (root->name() == name && !root->destroy_pending()) {
                return root;
            }
            if (platform::GameObject* o = root->find_descendant(name)) {
                return o;
            }
        }
        return nullptr;
    }
    void press(std::string_view button) {
        engine.press(find(button)->require_component<platform::Button>());
        engine.tick(kFrame);
    }
    /// The rewards screen, character `n` (from 1) chosen, its scare sprung and run until the
    /// rewards screen is back; then the way back to the classroom.
    void play(int n) {
        engine.load_scene(scenes::kRewards);
        engine.tick(kFrame);
        press(scenes::names::character_button(n));
        engine.tick(kFrame); // the jump-scare screen starts
        press(scenes::names::kJumpscareButton);
        sprung_at = engine.time();
        clip = find(scenes::names::kJumpscareSound)->require_component<platform::AudioSource>().clip();
        hello = find(scenes::names::kJumpscareHello) != nullptr;
        for (int frames = 0; engine.current_scene() != scenes::kRewards && frames < 600; ++frames) {
            engine.tick(kFrame);
        }
        press(scenes::names::kRewardsBackButton);
        engine.tick(kFrame);
    }

    /// What the visit did, the clips' names put as "<clip>" so two visits can be laid side by side.
    std::vector<std::string> steps(std::string_view clip_name) const {
        std::vector<std::string> out;
        for (const Effect& e : journal.effects()) {
            if (e.kind == EffectKind::LogLine) {
                continue;
            }
            std::string detail = e.detail;
            if (detail == clip_name) {
                detail = "<clip>";
            } else if (e.kind == EffectKind::ButtonPressed && e.subject == scenes::names::kJumpscareButton) {
                detail = "<its words>"; // the gentle screen's button says "Say hello"
            }
            out.push_back(std::string(platform::to_string(e.kind)) + " " + e.subject + " " + detail);
        }
        return out;
    }
    /// Engine time of the first effect of `kind` on `subject`, or -1.
    double time_of(EffectKind kind, std::string_view subject) const {
        for (const Effect& e : journal.effects()) {
            if (e.kind == kind && e.subject == subject) {
                return e.time;
            }
        }
        return -1;
    }

    double sprung_at = 0;
    std::shared_ptr<const platform::AudioClip> clip;
    bool hello = false;
};

TEST(GentleScare, AWholeVisitTakesTheScarysStepsWithTheChimeAndReturnsWhenTheChimeEnds) {
    const auto& cast = scenes::characters();
    for (int n = 1; n <= static_cast<int>(cast.size()); ++n) {
        SCOPED_TRACE("character " + std::to_string(n));
        std::vector<std::string> want;
        std::shared_ptr<const platform::AudioClip> scary_clip;
        bool scary_hello = true;
        {
            Visit scary(false);
            scary.play(n);
            scary_clip = scary.clip;
            scary_hello = scary.hello;
            ASSERT_NE(scary_clip, nullptr);
            want = scary.steps(scary_clip->name);
        }
        Visit gentle(true);
        gentle.play(n);

        ASSERT_NE(gentle.clip, nullptr);
        EXPECT_EQ(gentle.clip->name, "gentle-chime");
        EXPECT_DOUBLE_EQ(gentle.clip->length, scenes::kGentleChimeLength);
        EXPECT_EQ(scary_clip, cast[static_cast<std::size_t>(n - 1)].scream) << "off by default";
        EXPECT_TRUE(gentle.hello);
        EXPECT_FALSE(scary_hello);

        // The play effect names the chime, and no scream is heard or set in the whole visit.
        EXPECT_EQ(gentle.time_of(EffectKind::SoundPlayed, "JumpscareSound"), gentle.sprung_at);
        for (const Effect& e : gentle.journal.effects()) {
            EXPECT_EQ(e.detail.find("scream"), std::string::npos)
                << platform::to_string(e.kind) << " " << e.subject << " " << e.detail;
        }
        const auto played = [](const Visit& v) {
            std::vector<std::string> out;
            for (const Effect& e : v.journal.effects()) {
                if (e.kind == EffectKind::SoundPlayed && e.subject == "JumpscareSound") {
                    out.push_back(e.detail);
                }
            }
            return out;
        };
        EXPECT_THAT(played(gentle), ::testing::ElementsAre("gentle-chime"));

        // Step for step the scary visit, bar the clip and the hello going with its screen.
        std::vector<std::string> got = gentle.steps("gentle-chime");
        std::erase(got, "destroyed JumpscareHello ");
        EXPECT_EQ(got, want);

        // The return and its interstitial, in that order, on the first frame after the chime.
        const double end = gentle.sprung_at + gentle.clip->length;
        const auto requests = [&] {
            std::vector<std::string> out;
            for (const Effect& e : gentle.journal.effects()) {
                if ((e.kind == EffectKind::SceneLoadRequested || e.kind == EffectKind::AdRequested) &&
                    e.time > gentle.sprung_at) {
                    out.push_back(std::string(platform::to_string(e.kind)) + " " + e.detail);
                }
            }
            return out;
        }();
        ASSERT_GE(requests.size(), 2u);
        EXPECT_EQ(requests[0], "load-requested 1");
        EXPECT_EQ(requests[1], "ad-requested interstitial");
        double first_return = -1;
        for (const Effect& e : gentle.journal.effects()) {
            if (e.kind == EffectKind::SceneLoadRequested && e.time > gentle.sprung_at) {
                first_return = e.time;
                break;
            }
        }
        EXPECT_GE(first_return + platform::kTimeEpsilon, end);
        EXPECT_LT(first_return - kFrame, end) << "the first frame after the chime, not a later one";
    }
}

TEST(GentleScare, IsReadWhenTheScreenLoadsSoAChangeTakesEffectAtTheNextVisit) {
    Visit v(false);
    v.engine.load_scene(scenes::kJumpScare);
    v.engine.tick(kFrame);
    scenes::PlayerChoices c = v.settings.choices->get();
    c.gentle = true;
    v.settings.choices->set(c);
    v.press(scenes::names::kJumpscareButton);
    EXPECT_NE(v.find(scenes::names::kJumpscareSound)->require_component<platform::AudioSource>().clip()->name,
              "gentle-chime")
        << "the screen on show keeps the choice it was loaded with";
    v.engine.load_scene(scenes::kJumpScare);
    v.engine.tick(kFrame);
    v.press(scenes::names::kJumpscareButton);
    EXPECT_EQ(v.find(scenes::names::kJumpscareSound)->require_component<platform::AudioSource>().clip()->name,
              "gentle-chime");
}

} // namespace
