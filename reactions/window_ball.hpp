#pragma once
// The ball of the throw gag. At rest it is held at its spot every frame; in flight it is pushed
// along world z every frame (a continuous force, so it keeps speeding up) and the four window
// panes are let loose for it to knock out. Meeting the landing volume ends the flight.

#include "platform/component.hpp"
#include "platform/game_object.hpp"
#include "platform/handle.hpp"
#include "platform/math.hpp"

#include <span>

namespace game {

/// Where the ball waits, in world axes.
inline constexpr platform::Vec3 kBallRestPosition{10.5f, 1.47f, 5.98f};
/// Rest local positions of the panes: Window1 and Window3, then Window2 and Window4.
inline constexpr platform::Vec3 kOddPaneRest{11.0f, 0.0f, 0.0f};
inline constexpr platform::Vec3 kEvenPaneRest{10.0f, 0.0f, 0.0f};
inline constexpr float kFlightSpeed = 10.0f;
inline constexpr float kForcePerSpeed = 90.0f; // newtons per unit of speed, along world z
inline constexpr const char* kLandingName = "Window Ball Respawner";

class WindowBall final : public platform::Component {
public:
    bool Go = false;
    platform::Ref<platform::GameObject> Window1{"Window1"};
    platform::Ref<platform::GameObject> Window2{"Window2"};
    platform::Ref<platform::GameObject> Window3{"Window3"};
    platform::Ref<platform::GameObject> Window4{"Window4"};

    /// Puts the ball and the panes back at rest and freezes the panes.
    void Reset();
    std::span<const platform::Operation> operations() const override;

    float current_speed() const { return speed; }
    /// True from the ball's landing until it is reset for the next throw: it is back at its spot,
    /// but the player saw it go out through the window.
    bool landed() const { return landed_; }

protected:
    void on_frame() override;
    void on_trigger_enter(platform::GameObject& other) override;

private:
    float speed = 0;
    bool landed_ = false;
};

} // namespace game
