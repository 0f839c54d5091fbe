#pragma once
// Cameras: every enabled camera renders, lower depth first, and a full-screen camera of higher
// depth hides the ones below, so views change by enabling and disabling cameras. The field of
// view is vertical, in degrees. A camera looks down its object's local -z axis, y up.

#include "platform/component.hpp"
#include "platform/math.hpp"

#include <optional>

namespace platform {

struct Ray {
    Vec3 origin;
    Vec3 direction; ///< unit length
};

struct CameraDef {
    float field_of_view = 60.0f; ///< vertical, degrees
    float depth = 0.0f;
    float near_plane = 0.1f;
    float far_plane = 100.0f;
    bool enabled = true;
};

/// A point projected to the screen: pixels from the top left, and the distance along the view.
struct ScreenPoint {
    float x = 0, y = 0, depth = 0;
};

class Camera final : public Component {
public:
    explicit Camera(CameraDef def = {});

    float field_of_view() const { return fov_; }
    void set_field_of_view(float degrees);
    float depth() const { return depth_; }
    float near_plane() const { return near_; }
    float far_plane() const { return far_; }

    /// Where a scene point lands on a screen of the given size; nullopt behind the camera.
    std::optional<ScreenPoint> project(Vec3 world, float screen_width, float screen_height) const;
    /// The ray from the camera through a screen point (pixels from the top left).
    Ray screen_ray(float x, float y, float screen_width, float screen_height) const;

private:
    void on_enabled_flag_changed() override;

    float fov_;
    float depth_;
    float near_;
    float far_;
};

} // namespace platform
