#pragma once
// The character's animation relay. Clips cannot play sounds or reach a second controller
// themselves, so their events call these small operations on the character that plays them: the
// second controller's reactions, the swing sounds, the camera shake. The ruler has its own relay
// (reactions/ruler.hpp).

#include "platform/animator.hpp"
#include "platform/audio_source.hpp"
#include "platform/component.hpp"
#include "platform/game_object.hpp"
#include "platform/handle.hpp"

#include <span>
#include <string>

namespace game {

class character final : public platform::Component {
public:
    platform::Ref<platform::Animator> subcharacter{"subcharacter"};
    platform::Ref<platform::Animator> Laugher{"Laugher", platform::Need::Optional};
    platform::Ref<platform::AudioSource> RulerSlap{"RulerSlap"};
    platform::Ref<platform::AudioSource> Sweep{"Sweep"};
    platform::Ref<platform::AudioSource> Throw{"Throw"};
    platform::Ref<platform::AudioSource> Laugh{"Laugh"};
    platform::Ref<platform::AudioSource> Laugh2{"Laugh2"};
    /// Name of the flag of `subcharacter` that is set at scene start.
    std::string idle = "idle";

    void anim_HitHead();
    void anim_RulerSlap();
    void anim_Dab();
    void anim_staystill();
    void BacktoIdle();
    void anim_Sweep();
    void anim_Throw();
    void ShakeCamera();
    std::span<const platform::Operation> operations() const override;

protected:
    void on_first_frame() override;
};

} // namespace game
