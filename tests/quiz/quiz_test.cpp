// The three quizzes: what a round hands out (question texts, answer lists, right answer first),
// how it asks the shared random source, the tiers and no-repeat rule of a round, the lifetime of
// handed-out lists, and the bank itself, byte for byte.

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/journal.hpp"
#include "platform/random_source.hpp"
#include "quiz/countries_quiz.hpp"
#include "quiz/geography_quiz.hpp"
#include "quiz/math_quiz.hpp"

#include "quiz_banks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using quiz_test::BankEntry;

using platform::kFrame; // seconds per test frame
constexpr std::uint64_t kSeededRounds = 2000;

constexpr std::array<game::TextList game::QuizBase::*, game::kQuestionsPerRound> kAnswerFields = {
    &game::QuizBase::Q1_Answers, &game::QuizBase::Q2_Answers, &game::QuizBase::Q3_Answers,
    &game::QuizBase::Q4_Answers, &game::QuizBase::Q5_Answers, &game::QuizBase::Q6_Answers,
    &game::QuizBase::Q7_Answers,
};

using Texts = std::vector<std::string>;

Texts texts_of(const game::TextList& list) {
    if (!list) {
        ADD_FAILURE() << "the quiz handed out no list";
        return {};
    }
    return *list;
}

Texts texts_of(const std::array<std::string_view, 5>& answers) {
    return {answers.begin(), answers.end()};
}

/// One drawn round as plain texts: the question list and the seven answer lists.
struct Round {
    Texts questions;
    std::array<Texts, game::kQuestionsPerRound> answers;
};

Round draw(game::QuizBase& quiz) {
    Round round;
    round.questions = texts_of(quiz.GiveMe_7_Random_Questions());
    for (std::size_t n = 0; n < game::kQuestionsPerRound; ++n) {
        round.answers[n] = texts_of(quiz.*kAnswerFields[n]);
    }
    return round;
}

/// Rows of the bank by position, with the row a question text belongs to.
struct Bank {
    std::span<const BankEntry> rows;

    const BankEntry& named(std::string_view name) const {
        const auto it = std::find_if(rows.begin(), rows.end(),
                                     [&](const BankEntry& row) { return row.name == name; });
        if (it == rows.end()) {
            ADD_FAILURE() << "no record " << name << " in the bank";
            return rows.front();
        }
        return *it;
    }
    /// Position of the row asking `question`, or rows.size() when no row does.
    std::size_t position_of(std::string_view question) const {
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const BankEntry& row) {
            return row.question == question;
        });
        return static_cast<std::size_t>(it - rows.begin());
    }
};

using AddQuiz = game::QuizBase& (*)(platform::GameObject&);

template <class Quiz> game::QuizBase& add_quiz(platform::GameObject& object) {
    return object.add_component<Quiz>();
}

/// The classroom as far as one quiz needs it: scene 0 with the quiz on an object, started.
class Classroom {
public:
    Classroom(AddQuiz add, std::unique_ptr<platform::RandomSource> random) {
        engine.set_random(std::move(random));
        engine.register_scene(0, "Classroom", [this, add](platform::Engine& e) {
            quiz = &add(e.create_object("Quiz"));
        });
        engine.load_scene(0);
        engine.tick(kFrame); // the load, then the first frame: the bank is built here
    }

    /// Swaps in a scripted source and returns it, to read the ranges it is asked for.
    platform::ScriptedRandom& script(platform::ScriptedRandom random) {
        auto owned = std::make_unique<platform::ScriptedRandom>(std::move(random));
        platform::ScriptedRandom& ref = *owned;
        engine.set_random(std::move(owned));
        return ref;
    }

    platform::Engine engine;
    game::QuizBase* quiz = nullptr;
};

using Range = std::pair<int, int>;
using RowRange = std::pair<std::size_t, std::size_t>; // [first, last) positions in the bank

struct QuizCase {
    const char* name;
    AddQuiz add;
    Bank bank;
    std::array<RowRange, game::kQuestionsPerRound> tiers; ///< rows question n may come from
    std::array<std::string_view, game::kQuestionsPerRound> lower_bound_round;
    std::array<std::string_view, game::kQuestionsPerRound> upper_bound_round;
    std::array<Range, game::kQuestionsPerRound> ranges; ///< asked of the random source, in order
};

constexpr RowRange kEasy{0, 20};
constexpr RowRange kMedium{20, 40};
constexpr RowRange kHard{40, 45};
constexpr RowRange kWholeBank{0, 20};
constexpr std::array<Range, game::kQuestionsPerRound> kOnePoolRanges = {
    {{0, 20}, {0, 19}, {0, 18}, {0, 17}, {0, 16}, {0, 15}, {0, 14}}};

const QuizCase kQuizCases[] = {
    {"Math",
     &add_quiz<game::MathQuiz>,
     {quiz_test::kMathBank},
     {kEasy, kEasy, kEasy, kMedium, kMedium, kMedium, kHard},
     {"q1", "q2", "q3", "mq1", "mq2", "mq3", "hq1"},
     {"q20", "q19", "q18", "mq20", "mq19", "mq18", "hq5"},
     {{{0, 20}, {0, 19}, {0, 18}, {0, 20}, {0, 19}, {0, 18}, {0, 5}}}},
    {"Capitals",
     &add_quiz<game::GeographyQuiz>,
     {quiz_test::kCapitalsBank},
     {kWholeBank, kWholeBank, kWholeBank, kWholeBank, kWholeBank, kWholeBank, kWholeBank},
     {"q1", "q2", "q3", "q4", "q5", "q6", "q7"},
     {"q20", "q19", "q18", "q17", "q16", "q15", "q14"},
     kOnePoolRanges},
    {"Countries",
     &add_quiz<game::CountriesQuiz>,
     {quiz_test::kCountriesBank},
     {kWholeBank, kWholeBank, kWholeBank, kWholeBank, kWholeBank, kWholeBank, kWholeBank},
     {"q1", "q2", "q3", "q4", "q5", "q6", "q7"},
     {"q20", "q19", "q18", "q17", "q16", "q15", "q14"},
     kOnePoolRanges},
};

// Failure messages name the quiz rather than dumping its bytes.
void PrintTo(const QuizCase& quiz_case, std::ostream* out) { *out << quiz_case.name; }

/// The round a list of record names stands for.
Round round_of(const Bank& bank, const std::array<std::string_view, 7>& names) {
    Round round;
    for (std::size_t n = 0; n < names.size(); ++n) {
        const BankEntry& row = bank.named(names[n]);
        round.questions.emplace_back(row.question);
        round.answers[n] = texts_of(row.answers);
    }
    return round;
}

void expect_round(const Round& actual, const Round& expected) {
    EXPECT_EQ(actual.questions, expected.questions);
    for (std::size_t n = 0; n < game::kQuestionsPerRound; ++n) {
        EXPECT_EQ(actual.answers[n], expected.answers[n]) << "answers of question " << n + 1;
    }
}

class QuizDraw : public testing::TestWithParam<QuizCase> {
protected:
    const QuizCase& quiz_case() const { return GetParam(); }

    Classroom classroom_with(platform::ScriptedRandom random) const {
        return Classroom(quiz_case().add,
                         std::make_unique<platform::ScriptedRandom>(std::move(random)));
    }

    /// Runs `check(round, rows)` on rounds drawn with seeds 0 … kSeededRounds-1, where rows[n]
    /// is the bank position of question n's record; a question that is in no row fails here.
    template <class Check> void for_each_seeded_round(Check check) const {
        Classroom classroom(quiz_case().add, std::make_unique<platform::SeededRandom>(0));
        for (std::uint64_t seed = 0; seed < kSeededRounds; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            classroom.engine.set_random(std::make_unique<platform::SeededRandom>(seed));
            const Round round = draw(*classroom.quiz);
            ASSERT_EQ(round.questions.size(), game::kQuestionsPerRound);
            std::array<std::size_t, game::kQuestionsPerRound> rows{};
            for (std::size_t n = 0; n < rows.size(); ++n) {
                rows[n] = quiz_case().bank.position_of(round.questions[n]);
                ASSERT_LT(rows[n], quiz_case().bank.rows.size())
                    << "question " << n + 1 << " \"" << round.questions[n] << "\" is in no row";
            }
            check(round, rows);
        }
    }
};

TEST_P(QuizDraw, ScriptedBoundsTakeTheHeadOrTheTailOfEachPool) {
    struct Bound {
        const char* name;
        platform::ScriptedRandom (*make)();
        std::array<std::string_view, 7> QuizCase::*round;
    };
    const Bound bounds[] = {
        {"always the lower bound", &platform::ScriptedRandom::lower_bound,
         &QuizCase::lower_bound_round},
        {"always the upper bound minus one", &platform::ScriptedRandom::upper_bound_minus_one,
         &QuizCase::upper_bound_round},
    };
    for (const Bound& bound : bounds) {
        SCOPED_TRACE(bound.name);
        Classroom classroom = classroom_with(platform::ScriptedRandom::lower_bound());
        const platform::ScriptedRandom& random = classroom.script(bound.make());

        expect_round(draw(*classroom.quiz), round_of(quiz_case().bank, quiz_case().*bound.round));

        const std::vector<Range> ranges(quiz_case().ranges.begin(), quiz_case().ranges.end());
        EXPECT_EQ(random.int_ranges(), ranges);
    }
}

TEST_P(QuizDraw, SeededRoundsKeepTheTiersAndNeverRepeatARecord) {
    for_each_seeded_round([&](const Round&, const auto& rows) {
        for (std::size_t n = 0; n < rows.size(); ++n) {
            const RowRange tier = quiz_case().tiers[n];
            EXPECT_TRUE(rows[n] >= tier.first && rows[n] < tier.second)
                << "question " << n + 1 << " came from "
                << quiz_case().bank.rows[rows[n]].name;
        }
        EXPECT_EQ(std::set<std::size_t>(rows.begin(), rows.end()).size(), rows.size());
    });
}

// Over many rounds every record is drawn, so this checks the whole bank: each record's texts
// reach the round unchanged, right answer first, and no record has an empty text or the same
// answer twice. (No row of the bank repeats an answer, so none is exempt.)
TEST_P(QuizDraw, EveryRecordIsHandedOutExactlyAsInTheBank) {
    std::set<std::size_t> seen;
    for_each_seeded_round([&](const Round& round, const auto& rows) {
        for (std::size_t n = 0; n < rows.size(); ++n) {
            const BankEntry& row = quiz_case().bank.rows[rows[n]];
            SCOPED_TRACE(row.name);
            EXPECT_EQ(round.answers[n], texts_of(row.answers));
            EXPECT_FALSE(round.questions[n].empty());
            const std::set<std::string> distinct(round.answers[n].begin(),
                                                 round.answers[n].end());
            EXPECT_EQ(distinct.size(), game::kAnswersPerQuestion);
            EXPECT_EQ(distinct.count(""), 0u);
            seen.insert(rows[n]);
        }
    });
    EXPECT_EQ(seen.size(), quiz_case().bank.rows.size()) << "some records were never drawn";
}

TEST_P(QuizDraw, ListsFromAnEarlierDrawKeepTheirTexts) {
    Classroom classroom = classroom_with(platform::ScriptedRandom::lower_bound());
    game::QuizBase& quiz = *classroom.quiz;
    const Round lower = round_of(quiz_case().bank, quiz_case().lower_bound_round);
    const Round upper = round_of(quiz_case().bank, quiz_case().upper_bound_round);

    const game::TextList kept_questions = quiz.GiveMe_7_Random_Questions();
    std::array<game::TextList, game::kQuestionsPerRound> kept{};
    for (std::size_t n = 0; n < kept.size(); ++n) {
        kept[n] = quiz.*kAnswerFields[n];
    }

    classroom.script(platform::ScriptedRandom::upper_bound_minus_one());
    expect_round(draw(quiz), upper);

    Round kept_round{texts_of(kept_questions), {}};
    for (std::size_t n = 0; n < kept.size(); ++n) {
        kept_round.answers[n] = texts_of(kept[n]);
    }
    expect_round(kept_round, lower);

    // A later draw starts again from the whole bank, in new lists.
    classroom.script(platform::ScriptedRandom::lower_bound());
    const game::TextList again = quiz.GiveMe_7_Random_Questions();
    EXPECT_NE(again, kept_questions);
    EXPECT_EQ(texts_of(again), lower.questions);
    for (std::size_t n = 0; n < kept.size(); ++n) {
        EXPECT_NE(quiz.*kAnswerFields[n], kept[n]) << "answers of question " << n + 1;
        EXPECT_EQ(texts_of(quiz.*kAnswerFields[n]), lower.answers[n]);
    }
}

TEST_P(QuizDraw, DrawBeforeTheFirstFrameBuildsTheBankOnDemand) {
    platform::Engine engine;
    engine.set_random(std::make_unique<platform::ScriptedRandom>(
        platform::ScriptedRandom::lower_bound()));
    game::QuizBase& quiz = quiz_case().add(engine.create_object("Quiz"));
    const Round expected = round_of(quiz_case().bank, quiz_case().lower_bound_round);

    expect_round(draw(quiz), expected);
    engine.tick(kFrame); // the first-frame hook finds the bank built and leaves it as it is
    expect_round(draw(quiz), expected);
}

TEST_P(QuizDraw, ADrawHasNoEffectOnTheWorld) {
    Classroom classroom = classroom_with(platform::ScriptedRandom::lower_bound());
    platform::JournalRecorder journal(classroom.engine.journal());
    draw(*classroom.quiz);
    classroom.engine.tick(kFrame);
    EXPECT_EQ(journal.transcript(), "");
}

// Each of the seven operations replaces its own question's list, with the five answers in the
// order given, and leaves the other six lists as they were.
TEST_P(QuizDraw, EachGiveMeTheAnswersOperationFillsItsOwnQuestion) {
    using Give = void (game::QuizBase::*)(const std::string&, const std::string&,
                                          const std::string&, const std::string&,
                                          const std::string&);
    const std::array<Give, game::kQuestionsPerRound> operations = {
        &game::QuizBase::GiveMe_The_Answers_Q1, &game::QuizBase::GiveMe_The_Answers_Q2,
        &game::QuizBase::GiveMe_The_Answers_Q3, &game::QuizBase::GiveMe_The_Answers_Q4,
        &game::QuizBase::GiveMe_The_Answers_Q5, &game::QuizBase::GiveMe_The_Answers_Q6,
        &game::QuizBase::GiveMe_The_Answers_Q7,
    };
    Classroom classroom = classroom_with(platform::ScriptedRandom::lower_bound());
    game::QuizBase& quiz = *classroom.quiz;
    draw(quiz);
    for (std::size_t n = 0; n < operations.size(); ++n) {
        SCOPED_TRACE("GiveMe_The_Answers_Q" + std::to_string(n + 1));
        std::array<game::TextList, game::kQuestionsPerRound> before;
        for (std::size_t k = 0; k < before.size(); ++k) {
            before[k] = quiz.*kAnswerFields[k];
        }
        const std::string q = "q" + std::to_string(n + 1);
        (quiz.*operations[n])(q + " right", q + " a", q + " b", q + " c", q + " d");
        EXPECT_EQ(texts_of(quiz.*kAnswerFields[n]),
                  (Texts{q + " right", q + " a", q + " b", q + " c", q + " d"}));
        for (std::size_t k = 0; k < before.size(); ++k) {
            if (k != n) {
                EXPECT_EQ(quiz.*kAnswerFields[k], before[k]) << "list of question " << k + 1;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Quizzes, QuizDraw, testing::ValuesIn(kQuizCases),
                         [](const testing::TestParamInfo<QuizCase>& param) {
                             return std::string(param.param.name);
                         });

// Texts whose bytes are easy to lose on the way to a bubble: trailing spaces, line breaks, a
// leading minus, a non-ASCII letter. Each case scripts the picks that bring one record to one
// question of the round and spells out what must arrive there.
TEST(QuizTexts, ReachTheRoundByteForByte) {
    struct Case {
        const char* name;
        AddQuiz add;
        std::vector<int> picks; ///< positions the random source gives, repeated
        std::size_t question;   ///< 1 to 7
        std::string text;
        Texts answers;
    };
    const Case cases[] = {
        {"math q3 at the lower bound", &add_quiz<game::MathQuiz>, {0}, 3, "6 + 7 =",
         {"13", "12", "11", "14", "10"}},
        {"math mq13 keeps its trailing space", &add_quiz<game::MathQuiz>, {0, 0, 0, 12}, 4,
         "12 / 3 = ", {"4", "5", "6", "7", "8"}},
        {"math mq18 keeps its trailing space", &add_quiz<game::MathQuiz>, {0, 0, 0, 17}, 4,
         "9 / 3 = ", {"3", "4", "21", "12", "2"}},
        {"math hq3 keeps -13 as text", &add_quiz<game::MathQuiz>, {0, 0, 0, 0, 0, 0, 2}, 7,
         "3 + 4 x 2 - 6 =", {"5", "8", "-13", "13", "-8"}},
        {"capitals q4 breaks Czech Republic", &add_quiz<game::GeographyQuiz>, {3}, 1,
         "Moscow is the capital of which country?",
         {"Russia", "Czech\nRepublic", "Germany", "Sweden", "Madagascar"}},
        {"capitals q9 with our Mexico", &add_quiz<game::GeographyQuiz>, {8}, 1,
         "Ottawa is the capital of which country?",
         {"Canada", "New\nZealand", "Russia", "Mexico", "Indonesia"}},
        {"capitals q13 breaks South Korea", &add_quiz<game::GeographyQuiz>, {12}, 1,
         "Brasilia is the capital of which country?",
         {"Brazil", "South\nKorea", "Czech\nRepublic", "Pakistan", "Mexico"}},
        {"capitals q15 breaks Burkina Faso", &add_quiz<game::GeographyQuiz>, {14}, 1,
         "Berlin is the capital of which country?",
         {"Germany", "Sweden", "Iraq", "Russia", "Burkina\nFaso"}},
        {"countries q11 spells Cote d'Ivoire in UTF-8", &add_quiz<game::CountriesQuiz>, {10}, 1,
         "In what country was Nelson Mandela born?",
         {"South\nAfrica", "Morocco", "Cameroon", "Cambodia",
          "C\xC3\xB4"
          "te d'Ivoire"}},
        {"countries q12 keeps South Korea on one line", &add_quiz<game::CountriesQuiz>, {11}, 1,
         "Adidas and Volkswagen are companies from what country?",
         {"Germany", "Italy", "Czechia", "Panama", "South Korea"}},
        {"countries q18 keeps Burkina Faso on one line", &add_quiz<game::CountriesQuiz>, {17}, 1,
         "What country was known as Ceylon until 1972?",
         {"Sri\nLanka", "Tonga", "Burkina Faso", "Romania", "Zambia"}},
        {"countries q20 breaks both Koreas", &add_quiz<game::CountriesQuiz>, {19}, 1,
         "Mount Fuji is the highest mountain in what country?",
         {"Japan", "China", "South\nKorea", "North\nKorea", "Norway"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Classroom classroom(c.add, std::make_unique<platform::ScriptedRandom>(
                                       platform::ScriptedRandom::sequence(c.picks)));
        const Round round = draw(*classroom.quiz);
        ASSERT_EQ(round.questions.size(), game::kQuestionsPerRound);
        EXPECT_EQ(round.questions[c.question - 1], c.text);
        EXPECT_EQ(round.answers[c.question - 1], c.answers);
    }
}

TEST(QuizOperations, FillListsIsBindableByName) {
    platform::Engine engine;
    engine.register_scene(0, "Classroom", [](platform::Engine& e) {
        platform::GameObject& quizzes = e.create_object("Quizzes");
        quizzes.add_component<game::MathQuiz>();
        quizzes.add_component<game::GeographyQuiz>();
        quizzes.add_component<game::CountriesQuiz>();
    });
    engine.load_scene(0);
    engine.tick(kFrame);
    platform::JournalRecorder journal(engine.journal());

    platform::GameObject* quizzes = engine.find("Quizzes");
    ASSERT_NE(quizzes, nullptr);
    EXPECT_EQ(engine.invoke(*quizzes, "Fill_lists"), 3);
    EXPECT_TRUE(journal.of(platform::EffectKind::LogLine).empty());
}

} // namespace
