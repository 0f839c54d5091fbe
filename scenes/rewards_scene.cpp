/*
 * Builds the rewards screen, where the player picks a character, and the looping tune that goes
 * with it. build_rewards() gives the characters equal columns and points their buttons at the
 * canvas, which carries ChooseCharacter. The tune is synthesized from two note lists and wrapped
 * in an on-demand clip that rewards_music() keeps, so each building of the screen uses the same
 * one.
 */
#include "scenes/rewards_scene.hpp"

#include "platform/audio_source.hpp"
#include "platform/engine.hpp"
#include "platform/ui.hpp"
#include "scenes/audio_synth.hpp"
#include "scenes/loudness.hpp"
#include "scenes/scene_kit.hpp"
#include "scenes/scene_names.hpp"
#include "screens/choose_character.hpp"
#include "screens/music_manager.hpp"

#include <string>
#include <vector>

namespace scenes {

namespace {

using platform::GameObject;
using platform::UiRect;

constexpr float kCardMargin = 20.0f;    // canvas units between a card and its column's edge

// Melody and bass each add up to 16 beats, so they end together and the loop closes in time; a
// note lengthened in one list has to be made up for in that list.
ClipPtr build_rewards_music() {
    constexpr double kBpm = 128.0; // 16 beats: 7.5 s
    const std::vector<Note> melody = {
        {"C5", .5}, {"Eb5", .5}, {"G5", .5}, {"C6", .5}, {"B5", .5}, {"G5", .5}, {"Ab5", 1},
        {"F5", .5}, {"Ab5", .5}, {"C6", .5}, {"F6", .5}, {"Eb6", .5}, {"D6", .5}, {"C6", 1},
        {"G5", .5}, {"B5", .5}, {"D6", .5}, {"G6", .5}, {"F6", .5}, {"D6", .5}, {"Eb6", 1},
        {"D6", .5}, {"C6", .5}, {"B5", .5}, {"G5", .5}, {"C6", 2},
    };
    const std::vector<Note> bass = {
        {"C3", 1}, {"G2", 1}, {"C3", 1}, {"G2", 1}, {"F2", 1}, {"C3", 1}, {"F2", 1}, {"C3", 1},
        {"G2", 1}, {"D3", 1}, {"G2", 1}, {"D3", 1}, {"G2", 1}, {"B2", 1}, {"C3", 2},
    };
    // Plucked like a harpsichord in an empty hall.
    constexpr Voice kPluck{Wave::Square, {0.002, 0.12, 0.15f, 0.04}, 0.8, 1.0f, 0};
    constexpr Voice kBassVoice{Wave::Triangle, {0.005, 0.1, 0.6f, 0.05}, 0.8, 1.0f, 0};
    Samples out = sequence(melody, kPluck, kBpm, kSynthRate);
    // Filtered before the bass is mixed in, so the low-pass touches the melody alone.
    filter(out, Filter::LowPass, 3500.0, 0.7, kSynthRate);
    scale(out, 0.4f);
    overlay(out, sequence(bass, kBassVoice, kBpm, kSynthRate), 0, 0.5f);
    // Comes after the mix because it sets the level of the whole; the 0.4 and 0.5 above therefore
    // settle only the balance between melody and bass.
    normalise_loudness(out, SoundKind::Music, kSynthRate);
    return make_clip("rewards-music", std::move(out), kSynthRate);
}

} // namespace

// The clip's length is stated here apart from the notes, so a change of beats or tempo in
// build_rewards_music() has to be repeated here.
const ClipPtr& rewards_music() {
    // 16 beats at 128 beats a minute; the samples are made when a player of sound asks.
    static const ClipPtr clip = on_demand_clip("rewards-music", 16 * 60.0 / 128.0,
                                               build_rewards_music, kSynthRate);
    return clip;
}

void build_rewards(platform::Engine& engine) {
    const std::vector<CharacterAssets>& cast = characters();

    GameObject& canvas = make(engine, {.name = names::kCanvas});
    canvas.add_component<game::ChooseCharacter>();
    GameObject& title = make(engine, {.name = "Title", .parent = &canvas});
    title.add_component<platform::UIText>("REWARDS: who will scare you?",
                                          UiRect{100, 50, 800, 100}, platform::TypeStep::Title);

    // One column per character: its picture, its name and line, and the button that picks it.
    const float column = platform::kCanvasSize / static_cast<float>(cast.size());
    for (std::size_t i = 0; i < cast.size(); ++i) {
        const CharacterAssets& c = cast[i];
        const std::string number = std::to_string(i + 1);
        // On a canvas 1000 units wide with four characters, a column is 250 wide, so the second
        // card starts at 270 and is 210 wide.
        const float x = column * static_cast<float>(i) + kCardMargin;
        const float width = column - 2 * kCardMargin;
        GameObject& card = make(engine, {.name = "Character " + number + " Card", .parent = &canvas});
        card.add_component<platform::UIImage>(c.picture, platform::Color{},
                                              UiRect{x, 180, width, 290});
        GameObject& name = make(engine, {.name = "Name", .parent = &card});
        name.add_component<platform::UIText>(c.name, UiRect{x, 475, width, 50});
        GameObject& line = make(engine, {.name = "Tagline", .parent = &card});
        line.add_component<platform::UIText>(c.tagline, UiRect{x, 525, width, 180},
                                              platform::TypeStep::Caption);
        // The object's name and the character '1' + i count from 1, the last argument from 0: the
        // first button gets '1' and 0. Past nine characters '1' + i is no longer a digit.
        add_button(engine, canvas, names::character_button(static_cast<int>(i) + 1), c.name,
                   {x, 710, width, 90}, static_cast<char>('1' + i), canvas, "ChooseChracter",
                   static_cast<int>(i));
    }
    add_button(engine, canvas, names::kRewardsBackButton, "Back", {350, 860, 300, 80}, 'b', canvas,
               "BacktoMainMenu");

    // The music keeper: MusicManager first, so a copy is switched off before its music starts.
    GameObject& keeper = make(engine, {.name = kMusicKeeperName, .tag = tags::kMusic});
    keeper.add_component<game::MusicManager>();
    keeper.add_component<platform::AudioSource>(platform::AudioSourceDef{
        .clip = rewards_music(), .loop = true, .play_on_start = true, .music = true});
}

} // namespace scenes
