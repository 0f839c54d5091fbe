#pragma once
// What a player (or anything playing for one) can ask of the game, whatever it pressed: a key, a
// click, a touch, a pad's button, the autoplayer, an input script. Every host translates its own
// events into these and gives them to the input router, which decides once what is on top and
// takes them (app/model/input_router.hpp).

#include "platform/handle.hpp"

#include <cstdint>

namespace app {

struct Command {
    enum class Kind : std::uint8_t {
        Press,        ///< a button, by its object
        Tap,          ///< an answer bubble (or any object the engine may tap), by its object
        AnswerKey,    ///< the bubble answering to key `number` (1 to 5) of the question on show
        PointerDown,  ///< a pointer went down at `x`, `y` (canvas units)
        PointerUp,    ///< and came up there
        Back,         ///< Esc, a phone's back: closes what is on top, else the game's pause key
        OpenReview,   ///< go over the round just played, where the end panel offers it
        CloseReview,
        DismissShare, ///< the phone's share sheet goes away
        Quit,
    };
    /// Who gave it: a host may hold its player's hands for a moment (after an interstitial),
    /// never the computer's.
    enum class Source : std::uint8_t { Player, Computer };

    Kind kind = Kind::Press;
    Source source = Source::Player;
    platform::ObjectId object{}; ///< Press, Tap
    int number = 0;              ///< AnswerKey
    float x = 0, y = 0;          ///< PointerDown, PointerUp

    static Command press(platform::ObjectId id, Source s = Source::Player) {
        return {Kind::Press, s, id};
    }
    static Command tap(platform::ObjectId id, Source s = Source::Player) {
        return {Kind::Tap, s, id};
    }
    static Command answer_key(int n) { return {Kind::AnswerKey, Source::Player, {}, n}; }
    static Command of(Kind k, Source s = Source::Player) { return {k, s}; }
    static Command pointer(Kind k, float x, float y) { return {k, Source::Player, {}, 0, x, y}; }
};

} // namespace app
