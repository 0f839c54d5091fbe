#pragma once
// What the big screen shows of a class, from the class round each frame: the window and the
// terminal draw it over (or beside) the classroom; the headless host prints parts of it.

#include <array>
#include <string>
#include <vector>

namespace class_mode {

struct Standing {
    std::string name; ///< as the pupil chose it: draw it as text, never as markup
    int total = 0;    ///< points
    int streak = 0;   ///< right answers in a row, to the last question
};

struct ClassView {
    enum class Phase {
        Lobby,    ///< waiting for the round: the join address, the QR code, the names
        Question, ///< the bubbles are up: the countdown and how many have answered
        Tally,    ///< the class's answer is in: how many chose each, the top five
        Podium,   ///< the round is over: three on the podium, the whole table
    };
    Phase phase = Phase::Lobby;
    std::string join_address; ///< "http://192.168.1.20:8765/"
    std::string room_code;    ///< four digits
    std::vector<std::string> names; ///< the pupils in the room, in the order they first joined
    int question = 0;         ///< 1 to 7 in Question and Tally
    double seconds_left = 0;  ///< in Question
    int answered = 0;         ///< pupils who answered this question
    std::array<int, 5> counts{}; ///< in Tally: how many chose each key 1 to 5
    int class_key = 0;        ///< in Tally: the key the class chose (tapped on the scene)
    int right_key = 0;        ///< in Tally: the right answer's key
    /// In Question and Tally: the colour of each key's bubble, 0 to 4, as the bubbles are drawn
    /// (their colours go by their place in the group, their keys by where the camera sees them).
    std::array<int, 5> colours{0, 1, 2, 3, 4};
    std::vector<Standing> top;   ///< best first: five in Tally, three in Podium
    std::vector<Standing> table; ///< everyone, best first (Podium)
};

} // namespace class_mode
