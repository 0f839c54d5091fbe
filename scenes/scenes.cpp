/*
 * Readies an engine for the game: defines the tags, binds the ad service and registers each scene
 * as a builder that is run at load. Every builder is wrapped so that the scene's problems go to
 * the log as soon as it is built. A separate function gathers the scenes' clips into one list.
 */
#include "scenes/scenes.hpp"

#include "platform/engine.hpp"
#include "scenes/characters.hpp"
#include "scenes/classroom_scene.hpp"
#include "scenes/classroom_sounds.hpp"
#include "scenes/jump_scare_scene.hpp"
#include "scenes/rewards_scene.hpp"
#include "scenes/scene_kit.hpp"
#include "screens/ad_manager.hpp"

namespace scenes {

namespace {

/// Builds a scene, then checks it: a scene mistake is one log line, not a crash later.
template <class Build> platform::Engine::SceneBuilder checked(Build build) {
    // `build` is captured by copy, because the returned builder outlives this call.
    return [build](platform::Engine& engine) {
        build(engine);
        for (const std::string& problem : scene_problems(engine)) {
            engine.log("Scene check: " + problem);
        }
    };
}

} // namespace

void register_all(platform::Engine& engine, const GameSettings& settings) {
    for (const auto tag : {tags::kRightAnswer, tags::kWrongAnswer, tags::kMusic}) {
        engine.define_tag(tag);
    }
    game::AdManager::bind_service(engine);
    // `settings` is captured by value: the default argument is a temporary that is gone before a
    // scene loads.
    engine.register_scene(kClassroom, "classroom",
                          checked([settings](platform::Engine& e) { build_classroom(e, settings); }));
    engine.register_scene(kRewards, "rewards", checked(build_rewards));
    engine.register_scene(kJumpScare, "jump scare", checked([settings](platform::Engine& e) {
                              build_jump_scare(e, settings);
                          }));
}

std::vector<std::shared_ptr<const platform::AudioClip>> every_clip() {
    // A list of its own, so the clips appended below stay out of the classroom's set.
    std::vector<std::shared_ptr<const platform::AudioClip>> clips = classroom_sounds().all();
    clips.push_back(rewards_music());
    for (const CharacterAssets& c : characters()) {
        clips.push_back(c.tune);
        clips.push_back(c.scream);
    }
    clips.push_back(gentle_chime());
    return clips;
}

} // namespace scenes
