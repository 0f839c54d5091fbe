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
        Tap,          ///< an object of the scene (a bubble, the ball), as a pick found it
        AnswerKey,    ///< the bubble answering to key `number` (1 to 5) of the question on show
        TapScreen,    ///< a tap on the picture at `x`, `y` of `width` × `height`: the engine picks
        Back,         ///< Esc, a phone's back: closes what is on top, else the game's pause key
        OpenReview,   ///< go over the round just played, where the end panel offers it
        CloseReview,
        DismissShare, ///< the phone's share sheet goes away
        Quit,
        ClassEndWait, ///< the teacher's: the class's open question closes now
        ClassEnd,     ///< the teacher's: the class's round ends at its podium
    };
    /// Who gave it: a host may hold its player's hands for a moment (after an interstitial),
    /// never the computer's.
    enum class Source : std::uint8_t { Player, Computer };

    Kind kind = Kind::Press;
    Source source = Source::Player;
    platform::Handle<platform::GameObject> target; ///< Press (the button's object), Tap
    int number = 0;                                ///< AnswerKey
    float x = 0, y = 0, width = 0, height = 0;     ///< TapScreen

    static Command press(platform::GameObject& button, Source s = Source::Player) {
        return {Kind::Press, s, platform::Handle<platform::GameObject>(button)};
    }
    static Command tap(platform::GameObject& object, Source s = Source::Player) {
        return {Kind::Tap, s, platform::Handle<platform::GameObject>(object)};
    }
    static Command answer_key(int n, Source s = Source::Player) {
        Command c;
        c.kind = Kind::AnswerKey;
        c.source = s;
        c.number = n;
        return c;
    }
    static Command tap_screen(float x, float y, float width, float height) {
        Command c;
        c.kind = Kind::TapScreen;
        c.x = x;
        c.y = y;
        c.width = width;
        c.height = height;
        return c;
    }
    static Command of(Kind k, Source s = Source::Player) {
        Command c;
        c.kind = k;
        c.source = s;
        return c;
    }
};

} // namespace app
