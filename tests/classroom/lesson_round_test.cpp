// The lesson list and a teacher's lesson round: "More lessons" opens the list over the lesson
// panel, its pages turn and its Back returns; picking a row plays the lesson through exactly the
// steps a Capitals round takes (the same effects on the same objects, in the same order, for the
// same answers), with seven different questions of the lesson and their own answers; and the
// same seed draws the same round.

#include "classroom/lesson_list.hpp"
#include "tests/scenes/classroom_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using classroom_test::Classroom;
using classroom_test::ClassroomSetup;
using platform::Effect;
using platform::EffectKind;
using ::testing::ElementsAre;

/// A lesson "Lesson k" of `questions` questions "Lk question n?" with answers "Lk right n",
/// "Lk wrong n a" … "d".
std::shared_ptr<const game::LessonBank> lesson(int k, int questions) {
    auto bank = std::make_shared<game::LessonBank>();
    const std::string name = "L" + std::to_string(k);
    bank->title = "Lesson " + std::to_string(k);
    bank->file = "/lessons/" + name + ".toml";
    for (int n = 1; n <= questions; ++n) {
        const std::string s = name + " ";
        const std::string q = std::to_string(n);
        bank->questions.push_back({s + "question " + q + "?", s + "right " + q, s + "wrong " + q + " a",
                                   s + "wrong " + q + " b", s + "wrong " + q + " c",
                                   s + "wrong " + q + " d"});
        bank->notes.emplace_back();
    }
    return bank;
}

ClassroomSetup with_lessons(int count, std::uint64_t seed = 1) {
    auto banks = std::make_shared<std::vector<std::shared_ptr<const game::LessonBank>>>();
    for (int k = 1; k <= count; ++k) {
        banks->push_back(lesson(k, 7 + k));
    }
    ClassroomSetup setup;
    setup.seed = seed;
    setup.settings.lessons = banks;
    return setup;
}

std::vector<std::string> first_lines(const std::vector<std::string>& lines, std::size_t n) {
    return {lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(n, lines.size()))};
}

bool shown(const Classroom& c, std::string_view name) {
    return c.object(name).active_in_hierarchy();
}

TEST(LessonList, MoreLessonsOpensTheListWhosePagesTurnAndBackReturnsToTheLessonPanel) {
    Classroom c(with_lessons(7));
    c.load();
    c.press("StartButton");
    c.run_for(1.0);
    EXPECT_FALSE(shown(c, "LessonListPanel"));
    auto m = c.mark();
    c.press("MoreLessonsButton");
    EXPECT_THAT(first_lines(c.since(m), 4),
                ElementsAre("button-pressed MoreLessonsButton More lessons", "haptic haptics selection",
                            "trigger-set SecondMenuPanel hide", "activated LessonListPanel"));
    EXPECT_EQ(c.component<platform::Button>("Lesson 1").label(), "Lesson 1 (8 questions)");
    EXPECT_EQ(c.component<platform::Button>("Lesson 6").label(), "Lesson 6 (13 questions)");
    struct Row {
        const char* step;
        std::vector<const char*> on, off;
        const char* page_text;
    };
    const std::vector<Row> rows{
        {"", {"Lesson 1", "Lesson 4", "LessonsLaterButton"}, {"Lesson 5", "LessonsEarlierButton"}, "Page 1 of 2"},
        {"LessonsLaterButton", {"Lesson 5", "Lesson 7", "LessonsEarlierButton"}, {"Lesson 1", "LessonsLaterButton"}, "Page 2 of 2"},
        {"LessonsEarlierButton", {"Lesson 1", "LessonsLaterButton"}, {"Lesson 7", "LessonsEarlierButton"}, "Page 1 of 2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        if (*row.step != '\0') {
            c.press(row.step);
        }
        for (const char* name : row.on) {
            EXPECT_TRUE(shown(c, name)) << name;
        }
        for (const char* name : row.off) {
            EXPECT_FALSE(shown(c, name)) << name;
        }
        EXPECT_EQ(c.component<platform::UIText>("LessonListPage").text(), row.page_text);
    }
    m = c.mark();
    c.press("LessonsBackButton");
    EXPECT_THAT(c.since(m, [](const Effect& e) { return e.kind != EffectKind::LogLine; }),
                ElementsAre("button-pressed LessonsBackButton Back", "deactivated LessonListPanel",
                            "trigger-set SecondMenuPanel show"));
}

TEST(LessonList, WithoutLessonsTheListSaysWhereToPutThem) {
    Classroom c;
    c.load();
    c.press("StartButton");
    c.press("MoreLessonsButton");
    EXPECT_TRUE(shown(c, "LessonListPanel"));
    EXPECT_FALSE(shown(c, "LessonsLaterButton"));
    EXPECT_EQ(c.component<platform::UIText>("LessonListPage").text(),
              "No lessons yet: put lesson files (.toml or .csv) in\n~/.local/share/quillon/lessons");
}

/// Every effect of a whole round after the choice, as "kind subject": what happened to which
/// object, whatever the texts.
std::vector<std::string> round_steps(Classroom& c, const std::vector<std::string>& choice) {
    c.load();
    c.press("StartButton");
    c.run_for(1.0);
    for (std::size_t k = 0; k + 1 < choice.size(); ++k) {
        c.press(choice[k]);
    }
    const auto m = c.mark();
    c.press(choice.back());
    c.run_for(game::kFirstQuestionDelay);
    for (int q = 1; q <= 7; ++q) {
        c.answer(q, q % 3 != 0);
        c.run_for(1.5);
        if (q < 7) {
            c.skip();
        }
    }
    c.run_for(3.0);
    std::vector<std::string> out;
    const auto& effects = c.journal.effects();
    for (std::size_t k = m; k < effects.size(); ++k) {
        const Effect& e = effects[k];
        if (e.kind == EffectKind::ButtonPressed && k == m) {
            continue; // the row's press, or the Capitals button's
        }
        out.push_back(std::string(platform::to_string(e.kind)) + " " + e.subject);
    }
    return out;
}

TEST(LessonRound, APickedLessonPlaysThroughTheSameStepsAsCapitals) {
    Classroom capitals;
    const std::vector<std::string> built_in = round_steps(capitals, {"CapitalsButton"});
    Classroom lessons(with_lessons(3));
    std::vector<std::string> picked = round_steps(lessons, {"MoreLessonsButton", "Lesson 2"});
    // Leaving the list is the one step of its own, before the choice's.
    ASSERT_FALSE(picked.empty());
    EXPECT_EQ(picked.front(), "deactivated LessonListPanel");
    picked.erase(picked.begin());
    EXPECT_EQ(picked, built_in);
    EXPECT_GT(built_in.size(), 100u);

    // Seven different questions of the lesson, each with its own five answers.
    const game::TextList& drawn = lessons.g().drawn_questions();
    ASSERT_TRUE(drawn);
    ASSERT_EQ(drawn->size(), 7u);
    EXPECT_EQ(std::set<std::string>(drawn->begin(), drawn->end()).size(), 7u);
    for (const std::string& q : *drawn) {
        EXPECT_TRUE(q.starts_with("L2 question ")) << q;
    }
    const auto* quiz = dynamic_cast<const game::LessonQuiz*>(lessons.g().chosen_quiz());
    ASSERT_NE(quiz, nullptr);
    ASSERT_NE(quiz->lesson(), nullptr);
    EXPECT_EQ(quiz->lesson()->title, "Lesson 2");
    const std::string n = (*drawn)[0].substr(std::string("L2 question ").size(), 1);
    ASSERT_TRUE(quiz->Q1_Answers);
    EXPECT_THAT(*quiz->Q1_Answers, ElementsAre("L2 right " + n, "L2 wrong " + n + " a",
                                               "L2 wrong " + n + " b", "L2 wrong " + n + " c",
                                               "L2 wrong " + n + " d"));
}

TEST(LessonRound, TheSameSeedDrawsTheSameRoundAndAnotherSeedAnother) {
    const auto drawn = [](std::uint64_t seed) {
        Classroom c(with_lessons(1, seed));
        c.load();
        c.press("StartButton");
        c.press("MoreLessonsButton");
        c.press("Lesson 1");
        return *c.g().drawn_questions();
    };
    EXPECT_EQ(drawn(5), drawn(5));
    EXPECT_NE(drawn(5), drawn(6));
}

} // namespace
