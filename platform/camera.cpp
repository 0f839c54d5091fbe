/*
 * Turns scene points into screen pixels and pixels back into rays, and journals changes of the
 * field of view and the enabled flag. `project` and `screen_ray` are inverse mappings: for the
 * same size and pose, the ray through a projected pixel passes through the original point.
 */
#include "platform/camera.hpp"

#include "platform/engine.hpp"

#include <cmath>
#include <numbers>

namespace platform {

namespace {
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
} // namespace

Camera::Camera(CameraDef def)
    : fov_(def.field_of_view), depth_(def.depth), near_(def.near_plane), far_(def.far_plane) {
    set_initially_enabled(def.enabled);
}

void Camera::set_field_of_view(float degrees) {
    fov_ = degrees;
    engine().record(EffectKind::FieldOfViewSet, game_object(), {}, degrees);
}

void Camera::on_enabled_flag_changed() {
    engine().record(enabled() ? EffectKind::CameraEnabled : EffectKind::CameraDisabled,
                    game_object());
}

std::optional<ScreenPoint> Camera::project(Vec3 world, float w, float h) const {
    const GameObject& o = game_object();
    const Quat r = o.world_rotation();
    // The conjugate undoes a rotation only while the quaternion has unit length.
    const Quat inverse{r.w, -r.x, -r.y, -r.z};
    const Vec3 v = rotate(inverse, world - o.world_position());
    const float ahead = -v.z;
    if (ahead <= near_) {
        return std::nullopt;
    }
    const float f = 1.0f / std::tan(fov_ * kDegToRad * 0.5f);
    const float aspect = w / h;
    // With a 90 degree field of view f is 1; on a 200 by 100 screen, v = (1, 0, -2) gives ndc_x
    // 0.25 and pixel (125, 50).
    const float ndc_x = (v.x * f / aspect) / ahead;
    const float ndc_y = (v.y * f) / ahead;
    return ScreenPoint{(ndc_x + 1.0f) * 0.5f * w, (1.0f - ndc_y) * 0.5f * h, ahead};
}

Ray Camera::screen_ray(float x, float y, float w, float h) const {
    const GameObject& o = game_object();
    const float f = std::tan(fov_ * kDegToRad * 0.5f);
    const float aspect = w / h;
    const float ndc_x = x / w * 2.0f - 1.0f;
    const float ndc_y = 1.0f - y / h * 2.0f;
    Vec3 d{ndc_x * f * aspect, ndc_y * f, -1.0f};
    d = rotate(o.world_rotation(), d);
    return Ray{o.world_position(), d * (1.0f / length(d))};
}

} // namespace platform
