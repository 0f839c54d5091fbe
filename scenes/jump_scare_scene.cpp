#include "scenes/jump_scare_scene.hpp"

#include "platform/audio_source.hpp"
#include "platform/engine.hpp"
#include "platform/ui.hpp"
#include "scenes/characters.hpp"
#include "scenes/scene_kit.hpp"
#include "scenes/scene_names.hpp"
#include "screens/jump_scare_manager.hpp"

namespace scenes {

using platform::GameObject;
using platform::UiRect;

void build_jump_scare(platform::Engine& engine) {
    GameObject& canvas = make(engine, {.name = names::kCanvas});
    auto& manager = canvas.add_component<game::JumpScareManager>();
    for (const CharacterAssets& c : characters()) {
        manager.Images.push_back(c.picture);
        manager.BackgroundMusic.push_back(c.tune);
        manager.Jumpscare.push_back(c.scream);
    }

    GameObject& image = make(engine, {.name = "Character_Image", .parent = &canvas});
    manager.Character_Image =
        image.add_component<platform::UIImage>(nullptr, platform::Color{}, UiRect{250, 120, 500, 520});
    GameObject& prompt = make(engine, {.name = "Prompt", .parent = &canvas});
    prompt.add_component<platform::UIText>("It is waiting for you. Go on, tap it.",
                                           UiRect{150, 670, 700, 60});
    add_button(engine, canvas, names::kJumpscareButton, "Tap if you dare", {300, 770, 400, 110},
               'j', canvas, "JumpscareBtn");

    // Drawn over everything else once the scare is sprung: a blood-red flash and the face.
    GameObject& panel =
        make(engine, {.name = names::kJumpscarePanel, .parent = &canvas, .active = false});
    panel.add_component<platform::UIImage>(nullptr, platform::Color{140, 0, 0, 255},
                                           UiRect{0, 0, platform::kCanvasSize, platform::kCanvasSize});
    GameObject& face = make(engine, {.name = names::kJumpscareImage, .parent = &panel});
    manager.Character_JumpscareImage =
        face.add_component<platform::UIImage>(nullptr, platform::Color{}, UiRect{0, 0, platform::kCanvasSize, platform::kCanvasSize});
    manager.JumpscarePanel = panel;

    GameObject& sounds = make(engine, {.name = "Jump Scare Sounds"});
    GameObject& tune = make(engine, {.name = "BgMusic", .parent = &sounds});
    manager.BgMusic = tune.add_component<platform::AudioSource>(
        platform::AudioSourceDef{.clip = nullptr, .loop = true, .music = true});
    GameObject& scream = make(engine, {.name = names::kJumpscareSound, .parent = &sounds});
    manager.JumpscareSound = scream.add_component<platform::AudioSource>();
}

} // namespace scenes
