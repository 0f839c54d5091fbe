/*
 * Turns four kinds of journal effect into the rows of a quiz round. A scene load rereads the board
 * and clears the round's state, an activated group stamps its question's start time, and a tap is
 * looked up on that board to build a row and perhaps a hint. Once the rows number kQuestions, a
 * sorted copy becomes the last round and goes to the callbacks. The two free functions at the end
 * turn a review and its rows into text.
 */
#include "app/model/round_review.hpp"

#include "classroom/gmanager.hpp"
#include "platform/journal.hpp"
#include "platform/ui.hpp"
#include "quiz/lesson_quiz.hpp"
#include "scenes/scene_names.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace app {

namespace {

using platform::EffectKind;
using platform::GameObject;
using platform::ObjectId;

/// The tag the game judges a right answer by.
constexpr std::string_view kRightTag = scenes::tags::kRightAnswer;
/// The skip panel's trigger that the skip sets, and only the skip.
constexpr std::string_view kSkipTrigger = scenes::triggers::kReset;

} // namespace

int RoundReview::score() const {
    return static_cast<int>(std::count_if(rows.begin(), rows.end(),
                                          [](const ReviewRow& r) { return r.correct; }));
}

bool RoundReview::won() const { return game::wins_round(score()); }

RoundWatch::RoundWatch(platform::Engine& engine, RoundWatchOptions options)
    : engine_(engine), options_(options) {
    // Only the moments it watches: the strings of the rest are never built for it.
    listener_ = engine_.journal().subscribe(
        [this](const platform::Effect& e) { heard(e); },
        {EffectKind::SceneLoaded, EffectKind::ObjectActivated, EffectKind::Tapped,
         EffectKind::TriggerSet});
    scene_loaded(); // a watch made after the load still knows the classroom
}

// The subscribed lambda holds `this`, so the subscription has to end before the members it uses
// are destroyed.
RoundWatch::~RoundWatch() { engine_.journal().unsubscribe(listener_); }

void RoundWatch::heard(const platform::Effect& effect) {
    switch (effect.kind) {
    case EffectKind::SceneLoaded:
        scene_loaded();
        break;
    case EffectKind::ObjectActivated:
        bubbles_revealed(effect.object, effect.time);
        break;
    case EffectKind::Tapped:
        bubble_tapped(effect.object, effect.time);
        break;
    case EffectKind::TriggerSet:
        // Another trigger on the same panel leaves the hint up. The hint is tested first, so
        // nothing is compared when there is none to clear.
        if (hint_ && board_.skip_panel.assigned() && effect.object == board_.skip_panel.id() &&
            effect.detail == kSkipTrigger) {
            hint_.reset();
        }
        break;
    default:
        break;
    }
}

void RoundWatch::scene_loaded() {
    revealed_at_ = {};
    rows_.clear();
    hint_.reset();
    board_ = ClassroomBoard::read(engine_);
}

void RoundWatch::bubbles_revealed(ObjectId group, double time) {
    if (const auto q = board_.find_group(group)) {
        // A second activation of the same group overwrites the time, so the seconds count from the
        // latest reveal.
        revealed_at_[*q] = time;
    }
}

void RoundWatch::bubble_tapped(ObjectId bubble, double time) {
    const game::Gmanager* g = board_.gmanager.get();
    const auto found = board_.find_bubble(bubble);
    if (g == nullptr || !found) {
        return;
    }
    const auto [q, k] = *found;
    const GameObject& tapped = *board_.bubbles[q][k].get();

    // The question's row of bubbles as it stands at the tap, and the one tagged right.
    Hint hint;
    // The board counts from 0 and the hint from 1: q = 2, k = 4 is question 3, bubble 5.
    hint.question = static_cast<int>(q + 1);
    hint.tapped = static_cast<int>(k + 1);
    for (std::size_t r = 0; r < kBubbles; ++r) {
        if (GameObject* b = board_.bubbles[q][r].get()) {
            hint.row[r] = shown_answer(*b);
            // The first bubble tagged right is kept; a later one only adds its text to the row. A
            // missing bubble leaves its slot an empty string.
            if (b->tag() == kRightTag && !hint.object.assigned()) {
                hint.bubble = static_cast<int>(r + 1);
                hint.object = *b;
                hint.answer = hint.row[r];
            }
        }
    }

    ReviewRow row;
    row.number = hint.question;
    const game::TextList& questions = g->drawn_questions();
    if (questions && q < questions->size()) {
        row.question = (*questions)[q];
    }
    row.given = shown_answer(tapped);
    row.right = hint.answer;
    row.correct = tapped.tag() == kRightTag;
    // Revealed at 12.50 and tapped at 14.02 gives 1.52; a tap with no recorded reveal gives 0.0.
    row.seconds = revealed_at_[q] ? time - *revealed_at_[q] : 0.0;
    if (const game::LessonBank* lesson = board_.lesson()) {
        for (std::size_t n = 0; n < lesson->questions.size() && n < lesson->notes.size(); ++n) {
            // Matched by text because q is the place in the drawn round, not in the lesson. If a
            // text occurs twice, the later note wins.
            if (lesson->questions[n].Question == row.question) {
                row.note = lesson->notes[n];
            }
        }
    }

    const bool hints = options_.choices ? options_.choices->get().hints : options_.hints;
    if (!row.correct && hints && hint.object.assigned()) {
        // The row took its own copy of the answer above, so the hint can be moved out here.
        hint_ = std::move(hint);
    } else {
        hint_.reset();
    }
    rows_.push_back(std::move(row));
    // The rows only grow until a scene load clears them, so the equality holds once per round.
    if (rows_.size() == kQuestions) {
        round_ended();
    }
}

void RoundWatch::round_ended() {
    RoundReview review;
    review.quiz = board_.quiz();
    if (const game::LessonBank* lesson = board_.lesson()) {
        review.title = lesson->title;
    }
    review.rows = rows_;
    // Only the copy is sorted: rows() promises the order of answering.
    std::sort(review.rows.begin(), review.rows.end(),
              [](const ReviewRow& a, const ReviewRow& b) { return a.number < b.number; });
    // Stored before the callbacks run, so last_round() already gives this round inside them. A
    // callback must not add another one, as growing the vector would invalidate the loop's
    // iterators.
    last_ = std::move(review);
    for (const auto& callback : on_round_end_) {
        callback(*last_);
    }
}

std::string review_title(const RoundReview& round) {
    if (!round.title.empty()) {
        return round.title;
    }
    if (round.quiz.empty()) {
        return "Quiz";
    }
    std::string name = round.quiz;
    // The empty case has returned above, so name[0] exists. toupper is undefined for most negative
    // values, hence the cast through unsigned char.
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

std::string format_review_row(const ReviewRow& row) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", row.seconds);
    return "  question " + std::to_string(row.number) + ": " + (row.correct ? "right" : "wrong") +
           ", " + seconds + " s, " + platform::quoted(row.question) + " answered " + platform::quoted(row.given) +
           ", right answer " + platform::quoted(row.right) +
           (row.note.empty() ? "" : ", note " + platform::quoted(row.note));
}

} // namespace app
