/*
 * Turns short descriptions into scene objects, animator controllers and buttons, and lists the
 * component fields a finished scene has left unset. add_button builds on make, while the two
 * controller builders return shared, read-only data that is attached to an object in a separate
 * step. Panels and other animators differ in one way: a panel's clips are generated here from
 * scale values, the others arrive ready-made in their StateDef. No state is kept between calls,
 * and scene_problems is useful only after a build, since it walks the engine's roots.
 */
#include "scenes/scene_kit.hpp"

#include "platform/ui_visibility.hpp"

#include <algorithm>

namespace scenes {

using platform::AnimationClip;
using platform::AnimatorController;
using platform::GameObject;

GameObject& make(platform::Engine& engine, const ObjectDef& def) {
    GameObject& o = engine.create_object(def.name.text, def.parent);
    o.set_local_position(def.position);
    o.set_local_rotation(def.rotation);
    o.set_local_scale(def.scale);
    // An object without a tag in its definition never reaches set_tag, so it keeps whatever the
    // engine gave it at creation.
    if (!def.tag.text.empty()) {
        o.set_tag(def.tag.text);
    }
    if (!def.active) {
        o.set_active(false);
    }
    return o;
}

AnimClipPtr scale_clip(std::string name, float from, float to, double seconds) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    clip->length = seconds;
    platform::TransformTrack track;
    track.parts = platform::kScale;
    // Only the scale of each key counts, because parts names nothing else. With zero seconds both
    // keys fall at time 0, so such a clip needs equal scales, as the rest state has.
    track.keys = {{0.0, {}, {}, {from, from, from}}, {seconds, {}, {}, {to, to, to}}};
    clip->transforms.push_back(std::move(track));
    return clip;
}

// Worked through: "show" with 1 runs from 0 to 1, and "hide" with 0 runs from 1 to 0. "minimize"
// with 0.5 fails the strict test against 0.5, so it shrinks from 1 to 0.5. The states have no next
// state, so a panel holds the last frame of its move.
ControllerPtr panel_controller(std::string name, bool shown_at_start,
                               std::initializer_list<std::pair<const char*, float>> moves) {
    auto c = std::make_shared<AnimatorController>();
    c->name = std::move(name);
    const float rest = shown_at_start ? 1.0f : 0.0f;
    c->states.push_back({"Rest", scale_clip("rest", rest, rest, 0.0), ""});
    for (const auto& [trigger, scale] : moves) {
        const std::string state = std::string("To-") + trigger;
        // Each move starts from wherever the panel is: from the opposite end of its range.
        const float from = scale > 0.5f ? 0.0f : 1.0f;
        c->states.push_back({state, scale_clip(state, from, scale, kPanelShowTime), ""});
        c->triggers.emplace_back(trigger);
        c->transitions.push_back({"", trigger, state});
        if (scale < platform::kVisibleScale) {
            c->leaving_triggers.emplace_back(trigger); // hide and reset send the panel away
        }
    }
    return c;
}

// Pass the same shown_at_start that panel_controller got. The Rest clip holds 1 or 0 by the same
// rule, and a mismatch would leave the object's starting scale and its first state in
// disagreement.
platform::Animator& add_panel_animator(GameObject& panel, const ControllerPtr& controller,
                                       bool shown_at_start) {
    const float s = shown_at_start ? 1.0f : 0.0f;
    panel.set_local_scale({s, s, s});
    return panel.add_component<platform::Animator>(controller);
}

ControllerPtr controller(std::string name, std::vector<StateDef> states,
                         std::vector<std::string> extra_triggers, std::vector<std::string> flags) {
    auto c = std::make_shared<AnimatorController>();
    c->name = std::move(name);
    for (StateDef& s : states) {
        c->states.push_back({s.state.text, s.clip, s.next});
        // A trigger "wave" on state "Wave" adds the trigger and a transition into that state; a
        // default state has no trigger and gets neither.
        if (!s.trigger.text.empty()) {
            c->triggers.push_back(s.trigger.text);
            c->transitions.push_back({"", s.trigger.text, s.state.text});
        }
    }
    // These names are declared without a transition, so no state is entered through them.
    for (std::string& t : extra_triggers) {
        c->triggers.push_back(std::move(t));
    }
    c->flags = std::move(flags);
    return c;
}

platform::Button& add_button(platform::Engine& engine, GameObject& parent, SceneName name,
                             std::string label, platform::UiRect rect, char hotkey,
                             GameObject& target, std::string operation,
                             std::optional<int> argument) {
    GameObject& o = make(engine, {.name = std::move(name), .parent = &parent});
    auto& button = o.add_component<platform::Button>(std::move(label), rect, hotkey);
    // The operation is bound by its text, so a misspelt name still compiles.
    button.bind({platform::Handle<GameObject>(target), std::move(operation), argument});
    return button;
}

} // namespace scenes

namespace scenes {

std::vector<std::string> scene_problems(const platform::Engine& engine) {
    std::vector<std::string> out;
    std::vector<GameObject*> stack = engine.roots();
    // The stack pops from the back, so roots and children are pushed in reverse to come out in
    // scene order. Roots A and B, with A1 and A2 under A, are reported as A, A1, A2, B.
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        for (const auto& c : o->components()) {
            for (const platform::FieldBase* f : c->fields()) {
                const std::string problem = f->problem();
                if (!problem.empty()) {
                    out.push_back(c->type_name() + " on \"" + o->name() + "\": " + f->name() + " " +
                                  problem);
                }
            }
        }
        stack.insert(stack.end(), o->children().rbegin(), o->children().rend());
    }
    return out;
}

} // namespace scenes
