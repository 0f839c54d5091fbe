#include "scenes/scenes.hpp"

#include "platform/engine.hpp"
#include "platform/ui.hpp"
#include "scenes/classroom_scene.hpp"
#include "scenes/scene_kit.hpp"
#include "screens/ad_manager.hpp"

namespace scenes {

namespace {

/// Builds a scene, then checks it: a scene mistake is one log line, not a crash later.
template <class Build> platform::Engine::SceneBuilder checked(Build build) {
    return [build](platform::Engine& engine) {
        build(engine);
        for (const std::string& problem : scene_problems(engine)) {
            engine.log("Scene check: " + problem);
        }
    };
}

void build_placeholder(platform::Engine& engine, const char* title) {
    platform::GameObject& canvas = make(engine, {.name = "Canvas"});
    canvas.add_component<platform::UIText>(title, platform::UiRect{200, 200, 600, 100});
}

} // namespace

void register_all(platform::Engine& engine, const GameSettings& settings) {
    for (const char* tag : {"TrueAnswer", "FalseAnswer", "Music"}) {
        engine.define_tag(tag);
    }
    game::AdManager::bind_service(engine);
    engine.register_scene(kClassroom, "classroom",
                          checked([settings](platform::Engine& e) { build_classroom(e, settings); }));
    engine.register_scene(kRewards, "rewards",
                          checked([](platform::Engine& e) { build_placeholder(e, "Rewards"); }));
    engine.register_scene(kJumpScare, "jump scare",
                          checked([](platform::Engine& e) { build_placeholder(e, "Boo!"); }));
}

} // namespace scenes
