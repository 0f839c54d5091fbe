// A class plays a whole round in the classroom with a fake link, on the engine's clock: the
// class's answer by votes and ties (a wrong one when nobody answers), the points and the early
// end, streaks, a late pupil and one who comes back, and the class's tap as the game journals it.

#include "tests/app/class_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace tests;
using class_mode::ClassPupil;

constexpr double kT = 1.0; // seconds to answer: 60 frames

const ClassPupil& pupil_named(const class_mode::ClassRound& round, const std::string& name) {
    for (const ClassPupil& p : round.pupils()) {
        if (p.name == name) {
            return p;
        }
    }
    throw std::runtime_error("no pupil " + name);
}

/// The frame the round told everyone that question `q`'s time was up.
std::uint64_t closed_frame(const FakeLink& link, int q) {
    const std::uint64_t from = link.revealed(q);
    for (const auto& s : link.sent) {
        if (s.pupil == 0 && s.message == R"({"type":"closed"})" && s.frame >= from) {
            return s.frame;
        }
    }
    throw std::runtime_error("question " + std::to_string(q) + " never closed");
}

TEST(ClassRound, TheMostChosenAnswerIsTappedTiesGoToTheFirstChosenAndNobodyGetsAWrongOne) {
    ClassRun run({join(1, "A"), join(2, "B"), join(3, "C"),
                  // 1: two of three choose the same wrong answer
                  answer(1, 1, kWrong, 5), answer(2, 1, kRight, 6), answer(3, 1, kWrong, 7),
                  // 2: three ways tied, the right one chosen first
                  answer(2, 2, kRight, 3), answer(1, 2, kWrong, 5), answer(3, 2, kWrong2, 8),
                  // 3: two ways tied, the wrong one chosen first; C never answers
                  answer(1, 3, kWrong, 2), answer(2, 3, kRight, 4)},
                 kT, 11);
    run.play();
    ASSERT_TRUE(run.round.over());
    const auto& qs = run.round.questions();
    struct Row {
        const char* name;
        int q;
        bool class_right;
    } rows[] = {{"majority, wrong", 1, false}, {"three-way tie, right first", 2, true},
                {"two-way tie, wrong first", 3, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto& q = qs[static_cast<std::size_t>(row.q - 1)];
        EXPECT_EQ(q.class_key == q.right_key, row.class_right);
    }
    EXPECT_EQ(qs[0].class_key, pupil_named(run.round, "A").answers[0]->key);
    EXPECT_EQ(qs[2].class_key, pupil_named(run.round, "A").answers[2]->key);
    for (int q = 4; q <= 7; ++q) {
        SCOPED_TRACE("nobody answered question " + std::to_string(q));
        const auto& question = qs[static_cast<std::size_t>(q - 1)];
        EXPECT_GE(question.class_key, 1);
        EXPECT_NE(question.class_key, question.right_key);
        EXPECT_EQ(closed_frame(run.link, q) - run.link.revealed(q), 60u) << "the whole time";
    }
    // The game scored the class's taps: one right answer in seven.
    const auto& end = run.host.model().moments.round_end;
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->score, 1);
    EXPECT_FALSE(end->won);
    // Everyone answered question 1 by its seventh frame: it closed then, not at the time.
    EXPECT_EQ(closed_frame(run.link, 1) - run.link.revealed(1), 7u);
}

TEST(ClassRound, WrongAnswersForNobodyComeFromTheGamesRandomSource) {
    std::vector<std::vector<int>> keys;
    for (const std::uint64_t seed : {3u, 3u, 4u, 5u, 6u}) {
        ClassRun run({join(1, "A")}, kT, seed);
        run.play();
        std::vector<int> k;
        for (const auto& q : run.round.questions()) {
            k.push_back(q.class_key);
        }
        keys.push_back(k);
    }
    EXPECT_EQ(keys[0], keys[1]) << "one seed, one draw";
    EXPECT_TRUE(keys[2] != keys[0] || keys[3] != keys[0] || keys[4] != keys[0])
        << "the draws follow the seed";
}

TEST(ClassRound, PointsFallFromAThousandAtOnceToFiveHundredAtTheTimeAndStreaksCountRightInARow) {
    ClassRun run({join(1, "A"), join(2, "B"),
                  answer(1, 1, kRight, 0), answer(2, 1, kRight, 60),  // at once; at the time
                  answer(1, 2, kRight, 10), answer(2, 2, kRight, 10), // everyone: an early end
                  answer(1, 3, kRight, 30), answer(2, 3, kRight, 61), // B too late
                  answer(2, 4, kRight, 1), answer(1, 5, kWrong, 1)},
                 kT, 5);
    run.play();
    const ClassPupil& a = pupil_named(run.round, "A");
    const ClassPupil& b = pupil_named(run.round, "B");
    struct Row {
        const char* name;
        const ClassPupil& who;
        int q;
        int points; // -1: no answer taken
    } rows[] = {
        {"t = 0", a, 1, 1000},
        {"t = T", b, 1, 500},
        {"early end, 10 frames", a, 2, static_cast<int>(std::lround(1000 * (1 - (10.0 / 60) / 2)))},
        {"half the time", a, 3, 750},
        {"after the time", b, 3, -1},
        {"a wrong answer", a, 5, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto& given = row.who.answers[static_cast<std::size_t>(row.q - 1)];
        if (row.points < 0) {
            EXPECT_FALSE(given.has_value());
        } else {
            ASSERT_TRUE(given.has_value());
            EXPECT_EQ(given->points, row.points);
        }
    }
    EXPECT_EQ(closed_frame(run.link, 2) - run.link.revealed(2), 10u);
    EXPECT_EQ(a.total, 1000 + 917 + 750);
    EXPECT_EQ(b.total, 500 + 917 + 992);
    EXPECT_EQ(a.streak, 0) << "right, right, right, none, wrong, none, none";
    EXPECT_EQ(b.streak, 0);
    // The big screen's table and the podium's top, best first.
    const auto& view = run.round.view();
    EXPECT_EQ(view.phase, class_mode::ClassView::Phase::Podium);
    ASSERT_EQ(view.table.size(), 2u);
    EXPECT_EQ(view.table[0].name, "A");
    EXPECT_EQ(view.table[0].total, a.total);
    // Each pupil heard their result after each question, and the podium at the end.
    const auto heard = [&](PupilId id, const std::string& start) {
        return std::count_if(run.link.sent.begin(), run.link.sent.end(), [&](const auto& s) {
            return s.pupil == id && s.message.rfind(start, 0) == 0;
        });
    };
    EXPECT_EQ(heard(2, R"({"type":"result")"), 7);
    EXPECT_EQ(heard(2, R"({"type":"podium","top":[{"name":"A","total":2667},{"name":"B","total":2409}],"place":2,"total":2409})"), 1);
}

TEST(ClassRound, StreaksCountRightAnswersInARowAndAMissEndsOne) {
    ClassRun run({join(1, "A"), answer(1, 1, kRight, 1), answer(1, 2, kRight, 1),
                  answer(1, 3, kWrong, 1), answer(1, 4, kRight, 1), answer(1, 5, kRight, 1),
                  answer(1, 6, kRight, 1)},
                 kT, 5);
    std::vector<int> streaks;
    run.play();
    const ClassPupil& a = pupil_named(run.round, "A");
    EXPECT_EQ(a.streak, 0) << "question 7 went unanswered";
    // The streak after each question, from the results the pupil was sent.
    for (const auto& s : run.link.sent) {
        const auto at = s.message.find(R"("streak":)");
        if (s.pupil == 1 && s.message.rfind(R"({"type":"result")", 0) == 0) {
            streaks.push_back(std::stoi(s.message.substr(at + 9)));
        }
    }
    EXPECT_EQ(streaks, (std::vector<int>{1, 2, 0, 1, 2, 3, 0}));
}

TEST(ClassRound, ALatePupilStartsAtTheNextQuestionAndOneWhoComesBackKeepsNameAndScore) {
    ClassRun run({join(1, "A"),
                  join(2, "L", 1, 5), answer(2, 1, kRight, 6), // late: not this question
                  leave(1, 1, 10), join(1, "A", 1, 20, true), answer(1, 1, kRight, 25),
                  answer(2, 2, kRight, 5), answer(1, 2, kWrong, 7)},
                 kT, 9);
    run.play();
    const ClassPupil& a = pupil_named(run.round, "A");
    const ClassPupil& late = pupil_named(run.round, "L");
    EXPECT_EQ(run.round.view().names, (std::vector<std::string>{"A", "L"})) << "no one twice";
    EXPECT_EQ(late.first_question, 2);
    EXPECT_FALSE(late.answers[0].has_value());
    ASSERT_TRUE(late.answers[1].has_value());
    EXPECT_TRUE(late.answers[1]->right);
    ASSERT_TRUE(a.answers[0].has_value()) << "came back in time to answer";
    EXPECT_EQ(a.total, static_cast<int>(std::lround(1000 * (1 - (25.0 / 60) / 2))));
    // Only the one asked counts for the early end of question 1; both for question 2.
    EXPECT_EQ(closed_frame(run.link, 1) - run.link.revealed(1), 25u);
    EXPECT_EQ(closed_frame(run.link, 2) - run.link.revealed(2), 7u);
    // A came back to the question still open, with the time left.
    const auto again = std::find_if(run.link.sent.begin(), run.link.sent.end(), [&](const auto& s) {
        return s.pupil == 1 && s.frame == run.link.revealed(1) + 20;
    });
    ASSERT_NE(again, run.link.sent.end());
    EXPECT_EQ(again->message.rfind(R"({"type":"question","question":1,)", 0), 0u) << again->message;
    EXPECT_NE(again->message.find(R"("seconds":1})"), std::string::npos) << again->message;
}

TEST(ClassRound, TheClassTapsItsBubbleInTheFrameAfterTheCloseBeforeQuillonReacts) {
    ClassRun run({join(1, "A"), answer(1, 1, kRight, 12)}, kT, 21);
    run.play();
    const std::uint64_t closed = closed_frame(run.link, 1);
    const int key = run.round.questions()[0].class_key;
    std::string bubble;
    for (const auto& b : run.host.model().bubbles) {
        if (b.question == 1 && b.key == key) {
            bubble = b.object->name();
        }
    }
    ASSERT_FALSE(bubble.empty());
    // The tap is given at the boundary after the close and taken in the next frame's input
    // phase: its journal line (the trace's four decimals) carries that frame's time.
    const auto tapped = std::find_if(run.journal.begin(), run.journal.end(), [](const std::string& l) {
        return l.find(" tapped ") != std::string::npos;
    });
    ASSERT_NE(tapped, run.journal.end());
    EXPECT_NE(tapped->find("\"" + bubble + "\""), std::string::npos) << *tapped;
    const double at = std::stod(*tapped);
    EXPECT_NEAR(at, static_cast<double>(closed + 1) / 60.0, 1e-4) << *tapped;
    // Quillon's reaction to a right answer follows the tap, never comes before it.
    const auto reaction = std::find_if(tapped, run.journal.end(), [](const std::string& l) {
        return l.find("trigger-set") != std::string::npos;
    });
    EXPECT_NE(reaction, run.journal.end());
}

TEST(ClassRound, ATeachersControlGoesToTheClassOnlyWhenNothingIsOverTheGame) {
    platform::Engine engine;
    app::FrameModelBuilder builder(engine);
    app::InputRouter router(engine);
    using R = app::InputRouter::Result;
    using K = app::Command::Kind;
    struct Row {
        const char* name;
        K kind;
        app::HostLayers host;
        R result;
    } rows[] = {
        {"end the wait", K::ClassEndWait, {}, R::Taken},
        {"end the round", K::ClassEnd, {}, R::Taken},
        {"under the share sheet", K::ClassEnd, {.share_showing = true}, R::Dropped},
        {"while the host holds the player's hands", K::ClassEndWait, {.holding = true}, R::Dropped},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(router.give(app::Command::of(row.kind), builder.model(), row.host), row.result);
    }
    ClassRun run({}, kT, 1);
    EXPECT_FALSE(run.round.teacher(app::Command::of(K::Back))) << "not a control of the class";
}

TEST(ClassRound, TheTeacherEndsTheWaitAndTheRound) {
    ClassRun run({join(1, "A")}, 20.0, 2);
    int frames = 0;
    run.host.start();
    while (frames < 20000 && !run.round.over()) {
        if (!run.source.poll(run.host)) {
            break;
        }
        // The teacher's keys reach the round through the router, as the window's and the
        // terminal's do.
        const auto control = [&run](app::Command::Kind kind) {
            const app::Command c = app::Command::of(kind);
            ASSERT_EQ(run.host.router().give(c, run.host.model()), app::InputRouter::Result::Taken);
            EXPECT_TRUE(run.round.teacher(c));
        };
        if (run.round.view().phase == class_mode::ClassView::Phase::Question) {
            control(app::Command::Kind::ClassEndWait);
        }
        if (run.round.tapped(3)) {
            control(app::Command::Kind::ClassEnd);
        }
        run.host.frame();
        ++frames;
    }
    ASSERT_TRUE(run.round.over());
    EXPECT_EQ(closed_frame(run.link, 1) - run.link.revealed(1), 1u) << "ended at the next frame";
    EXPECT_EQ(run.round.view().question, 3) << "the podium after question 3";
}

TEST(ClassRound, AnAnswerTheBubbleBreaksOverLinesGoesToThePhonesOnOneLine) {
    // The capitals and the countries hold answers of two words that their bubbles break.
    bool two_words = false;
    for (const app::QuizChoice quiz : {app::QuizChoice::Capitals, app::QuizChoice::Countries}) {
        for (const std::uint64_t seed : {1u, 2u, 3u}) {
            ClassRun run({join(1, "A")}, 0.2, seed, {}, quiz);
            run.play();
            for (const auto& q : run.round.questions()) {
                for (const std::string& a : q.answers) {
                    SCOPED_TRACE(a);
                    EXPECT_EQ(a.find_first_of("\n\r\t"), std::string::npos);
                    EXPECT_EQ(a.find("  "), std::string::npos);
                    two_words = two_words || a.find(' ') != std::string::npos;
                }
            }
            for (const auto& s : run.link.sent) {
                EXPECT_EQ(s.message.find("\\n"), std::string::npos) << s.message;
            }
        }
    }
    EXPECT_TRUE(two_words) << "no answer of two words came up: choose other seeds";
}

TEST(ClassRound, APupilWaitsOnTheClockInTheLobbyAQuestionAndTheReactionNotInACinematic) {
    ClassRun run({join(1, "A", 0, 120), answer(1, 1, kRight, 20)}, kT, 3);
    run.host.start();
    bool waited_in_lobby = true;
    bool waited_in_question = true;
    int frames_not_waiting = 0;
    while (!run.round.over() && run.host.model().frame < 20000) {
        if (!run.source.poll(run.host)) {
            break;
        }
        const auto phase = run.round.view().phase;
        const bool waiting = run.source.pupils_waiting();
        if (run.host.model().frame < 120) {
            waited_in_lobby = waited_in_lobby && waiting;
        }
        if (phase == class_mode::ClassView::Phase::Question) {
            waited_in_question = waited_in_question && waiting;
        }
        frames_not_waiting += waiting ? 0 : 1;
        run.host.frame();
    }
    ASSERT_TRUE(run.round.over());
    EXPECT_TRUE(waited_in_lobby);
    EXPECT_TRUE(waited_in_question);
    // Seven cinematics and the presses between: seconds of them.
    EXPECT_GT(frames_not_waiting, 7 * 60) << "the host keeps the wall clock all the way";
}

TEST(ClassRound, TheBigScreensTableAndTopFiveFollowEachQuestionsPoints) {
    ClassRun run({join(1, "A"), join(2, "B"), answer(1, 1, kRight, 2), answer(2, 1, kWrong, 3),
                  answer(2, 2, kRight, 1), answer(1, 2, kRight, 30), join(3, "C", 2, 40),
                  answer(3, 3, kRight, 1)},
                 kT, 8);
    run.host.start();
    int tallies_seen = 0;
    while (!run.round.over() && run.host.model().frame < 20000 && run.source.poll(run.host)) {
        const auto& view = run.round.view();
        if (view.phase == class_mode::ClassView::Phase::Tally) {
            ++tallies_seen;
            ASSERT_EQ(view.table.size(), run.round.pupils().size());
            ASSERT_EQ(view.top.size(), view.table.size()) << "fewer than five: all of them";
            for (std::size_t i = 0; i < view.table.size(); ++i) {
                const ClassPupil& p = pupil_named(run.round, view.table[i].name);
                ASSERT_EQ(view.table[i].total, p.total) << p.name << " at frame " << run.host.model().frame;
                ASSERT_EQ(view.table[i].streak, p.streak) << p.name;
                if (i > 0) {
                    ASSERT_GE(view.table[i - 1].total, view.table[i].total) << "best first";
                }
            }
        }
        run.host.frame();
    }
    EXPECT_GT(tallies_seen, 0);
    EXPECT_EQ(run.round.view().top.size(), 3u) << "the podium's three";
}

} // namespace
