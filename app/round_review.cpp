#include "app/round_review.hpp"

#include "classroom/gmanager.hpp"
#include "platform/journal.hpp"
#include "platform/ui.hpp"
#include "quiz/countries_quiz.hpp"
#include "quiz/geography_quiz.hpp"
#include "quiz/math_quiz.hpp"
#include "scenes/scene_names.hpp"

#include <algorithm>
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

/// The first Gmanager in the scene, depth first: the classroom's controller, or null elsewhere.
game::Gmanager* find_gmanager(const GameObject& object) {
    if (auto* g = object.get_component<game::Gmanager>()) {
        return g;
    }
    for (const GameObject* child : object.children()) {
        if (auto* g = find_gmanager(*child)) {
            return g;
        }
    }
    return nullptr;
}

/// What a bubble shows: the 3D text on its first child, or "" when it has none.
std::string shown_answer(const GameObject& bubble) {
    if (bubble.child_count() == 0) {
        return {};
    }
    const auto* text = bubble.child(0).get_component<platform::Text3D>();
    return text != nullptr ? text->text() : std::string{};
}

/// The name the record keeps the quiz of the classroom's round under ("math", "capitals",
/// "countries"), or "" before a quiz is chosen.
std::string_view quiz_name(const game::Gmanager& g) {
    const game::QuizBase* quiz = g.chosen_quiz();
    if (dynamic_cast<const game::MathQuiz*>(quiz) != nullptr) {
        return "math";
    }
    if (dynamic_cast<const game::GeographyQuiz*>(quiz) != nullptr) {
        return "capitals";
    }
    if (dynamic_cast<const game::CountriesQuiz*>(quiz) != nullptr) {
        return "countries";
    }
    return {};
}

} // namespace

int RoundReview::score() const {
    return static_cast<int>(std::count_if(rows.begin(), rows.end(),
                                          [](const ReviewRow& r) { return r.correct; }));
}

bool RoundReview::won() const { return score() >= game::kWinningScore; }

RoundWatch::RoundWatch(platform::Engine& engine, RoundWatchOptions options)
    : engine_(engine), options_(options) {
    // Only the moments it watches: the strings of the rest are never built for it.
    listener_ = engine_.journal().subscribe(
        [this](const platform::Effect& e) { heard(e); },
        {EffectKind::SceneLoaded, EffectKind::ObjectActivated, EffectKind::Tapped,
         EffectKind::TriggerSet});
    scene_loaded(); // a watch made after the load still knows the classroom
}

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
        if (hint_ && skip_panel_.assigned() && effect.object == skip_panel_.id() &&
            effect.detail == kSkipTrigger) {
            hint_.reset();
        }
        break;
    default:
        break;
    }
}

void RoundWatch::scene_loaded() {
    gmanager_ = {};
    groups_ = {};
    bubbles_ = {};
    skip_panel_ = {};
    revealed_at_ = {};
    rows_.clear();
    hint_.reset();
    game::Gmanager* g = nullptr;
    for (const GameObject* root : engine_.roots()) {
        if ((g = find_gmanager(*root)) != nullptr) {
            break;
        }
    }
    if (g == nullptr) {
        return;
    }
    // The classroom's own lists, as the scene assigned them; a short one leaves its questions
    // unwatched rather than guessed.
    const std::array<const platform::RefList<GameObject> game::Gmanager::*, kQuestions> lists = {
        &game::Gmanager::Bubbles1, &game::Gmanager::Bubbles2, &game::Gmanager::Bubbles3,
        &game::Gmanager::Bubbles4, &game::Gmanager::Bubbles5, &game::Gmanager::Bubbles6,
        &game::Gmanager::Bubbles7};
    gmanager_ = *g;
    const auto& groups = g->Bubbles.handles();
    for (std::size_t q = 0; q < kQuestions && q < groups.size(); ++q) {
        groups_[q] = groups[q];
        const auto& bubbles = (g->*lists[q]).handles();
        std::copy_n(bubbles.begin(), std::min(bubbles.size(), kBubbles), bubbles_[q].begin());
    }
    skip_panel_ = g->SkipPanel.handle();
}

void RoundWatch::bubbles_revealed(ObjectId group, double time) {
    for (std::size_t q = 0; q < kQuestions; ++q) {
        if (groups_[q].assigned() && groups_[q].id() == group) {
            revealed_at_[q] = time;
            return;
        }
    }
}

std::optional<std::pair<std::size_t, std::size_t>> RoundWatch::find_bubble(ObjectId bubble) const {
    for (std::size_t q = 0; q < kQuestions; ++q) {
        for (std::size_t k = 0; k < kBubbles; ++k) {
            if (bubbles_[q][k].assigned() && bubbles_[q][k].id() == bubble) {
                return std::pair{q, k};
            }
        }
    }
    return std::nullopt;
}

void RoundWatch::bubble_tapped(ObjectId bubble, double time) {
    const game::Gmanager* g = gmanager_.get();
    const auto found = find_bubble(bubble);
    if (g == nullptr || !found) {
        return;
    }
    const auto [q, k] = *found;
    const GameObject& tapped = *bubbles_[q][k].get();

    // The question's row of bubbles as it stands at the tap, and the one tagged right.
    Hint hint;
    hint.question = static_cast<int>(q + 1);
    hint.tapped = static_cast<int>(k + 1);
    for (std::size_t r = 0; r < kBubbles; ++r) {
        if (GameObject* b = bubbles_[q][r].get()) {
            hint.row[r] = shown_answer(*b);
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
    row.seconds = revealed_at_[q] ? time - *revealed_at_[q] : 0.0;

    if (!row.correct && options_.hints && hint.object.assigned()) {
        hint_ = std::move(hint);
    } else {
        hint_.reset();
    }
    rows_.push_back(std::move(row));
    if (rows_.size() == kQuestions) {
        round_ended();
    }
}

void RoundWatch::round_ended() {
    RoundReview review;
    if (const game::Gmanager* g = gmanager_.get()) {
        review.quiz = quiz_name(*g);
    }
    review.rows = rows_;
    std::sort(review.rows.begin(), review.rows.end(),
              [](const ReviewRow& a, const ReviewRow& b) { return a.number < b.number; });
    last_ = std::move(review);
    for (const auto& callback : on_round_end_) {
        callback(*last_);
    }
}

std::string format_review_row(const ReviewRow& row) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", row.seconds);
    return "  question " + std::to_string(row.number) + ": " + (row.correct ? "right" : "wrong") +
           ", " + seconds + " s, " + platform::quoted(row.question) + " answered " + platform::quoted(row.given) +
           ", right answer " + platform::quoted(row.right);
}

} // namespace app
