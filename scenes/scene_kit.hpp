#pragma once
// Builders the three scenes share: objects with a transform in one call, the animator
// controllers of panels (which show and hide by scaling), and clips made of keys and events.
// Everything here runs while a scene is built, so nothing is journaled and no hook runs yet.

#include "platform/animator.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/ui.hpp"

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scenes {

using ControllerPtr = std::shared_ptr<const platform::AnimatorController>;
using AnimClipPtr = std::shared_ptr<const platform::AnimationClip>;

/// Seconds a panel takes to scale in or out.
inline constexpr double kPanelShowTime = 0.25;

/// A name or tag as the builders take it: a literal, a built string, or one of the scene's names
/// (scenes/scene_names.hpp).
struct SceneName {
    std::string text;
    SceneName() = default;
    SceneName(const char* s) : text(s) {}
    SceneName(std::string s) : text(std::move(s)) {}
    SceneName(std::string_view s) : text(s) {}
};

struct ObjectDef {
    SceneName name;
    platform::GameObject* parent = nullptr;
    platform::Vec3 position{};
    platform::Quat rotation{};
    bool active = true;
    SceneName tag{};
    platform::Vec3 scale{1, 1, 1};
};

/// Makes an object as `def` describes it.
platform::GameObject& make(platform::Engine& engine, const ObjectDef& def);

/// A clip that only scales its object from `from` to `to` over `seconds`.
AnimClipPtr scale_clip(std::string name, float from, float to, double seconds);

/// A panel controller: hidden (scale 0) or shown by default, and one state per trigger.
/// `moves` pairs a trigger with the scale the panel animates to ("show" → 1, "hide" → 0; the
/// question panel's "minimize" → kQuestionPanelShrunk).
ControllerPtr panel_controller(std::string name, bool shown_at_start,
                               std::initializer_list<std::pair<const char*, float>> moves);

/// Adds a panel animator to `panel` and sets its starting scale.
platform::Animator& add_panel_animator(platform::GameObject& panel, const ControllerPtr& controller,
                                       bool shown_at_start);

/// A controller whose triggers each enter a state of the same clip, then go back to "Idle".
struct StateDef {
    SceneName trigger; ///< "" for the default state
    SceneName state;
    AnimClipPtr clip;
    std::string next = "Idle"; ///< "" to hold the clip's last frame
};
ControllerPtr controller(std::string name, std::vector<StateDef> states,
                         std::vector<std::string> extra_triggers = {},
                         std::vector<std::string> flags = {});

/// A button on `parent` that calls `operation` on `target`.
platform::Button& add_button(platform::Engine& engine, platform::GameObject& parent, SceneName name,
                             std::string label, platform::UiRect rect, char hotkey,
                             platform::GameObject& target, std::string operation,
                             std::optional<int> argument = {});

} // namespace scenes

namespace scenes {

/// Every unassigned reference and short list of the scene's components, one line each:
/// `Gmanager on "Canvas": Bubbles has 6 entries, needs 7`.
std::vector<std::string> scene_problems(const platform::Engine& engine);

} // namespace scenes
