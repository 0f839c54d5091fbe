#pragma once
// JumpScareManager, on the jump-scare screen's canvas. The screen waits with the chosen
// character on show and its tune playing; the button springs the scare (the panel, the scream),
// and the first frame in which the scream is no longer playing sends the player back to the
// rewards screen with one interstitial request. That frame is the last one of this screen, since
// the load takes effect at the start of the next, so the check needs no "already left" flag.
// The button can spring the scare again while it is sprung: the scream starts over and the
// return waits for its new end. One scare per visit holds for the player all the same, because
// the full-screen panel is in front of the button and takes the second tap.
//
// The character comes from the preferences ("Character", 0 when absent) and picks entry i of
// the three parallel lists. An index the lists have no entry for (negative, or written by a game
// with more characters) shows character 0 instead, with one log line saying so.

#include "platform/audio_source.hpp"
#include "platform/component.hpp"
#include "platform/game_object.hpp"
#include "platform/handle.hpp"
#include "platform/ui.hpp"

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace game {

class JumpScareManager final : public platform::Component {
public:
    platform::Ref<platform::UIImage> Character_Image{"Character_Image"};
    platform::Ref<platform::UIImage> Character_JumpscareImage{"Character_JumpscareImage"};
    /// One picture, background tune and scream per character, in the same order.
    std::vector<std::shared_ptr<const platform::Sprite>> Images;
    std::vector<std::shared_ptr<const platform::AudioClip>> BackgroundMusic;
    std::vector<std::shared_ptr<const platform::AudioClip>> Jumpscare;
    platform::Ref<platform::AudioSource> BgMusic{"BgMusic"};
    platform::Ref<platform::AudioSource> JumpscareSound{"JumpscareSound"};
    /// Inactive in the scene until the scare is sprung.
    platform::Ref<platform::GameObject> JumpscarePanel{"JumpscarePanel"};

    /// Springs the scare: shows the panel, stops the tune, plays the scream (from its
    /// beginning, when it is already playing).
    void JumpscareBtn();

    std::span<const platform::Operation> operations() const override;

protected:
    void on_first_frame() override;
    void on_frame() override;

private:
    /// `i` when `list` has an entry for it, else 0 (logged once per start); a ConfigError
    /// when the list is empty.
    std::size_t entry_for(int i, std::size_t list_size, std::string_view list);

    bool baki = false;
    bool fallback_logged_ = false;
};

} // namespace game
