/*
 * Turns SDL controller events into moves of the focus and keeps the open controllers in a map
 * keyed by joystick instance id. open() has to succeed first, since handle() answers None until
 * the subsystem has started. Buttons are translated without any state, while the left stick passes
 * through one StickAxis per axis and pad, so two pads don't disturb each other's held position.
 */
#include "app/window/gamepad.hpp"

#include <array>
#include <utility>

namespace window {

namespace {

// SDL axis values run from −32768 to 32767, so a full negative throw comes out a hair below −1;
// that needs no clamp, as the result is only compared with thresholds.
constexpr float kFullThrow = 32767.0f;

struct Named {
    std::string_view name;
    SDL_GameControllerButton button;
};
constexpr std::array<Named, 9> kNames{{
    {"a", SDL_CONTROLLER_BUTTON_A},
    {"b", SDL_CONTROLLER_BUTTON_B},
    {"y", SDL_CONTROLLER_BUTTON_Y},
    {"start", SDL_CONTROLLER_BUTTON_START},
    {"back", SDL_CONTROLLER_BUTTON_BACK},
    {"up", SDL_CONTROLLER_BUTTON_DPAD_UP},
    {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
}};

} // namespace

PadMove pad_button_move(SDL_GameControllerButton button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadMove::Previous;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadMove::Next;
    case SDL_CONTROLLER_BUTTON_A: return PadMove::Press;
    case SDL_CONTROLLER_BUTTON_B: return PadMove::Back;
    case SDL_CONTROLLER_BUTTON_START: return PadMove::Pause;
    case SDL_CONTROLLER_BUTTON_Y: return PadMove::Review;
    case SDL_CONTROLLER_BUTTON_BACK: return PadMove::Help;
    default: return PadMove::None;
    }
}

SDL_GameControllerButton pad_button_named(std::string_view name) {
    for (const Named& n : kNames) {
        if (n.name == name) {
            return n.button;
        }
    }
    return SDL_CONTROLLER_BUTTON_INVALID;
}

// With the edges at 0.6 and 0.3: 20000 (0.61) returns 1, then 15000 (0.46) returns 0 because the
// axis is still held, and 9000 (0.27) releases it. A jump from 20000 straight to −20000 releases
// and returns −1 in the same call.
int StickAxis::feed(Sint16 value) {
    const float at = static_cast<float>(value) / kFullThrow;
    if (held_ != 0) {
        // Held one way: it lets go inside the inner edge, or swings straight past to the other.
        if (at * static_cast<float>(held_) < kStickIn) {
            held_ = 0;
        } else {
            return 0;
        }
    }
    if (at >= kStickOut) {
        held_ = 1;
    } else if (at <= -kStickOut) {
        held_ = -1;
    }
    return held_;
}

// SDL counts subsystem starts, so the early return keeps one start matched to the one quit in
// close().
bool Gamepads::open() {
    if (started_) {
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        return false;
    }
    started_ = true;
    for (int k = 0; k < SDL_NumJoysticks(); ++k) {
        add(k);
    }
    return true;
}

// Controllers are closed before their subsystem quits. Clearing the map and the flag lets this run
// twice, as when the destructor follows an explicit call.
void Gamepads::close() {
    for (auto& [id, pad] : pads_) {
        SDL_GameControllerClose(pad.controller);
    }
    pads_.clear();
    if (started_) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        started_ = false;
    }
}

// Takes a device index, a position that shifts as pads come and go; the map uses the instance id,
// which removal and axis events carry.
void Gamepads::add(int device_index) {
    if (!SDL_IsGameController(device_index)) {
        return;
    }
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    if (id < 0 || pads_.contains(id)) {
        return; // SDL also says "added" for the pads that were there when it started
    }
    if (SDL_GameController* c = SDL_GameControllerOpen(device_index)) {
        // The entry is made after a successful open, so a pad that fails to open is not counted as
        // connected.
        pads_[id].controller = c;
    }
}

void Gamepads::remove(SDL_JoystickID id) {
    if (const auto it = pads_.find(id); it != pads_.end()) {
        SDL_GameControllerClose(it->second.controller);
        pads_.erase(it);
    }
}

PadMove Gamepads::handle(const SDL_Event& e) {
    if (!started_) {
        return PadMove::None;
    }
    switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: add(e.cdevice.which); return PadMove::None;
    case SDL_CONTROLLERDEVICEREMOVED: remove(e.cdevice.which); return PadMove::None;
    case SDL_CONTROLLERBUTTONDOWN:
        return pad_button_move(static_cast<SDL_GameControllerButton>(e.cbutton.button));
    case SDL_CONTROLLERAXISMOTION: {
        // The axis needs its pad's remembered position, so motion from an id not in the map is
        // dropped.
        const auto it = pads_.find(e.caxis.which);
        if (it == pads_.end()) {
            return PadMove::None;
        }
        int step = 0;
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
            step = it->second.x.feed(e.caxis.value);
        } else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
            step = it->second.y.feed(e.caxis.value); // down is positive, as the d-pad's Next
        }
        return step < 0 ? PadMove::Previous : step > 0 ? PadMove::Next : PadMove::None;
    }
    default: return PadMove::None;
    }
}

} // namespace window
