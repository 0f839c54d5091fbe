// What the player learns from a round: after a miss the bubble that carried the right answer is
// named until the skip, wherever the fill put it; the review's rows are what the journal says
// happened; and watching a round changes nothing in it.

#include "app/model/autoplay.hpp"
#include "app/model/record.hpp"
#include "app/model/record_store.hpp"
#include "app/model/round_review.hpp"
#include "scenes/scene_names.hpp"
#include "tests/scenes/classroom_fixture.hpp"

#if QUILLON_HAS_BULLET_WORLD
#include "platform/bullet_world.hpp"
#endif

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using app::Hint;
using app::ReviewRow;
using app::RoundReview;
using app::RoundWatch;
using classroom_test::Classroom;
using platform::Effect;
using platform::EffectKind;
using platform::GameObject;

/// The right answer of question 1 as the quiz handed it out.
std::string right_answer_of_question_1(const Classroom& c) {
    // The quiz's list holds the right answer first. The fill then spreads the answers over the
    // bubbles, so this text is the fixed point the test compares a hint with.
    return (*c.g()._MathQuiz->Q1_Answers)[0];
}

/// Draws that put the answers of question 1 in one arrangement: the quiz's seven picks, then
/// question 1's five slot draws (free-slot positions), then the first free slot for the rest.
std::vector<int> draws_for(const std::array<int, 4>& slots) {
    // The fill draws a position among the slots still free, so the ranges are 5, 4, 3, 2 and 1,
    // and the fifth draw can only be 0. For slots {4, 0, 2, 1} the list is seven zeros, then 4, 0,
    // 2, 1, 0, then 30 zeros: 42 draws in all.
    std::vector<int> draws(7, 0);
    draws.insert(draws.end(), slots.begin(), slots.end());
    draws.push_back(0);
    // Thirty zeros are five slot draws for each of the six other questions.
    draws.insert(draws.end(), 30, 0);
    return draws;
}

// Walks all 5 x 4 x 3 x 2 = 120 draw sequences, each in a classroom of its own, misses question 1
// on purpose and compares the hint with the live bubbles. The draws themselves are not compared,
// so the test does not depend on which bubble a given draw selects.
TEST(Hint, AfterAMissTheMarkIsOnTheTrueAnswerInEachOfThe120Arrangements) {
    std::map<int, int> marked_on; // bubble number → arrangements that put the right answer there
    std::array<int, 4> slots{};
    // The loop counters are the array's own elements, so the current state goes straight to
    // draws_for. Each bound is one lower than the one outside it, because an answer that is placed
    // uses up a slot.
    for (slots[0] = 0; slots[0] < 5; ++slots[0]) {
        for (slots[1] = 0; slots[1] < 4; ++slots[1]) {
            for (slots[2] = 0; slots[2] < 3; ++slots[2]) {
                for (slots[3] = 0; slots[3] < 2; ++slots[3]) {
                    SCOPED_TRACE("slot draws " + std::to_string(slots[0]) + std::to_string(slots[1]) +
                                 std::to_string(slots[2]) + std::to_string(slots[3]));
                    Classroom c({.random = std::make_unique<platform::ScriptedRandom>(
                                     platform::ScriptedRandom::sequence(draws_for(slots)))});
                    // The watch is attached before the scene is loaded, so that it is there for
                    // everything the classroom does from the start. The other tests keep the same
                    // order.
                    RoundWatch watch(c.engine);
                    c.load();
                    c.choose();
                    c.reveal(1);
                    EXPECT_FALSE(watch.hinted_bubble()) << "nothing is marked before an answer";
                    // The reference is taken before the tap, so that the address can later tell
                    // this bubble from the marked one and find its place in the row.
                    GameObject& miss = c.bubble(1, false);
                    c.tap(miss);
                    const std::optional<Hint>& hint = watch.hinted_bubble();
                    // A failed ASSERT ends the whole test and not just this arrangement, which
                    // keeps the dereferences below away from an empty hint.
                    ASSERT_TRUE(hint);
                    const GameObject* marked = hint->object.get();
                    ASSERT_NE(marked, nullptr);
                    EXPECT_EQ(marked->tag(), "TrueAnswer");
                    EXPECT_NE(marked, &miss);
                    // hint->bubble counts from 1 and handles() from 0: a hint on bubble 3 has to
                    // be the object at index 2.
                    EXPECT_EQ(marked, c.g().Bubbles1.handles()[static_cast<std::size_t>(hint->bubble - 1)].get())
                        << "the bubble number is its place in the question's group";
                    EXPECT_EQ(hint->question, 1);
                    EXPECT_EQ(hint->answer, right_answer_of_question_1(c));
                    EXPECT_EQ(c.object(marked->name()).child(0).require_component<platform::Text3D>().text(),
                              hint->answer);
                    // The row a view draws once the game has hidden the bubbles.
                    for (int k = 1; k <= 5; ++k) {
                        // The hint's row keeps the texts by position, so all five are compared
                        // while the bubbles still carry them.
                        const GameObject& b = *c.g().Bubbles1.handles()[static_cast<std::size_t>(k - 1)].get();
                        EXPECT_EQ(hint->row[static_cast<std::size_t>(k - 1)],
                                  b.child(0).require_component<platform::Text3D>().text());
                        // The tapped bubble is recognised by its address and not by its text, so
                        // the check of hint->tapped does not depend on what the answers say.
                        if (&b == &miss) {
                            EXPECT_EQ(hint->tapped, k);
                        }
                    }
                    EXPECT_NE(hint->tapped, hint->bubble);
                    // With the right answer fixed on one bubble, the other four can lie in 4 x 3 x
                    // 2 x 1 = 24 ways, so the full walk has to count 24 for each of the five
                    // numbers.
                    ++marked_on[hint->bubble];
                }
            }
        }
    }
    // A mark that stuck to one place would be right in 24 arrangements only.
    EXPECT_EQ(marked_on, (std::map<int, int>{{1, 24}, {2, 24}, {3, 24}, {4, 24}, {5, 24}}));
}

// Every step plays its answers in a fresh classroom and then looks once at the mark, so a step
// shows the state at its end and not what was marked on the way.
TEST(Hint, TheMarkLastsFromTheMissToTheSkipAndOnlyWithHintsOn) {
    struct Step {
        const char* name;
        bool hints;
        std::vector<bool> answers; ///< questions 1, 2, … answered right (true) or wrong
        bool skip_after_last;
        int marked_question; ///< 0: no mark
    };
    const Step steps[] = {
        {"a right answer marks nothing", true, {true}, false, 0},
        {"a miss marks its question", true, {false}, false, 1},
        {"the skip takes the mark away", true, {false}, true, 0},
        {"a miss after a skip marks the new question", true, {false, false}, false, 2},
        {"a right answer after a marked miss marks nothing", true, {false, true}, false, 0},
        {"with hints off a miss marks nothing", false, {false}, false, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The seed is the same for all steps: they differ only in their answers, the closing skip
        // and the hints flag.
        Classroom c({.seed = 4});
        RoundWatch watch(c.engine, {.hints = s.hints});
        c.load();
        c.choose();
        // k counts from 0 and questions from 1. For {false, true}, question 1 is missed, then the
        // turn k = 1 skips and answers question 2 right; the expected mark is 0, because the first
        // one went with the skip.
        for (std::size_t k = 0; k < s.answers.size(); ++k) {
            // A skip comes between two answers and not after the last one, so skip_after_last
            // alone decides whether the final mark is still up.
            if (k > 0) {
                c.skip();
            }
            c.answer(static_cast<int>(k + 1), s.answers[k]);
            c.run_for(1.5);
        }
        if (s.skip_after_last) {
            c.skip();
        }
        const std::optional<Hint>& hint = watch.hinted_bubble();
        // No mark is read as question 0, which is no question's number, so one comparison covers
        // both whether there is a mark and which question it belongs to.
        EXPECT_EQ(hint ? hint->question : 0, s.marked_question);
        if (hint) {
            EXPECT_EQ(hint->object.get()->tag(), "TrueAnswer");
        }
    }
}

TEST(Hint, HintsFollowThePlayersChoiceFromTheNextMissOn) {
    // Hints on at start; the player turns them off in the settings panel after question 1's
    // mark, and back on after question 2.
    auto choices = std::make_shared<scenes::ChoicesBox>();
    // The box hands out and takes back a whole PlayerChoices, so the current one is read first and
    // only hints is changed; setting a new one would reset the player's other choices.
    const auto hints = [&choices](bool on) {
        scenes::PlayerChoices c = choices->get();
        c.hints = on;
        choices->set(c);
    };
    Classroom c({.seed = 4});
    // The watch and the test share one box, so a change made through the lambda reaches the watch
    // without a call to it.
    RoundWatch watch(c.engine, {.hints = true, .choices = choices});
    c.load();
    c.choose();
    c.answer(1, false);
    c.run_for(1.5);
    ASSERT_TRUE(watch.hinted_bubble());
    EXPECT_EQ(watch.hinted_bubble()->question, 1);
    // The mark of question 1 is still up when the choice changes. The test looks again only after
    // the next miss, so it does not settle what happens to a mark already showing.
    hints(false);
    c.skip();
    c.answer(2, false);
    c.run_for(1.5);
    EXPECT_FALSE(watch.hinted_bubble()) << "hints turned off: the next miss marks nothing";
    hints(true);
    c.skip();
    c.answer(3, false);
    c.run_for(1.5);
    ASSERT_TRUE(watch.hinted_bubble());
    EXPECT_EQ(watch.hinted_bubble()->question, 3);
}

// There is no skip after the seventh question, so the usual end of a mark does not come; leaving
// the classroom has to clear it instead.
TEST(Hint, AMissOnTheLastQuestionStaysMarkedOnTheEndPanelUntilTheClassroomIsLeft) {
    Classroom c({.seed = 2});
    RoundWatch watch(c.engine);
    c.load();
    c.play_round({true, true, true, true, true, true, false});
    ASSERT_TRUE(watch.hinted_bubble());
    EXPECT_EQ(watch.hinted_bubble()->question, 7);
    // Time alone must not take the mark down: three more seconds pass and it is still there.
    c.run_for(3.0);
    EXPECT_TRUE(watch.hinted_bubble());
    c.press("WinRestart");
    // The press needs a frame to take effect, so the mark is looked at after the tick.
    c.tick();
    EXPECT_FALSE(watch.hinted_bubble());
}

// The watch knows the round's objects by id: another object that only shares the name of a
// bubble on show, of the question's group or of the skip panel is none of them, whatever it does.
TEST(Hint, AnObjectThatSharesTheNameOfOneOfTheRoundsIsNotIt) {
    struct Case {
        const char* name;
        /// Makes a namesake and has it do what the real object does; the watch must not hear it.
        std::function<void(Classroom&)> namesake_acts;
        std::function<void(Classroom&, const RoundWatch&)> check;
    };
    // The name lookup must still find the round's own object after the namesake is made, which the
    // comparison of ids confirms; otherwise the checks that follow would act on the wrong one.
    const auto namesake = [](Classroom& c, const std::string& name) -> GameObject& {
        GameObject& o = c.engine.create_object(name);
        EXPECT_NE(o.id(), c.object(name).id());
        return o;
    };
    // The lambdas that create namesakes capture the helper above by reference, so the table can be
    // used only inside this test.
    const Case cases[] = {
        {"a tap on a namesake of a bubble on show answers nothing",
         [&](Classroom& c) {
             c.reveal(1);
             // The name borrowed is that of a wrong bubble, so a watch that went by names would
             // write a missed row and put up a mark; the check looks for both.
             c.tap(namesake(c, c.bubble(1, false).name()));
         },
         [](Classroom& c, const RoundWatch& watch) {
             EXPECT_TRUE(watch.rows().empty());
             EXPECT_FALSE(watch.hinted_bubble());
             // A tap on the real bubble afterwards must still make the first and only row, which
             // shows that the namesake did not use up the question.
             c.tap(c.bubble(1, true));
             ASSERT_EQ(watch.rows().size(), 1u);
             EXPECT_TRUE(watch.rows()[0].correct);
         }},
        {"a namesake of the question's group shown later does not restart its clock",
         [&](Classroom& c) {
             c.reveal(1);
             // The second of waiting separates the two starting points: a clock restarted by the
             // namesake would give a time about one second shorter than the expected one.
             c.run_for(1.0);
             GameObject& group = namesake(c, scenes::names::bubbles(1));
             // The namesake is hidden first, so that showing it is a real change from hidden to
             // shown, as when the question's own group appears.
             group.set_active(false);
             group.set_active(true);
         },
         [](Classroom& c, const RoundWatch& watch) {
             GameObject& right = c.bubble(1, true);
             c.tap(right);
             ASSERT_EQ(watch.rows().size(), 1u);
             EXPECT_EQ(watch.rows()[0].seconds,
                       c.time_of("tapped " + right.name()) - c.time_of("activated Bubbles 1"));
         }},
        {"a reset of a namesake of the skip panel leaves the mark up",
         [&](Classroom& c) {
             c.answer(1, false);
             // The smallest controller that serves here: one idle state and the reset trigger, so
             // that the namesake can be sent the same trigger as the skip panel.
             auto controller = std::make_shared<platform::AnimatorController>();
             controller->states = {{"idle", nullptr, ""}};
             controller->triggers = {std::string(scenes::triggers::kReset)};
             namesake(c, "SkipPanel")
                 .add_component<platform::Animator>(controller)
                 .set_trigger(scenes::triggers::kReset);
         },
         [](Classroom& c, const RoundWatch& watch) {
             ASSERT_TRUE(watch.hinted_bubble());
             EXPECT_EQ(watch.hinted_bubble()->question, 1);
             c.run_for(1.5);
             // The real skip comes last, to show that the watch still listens to the round's own
             // panel after ignoring the namesake.
             c.skip();
             EXPECT_FALSE(watch.hinted_bubble()) << "the skip panel's own reset takes it down";
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Classroom c({.seed = 6});
        RoundWatch watch(c.engine);
        c.load();
        c.choose();
        // The order matters: check expects the state that namesake_acts leaves behind, such as a
        // question already revealed or already missed.
        k.namesake_acts(c);
        k.check(c, watch);
    }
}

// ---------------------------------------------------------------------------------------------
// The review
// ---------------------------------------------------------------------------------------------

/// The rows of every round in `effects`, read from the journal alone: the question texts the
/// panels were given, the answer and tag each bubble got in the fill, the reveal of each
/// question's bubbles, the tap and the tag the game logged for it.
std::vector<std::vector<ReviewRow>> rows_from_journal(const std::vector<Effect>& effects) {
    // One pass in journal order. The maps hold the latest value seen for each question or bubble,
    // so a later round writes over the earlier one's texts and times, and a tap joins whatever is
    // current at that moment.
    std::vector<std::vector<ReviewRow>> rounds;
    std::map<int, std::string> questions;
    std::map<std::string, std::string> shown; // bubble → answer
    std::map<int, std::string> right;
    std::map<int, double> revealed;
    std::string last_answer;
    std::vector<ReviewRow> round;
    // stoi reads the digits after the prefix and stops at the first other character, so "Bubbles
    // 4" gives 4. A name with no number there makes it throw, which fails the test.
    const auto question_of = [](const std::string& name, const std::string& prefix) {
        return std::stoi(name.substr(prefix.size()));
    };
    for (std::size_t k = 0; k < effects.size(); ++k) {
        const Effect& e = effects[k];
        if (e.kind == EffectKind::SceneLoaded) {
            // A load starts a new round, so the rows of one left half way are dropped here.
            round.clear();
        } else if (e.kind == EffectKind::TextSet && e.subject.starts_with("Question ")) {
            questions[question_of(e.subject, "Question ")] = e.detail;
        } else if (e.kind == EffectKind::TextSet && e.subject == "Answer") {
            last_answer = e.detail;
        } else if (e.kind == EffectKind::TagSet) {
            // A tag belongs to the answer text set just before it. This relies on the fill writing
            // a bubble's text first and its tag second; the other way round, each bubble would get
            // its neighbour's answer.
            shown[e.subject] = last_answer;
            if (e.detail == "TrueAnswer") {
                right[question_of(e.subject, "Bubble ")] = last_answer;
            }
        } else if (e.kind == EffectKind::ObjectActivated && e.subject.starts_with("Bubbles ")) {
            revealed[question_of(e.subject, "Bubbles ")] = e.time;
        } else if (e.kind == EffectKind::Tapped) {
            const int q = question_of(e.subject, "Bubble ");
            // Whether the answer was right is taken from the tag the game logged and not from
            // comparing texts. at() throws if the tap is the journal's last effect, instead of
            // reading past the end.
            const Effect& logged = effects.at(k + 1);
            EXPECT_EQ(logged.kind, EffectKind::LogLine) << "the tap handler logs the tag first";
            round.push_back({q, questions[q], shown[e.subject], right[q],
                             logged.detail == "TrueAnswer", e.time - revealed[q]});
            // The rows are not cleared here but at the next load. An eighth tap would make the
            // size 8, so a round cannot be added twice.
            if (round.size() == 7) {
                rounds.push_back(round);
            }
        }
    }
    return rounds;
}

// An engine set up without the classroom fixture. The constructor registers the scenes but loads
// none, so a test can attach its journal and watch first and then load.
struct Headless {
    explicit Headless(std::uint64_t seed) {
        engine.set_log_sink(std::make_unique<platform::NullLogSink>());
        engine.set_random(std::make_unique<platform::SeededRandom>(seed));
        engine.set_prefs(std::make_unique<platform::MemoryPrefsStore>());
#if QUILLON_HAS_BULLET_WORLD
        // Without Bullet in the build the engine keeps the physics it starts with.
        engine.set_physics(std::make_unique<platform::BulletWorld>());
#endif
        scenes::register_all(engine);
    }
    platform::Engine engine;
};

TEST(Review, TheRowsOfSeededRoundsAreWhatTheJournalSays) {
    for (const std::uint64_t seed : {1u, 9u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Headless h(seed);
        // The recorder and the watch are both in place before the load; a recorder added later
        // would miss the texts and tags that the expected rows are built from.
        platform::JournalRecorder journal(h.engine.journal());
        RoundWatch watch(h.engine);
        std::vector<RoundReview> reviewed;
        // Each finished round is copied when it is reported, since last_round() gives only the
        // latest one.
        watch.on_round_end([&](const RoundReview& r) { reviewed.push_back(r); });
        h.engine.load_scene(scenes::kClassroom);
        const auto summaries = app::autoplay(
            h.engine, {.rounds = 4, .quiz = app::QuizChoice::Cycle, .answers = app::AnswerChoice::Random,
                       .seed = seed, .rewards_every = 3});

        const auto expected = rows_from_journal(journal.effects());
        // Both counts are asserted first because the loop indexes the two lists side by side.
        ASSERT_EQ(expected.size(), 4u);
        ASSERT_EQ(reviewed.size(), 4u);
        for (std::size_t r = 0; r < reviewed.size(); ++r) {
            SCOPED_TRACE(app::format_summary(summaries[r]));
            EXPECT_EQ(reviewed[r].rows, expected[r]);
            EXPECT_EQ(reviewed[r].quiz, summaries[r].quiz);
            EXPECT_EQ(reviewed[r].score(), summaries[r].score);
            EXPECT_EQ(reviewed[r].won(), summaries[r].win);
            for (const ReviewRow& row : reviewed[r].rows) {
                EXPECT_GT(row.seconds, 0.0) << "question " << row.number;
                EXPECT_FALSE(row.question.empty());
            }
        }
        // The round still held by the watch must be the fourth, the last one in the journal.
        ASSERT_NE(watch.last_round(), nullptr);
        EXPECT_EQ(watch.last_round()->rows, expected.back());
    }
}

// The round's quiz is the one the player chose, as the classroom's controller drew it, and it
// is a quiz the record keeps.
TEST(Review, TheRoundsQuizIsTheOneTheClassroomDrewItFrom) {
    struct Case {
        const char* button;
        const char* quiz;
        // A plain function pointer: the table's lambdas capture nothing and spell out the base
        // class as their return type, so all three fit although they read different members.
        const game::QuizBase* (*component)(const game::Gmanager&);
    };
    const Case cases[] = {
        {"MathButton", "math", [](const game::Gmanager& g) -> const game::QuizBase* { return &*g._MathQuiz; }},
        {"CapitalsButton", "capitals", [](const game::Gmanager& g) -> const game::QuizBase* { return &*g._GeoQuiz; }},
        {"CountriesButton", "countries",
         [](const game::Gmanager& g) -> const game::QuizBase* { return &*g._CountriesQuiz; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.button);
        Classroom c({.seed = 8});
        RoundWatch watch(c.engine);
        // The store is new for each quiz, so played has to be exactly 1 at the end, whichever
        // quizzes came before.
        app::MemoryRecordStore record;
        app::keep_records(watch, record);
        c.load();
        EXPECT_EQ(c.g().chosen_quiz(), nullptr) << "no quiz before the choice";
        c.play_round({true, false, true, true, false, true, true}, k.button);
        // Compares addresses: the controller must have chosen this very component, not just one of
        // the same kind.
        EXPECT_EQ(c.g().chosen_quiz(), k.component(c.g()));
        ASSERT_NE(watch.last_round(), nullptr);
        EXPECT_EQ(watch.last_round()->quiz, k.quiz);
        // at() throws when the record has no entry under that name, so a quiz name the record does
        // not keep fails here.
        EXPECT_EQ(record.record().at(k.quiz).played, 1);
    }
}

TEST(Review, TheTimeRunsFromTheRevealToTheTap) {
    Classroom c({.seed = 3});
    RoundWatch watch(c.engine);
    c.load();
    c.choose();
    c.reveal(1);
    c.run_for(2.0);
    GameObject& right = c.bubble(1, true);
    c.tap(right);
    ASSERT_EQ(watch.rows().size(), 1u);
    const double seconds = c.time_of("tapped " + right.name()) - c.time_of("activated Bubbles 1");
    // Exact equality is meant: the row's time must be the difference of the same two journal
    // times. Only the comparison with 2.0 seconds plus a frame needs a tolerance.
    EXPECT_EQ(watch.rows()[0].seconds, seconds);
    EXPECT_NEAR(seconds, 2.0 + classroom_test::kFrame, 1e-6) << "the tap lands in the next frame";
    EXPECT_TRUE(watch.rows()[0].correct);
    EXPECT_EQ(watch.rows()[0].given, watch.rows()[0].right);
}

TEST(Review, ARoundLeftHalfWayIsDroppedAndNotReported) {
    Classroom c({.seed = 5});
    RoundWatch watch(c.engine);
    int ended = 0;
    watch.on_round_end([&](const RoundReview&) { ++ended; });
    c.load();
    c.choose();
    // Each of the three misses is followed by a skip, so three rows are collected and four
    // questions are still open when the round is left.
    for (int q = 1; q <= 3; ++q) {
        c.answer(q, false);
        c.run_for(1.5);
        c.skip();
    }
    EXPECT_EQ(watch.rows().size(), 3u);
    c.press("UI_restart"); // offered from the third miss on
    c.tick();
    EXPECT_TRUE(watch.rows().empty());
    EXPECT_EQ(watch.last_round(), nullptr);
    EXPECT_EQ(ended, 0);
    // Seven new misses must bring exactly one report with a score of 0, which shows that the watch
    // begins again after a dropped round.
    c.play_round({false, false, false, false, false, false, false});
    EXPECT_EQ(ended, 1);
    ASSERT_NE(watch.last_round(), nullptr);
    EXPECT_EQ(watch.last_round()->score(), 0);
}

TEST(Review, EachRowIsOneLineInTheDocumentedFormat) {
    struct Row {
        const char* name;
        ReviewRow row;
        const char* line;
    };
    // The seconds are rounded to two decimals and padded: 1.516666 gives 1.52 and 12.0 gives
    // 12.00. Inside the quotes a line break, a quote and a backslash are written as escapes, while
    // the bytes of a UTF-8 letter stay as they are.
    const Row rows[] = {
        {"a miss", {3, "5 - 2 =", "4", "3", false, 1.516666},
         "  question 3: wrong, 1.52 s, \"5 - 2 =\" answered \"4\", right answer \"3\""},
        {"a right answer", {7, "2 + 7 x 4 - 3 =", "27", "27", true, 0.5},
         "  question 7: right, 0.50 s, \"2 + 7 x 4 - 3 =\" answered \"27\", right answer \"27\""},
        {"a broken name stays on one line",
         {2, "Ottawa is the capital of which country?", "New\nZealand", "Canada", false, 12.0},
         "  question 2: wrong, 12.00 s, \"Ottawa is the capital of which country?\" answered "
         "\"New\\nZealand\", right answer \"Canada\""},
        {"quotes and UTF-8", {1, "Say \"hi\"", "Côte d'Ivoire", "x\\y", false, 0},
         "  question 1: wrong, 0.00 s, \"Say \\\"hi\\\"\" answered \"Côte d'Ivoire\", right answer "
         "\"x\\\\y\""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(app::format_review_row(r.row), r.line);
    }
}

// ---------------------------------------------------------------------------------------------
// Watching changes nothing
// ---------------------------------------------------------------------------------------------

std::string read_file(const char* path) {
    // A file that cannot be opened gives an empty string and no error, so the caller has to check
    // for that. Binary mode keeps the bytes from being translated.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The journal of a round played with a watch and a record attached is compared with the kept
// transcript. Both seeds are 1, so draws and answers repeat from run to run; another seed would
// play another round.
TEST(Review, WatchingAndKeepingTheRecordLeaveTheGoldenRoundAsKept) {
    Headless h(1);
    platform::JournalRecorder journal(h.engine.journal());
    RoundWatch watch(h.engine);
    app::MemoryRecordStore record;
    app::keep_records(watch, record);
    h.engine.load_scene(scenes::kClassroom);
    app::autoplay(h.engine, {.rounds = 1, .quiz = app::QuizChoice::Math,
                             .answers = app::AnswerChoice::Random, .seed = 1});
    // Shows that the watch and the record were really at work; otherwise an unchanged journal
    // would prove nothing.
    EXPECT_EQ(record.record().at("math").played, 1);
    const std::string golden = read_file(QUILLON_GOLDEN_DIR "/classroom_round.golden.txt");
    ASSERT_FALSE(golden.empty());
    // The comparison sits inside EXPECT_TRUE so that a failure prints the one sentence; EXPECT_EQ
    // would print both transcripts.
    EXPECT_TRUE(journal.transcript() == golden) << "the watched round's journal differs from the kept one";
}

} // namespace
