// The fill of the answer bubbles: one "TrueAnswer" per question, on the bubble that shows the
// right answer; one log line with the free slots before each answer is placed; the draws it asks
// for; and a fair shuffle, every one of the 120 arrangements coming up about equally often.

#include "tests/scenes/classroom_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using classroom_test::Classroom;
using platform::Effect;
using platform::EffectKind;
using ::testing::ElementsAreArray;

constexpr int kQuestions = 7;
constexpr int kBubbles = 5;

/// The five answers of question q as the quiz handed them out, right answer first.
std::vector<std::string> answers_of(const Classroom &c, int q) {
    const game::MathQuiz &quiz = *c.g()._MathQuiz;
    const std::array<const game::TextList *, kQuestions> lists = {
        &quiz.Q1_Answers, &quiz.Q2_Answers, &quiz.Q3_Answers, &quiz.Q4_Answers,
        &quiz.Q5_Answers, &quiz.Q6_Answers, &quiz.Q7_Answers};
    const game::TextList &list = *lists[static_cast<std::size_t>(q - 1)];
    return list ? *list : std::vector<std::string>{};
}

std::string shown(const platform::GameObject &bubble) {
    return bubble.child(0).require_component<platform::Text3D>().text();
}

/// For each bubble of question q, the index in the answer list of the answer it shows.
std::array<int, kBubbles> arrangement(const Classroom &c, int q,
                                      const std::vector<std::string> &answers) {
    std::array<int, kBubbles> out{};
    const auto &bubbles = c.group(q).children();
    for (std::size_t k = 0; k < kBubbles; ++k) {
        const auto it = std::find(answers.begin(), answers.end(), shown(*bubbles[k]));
        out[k] = it == answers.end() ? -1 : static_cast<int>(it - answers.begin());
    }
    return out;
}

TEST(BubbleFill, EachQuestionHasOneTrueAnswerOnTheBubbleShowingTheRightAnswer) {
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Classroom c({.seed = seed});
        c.load();
        c.choose();
        for (int q = 1; q <= kQuestions; ++q) {
            SCOPED_TRACE("question " + std::to_string(q));
            const auto answers = answers_of(c, q);
            ASSERT_EQ(answers.size(), 5u);
            int right = 0;
            std::multiset<std::string> texts;
            for (const platform::GameObject *b : c.group(q).children()) {
                texts.insert(shown(*b));
                if (b->tag() == "TrueAnswer") {
                    ++right;
                    EXPECT_EQ(shown(*b), answers[0]);
                } else {
                    EXPECT_EQ(b->tag(), "FalseAnswer");
                }
            }
            EXPECT_EQ(right, 1);
            EXPECT_EQ(texts, std::multiset<std::string>(answers.begin(), answers.end()))
                << "every answer on exactly one bubble";
        }
    }
}

TEST(BubbleFill, ScriptedDrawsPlaceTheAnswersWhereTheyPoint) {
    struct Row {
        const char *name;
        int draw; ///< every integer draw answers this, clamped into its range
        std::array<int, kBubbles> expected; ///< answer index on bubbles 1 to 5
    };
    // With a fixed draw d, answer a goes to the free slot at position min(d, free - 1).
    const Row rows[] = {
        {"always the first free slot", 0, {0, 1, 2, 3, 4}},
        {"always the third free slot", 2, {4, 3, 0, 1, 2}},
        {"always the last free slot", 4, {4, 3, 2, 1, 0}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto scripted = std::make_unique<platform::ScriptedRandom>(
            platform::ScriptedRandom::sequence({row.draw}));
        platform::ScriptedRandom &random = *scripted;
        Classroom c({.random = std::move(scripted)});
        c.load();
        c.choose();
        for (int q = 1; q <= kQuestions; ++q) {
            SCOPED_TRACE("question " + std::to_string(q));
            const auto answers = answers_of(c, q);
            EXPECT_EQ(arrangement(c, q, answers), row.expected);
            const auto &bubbles = c.group(q).children();
            for (std::size_t k = 0; k < kBubbles; ++k) {
                EXPECT_EQ(bubbles[k]->tag(), row.expected[k] == 0 ? "TrueAnswer" : "FalseAnswer");
            }
        }
        // After the quiz's seven draws: five per question, the last from a single slot.
        const auto &asked = random.int_ranges();
        ASSERT_EQ(asked.size(), 7u + 35u);
        for (std::size_t k = 7; k < asked.size(); ++k) {
            const int free = 5 - static_cast<int>((k - 7) % 5);
            EXPECT_EQ(asked[k], std::make_pair(0, free)) << "draw " << k;
        }
    }
}

TEST(BubbleFill, LogsTheFreeSlotsBeforeEachAnswerIsPlaced) {
    Classroom c;
    c.load();
    c.press("StartButton");
    c.press("MathButton");
    const auto m = c.mark();
    c.run_for(game::kFirstQuestionDelay);
    // Per answer: the log line, then its text, then its tag.
    const auto fill = c.since(m, [](const Effect &e) {
        return e.kind == EffectKind::LogLine ||
               (e.kind == EffectKind::TextSet && e.subject == "Answer") ||
               e.kind == EffectKind::TagSet;
    });
    ASSERT_EQ(fill.size(), 105u);
    std::vector<std::string> logs;
    for (std::size_t k = 0; k < fill.size(); k += 3) {
        logs.push_back(fill[k]);
        EXPECT_EQ(fill[k + 1].rfind("text-set Answer ", 0), 0u) << fill[k + 1];
        EXPECT_EQ(fill[k + 2].rfind("tag-set Bubble ", 0), 0u) << fill[k + 2];
    }
    std::vector<std::string> expected;
    for (int q = 0; q < kQuestions; ++q) {
        for (const char *free : {"5", "4", "3", "2", "1"}) {
            expected.push_back(std::string("log log ") + free);
        }
    }
    EXPECT_THAT(logs, ElementsAreArray(expected));
}

TEST(BubbleFill, WritesTheQuestionTextsIntoThePanelsInOrder) {
    Classroom c;
    c.load();
    c.choose();
    const auto &questions = *c.g().drawn_questions();
    for (std::size_t k = 0; k < 7; ++k) {
        EXPECT_EQ(c.g().Math_Questions_Texts[k].text(), questions[k]) << "question " << k + 1;
    }
}

TEST(BubbleFill, EveryArrangementComesUpAboutEquallyOften) {
    constexpr int kFills = 12000;
    constexpr int kArrangements = 120;
    // Chi-square with 119 degrees of freedom: about 3 in 10,000 fair shuffles exceed 180.
    constexpr double kChiSquareBound = 180.0;

    Classroom c({.seed = 20240611});
    c.load();
    c.choose();
    std::array<std::vector<std::string>, kQuestions> answers;
    for (int q = 1; q <= kQuestions; ++q) {
        answers[static_cast<std::size_t>(q - 1)] = answers_of(c, q);
        const auto &a = answers[static_cast<std::size_t>(q - 1)];
        ASSERT_EQ(std::set<std::string>(a.begin(), a.end()).size(), 5u)
            << "question " << q << " needs five distinct answers to tell arrangements apart";
    }
    std::array<std::map<std::array<int, kBubbles>, int>, kQuestions> seen;
    for (int fill = 0; fill < kFills; ++fill) {
        c.g().RandomQuestions();
        for (int q = 1; q <= kQuestions; ++q) {
            ++seen[static_cast<std::size_t>(q - 1)]
                  [arrangement(c, q, answers[static_cast<std::size_t>(q - 1)])];
        }
    }
    const double expected = static_cast<double>(kFills) / kArrangements;
    for (int q = 1; q <= kQuestions; ++q) {
        SCOPED_TRACE("question " + std::to_string(q));
        const auto &counts = seen[static_cast<std::size_t>(q - 1)];
        EXPECT_EQ(counts.size(), static_cast<std::size_t>(kArrangements));
        double chi = 0;
        for (const auto &[order, n] : counts) {
            std::array<int, kBubbles> sorted = order;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, (std::array<int, kBubbles>{0, 1, 2, 3, 4})) << "not an arrangement";
            chi += (n - expected) * (n - expected) / expected;
        }
        chi += static_cast<double>(kArrangements - static_cast<int>(counts.size())) * expected;
        EXPECT_LT(chi, kChiSquareBound);
    }
}

} // namespace
