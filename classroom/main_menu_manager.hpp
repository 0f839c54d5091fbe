#pragma once
// MainMenuManager, on the canvas: the menu camera's approach to the school, kept as the menu was
// built with it although nothing in the game switches it on.

#include "platform/component.hpp"
#include "platform/game_object.hpp"
#include "platform/handle.hpp"

#include <span>

namespace game {

/// The menu camera's approach, which nothing in the game switches on (`a` stays false).
class MainMenuManager final : public platform::Component {
public:
    platform::Ref<platform::GameObject> SchoolCamera{"SchoolCamera"};
    platform::Ref<platform::GameObject> target{"target"};

    void StartGame() {}
    std::span<const platform::Operation> operations() const override;

protected:
    void on_physics_step() override;

private:
    bool a = false;
};

/// Speed of the menu camera's approach, were it switched on.
inline constexpr float kMenuCameraSpeed = 20.0f; // scene units per second

} // namespace game
