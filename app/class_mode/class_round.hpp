#pragma once
// A class plays one round on the game's thread. Once before each frame the round takes the
// pupils' events from its link and reads the model of the frame just ticked: when a question's
// five bubbles are up it sends the question to every pupil in the class and starts the
// countdown on the game's clock; when the time is up (or everyone connected has answered, or
// the teacher ends the wait) the class's most chosen answer goes to the input router as one
// more input source, so the bubble is tapped at a frame boundary exactly as a player's key
// would tap it. Everything the round decides follows from the frames its events were taken in,
// so a round fed the same events at the same frames, with the same seed, plays the same: that
// is how a class replays from its results file.
//
// Points: a right answer taken t seconds after the reveal scores round(1000 × (1 − t / 2T)),
// T the answer time; a wrong or missing one scores nothing and ends the pupil's streak.

#include "app/class_mode/class_link.hpp"
#include "app/class_mode/class_view.hpp"
#include "app/model/command.hpp"
#include "app/model/frame_model.hpp"
#include "platform/random_source.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace class_mode {

inline constexpr int kQuestions = 7; ///< questions in a round
inline constexpr int kKeys = 5;      ///< answers to each, by key 1 to 5
inline constexpr double kDefaultAnswerTime = 20; ///< seconds the pupils have for a question
inline constexpr int kMostPoints = 1000; ///< for a right answer at the reveal

/// Pure: the points of an answer taken `seconds` after the reveal, with `answer_time` to
/// answer: 1000 at once, 500 at the end of the time (never less for a right answer).
int points_for(bool right, double seconds, double answer_time);

/// One pupil's answer to one question, as it was taken.
struct GivenAnswer {
    int key = 0;          ///< 1 to 5
    std::string answer;   ///< the text the key stood for
    bool right = false;
    double seconds = 0;   ///< from the reveal to the frame it was taken in
    int points = 0;
};

struct ClassPupil {
    PupilId id = 0;
    std::string name;
    bool connected = true;
    int total = 0;
    int streak = 0;
    int first_question = 1; ///< a late pupil answers from the next question on
    std::array<std::optional<GivenAnswer>, kQuestions> answers{};
};

/// One question as the class saw it.
struct ClassQuestion {
    std::array<std::string, kKeys> answers{}; ///< by key
    int right_key = 0;
    int class_key = 0; ///< the key tapped for the class (0 until then)
    std::array<int, kKeys> colours{0, 1, 2, 3, 4}; ///< each key's bubble colour, 0 to 4
    std::array<int, kKeys> counts{};
};

struct ClassRoundOptions {
    double answer_time = kDefaultAnswerTime; ///< seconds
    std::string join_address;
    std::string room_code;
};

class ClassRound {
public:
    /// What the round took from its link, at the frame it was taken in (for the results file).
    using TakenFn = std::function<void(std::uint64_t frame, const ClassEvent& event)>;
    /// A command for the input router (the class's tap).
    using GiveFn = std::function<void(const app::Command&)>;

    /// `random` is the game's own source: a question nobody answered gets a wrong answer
    /// drawn from it.
    ClassRound(ClassLink& link, platform::RandomSource& random, ClassRoundOptions options,
               TakenFn on_taken = {});

    /// Once before each frame, with the model of the frame last ticked.
    void frame(const app::FrameModel& model, const GiveFn& give);

    /// The teacher's "end the wait": the open question closes at the next frame.
    void end_wait() { end_wait_ = true; }
    /// The teacher's "end": the podium at the next frame, whatever is left of the round.
    void end_round() { end_asked_ = true; }
    /// A teacher's control the input router took (Result::Taken for ClassEndWait or ClassEnd);
    /// false for any other command.
    bool teacher(const app::Command& command);

    /// What the big screen shows, as of the last frame().
    const ClassView& view() const { return view_; }
    /// The class, in the order its pupils first joined.
    const std::vector<ClassPupil>& pupils() const { return pupils_; }
    const std::array<ClassQuestion, kQuestions>& questions() const { return questions_; }
    /// Whether question `q` (1 to 7) has had the class's answer tapped.
    bool tapped(int q) const;
    /// Whether the round is over and the podium sent.
    bool over() const { return view_.phase == ClassView::Phase::Podium; }
    /// Everyone, best first (equal totals in the order they joined).
    std::vector<const ClassPupil*> standings() const;

private:
    ClassPupil* pupil(PupilId id);
    void take(const ClassEvent& event, std::uint64_t frame, double now);
    void joined(const PupilJoined& e, double now);
    bool answered(const PupilAnswer& e, double now);
    bool in_question(const ClassPupil& p) const;
    void ask(int q, const app::FrameModel& model);
    void close();
    int class_choice();
    void give_tap(const app::FrameModel& model, const GiveFn& give);
    void send_results();
    void send_podium();
    std::string question_message(double seconds_left) const;
    void fill_view(double now);

    ClassLink& link_;
    platform::RandomSource& random_;
    ClassRoundOptions options_;
    TakenFn on_taken_;
    std::vector<ClassPupil> pupils_;
    std::array<ClassQuestion, kQuestions> questions_{};
    std::array<std::vector<int>, kQuestions> first_choice_order_{}; // keys as first chosen
    int asked_ = 0;        // the last question asked
    bool open_ = false;    // its countdown runs
    double revealed_at_ = 0;
    int pending_tap_ = 0;  // a closed question whose tap waits for its bubble
    bool end_wait_ = false;
    bool end_asked_ = false;
    bool standings_changed_ = true;
    std::size_t shown_top_ = 0;
    ClassView view_;
};

} // namespace class_mode
