#pragma once
// The sound levels a mixer plays at, following the player's choices live. A run starts at the
// levels the start-up worked out (a --music-volume of 0.35 exactly, not the nearest percent), and
// each level keeps that value until the player moves that very choice in the settings panel:
// from then on it is the choice's percent. Asked once a frame; cheap while the box is still.

#include "app/window/window_options.hpp"
#include "scenes/player_choices.hpp"

#include <cstdint>
#include <optional>

namespace window {

class ChoiceLevels {
public:
    /// `box` may be null: the levels then stay `start`.
    ChoiceLevels(const AudioLevels& start, const scenes::ChoicesBox* box) : levels_(start), box_(box) {
        if (box_ != nullptr) {
            revision_ = box_->revision();
            seen_ = box_->get();
        }
    }

    /// The levels to play at now, when the player's choices moved any of them since the last
    /// call; nullopt when none moved.
    std::optional<AudioLevels> follow() {
        if (box_ == nullptr || box_->revision() == revision_) {
            return std::nullopt;
        }
        revision_ = box_->revision();
        const scenes::PlayerChoices& now = box_->get();
        const AudioLevels before = levels_;
        if (now.mute != seen_.mute) {
            levels_.mute = now.mute;
        }
        if (now.music != seen_.music) {
            levels_.music = static_cast<float>(now.music) / 100.0f;
        }
        if (now.effects != seen_.effects) {
            levels_.effects = static_cast<float>(now.effects) / 100.0f;
        }
        seen_ = now;
        if (levels_.mute == before.mute && levels_.music == before.music && levels_.effects == before.effects) {
            return std::nullopt;
        }
        return levels_;
    }

    const AudioLevels& levels() const { return levels_; }

private:
    AudioLevels levels_;
    const scenes::ChoicesBox* box_;
    std::uint64_t revision_ = 0;
    scenes::PlayerChoices seen_;
};

} // namespace window
