/*
 * Each frame either drives the ball or pins it, depending on `Go`, which other code sets and the
 * trigger clears. A landing just flips the flags, and the next frame's resting branch does the
 * actual return and stops the body. The panes stay loose until `Reset` places them and freezes
 * them again.
 */
#include "reactions/window_ball.hpp"

#include "platform/engine.hpp"
#include "platform/physics.hpp"

namespace game {

using platform::GameObject;
using platform::Rigidbody;

void WindowBall::Reset() {
    landed_ = false;
    game_object().set_world_position(kBallRestPosition);
    Window1->set_local_position(kOddPaneRest);
    Window3->set_local_position(kOddPaneRest);
    Window2->set_local_position(kEvenPaneRest);
    Window4->set_local_position(kEvenPaneRest);
    for (GameObject* pane : {&*Window1, &*Window2, &*Window3, &*Window4}) {
        pane->set_local_rotation({});
    }
    for (GameObject* pane : {&*Window1, &*Window2, &*Window3, &*Window4}) {
        pane->require_component<Rigidbody>().freeze_all();
    }
}

void WindowBall::on_frame() {
    Rigidbody& body = game_object().require_component<Rigidbody>();
    if (Go) {
        speed = kFlightSpeed;
        // The force is 10 * 90 = 900 newtons, added anew on every frame of the flight.
        body.add_force({0.0f, 0.0f, speed * kForcePerSpeed});
        for (GameObject* pane : {&*Window1, &*Window2, &*Window3, &*Window4}) {
            pane->require_component<Rigidbody>().freeze_none();
        }
    } else {
        game_object().set_world_position(kBallRestPosition);
        // Without this the velocity gained in flight would keep carrying the body off its spot
        // between frames.
        body.set_velocity({});
    }
}

void WindowBall::on_trigger_enter(GameObject& other) {
    if (other.name() == kLandingName) {
        speed = 0;
        Go = false;
        landed_ = true;
    }
}

std::span<const platform::Operation> WindowBall::operations() const {
    static constexpr platform::Operation kOps[] = {platform::op<&WindowBall::Reset>("Reset")};
    return kOps;
}

} // namespace game
