#pragma once
// The camera shake. All of its state is class-wide: a shake is *requested* by a timed sequence
// that raises a flag for a while, and every frame each CameraShake component jitters the shared
// placement for each strength whose flag is up. The remaining time a shake leaves behind is
// also the wait of the next sequence of that strength, which is why the first big shake of a
// run lasts 0.5 s and later ones 0.4 s less the last shaken frame.
//
// The camera is not brought back to rest when a request ends: it keeps the last shaken frame's
// position until the next shake starts from the rest position captured at enabling.

#include "platform/component.hpp"
#include "platform/game_object.hpp"
#include "platform/handle.hpp"
#include "platform/math.hpp"
#include "platform/timed_sequence.hpp"

namespace game {

class CameraShake final : public platform::Component {
public:
    CameraShake() = default;
    /// Forgets `camTransform` when it names this component's object.
    ~CameraShake() override;
    CameraShake(const CameraShake&) = delete;
    CameraShake& operator=(const CameraShake&) = delete;

    static platform::Handle<platform::GameObject> camTransform;
    static float shakeDuration;
    static float shakeAmount;
    static float shakeDuration_exp;
    static float decreaseFactor;

    static platform::TimedSequence _Small_Shake();
    static platform::TimedSequence _Big_Shake();
    static platform::TimedSequence _Explosion_Shake();

    /// Puts every class-wide value back as the program starts with it, for runs of many games
    /// (tests) in one process.
    static void restore_start_values();

    /// Request flags, for tests and front ends.
    static bool small_requested() { return _small_shake; }
    static bool big_requested() { return _big_shake; }
    static bool explosion_requested() { return _exp_shake; }
    /// How far the shakes have moved the placement from where it rests (its position when it
    /// was enabled), in its parent's space: the jitter of the frame shaken last, which stays
    /// until the next shake. Zero with no placement. Reading it changes nothing, so a front end
    /// can draw the view at rest while the shake goes on moving the camera.
    static platform::Vec3 offset();

protected:
    void on_created() override;
    void on_enabled() override;
    void on_frame() override;

private:
    void Small_Shake();
    void Big_Shake();
    void Explosion_Shake();
    void shake(float& remaining, float amount);

    static float small_shakeDuration;
    static float small_shakeAmount;
    static float shakeAmount_exp;
    static bool small_shake;
    static bool big_shake;
    static bool exp_shake;
    static bool _small_shake;
    static bool _big_shake;
    static bool _exp_shake;
    static platform::Vec3 originalPos;
};

} // namespace game
