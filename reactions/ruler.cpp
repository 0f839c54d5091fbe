/*
 * Plays the ruler's impact sound, hit effect, fail sound and comment when called by name through
 * its operations table.
 */
#include "reactions/ruler.hpp"

#include "platform/engine.hpp"
#include "platform/ui.hpp"

namespace game {

void Ruler::HitSound() { Sound->play(); }

void Ruler::HitFX() {
    // An object already active has its effect played again; an inactive one is switched on, with
    // no play call.
    if (hit_FX->active_self()) {
        hit_FX->require_component<platform::ParticleEffect>().play();
    } else {
        hit_FX->set_active(true);
    }
}

void Ruler::FailSFX() { Fail->play(); }

void Ruler::CommentSFX() {
    // A draw of 1 picks Comment1.
    if (engine().random().range(0, 2) == 1) {
        Comment1->play();
    } else {
        Comment2->play();
    }
}

std::span<const platform::Operation> Ruler::operations() const {
    using platform::op;
    static constexpr platform::Operation kOps[] = {
        op<&Ruler::HitSound>("HitSound"),
        op<&Ruler::HitFX>("HitFX"),
        op<&Ruler::FailSFX>("FailSFX"),
        op<&Ruler::CommentSFX>("CommentSFX"),
    };
    return kOps;
}

} // namespace game
