#pragma once
// What the big screen says in each phase of a class, as words and numbers, the same for the
// window and the terminal: each front end lays these out in its own way (the window over the
// classroom's picture, the terminal in cells), so the two never tell the class different
// things. A pupil's name is typed on a phone and reaches here unchanged: shown_name() makes it
// safe to draw anywhere (no control or format character survives, so a name can never move the
// terminal's cursor or turn the text around).

#include "app/class_mode/class_view.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace class_mode {

/// One answer's count in the tally.
struct TallyBar {
    int key = 0;          ///< 1 to 5
    int count = 0;        ///< pupils who chose it
    float share = 0;      ///< count over the largest count, 0…1 (0 when nobody answered)
    bool right = false;   ///< the right answer
    bool chosen = false;  ///< the class's answer, tapped on the scene
    int colour = 0;       ///< its bubble's colour, 0 to 4
};

/// One place on the podium.
struct PodiumPlace {
    int place = 0; ///< 1 to 3
    std::string name;
    int total = 0;
};

struct BigScreen {
    std::string title;              ///< "Join the class", "Question 3", ...
    std::vector<std::string> lines; ///< what follows the title, top to bottom
    bool qr = false;                ///< the join address's QR code is shown (the lobby)
    std::vector<TallyBar> bars;     ///< in the tally: keys 1 to 5
    std::vector<PodiumPlace> podium; ///< at the end: up to three
    std::string list_title;         ///< "In the room", "Top five", "Everyone"
    std::vector<std::string> list;  ///< names, or "1. Ana 2400", best first
};

/// `name` as it may be drawn: every control or format character, and every byte that is not
/// UTF-8, becomes U+FFFD; an empty result is "?".
std::string shown_name(std::string_view name);

/// "1. Ana 2400" with the streak when it is two or more ("1. Ana 2400 · 3 in a row").
std::string standing_line(int place, const Standing& standing);

/// The big screen's words for `view`.
BigScreen big_screen(const ClassView& view);

} // namespace class_mode
