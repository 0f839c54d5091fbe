// The headless autoplayer: its summaries agree with the game's own counters, it plays the
// quizzes in turn, and its "right" and "wrong" players are what they say.

#include "app/model/autoplay.hpp"
#include "classroom/gmanager.hpp"
#include "platform/engine.hpp"
#include "platform/prefs_store.hpp"
#include "platform/random_source.hpp"
#include "platform/services.hpp"
#include "scenes/scenes.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using app::AnswerChoice;
using app::QuizChoice;
using app::RoundSummary;
using game::Gmanager;

// A classroom with no window, log output or preferences file: the log is discarded, the
// preferences live in memory and the random source has a fixed seed, so each test starts from the
// same state. The scenes are registered before the first one is asked for.
struct Headless {
    Headless() {
        engine.set_log_sink(std::make_unique<platform::NullLogSink>());
        engine.set_random(std::make_unique<platform::SeededRandom>(7));
        engine.set_prefs(std::make_unique<platform::MemoryPrefsStore>());
        scenes::register_all(engine);
        engine.load_scene(scenes::kClassroom);
    }
    platform::Engine engine;
};

TEST(Autoplay, SummariesAgreeWithTheClassroomsCounters) {
    Headless h;
    std::vector<RoundSummary> seen;
    std::vector<std::string> counted;
    const auto rounds = app::autoplay(
        h.engine,
        {.rounds = 6, .quiz = QuizChoice::Cycle, .answers = AnswerChoice::Random, .seed = 3},
        [&](const RoundSummary &s) {
            // The counters are class-wide and belong to the round just played, so they are copied
            // here, inside the callback; after autoplay returns, earlier rounds could no longer be
            // compared.
            seen.push_back(s);
            counted.push_back(std::to_string(Gmanager::score) + "/" +
                              std::to_string(Gmanager::mistakes));
        });
    ASSERT_EQ(rounds.size(), 6u);
    ASSERT_EQ(seen.size(), 6u);
    const char *quizzes[] = {"math", "capitals", "countries"};
    // Cycle follows the order of quizzes and wraps round: k = 3, the fourth round, is "math"
    // again.
    for (std::size_t k = 0; k < rounds.size(); ++k) {
        SCOPED_TRACE(app::format_summary(rounds[k]));
        EXPECT_EQ(rounds[k].round, static_cast<int>(k + 1));
        EXPECT_EQ(rounds[k].quiz, quizzes[k % 3]);
        // Seven answers make a round, each counted as either a score or a mistake, so 5 right must
        // come with 2 wrong.
        EXPECT_EQ(rounds[k].score + rounds[k].mistakes, 7);
        EXPECT_EQ(counted[k],
                  std::to_string(rounds[k].score) + "/" + std::to_string(rounds[k].mistakes));
        // The win flag has to follow from the score by the game's own threshold, not by a number
        // repeated here.
        EXPECT_EQ(rounds[k].win, rounds[k].score >= game::kWinningScore);
    }
}

TEST(Autoplay, TheRightAndTheWrongPlayerAnswerAsTheySay) {
    struct Row {
        AnswerChoice answers;
        int score;
        bool win;
    };
    for (const Row &row : {Row{AnswerChoice::Right, 7, true}, Row{AnswerChoice::Wrong, 0, false}}) {
        // A new engine for each row, so the second player inherits no scene or preferences from
        // the first.
        Headless h;
        const auto rounds = app::autoplay(
            h.engine,
            {.rounds = 2, .quiz = QuizChoice::Countries, .answers = row.answers, .seed = 1});
        for (const RoundSummary &s : rounds) {
            SCOPED_TRACE(app::format_summary(s));
            EXPECT_EQ(s.quiz, "countries");
            // Seven right answers out of seven for the one player, none for the other; both rounds
            // must agree, so the outcome does not hang on which questions were drawn.
            EXPECT_EQ(s.score, row.score);
            EXPECT_EQ(s.win, row.win);
        }
    }
}

} // namespace

namespace {

TEST(Autoplay, TheRewardsLoopGoesThroughTheJumpScareAndBackToTheClassroom) {
    Headless h;
    platform::JournalRecorder journal(h.engine.journal());
    // With rewards_every at 1, both rounds take the loop. The first "scenes 0" below is the load
    // Headless asked for, and each round adds four more: 1 + 2 × 4 = 9 entries.
    const auto rounds = app::autoplay(
        h.engine, {.rounds = 2, .answers = AnswerChoice::Right, .seed = 1, .rewards_every = 1});
    ASSERT_EQ(rounds.size(), 2u);
    // Each round: rewards screen, jump scare, back to rewards when the scream ends, then the
    // classroom again by the back button; never a restart of the classroom in between.
    EXPECT_THAT(journal.of(platform::EffectKind::SceneLoaded),
                testing::ElementsAre("scenes 0", "scenes 1", "scenes 2", "scenes 1", "scenes 0",
                                     "scenes 1", "scenes 2", "scenes 1", "scenes 0"));
    EXPECT_EQ(h.engine.current_scene(), scenes::kClassroom);
    // ChooseChracter writes this key, so its presence shows that a character was really chosen on
    // the way.
    EXPECT_TRUE(h.engine.prefs().has_key("Character"));
}

} // namespace

namespace {

TEST(Autoplay, EverySecondRoundGoesRoundTheRewardsScreenWithTheCharactersInTurn) {
    Headless h;
    platform::JournalRecorder journal(h.engine.journal());
    // rewards_every is left out on purpose of the options here, so the expected list rests on its
    // default. The loads add up as 1 at the start, 1 for each restart and 4 for each loop: 1 + 1 +
    // 4 + 1 + 4 = 11.
    app::autoplay(h.engine, {.rounds = 4, .answers = AnswerChoice::Random, .seed = 2});
    // Rounds 1 and 3 end in a restart; rounds 2 and 4 in the rewards loop.
    EXPECT_THAT(journal.of(platform::EffectKind::SceneLoaded),
                testing::ElementsAre("scenes 0", "scenes 0", "scenes 1", "scenes 2", "scenes 1",
                                     "scenes 0", "scenes 0", "scenes 1", "scenes 2", "scenes 1",
                                     "scenes 0"));
    std::vector<std::string> chosen;
    for (const platform::Effect& e : journal.effects()) {
        // rfind with position 0 can match only at the start of the subject, which makes it a
        // prefix test; presses of other buttons are left out.
        if (e.kind == platform::EffectKind::ButtonPressed &&
            e.subject.rfind("Character ", 0) == 0) {
            chosen.push_back(e.subject);
        }
    }
    // The choice moves on by one with each visit to the rewards screen, not with each round: round
    // 2 takes 1 and round 4 takes 2.
    EXPECT_THAT(chosen, testing::ElementsAre("Character 1 Button", "Character 2 Button"));
}

} // namespace
