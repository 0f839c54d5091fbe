/*
 * Each handover enables the next camera before disabling its own; the first leg then triggers the
 * next camera's clip, and the second passes the class-wide bubble index to ShowAnswers.
 */
#include "classroom/camera_handover.hpp"

#include "classroom/gmanager.hpp"
#include "classroom/wiring.hpp"

namespace game {

std::int32_t Camera3::bubbles_to_show_minus1 = 0;

void Camera2::Switch_to_Camera3() {
    enable_camera(*Camera3, true);
    enable_camera(game_object(), false);
    set_trigger(*Camera3, "go");
}

std::span<const platform::Operation> Camera2::operations() const {
    static constexpr platform::Operation kOps[] = {
        platform::op<&Camera2::Switch_to_Camera3>("Switch_to_Camera3")};
    return kOps;
}

void Camera3::Switch_to_MainCamera() {
    enable_camera(*MainCamera, true);
    enable_camera(game_object(), false);
    // The index counts from 0: question 1 uses the 0 set at scene start, question 5 the 4 stored
    // by start_cinematic.
    Gmanager->require_component<game::Gmanager>().ShowAnswers(bubbles_to_show_minus1);
}

std::span<const platform::Operation> Camera3::operations() const {
    static constexpr platform::Operation kOps[] = {
        platform::op<&Camera3::Switch_to_MainCamera>("Switch_to_MainCamera")};
    return kOps;
}

} // namespace game
