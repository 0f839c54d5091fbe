#pragma once
// The two components that carry a question's cinematic from camera to camera. Each sits on a
// cinematic camera and is called by the animation event that ends that camera's clip: a Camera2
// hands over to a second camera, a Camera3 hands back to the classroom view and asks for the
// question's bubbles. Which bubbles is class-wide state set when the cinematic starts, so the
// camera that ends it needs no reference to the question.

#include "platform/component.hpp"
#include "platform/game_object.hpp"
#include "platform/handle.hpp"

#include <cstdint>
#include <span>

namespace game {

class Camera2 final : public platform::Component {
public:
    platform::Ref<platform::GameObject> Camera3{"Camera3"};

    void Switch_to_Camera3();
    std::span<const platform::Operation> operations() const override;
};

class Camera3 final : public platform::Component {
public:
    /// Index into Bubbles of the group to reveal when the cinematic ends.
    static std::int32_t bubbles_to_show_minus1;

    platform::Ref<platform::GameObject> Gmanager{"Gmanager"};
    platform::Ref<platform::GameObject> MainCamera{"MainCamera"};

    void Switch_to_MainCamera();
    std::span<const platform::Operation> operations() const override;

protected:
    void on_first_frame() override { bubbles_to_show_minus1 = 0; }
};

} // namespace game
