// A classroom that breaks the scene's limits (a list too short, an index out of a list, an
// object without the component a list promises) writes one configuration error and goes on:
// the round still ends, the next question still opens, nothing crashes.

#include "tests/scenes/classroom_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using classroom_test::Classroom;
using game::Gmanager;
using ::testing::HasSubstr;
using ::testing::SizeIs;

// Copies the first `n` handles of a scene list, so `n` = 5 keeps indices 0 to 4. `n` must not
// exceed the list's size, since the end iterator is computed without a check.
template <class T>
std::vector<platform::Handle<T>> first_entries(const platform::RefList<T> &list, std::size_t n) {
    return {list.handles().begin(), list.handles().begin() + static_cast<std::ptrdiff_t>(n)};
}

// Questions 1 and 2 are answered right, so the one mistake counted at the end comes from the tap
// on question 3, the answer that reaches for the removed camera.
TEST(ConfigurationError, AThrowWithoutItsCameraStillEndsTheAnswer) {
    Classroom c;
    c.load();
    c.g().Cameras = first_entries(c.g().Cameras, 5); // no throw camera at index 5
    c.choose();
    c.answer(1, true);
    c.skip();
    c.answer(2, true);
    c.skip();
    c.reveal(3);
    const auto m = c.mark();
    c.tap(c.bubble(3, false));
    // An ASSERT, because the next line reads element 0 and must not run on an empty list.
    ASSERT_THAT(c.config_errors(), SizeIs(1));
    EXPECT_THAT(c.config_errors()[0], HasSubstr("Cameras"));
    EXPECT_EQ(Gmanager::mistakes, 1);
    EXPECT_FALSE(c.group(3).active_self()) << "the answered question hides";
    EXPECT_EQ(c.count("trigger-set SkipPanel go", m), 1u);
    EXPECT_TRUE(c.camera_on("ClassroomBackCamera")) << "the gag's view stays the classroom";
    c.skip();
    EXPECT_EQ(c.count("trigger-set Question 4 Panel show", m), 1u);
}

// The music for a right answer sits at the question number minus one. Questions 1 to 5 use indices
// 0 to 4, so question 6 is the first to reach past the shortened list.
TEST(ConfigurationError, ARightAnswerWithoutItsDanceMusicStillEndsTheAnswer) {
    Classroom c;
    c.load();
    c.g().DabMusics = first_entries(c.g().DabMusics, 5); // none for question 6
    c.choose();
    for (int q = 1; q <= 5; ++q) {
        c.answer(q, true);
        c.skip();
    }
    c.reveal(6);
    const auto m = c.mark();
    c.tap(c.bubble(6, true));
    ASSERT_THAT(c.config_errors(), SizeIs(1));
    EXPECT_THAT(c.config_errors()[0], HasSubstr("DabMusics"));
    EXPECT_EQ(c.count("trigger-set Quillon dab", m), 1u);
    EXPECT_FALSE(c.group(6).active_self());
    EXPECT_EQ(c.count("trigger-set SkipPanel go", m), 1u);
}

// Seven right answers lead to the win ending, whose first effect is a praise line. The panel, the
// final sound and the hidden quiz panel come later in that ending, so finding them shows that it
// ran on past the empty list.
TEST(ConfigurationError, AWinWithoutPraiseLinesStillShowsTheWin) {
    Classroom c;
    c.load();
    c.g().QuillonPraise = std::vector<platform::Handle<platform::AudioSource>>{};
    c.choose();
    for (int q = 1; q <= 6; ++q) {
        c.answer(q, true);
        c.skip();
    }
    c.reveal(7);
    const auto m = c.mark();
    c.tap(c.bubble(7, true));
    ASSERT_THAT(c.config_errors(), SizeIs(1));
    EXPECT_THAT(c.config_errors()[0], HasSubstr("QuillonPraise"));
    EXPECT_EQ(c.count("trigger-set WinPanel go", m), 1u);
    EXPECT_EQ(c.count("sound-played finalwin", m), 1u);
    EXPECT_EQ(c.count("deactivated MathQuizPanel", m), 1u);
}

TEST(ConfigurationError, ACharacterWithoutItsRelayDoesNotHoldUpTheRound) {
    Classroom c;
    c.load();
    platform::GameObject &stray = c.engine.create_object("Stray");
    // With `n` equal to the size this copies the whole list, which can then be changed and
    // assigned back.
    auto characters = first_entries(c.g().Characters, c.g().Characters.size());
    // The stray goes in at position 1, not at the end, so that real characters follow it and a
    // walk that stopped at the stray would leave Pupil4 without its trigger.
    characters.insert(characters.begin() + 1, platform::Handle<platform::GameObject>(stray));
    c.g().Characters = characters;
    c.choose();
    c.answer(1, false);
    auto m = c.mark();
    c.skip();
    // Only the first skip is held to exactly one error. The later skips and the round end are
    // checked by their effects.
    EXPECT_THAT(c.config_errors(), SizeIs(1));
    EXPECT_EQ(c.count("trigger-set Pupil4 backtoidle", m), 1u) << "the others still go to idle";
    EXPECT_EQ(c.count("trigger-set Question 2 Panel show", m), 1u);
    for (int q = 2; q <= 6; ++q) {
        c.answer(q, false);
        c.skip();
    }
    c.reveal(7);
    m = c.mark();
    c.tap(c.bubble(7, false));
    EXPECT_EQ(c.count("trigger-set GameOverPanel go", m), 1u);
    EXPECT_EQ(c.count("trigger-set Pupil4 backtoidle", m), 1u);
    EXPECT_EQ(c.count("deactivated MathQuizPanel", m), 1u) << "the round end runs to its end";
}

// Seven groups take indices 0 to 6, so -1 and 7 are the nearest values outside each end.
TEST(ConfigurationError, ARevealOutsideTheBubbleGroupsRevealsNothing) {
    for (const int index : {-1, 7}) {
        SCOPED_TRACE("index " + std::to_string(index));
        Classroom c;
        c.load();
        c.choose();
        c.g().ShowAnswers(index);
        // One second outlasts the 0.8 s reveal delay, so a group that was only late to appear
        // would still be caught.
        c.run_for(1.0);
        ASSERT_THAT(c.config_errors(), SizeIs(1));
        EXPECT_THAT(c.config_errors()[0], HasSubstr("Bubbles"));
        EXPECT_THAT(c.config_errors()[0], HasSubstr(std::to_string(index)));
        for (int q = 1; q <= 7; ++q) {
            EXPECT_FALSE(c.group(q).active_self());
        }
    }
}

TEST(ConfigurationError, APartyOutsideQuestionsOneToSixPlaysNoMusic) {
    Classroom c;
    c.load();
    c.choose();
    // Set by hand to the value before the first answer. The music index is the question minus one,
    // here -1, which is the number the message must carry.
    Gmanager::question = 0;
    c.engine.invoke(c.object("Canvas"), "Party");
    ASSERT_THAT(c.config_errors(), SizeIs(1));
    EXPECT_THAT(c.config_errors()[0], HasSubstr("DabMusics"));
    EXPECT_THAT(c.config_errors()[0], HasSubstr("-1"));
}

} // namespace
