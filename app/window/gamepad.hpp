#pragma once
// The player's gamepads, through SDL's game controller interface (a page's Gamepad API is the
// same interface under Emscripten): every pad plugged in is opened, and one plugged in or pulled
// out while the game runs is opened or closed as it goes. What a pad's buttons and stick mean is
// one small table: the d-pad and the left stick move the focus, A presses or answers, B goes back
// (as Esc does), Start pauses, Y opens the round review, Back shows the keys' help.
//
// The stick is read with a dead zone: a move is one step of the focus when the stick goes past
// the outer edge, and the stick must come back inside the inner edge before it moves again, so a
// stick resting near the edge does not flicker the focus.

#include <SDL.h>

#include <cstdint>
#include <map>
#include <string_view>

namespace window {

enum class PadMove : std::uint8_t {
    None,
    Previous, ///< up or left
    Next,     ///< down or right
    Press,    ///< A: press the focused button, answer with the focused bubble
    Back,     ///< B
    Pause,    ///< Start
    Review,   ///< Y
    Help,     ///< Back (Select)
};

/// What a controller button means, or None.
PadMove pad_button_move(SDL_GameControllerButton button);
/// The button a name says ("a", "b", "y", "start", "back", "up", "down", "left", "right"), for
/// input scripts; SDL_CONTROLLER_BUTTON_INVALID for any other.
SDL_GameControllerButton pad_button_named(std::string_view name);

/// The stick's dead zone, as a share of its full throw.
inline constexpr float kStickOut = 0.6f; ///< past this the stick has moved
inline constexpr float kStickIn = 0.3f;  ///< inside this it has come back

/// One axis of a stick: where it is held (−1, 0, 1) and the step a new value makes.
class StickAxis {
public:
    /// −1 or 1 when the axis has just gone past the dead zone that way, else 0.
    int feed(Sint16 value);

private:
    int held_ = 0;
};

class Gamepads {
public:
    Gamepads() = default;
    ~Gamepads() { close(); }
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    /// Starts SDL's game controller part (after the video's SDL_Init) and opens the pads
    /// already plugged in; false (and no pads, ever) when it cannot start.
    bool open();
    void close();

    /// What one event means: a pad plugged in or pulled out is opened or closed (None), a
    /// button or the stick gives its move.
    PadMove handle(const SDL_Event& e);
    /// Pads open now.
    int connected() const { return static_cast<int>(pads_.size()); }

private:
    void add(int device_index);
    void remove(SDL_JoystickID id);

    struct Pad {
        SDL_GameController* controller = nullptr;
        StickAxis x, y;
    };
    std::map<SDL_JoystickID, Pad> pads_;
    bool started_ = false;
};

} // namespace window
