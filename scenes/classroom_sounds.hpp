#pragma once
// Every sound of the classroom, synthesized rather than loaded. The classroom scene is rebuilt
// every round, but its sounds are not: classroom_sounds() builds the whole set on its first call
// (a function-local static, so a first call from any thread builds it and any other waits) and
// every later scene takes the same clips. Noise is seeded per clip, so a run sounds, and
// journals, the same every time.

#include "platform/audio_source.hpp"

#include <array>
#include <memory>
#include <vector>

namespace scenes {

using ClipPtr = std::shared_ptr<const platform::AudioClip>;

/// The classroom's clips, at kSynthRate but for those with cymbals or a crack in them
/// (start-music, the dances, final-win, ruler-slap), made at kBrightRate. The arrays hold
/// numbered clips in order: problem[0] is "problem-1".
struct ClassroomSounds {
    ClipPtr start_music;  ///< "start-music": cheerful, loops
    ClipPtr school_music; ///< "school-music": calmer, loops
    ClipPtr quiz_music;   ///< "quiz-music": tense and a little silly, loops
    ClipPtr ui_start;     ///< "ui-start": the start button's click
    ClipPtr ui_menu;      ///< "ui-menu": every other button's click
    ClipPtr show_answers; ///< "show-answers": the bubbles appear
    std::array<ClipPtr, 7> problem;   ///< "problem-N": a question motif, higher every question
    std::array<ClipPtr, 7> cinematic; ///< "cinematic-N": the spooky stinger before question N
    ClipPtr wrong_answer;             ///< "wrong-answer": buzzer
    std::array<ClipPtr, 2> laugh;     ///< "laugh-N": the class laughing, two registers
    std::array<ClipPtr, 6> dab;       ///< "dab-N": the teacher's dance loops
    std::array<ClipPtr, 3> praise;    ///< "praise-N": "well done", "very good", "excellent"
    ClipPtr final_win;                ///< "final-win": fanfare
    ClipPtr ruler_slap;               ///< "ruler-slap"
    ClipPtr sweep;                    ///< "sweep": the broom
    ClipPtr ball_throw;               ///< "throw": the ball through the window
    ClipPtr ruler_hit;                ///< "ruler-hit": the ruler on the desk
    ClipPtr fail;                     ///< "fail": the round is lost
    std::array<ClipPtr, 2> comment;   ///< "comment-N": the teacher grumbles

    /// Every clip above, in the order listed.
    std::vector<ClipPtr> all() const;
};

/// Synthesizes a fresh set (tens of milliseconds). The game wants classroom_sounds() instead.
ClassroomSounds build_classroom_sounds();

/// The set, built on the first call and shared for the rest of the program.
const ClassroomSounds& classroom_sounds();

} // namespace scenes
