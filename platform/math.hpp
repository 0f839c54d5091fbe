#pragma once
// Small value types for positions, rotations and colours. The engine does little geometry: a
// transform chain, camera moves interpolated between keys, and "move a point towards another".

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace platform {

struct Vec3 {
    float x = 0, y = 0, z = 0;

    friend constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend constexpr Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr bool operator==(Vec3, Vec3) = default;
};

inline float length(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

/// Moves `from` in a straight line towards `to` by at most `max_distance`, never past it.
inline Vec3 move_towards(Vec3 from, Vec3 to, float max_distance) {
    const Vec3 d = to - from;
    const float dist = length(d);
    if (dist <= max_distance || dist == 0.0f) {
        return to;
    }
    return from + d * (max_distance / dist);
}

/// Unit quaternion (w, x, y, z).
struct Quat {
    float w = 1, x = 0, y = 0, z = 0;

    friend constexpr bool operator==(Quat, Quat) = default;
};

inline Quat operator*(Quat a, Quat b) {
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
            a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

inline Vec3 rotate(Quat q, Vec3 v) {
    const Vec3 u{q.x, q.y, q.z};
    const Vec3 t = cross(u, v) * 2.0f;
    return v + t * q.w + cross(u, t);
}

/// Rotation from Euler angles in degrees, applied in the order z, x, y (yaw last).
inline Quat euler_degrees(float pitch_x, float yaw_y, float roll_z) {
    constexpr float kRad = std::numbers::pi_v<float> / 180.0f;
    const auto axis = [](float deg, Vec3 a) {
        const float h = deg * kRad * 0.5f;
        return Quat{std::cos(h), a.x * std::sin(h), a.y * std::sin(h), a.z * std::sin(h)};
    };
    return axis(yaw_y, {0, 1, 0}) * axis(pitch_x, {1, 0, 0}) * axis(roll_z, {0, 0, 1});
}

/// Normalised linear interpolation; good enough for the short camera moves of the clips.
inline Quat nlerp(Quat a, Quat b, float t) {
    if (a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z < 0) {
        b = {-b.w, -b.x, -b.y, -b.z};
    }
    Quat q{a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
           a.z + (b.z - a.z) * t};
    const float n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    return {q.w / n, q.x / n, q.y / n, q.z / n};
}

/// 8-bit RGBA colour.
struct Color {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;

    friend constexpr bool operator==(Color, Color) = default;
};

} // namespace platform
