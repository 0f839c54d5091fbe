#pragma once
// Whether a player can see a UI element: its object is active in the hierarchy and no panel it
// sits in has been scaled away by its animation (panels show and hide by scaling).

#include "platform/game_object.hpp"
#include "platform/ui.hpp"

namespace platform {

/// Smallest scale at which a panel counts as shown.
inline constexpr float kVisibleScale = 0.05f;

inline float world_scale(const GameObject& object) {
    float s = 1.0f;
    for (const GameObject* o = &object; o != nullptr; o = o->parent()) {
        s *= o->local_scale().x;
    }
    return s;
}

/// The point panels scale about, in canvas units: the top middle of the canvas, so a shrunken
/// panel sits small at the top.
inline constexpr float kPanelPivotX = kCanvasSize / 2;
inline constexpr float kPanelPivotY = 0.0f;

inline bool ui_visible(const GameObject& object) {
    return object.active_in_hierarchy() && !object.destroy_pending() &&
           world_scale(object) >= kVisibleScale;
}

} // namespace platform
