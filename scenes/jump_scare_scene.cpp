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

namespace {

/// What the screen shows and says, scary or gentle.
struct ScareLook {
    const char* prompt;
    const char* button;
    platform::Color backdrop; ///< behind the face once the panel is up
};
constexpr ScareLook kScary{"It is waiting for you. Go on, tap it.", "Tap if you dare",
                           {140, 0, 0, 255}};
constexpr ScareLook kGentle{"It wants to say hello. Go on, tap it.", "Say hello",
                            {90, 190, 220, 255}};
constexpr UiRect kHelloRect{250, 40, 500, 110};
constexpr UiRect kHandRect{650, 280, 180, 230}; // raised beside the face, at its shoulder

} // namespace

void build_jump_scare(platform::Engine& engine, const GameSettings& settings) {
    const bool gentle = settings.choices != nullptr && settings.choices->get().gentle;
    const ScareLook& look = gentle ? kGentle : kScary;
    GameObject& canvas = make(engine, {.name = names::kCanvas});
    auto& manager = canvas.add_component<game::JumpScareManager>();
    for (const CharacterAssets& c : characters()) {
        manager.Images.push_back(c.picture);
        manager.BackgroundMusic.push_back(c.tune);
        manager.Jumpscare.push_back(gentle ? gentle_chime() : c.scream);
    }

    GameObject& image = make(engine, {.name = "Character_Image", .parent = &canvas});
    manager.Character_Image =
        image.add_component<platform::UIImage>(nullptr, platform::Color{}, UiRect{250, 120, 500, 520});
    GameObject& prompt = make(engine, {.name = "Prompt", .parent = &canvas});
    prompt.add_component<platform::UIText>(look.prompt, UiRect{150, 670, 700, 60});
    add_button(engine, canvas, names::kJumpscareButton, look.button, {300, 770, 400, 110}, 'j',
               canvas, "JumpscareBtn");

    // Drawn over everything else once the scare is sprung: a blood-red flash and the face; in
    // gentle mode a sky behind it, and its hello above.
    GameObject& panel =
        make(engine, {.name = names::kJumpscarePanel, .parent = &canvas, .active = false});
    panel.add_component<platform::UIImage>(nullptr, look.backdrop,
                                           UiRect{0, 0, platform::kCanvasSize, platform::kCanvasSize});
    GameObject& face = make(engine, {.name = names::kJumpscareImage, .parent = &panel});
    manager.Character_JumpscareImage =
        face.add_component<platform::UIImage>(nullptr, platform::Color{}, UiRect{0, 0, platform::kCanvasSize, platform::kCanvasSize});
    manager.JumpscarePanel = panel;
    if (gentle) {
        GameObject& hello = make(engine, {.name = names::kJumpscareHello, .parent = &panel});
        hello.add_component<platform::UIText>("Hello there!", kHelloRect, platform::TypeStep::Title);
        // On the face, so it goes where the face goes; the front ends wag it.
        GameObject& hand = make(engine, {.name = names::kWavingHand, .parent = &face});
        hand.add_component<platform::UIImage>(waving_hand(), platform::Color{}, kHandRect);
    }

    GameObject& sounds = make(engine, {.name = "Jump Scare Sounds"});
    GameObject& tune = make(engine, {.name = "BgMusic", .parent = &sounds});
    manager.BgMusic = tune.add_component<platform::AudioSource>(
        platform::AudioSourceDef{.clip = nullptr, .loop = true, .music = true});
    GameObject& scream = make(engine, {.name = names::kJumpscareSound, .parent = &sounds});
    manager.JumpscareSound = scream.add_component<platform::AudioSource>();
}

} // namespace scenes
