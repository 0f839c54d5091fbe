#pragma once
// The ruler's animation relay: the swing clip's events call these on the frame the ruler lands
// (the slap sound and the hit effect), then the fail sound and one of two comments.

#include "platform/audio_source.hpp"
#include "platform/component.hpp"
#include "platform/game_object.hpp"
#include "platform/handle.hpp"

#include <span>

namespace game {

class Ruler final : public platform::Component {
public:
    platform::Ref<platform::GameObject> hit_FX{"hit_FX"};
    platform::Ref<platform::AudioSource> Sound{"Sound"};
    platform::Ref<platform::AudioSource> Fail{"Fail"};
    platform::Ref<platform::AudioSource> Comment1{"Comment1"};
    platform::Ref<platform::AudioSource> Comment2{"Comment2"};

    void HitSound();
    void HitFX();
    void FailSFX();
    void CommentSFX();
    std::span<const platform::Operation> operations() const override;
};

} // namespace game
