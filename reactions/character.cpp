/*
 * Forwards named operations to wired components: triggers go to subcharacter's animator, the three
 * swing sounds play their audio sources, and ShakeCamera joins a haptic tap to a camera shake. The
 * idle flag is raised once on the first frame.
 */
#include "reactions/character.hpp"

#include "platform/engine.hpp"
#include "platform/ui.hpp"
#include "reactions/camera_shake.hpp"

namespace game {

void character::on_first_frame() { subcharacter->set_flag(idle, true); }

void character::anim_HitHead() { subcharacter->set_trigger("hithead"); }
void character::anim_RulerSlap() { RulerSlap->play(); }
void character::anim_Dab() { subcharacter->set_trigger("dab"); }
void character::anim_staystill() { subcharacter->set_trigger("staystill"); }
void character::BacktoIdle() { subcharacter->set_trigger("backtoidle"); }
void character::anim_Sweep() { Sweep->play(); }
void character::anim_Throw() { Throw->play(); }

void character::ShakeCamera() {
    engine().haptic(platform::HapticKind::LightImpact);
    // The sequence holds a class-wide request flag up for a time; the movement itself comes from
    // the CameraShake components' own frames.
    start(CameraShake::_Big_Shake());
}

std::span<const platform::Operation> character::operations() const {
    using platform::op;
    // Static storage keeps the returned span valid after the call.
    static constexpr platform::Operation kOps[] = {
        op<&character::anim_HitHead>("anim_HitHead"),
        op<&character::anim_RulerSlap>("anim_RulerSlap"),
        op<&character::anim_Dab>("anim_Dab"),
        op<&character::anim_staystill>("anim_staystill"),
        op<&character::BacktoIdle>("BacktoIdle"),
        op<&character::anim_Sweep>("anim_Sweep"),
        op<&character::anim_Throw>("anim_Throw"),
        op<&character::ShakeCamera>("ShakeCamera"),
    };
    return kOps;
}

} // namespace game
