#include "reactions/camera_shake.hpp"

#include "platform/engine.hpp"

namespace game {

namespace {
// Remaining time set on every frame a strength is requested.
constexpr float kSmallHold = 0.2f;     // seconds
constexpr float kBigHold = 0.4f;       // seconds
constexpr float kExplosionHold = 0.8f; // seconds
} // namespace

platform::Handle<platform::GameObject> CameraShake::camTransform;
float CameraShake::shakeDuration = 0.5f;
float CameraShake::shakeAmount = 0.5f;
float CameraShake::shakeDuration_exp = 0.8f;
float CameraShake::decreaseFactor = 1.0f;
float CameraShake::small_shakeDuration = 0.2f;
float CameraShake::small_shakeAmount = 0.2f;
float CameraShake::shakeAmount_exp = 0.8f;
bool CameraShake::small_shake = false;
bool CameraShake::big_shake = false;
bool CameraShake::exp_shake = false;
bool CameraShake::_small_shake = false;
bool CameraShake::_big_shake = false;
bool CameraShake::_exp_shake = false;
platform::Vec3 CameraShake::originalPos{};

void CameraShake::restore_start_values() {
    camTransform = {};
    shakeDuration = 0.5f;
    shakeAmount = 0.5f;
    shakeDuration_exp = 0.8f;
    decreaseFactor = 1.0f;
    small_shakeDuration = 0.2f;
    small_shakeAmount = 0.2f;
    shakeAmount_exp = 0.8f;
    small_shake = big_shake = exp_shake = false;
    _small_shake = _big_shake = _exp_shake = false;
    originalPos = {};
}

CameraShake::~CameraShake() {
    // The placement is class-wide and outlives the scene, but a handle must not outlive the
    // engine it points into (a program may run one engine after another). Forgetting it with its
    // object changes nothing for the next scene: unset and gone are treated alike.
    if (camTransform == platform::Handle<platform::GameObject>(game_object())) {
        camTransform = {};
    }
}

platform::Vec3 CameraShake::offset() {
    const platform::GameObject* cam = camTransform.get();
    return cam != nullptr ? cam->local_position() - originalPos : platform::Vec3{};
}

void CameraShake::on_created() {
    if (!camTransform.exists()) {
        camTransform = game_object();
    }
}

void CameraShake::on_enabled() {
    if (platform::GameObject* cam = camTransform.get()) {
        originalPos = cam->local_position();
    }
}

void CameraShake::on_frame() {
    if (_small_shake) {
        small_shake = true;
        small_shakeDuration = kSmallHold;
        Small_Shake();
    }
    if (_big_shake) {
        big_shake = true;
        shakeDuration = kBigHold;
        Big_Shake();
    }
    if (_exp_shake) {
        exp_shake = true;
        shakeDuration_exp = kExplosionHold;
        Explosion_Shake();
    }
}

void CameraShake::Small_Shake() { shake(small_shakeDuration, small_shakeAmount); }
void CameraShake::Big_Shake() { shake(shakeDuration, shakeAmount); }
void CameraShake::Explosion_Shake() { shake(shakeDuration_exp, shakeAmount_exp); }

void CameraShake::shake(float& remaining, float amount) {
    platform::GameObject* cam = camTransform.get();
    if (cam == nullptr) {
        throw platform::ConfigError("camTransform refers to an object that no longer exists");
    }
    const platform::Vec3 s1 = engine().random().inside_unit_sphere();
    const platform::Vec3 s2 = engine().random().inside_unit_sphere();
    cam->set_local_position({originalPos.x + s1.x * amount, originalPos.y + s2.y * amount,
                             game_object().world_position().z});
    remaining -= static_cast<float>(engine().delta_time()) * decreaseFactor;
}

namespace {

// Lowers a shake request when its sequence ends, however it ends: run out, or destroyed with the
// scene that owned it (a restart mid-shake must not leave the next round's cameras jittering).
struct LowerOnEnd {
    bool& request;
    ~LowerOnEnd() { request = false; }
};

} // namespace

platform::TimedSequence CameraShake::_Small_Shake() {
    const LowerOnEnd lower{_small_shake};
    _small_shake = true;
    co_await platform::wait_seconds(small_shakeDuration);
    _small_shake = false;
}

platform::TimedSequence CameraShake::_Big_Shake() {
    const LowerOnEnd lower{_big_shake};
    _big_shake = true;
    co_await platform::wait_seconds(shakeDuration);
    _big_shake = false;
}

platform::TimedSequence CameraShake::_Explosion_Shake() {
    const LowerOnEnd lower{_exp_shake};
    _exp_shake = true;
    co_await platform::wait_seconds(shakeDuration_exp);
    _exp_shake = false;
}

} // namespace game
