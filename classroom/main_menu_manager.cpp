/*
 * Moves the menu camera object toward its target in physics steps while the flag `a` is set.
 */
#include "classroom/main_menu_manager.hpp"

#include "platform/animator.hpp"
#include "platform/engine.hpp"
#include "platform/math.hpp"

namespace game {

std::span<const platform::Operation> MainMenuManager::operations() const {
    static constexpr platform::Operation kOps[] = {
        platform::op<&MainMenuManager::StartGame>("StartGame")};
    return kOps;
}

void MainMenuManager::on_physics_step() {
    if (!a) {
        return;
    }
    if (auto* animator = SchoolCamera->get_component<platform::Animator>()) {
        animator->set_enabled(false);
    }
    // Scaling by the step's duration keeps the speed constant: a 0.02 s step covers 20 × 0.02 =
    // 0.4 units.
    const auto step = static_cast<float>(engine().delta_time()) * kMenuCameraSpeed;
    SchoolCamera->set_world_position(
        platform::move_towards(SchoolCamera->world_position(), target->world_position(), step));
}

} // namespace game
