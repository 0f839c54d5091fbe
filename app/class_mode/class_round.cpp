/*
 * Runs a class's quiz round as a state machine that frame() steps. A question opens in ask(),
 * collects answers through take(), and ends in close(), which fixes the class's key, adds up
 * points and sends each pupil their result. The class's tap may then wait several frames in
 * pending_tap_ until give_tap() finds its bubble ready. asked_, open_ and pending_tap_ hold the
 * progress, and send_podium() ends the round. Messages to phones are built here as JSON text,
 * while fill_view() copies the state into the view for the big screen.
 */
#include "app/class_mode/class_round.hpp"

#include "app/class_mode/results_file.hpp"

#include <algorithm>
#include <cmath>

namespace class_mode {

namespace {

constexpr std::size_t kTopFive = 5;
constexpr std::size_t kPodium = 3;

// Questions and keys count from 1, arrays from 0. Passing 0 would wrap to a huge index, so callers
// must first rule out asked_ == 0 and keys outside 1 to 5.
std::size_t at(int one_based) { return static_cast<std::size_t>(one_based - 1); }

/// The five bubbles of `q` on show, by key, or none while any is missing.
std::optional<std::array<const app::ModelBubble*, kKeys>> bubbles_up(const app::FrameModel& m,
                                                                     int q) {
    // The pointers belong to the model, so they are good only while that model is; ask() copies
    // what it needs from them.
    std::array<const app::ModelBubble*, kKeys> by_key{};
    for (const app::ModelBubble* b : m.bubbles_on_show()) {
        if (b->question == q && b->key >= 1 && b->key <= kKeys) {
            by_key[at(b->key)] = b;
        }
    }
    for (const app::ModelBubble* b : by_key) {
        if (b == nullptr) {
            return std::nullopt;
        }
    }
    return by_key;
}

/// A bubble's answer as one line: the bubble breaks a long answer over lines, a phone's button
/// and a spreadsheet's cell wrap it their own way.
std::string one_line(const std::string& text) {
    // Runs of white space shrink to one space and none is kept at either end: " a\n  b " becomes
    // "a b". The check on an empty `out` drops leading space, and the last loop drops the one
    // trailing space that can remain.
    std::string out;
    for (const char c : text) {
        const bool space = c == '\n' || c == '\r' || c == '\t' || c == ' ';
        if (!space) {
            out += c;
        } else if (!out.empty() && out.back() != ' ') {
            out += ' ';
        }
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

} // namespace

int points_for(bool right, double seconds, double answer_time) {
    // Testing the answer time here also keeps the division below from dividing by zero.
    if (!right || answer_time <= 0) {
        return 0;
    }
    const double t = std::clamp(seconds, 0.0, answer_time);
    // With 20 seconds to answer, a right answer after 5 scores 1000 × (1 − 5/40) = 875, and one at
    // 20 seconds scores 500. The clamp keeps a late time from going below that half.
    return static_cast<int>(std::lround(kMostPoints * (1.0 - t / (2.0 * answer_time))));
}

ClassRound::ClassRound(ClassLink& link, platform::RandomSource& random, ClassRoundOptions options,
                       TakenFn on_taken)
    : link_(link), random_(random), options_(std::move(options)), on_taken_(std::move(on_taken)) {
    view_.join_address = options_.join_address;
    view_.room_code = options_.room_code;
}

// The pointer is good only until pupils_ grows, since a push_back may move every pupil.
ClassPupil* ClassRound::pupil(PupilId id) {
    for (ClassPupil& p : pupils_) {
        if (p.id == id) {
            return &p;
        }
    }
    return nullptr;
}

// A pupil who joins when question 3 was the last asked has first_question 4, so this is false for
// them until question 4 is asked.
bool ClassRound::in_question(const ClassPupil& p) const {
    return asked_ != 0 && p.first_question <= asked_;
}

bool ClassRound::tapped(int q) const {
    return q >= 1 && q <= kQuestions && questions_[at(q)].class_key != 0 && pending_tap_ != q;
}

// The order of steps matters: ask, take events, close, tap, podium, view. Events come before the
// closing test, so an answer arriving in the frame where time runs out still counts.
void ClassRound::frame(const app::FrameModel& model, const GiveFn& give) {
    const double now = model.time;
    if (!over()) {
        // A question is asked once its five bubbles are up, before this frame's events: an
        // answer taken in the frame of the reveal was given at once.
        const int next = asked_ + 1;
        if (!open_ && next <= kQuestions && model.moments.bubbles_up == next &&
            bubbles_up(model, next)) {
            ask(next, model);
            revealed_at_ = now;
        }
    }
    // Events are drained after the podium too, so joins and departures are still tracked and
    // reported to on_taken_.
    for (const ClassEvent& event : link_.take_events()) {
        take(event, model.frame, now);
    }
    if (over()) {
        fill_view(now);
        return;
    }
    if (open_) {
        int connected = 0;
        int answered = 0;
        for (const ClassPupil& p : pupils_) {
            if (in_question(p) && p.connected) {
                ++connected;
                answered += p.answers[at(asked_)].has_value() ? 1 : 0;
            }
        }
        // Without `answered > 0`, a class with nobody connected would match 0 with 0 and close the
        // question at once. Pupils who left are counted on neither side, so they hold nobody up.
        const bool everyone = answered > 0 && answered == connected;
        // The small tolerance lets the time count as up when rounding in the clock's sum leaves it
        // a hair short.
        if (end_wait_ || everyone || now - revealed_at_ >= options_.answer_time - 1e-9) {
            close();
        }
    }
    // A request is spent by the frame that sees it, so it cannot cut short a question opened in a
    // later frame.
    end_wait_ = false;
    give_tap(model, give);
    if (end_asked_ || (model.moments.round_end.has_value() && asked_ == kQuestions && !open_ &&
                       pending_tap_ == 0)) {
        // Ending in the middle of a question closes it first, so the answers already taken are
        // scored before the podium is worked out.
        if (open_) {
            close();
            pending_tap_ = 0; // the round ends: no tap for it
        }
        send_podium();
        view_.phase = ClassView::Phase::Podium;
    }
    fill_view(now);
}

// These only set flags; the work happens in the next frame(), which keeps changes to the round at
// frame boundaries.
bool ClassRound::teacher(const app::Command& command) {
    switch (command.kind) {
    case app::Command::Kind::ClassEndWait: end_wait(); return true;
    case app::Command::Kind::ClassEnd: end_round(); return true;
    default: return false;
    }
}

void ClassRound::take(const ClassEvent& event, std::uint64_t frame, double now) {
    bool kept = true;
    if (const auto* j = std::get_if<PupilJoined>(&event)) {
        joined(*j, now);
    } else if (const auto* l = std::get_if<PupilLeft>(&event)) {
        ClassPupil* p = pupil(l->pupil);
        kept = p != nullptr;
        if (p != nullptr) {
            p->connected = false;
        }
    } else if (const auto* a = std::get_if<PupilAnswer>(&event)) {
        kept = answered(*a, now); // only an answer taken goes down
    }
    if (kept && on_taken_) {
        on_taken_(frame, event);
    }
}

void ClassRound::joined(const PupilJoined& e, double now) {
    ClassPupil* p = pupil(e.pupil);
    if (p == nullptr) {
        ClassPupil fresh;
        fresh.id = e.pupil;
        // A name is taken only at a pupil's first join; a later join with the same id finds the
        // old record with its total, streak and answers.
        fresh.name = e.name;
        // Whether a question is open or its tally is up, a newcomer starts at the next one.
        fresh.first_question = asked_ + 1;
        pupils_.push_back(std::move(fresh));
        // Must be looked up after the push_back, which may have moved the pupils.
        p = &pupils_.back();
        view_.names.push_back(p->name);
    }
    p->connected = true;
    if (open_ && in_question(*p) && !p->answers[at(asked_)]) {
        // Back in the middle of a question they were asked: the rest of its time.
        link_.send(p->id, question_message(options_.answer_time - (now - revealed_at_)));
    } else {
        link_.send(p->id, R"({"type":"lobby","pupils":)" + std::to_string(pupils_.size()) + "}");
    }
}

bool ClassRound::answered(const PupilAnswer& e, double now) {
    ClassPupil* p = pupil(e.pupil);
    // open_ is tested before asked_ is used as an index; an open question guarantees that asked_
    // is at least 1.
    if (p == nullptr || !open_ || e.question != asked_ || e.key < 1 || e.key > kKeys ||
        !in_question(*p) || p->answers[at(asked_)]) {
        return false; // a late, a second or a stray answer: the first to the open question counts
    }
    ClassQuestion& q = questions_[at(asked_)];
    GivenAnswer given;
    given.key = e.key;
    given.answer = q.answers[at(e.key)];
    given.right = e.key == q.right_key;
    given.seconds = std::max(0.0, now - revealed_at_);
    given.points = points_for(given.right, given.seconds, options_.answer_time);
    p->answers[at(asked_)] = given;
    q.counts[at(e.key)] += 1;
    std::vector<int>& order = first_choice_order_[at(asked_)];
    // Each key is listed once, when it is first chosen, so class_choice() can settle ties by this
    // order.
    if (std::find(order.begin(), order.end(), e.key) == order.end()) {
        order.push_back(e.key);
    }
    link_.send(p->id, R"({"type":"taken","key":)" + std::to_string(e.key) + "}");
    return true;
}

// Needs all five bubbles on show, as frame() has just checked; otherwise the optional is empty and
// must not be dereferenced.
void ClassRound::ask(int q, const app::FrameModel& model) {
    const auto by_key = *bubbles_up(model, q);
    ClassQuestion& question = questions_[at(q)];
    for (int k = 1; k <= kKeys; ++k) {
        question.answers[at(k)] = one_line(by_key[at(k)]->answer);
        question.colours[at(k)] = by_key[at(k)]->place - 1; // a bubble's colour is its place's
        if (by_key[at(k)]->right) {
            question.right_key = k;
        }
    }
    // asked_ has to be set before the message is built and the pupils are sorted into askers and
    // waiters, because question_message() and in_question() both read it.
    asked_ = q;
    open_ = true;
    view_.phase = ClassView::Phase::Question;
    const std::string message = question_message(options_.answer_time);
    for (const ClassPupil& p : pupils_) {
        if (in_question(p)) {
            link_.send(p.id, message);
        } else {
            link_.send(p.id, R"({"type":"lobby","pupils":)" + std::to_string(pupils_.size()) + "}");
        }
    }
}

std::string ClassRound::question_message(double seconds_left) const {
    const ClassQuestion& q = questions_[at(asked_)];
    std::string m = R"({"type":"question","question":)" + std::to_string(asked_) + R"(,"answers":[)";
    for (int k = 1; k <= kKeys; ++k) {
        m += (k > 1 ? "," : "") + json_quoted(q.answers[at(k)]);
    }
    m += R"(],"colours":[)";
    for (int k = 1; k <= kKeys; ++k) {
        m += (k > 1 ? "," : "") + std::to_string(q.colours[at(k)]);
    }
    // Rounds up, so 13.2 seconds left is sent as 14 and a phone shows 0 only when the time is
    // gone. The tolerance keeps a value a hair over 20 from becoming 21.
    const int seconds = static_cast<int>(std::ceil(std::max(0.0, seconds_left) - 1e-9));
    return m + R"(],"seconds":)" + std::to_string(seconds) + "}";
}

// If keys 1 and 3 have two answers each and 3 was chosen first, the result is 3. Any key with a
// count is in the order list, so the loop finds one whenever somebody answered.
int ClassRound::class_choice() {
    const ClassQuestion& q = questions_[at(asked_)];
    const int most = *std::max_element(q.counts.begin(), q.counts.end());
    if (most > 0) {
        // Of the answers chosen most, the one first chosen.
        for (int key : first_choice_order_[at(asked_)]) {
            if (q.counts[at(key)] == most) {
                return key;
            }
        }
    }
    // Reached only when nobody answered, so the random source is drawn from in that case alone. An
    // extra draw elsewhere would change what a replay gets.
    std::vector<int> wrong;
    for (int k = 1; k <= kKeys; ++k) {
        if (k != q.right_key) {
            wrong.push_back(k);
        }
    }
    return wrong[static_cast<std::size_t>(random_.range(0, static_cast<int>(wrong.size())))];
}

void ClassRound::close() {
    open_ = false;
    ClassQuestion& q = questions_[at(asked_)];
    q.class_key = class_choice();
    pending_tap_ = asked_;
    link_.send_all(R"({"type":"closed"})");
    // Totals and streaks are settled for the whole class before send_results(), because each
    // pupil's place depends on everyone's new total.
    for (ClassPupil& p : pupils_) {
        if (!in_question(p)) {
            continue;
        }
        const std::optional<GivenAnswer>& a = p.answers[at(asked_)];
        p.total += a ? a->points : 0;
        // A missing answer resets the streak just as a wrong one does.
        p.streak = a && a->right ? p.streak + 1 : 0;
    }
    standings_changed_ = true;
    send_results();
    view_.phase = ClassView::Phase::Tally;
}

void ClassRound::give_tap(const app::FrameModel& model, const GiveFn& give) {
    if (pending_tap_ == 0) {
        return;
    }
    const int key = questions_[at(pending_tap_)].class_key;
    const app::ModelBubble* b = model.bubble_for_key(key);
    // The tap stays pending until the bubble for this key belongs to the closed question and is a
    // target; a bubble of another question under the same key must not be tapped.
    if (b == nullptr || b->question != pending_tap_ || !b->target) {
        return; // not tappable yet: the next frame
    }
    give(app::Command::answer_key(key, app::Command::Source::Computer));
    pending_tap_ = 0;
}

// The result points into pupils_ and must not be kept past the next join. The stable sort is what
// leaves equal totals in joining order.
std::vector<const ClassPupil*> ClassRound::standings() const {
    std::vector<const ClassPupil*> out;
    for (const ClassPupil& p : pupils_) {
        out.push_back(&p);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const ClassPupil* a, const ClassPupil* b) { return a->total > b->total; });
    return out;
}

namespace {

// Copies names and numbers, so the view does not depend on pointers into pupils_.
std::vector<Standing> standing_of(const std::vector<const ClassPupil*>& order, std::size_t n) {
    std::vector<Standing> out;
    for (std::size_t i = 0; i < order.size() && i < n; ++i) {
        out.push_back({order[i]->name, order[i]->total, order[i]->streak});
    }
    return out;
}

/// Place by total: pupils with equal totals share the place.
int place_of(const std::vector<const ClassPupil*>& order, const ClassPupil& p) {
    // Counts the pupils strictly ahead: totals of 900, 900 and 700 give places 1, 1 and 3.
    int place = 1;
    for (const ClassPupil* o : order) {
        if (o->total > p.total) {
            ++place;
        }
    }
    return place;
}

} // namespace

void ClassRound::send_results() {
    const auto order = standings();
    const ClassQuestion& q = questions_[at(asked_)];
    for (const ClassPupil& p : pupils_) {
        if (!in_question(p)) {
            continue;
        }
        const std::optional<GivenAnswer>& a = p.answers[at(asked_)];
        link_.send(p.id, std::string(R"({"type":"result","right":)") +
                             (a && a->right ? "true" : "false") + R"(,"points":)" +
                             std::to_string(a ? a->points : 0) + R"(,"total":)" +
                             std::to_string(p.total) + R"(,"place":)" +
                             std::to_string(place_of(order, p)) + R"(,"streak":)" +
                             std::to_string(p.streak) + R"(,"answer":)" +
                             json_quoted(q.answers[at(q.right_key == 0 ? 1 : q.right_key)]) + "}");
    }
}

// The top list is the same for everyone and is built once; only place and total differ from pupil
// to pupil.
void ClassRound::send_podium() {
    const auto order = standings();
    std::string top = "[";
    for (std::size_t i = 0; i < order.size() && i < kPodium; ++i) {
        top += (i > 0 ? "," : "") + std::string(R"({"name":)") + json_quoted(order[i]->name) +
               R"(,"total":)" + std::to_string(order[i]->total) + "}";
    }
    top += "]";
    for (const ClassPupil& p : pupils_) {
        link_.send(p.id, R"({"type":"podium","top":)" + top + R"(,"place":)" +
                             std::to_string(place_of(order, p)) + R"(,"total":)" +
                             std::to_string(p.total) + "}");
    }
}

void ClassRound::fill_view(double now) {
    view_.question = asked_;
    view_.answered = 0;
    for (const ClassPupil& p : pupils_) {
        // Counts pupils who answered and then left, unlike the count in frame() that decides when
        // to close.
        view_.answered += asked_ != 0 && p.answers[at(asked_)].has_value() ? 1 : 0;
    }
    view_.seconds_left = open_ ? std::max(0.0, options_.answer_time - (now - revealed_at_)) : 0;
    if (asked_ != 0) {
        const ClassQuestion& q = questions_[at(asked_)];
        view_.counts = q.counts;
        view_.class_key = q.class_key;
        // The right key stays 0 in the view while the question is open, so the screen cannot give
        // it away.
        view_.right_key = open_ ? 0 : q.right_key;
        view_.colours = q.colours;
    }
    // The standings change only with a newcomer, a question's points or the podium: a class of
    // hundreds is not sorted and copied every frame.
    const std::size_t top = over() ? kPodium : kTopFive;
    // Pupils are never removed, so a size difference reveals every newcomer. shown_top_ starts at
    // 0, which matches neither length, and the switch from five rows to three forces a refresh at
    // the podium.
    if (standings_changed_ || view_.table.size() != pupils_.size() || top != shown_top_) {
        const auto order = standings();
        view_.top = standing_of(order, top);
        view_.table = standing_of(order, order.size());
        shown_top_ = top;
        standings_changed_ = false;
    }
}

} // namespace class_mode
