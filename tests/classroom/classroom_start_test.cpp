// What the classroom does before the player touches anything: the wider view on large Android
// phones, the "Rewards" key, the silenced "Music" object and the reset of the round counters.

#include "tests/scenes/classroom_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using classroom_test::Classroom;
using game::Gmanager;
using platform::DeviceInfo;
using platform::DevicePlatform;
using platform::EffectKind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// Field of view the scene gives the classroom camera.
constexpr float kSceneFieldOfView = 60.0f; // degrees

// Keeps whole lines, so a caller can check both how many were logged and how the number starts;
// rfind with position 0 matches only at the start of the line.
std::vector<std::string> inch_lines(const Classroom &c) {
    std::vector<std::string> out;
    for (const std::string &line : c.log_lines) {
        if (line.rfind("Getting device inches: ", 0) == 0) {
            out.push_back(line);
        }
    }
    return out;
}

// The inches are pixels divided by density on each side, then the diagonal. 500 x 1202 at 200 dpi
// gives 2.5 x 6.01 in, about 6.509, just over the limit, while exactly 6.5 stays at the scene's
// view. Density 0 divides to infinity, which counts as larger than the limit and widens the view.
// The desktop row is about 46 in across, so only its platform can keep it from being widened.
TEST(ScreenAdaptation, OnlyAndroidScreensLargerThanSixAndAHalfInchesWidenTheView) {
    struct Row {
        const char *name;
        DeviceInfo device;
        float field_of_view;
        const char *logged; ///< the start of the inch line, or nullptr for none
    };
    // 1000 x 2400 px at 400 dpi is 2.5 x 6 in: exactly 6.5 in, also in single precision.
    const Row rows[] = {
        {"Android, exactly 6.5 in",
         {1000, 2400, 400.0f, DevicePlatform::Android},
         kSceneFieldOfView,
         "Getting device inches: 6.5"},
        {"Android, 6.51 in",
         {500, 1202, 200.0f, DevicePlatform::Android},
         game::kLargeScreenFieldOfView,
         "Getting device inches: 6.509"},
        {"Android, density 0",
         {1080, 2340, 0.0f, DevicePlatform::Android},
         game::kLargeScreenFieldOfView,
         "Getting device inches: inf"},
        {"Android, a small phone",
         {720, 1280, 320.0f, DevicePlatform::Android},
         kSceneFieldOfView,
         "Getting device inches: 4.5"},
        {"desktop, a large screen",
         {3840, 2160, 96.0f, DevicePlatform::Desktop},
         kSceneFieldOfView,
         nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new classroom per row, since the device is fixed at construction and the log must hold
        // this row's load alone.
        Classroom c({.device = row.device});
        c.load();
        EXPECT_FLOAT_EQ(c.component<platform::Camera>("ClassroomBackCamera").field_of_view(),
                        row.field_of_view);
        const auto lines = inch_lines(c);
        if (row.logged == nullptr) {
            EXPECT_THAT(lines, IsEmpty()) << "the diagonal is not even computed";
        } else {
            ASSERT_EQ(lines.size(), 1u);
            // Only the start is compared, so the table need not spell out every digit: 4.589...
            // matches "4.5".
            EXPECT_EQ(lines[0].rfind(row.logged, 0), 0u) << lines[0];
        }
    }
}

TEST(ScreenAdaptation, DiagonalIsExactlySixAndAHalfInSinglePrecision) {
    // Guards the first row above: the boundary case only means something if it is exact.
    Classroom c({.device = {1000, 2400, 400.0f, DevicePlatform::Android}});
    c.load();
    // EXPECT_EQ demands the exact value, where EXPECT_FLOAT_EQ would let a neighbouring float
    // through. It can hold because 2.5, 6, their squares' sum 42.25 and its root 6.5 are all exact
    // in binary.
    EXPECT_EQ(c.g().DeviceDiagonalSizeInInches(), 6.5f);
}

TEST(ClassroomStart, CreatesTheRewardsKeyWithZeroOnlyWhenItIsMissing) {
    {
        SCOPED_TRACE("missing");
        Classroom c;
        c.load();
        EXPECT_TRUE(c.prefs().has_key("Rewards"));
        // The fallback of -1 tells a missing key from a stored zero.
        EXPECT_EQ(c.prefs().get_int("Rewards", -1), 0);
        EXPECT_EQ(c.prefs().saves(), 1);
        EXPECT_EQ(c.journal.of(EffectKind::PrefsSaved).size(), 1u);
    }
    // A stored 0 shows that the key's presence decides, not its value; -3 shows that odd values
    // are not corrected either.
    for (const int stored : {0, 7, -3}) {
        SCOPED_TRACE("stored " + std::to_string(stored));
        Classroom c({.prefs = {{"Rewards", stored}, {"Character", 2}}});
        c.load();
        EXPECT_EQ(c.prefs().get_int("Rewards", -1), stored);
        EXPECT_EQ(c.prefs().get_int("Character", -1), 2);
        EXPECT_EQ(c.prefs().saves(), 0);
    }
}

TEST(ClassroomStart, AReloadFindsTheRewardsKeyAndDoesNotSaveAgain) {
    Classroom c;
    c.load();
    c.engine.load_scene(scenes::kClassroom);
    c.tick(2);
    // The one save is from the first load; a second would mean the reload wrote the key again.
    EXPECT_EQ(c.prefs().saves(), 1);
}

TEST(ClassroomStart, SilencesTheObjectTaggedMusic) {
    Classroom c;
    // Music that outlives scene loads, as a music keeper would.
    platform::GameObject &keeper = c.engine.create_object("MusicKeeper");
    keeper.set_tag("Music");
    auto &music = keeper.add_component<platform::AudioSource>(platform::AudioSourceDef{
        .clip = std::make_shared<const platform::AudioClip>("tune", 60.0),
        .volume = 0.8f,
        .loop = true});
    // Must come before the load, or the keeper would go with the old scene and leave the music
    // reference dangling.
    c.engine.keep_across_loads(keeper);
    c.load();
    EXPECT_FLOAT_EQ(music.volume(), 0.0f);
    // Exactly one entry: the volume is set once, and the starting 0.8 is not journaled.
    EXPECT_THAT(c.journal.of(EffectKind::VolumeSet), ElementsAre("MusicKeeper 0.00"));
}

TEST(ClassroomStart, WithoutAMusicObjectNoVolumeChanges) {
    Classroom c;
    c.load();
    c.tick(5);
    EXPECT_THAT(c.journal.of(EffectKind::VolumeSet), IsEmpty());
}

TEST(ClassroomStart, ResetsTheRoundCountersButNotNextQuestion) {
    // The counters are static and outlive any one classroom, so they are given values other than
    // their reset ones before the load; otherwise a skipped reset could pass unseen.
    Gmanager::score = 4;
    Gmanager::mistakes = 3;
    Gmanager::question = 7;
    Gmanager::math = true;
    Gmanager::next_question = 5;
    Classroom c;
    c.load();
    EXPECT_EQ(Gmanager::score, 0);
    EXPECT_EQ(Gmanager::mistakes, 0);
    EXPECT_EQ(Gmanager::question, 0);
    EXPECT_FALSE(Gmanager::math);
    EXPECT_EQ(Gmanager::next_question, 5);
}

} // namespace
