/*
 * Turns a script's clicks, keys, pad buttons and focus changes into SDL events and pushes them on
 * SDL's queue. Clicks, keys and buttons go out as a press and then its release, both from one
 * local event whose type and state change in between. That reuse works because SDL copies an event
 * as it is pushed.
 */
#include "app/window/sdl_script_events.hpp"

#include "app/window/gamepad.hpp"

#include <cmath>
#include <string>

namespace window {

void SdlScriptEvents::click(Point2 pixel) {
    // Mouse events count window points, not pixels: with two pixels to a point, pixel 300 goes out
    // as 150.
    const Point2 at = video_.to_window(pixel);
    SDL_Event e{};
    e.button.windowID = video_.window_id();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.clicks = 1;
    e.button.x = static_cast<Sint32>(std::lround(at.x));
    e.button.y = static_cast<Sint32>(std::lround(at.y));
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.state = SDL_PRESSED;
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

void SdlScriptEvents::key(std::string_view name) {
    const std::string n(name);
    SDL_Event e{};
    e.key.windowID = video_.window_id();
    e.key.keysym.sym = SDL_GetKeyFromName(n.c_str());
    e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    SDL_PushEvent(&e);
    // One printable ASCII character also types itself between press and release: "a" sends three
    // events, "Return" only two.
    if (n.size() == 1 && n[0] > ' ' && n[0] < 127) {
        SDL_Event t{};
        t.type = SDL_TEXTINPUT;
        t.text.windowID = e.key.windowID;
        t.text.text[0] = n[0];
        SDL_PushEvent(&t);
    }
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

void SdlScriptEvents::pad(std::string_view button) {
    const SDL_GameControllerButton b = pad_button_named(button);
    if (b == SDL_CONTROLLER_BUTTON_INVALID) {
        return;
    }
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.which = -1;
    e.cbutton.button = static_cast<Uint8>(b);
    e.cbutton.state = SDL_PRESSED;
    SDL_PushEvent(&e);
    e.type = SDL_CONTROLLERBUTTONUP;
    e.cbutton.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

void SdlScriptEvents::focus(bool gained) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = video_.window_id();
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    e.window.data1 = kScriptMark;
    SDL_PushEvent(&e);
}

} // namespace window
