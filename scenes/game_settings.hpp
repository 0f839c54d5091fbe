#pragma once
// The values the game needs from outside its scenes: identifiers of the store and the
// advertising service, and the address of the review-status file. The defaults are
// placeholders of the right shape; a settings file overrides them.

#include "quiz/lesson_quiz.hpp"
#include "scenes/player_choices.hpp"

#include <memory>

#include <string>

namespace scenes {

struct GameSettings {
    /// Application identifier in the rate link "market://details?id=<id>".
    std::string rate_app_id = "com.example.quillon";
    /// Store page link appended to the share text.
    std::string store_link = "https://store.example.com/apps/quillon";
    /// The advertising service's game identifier: seven decimal digits.
    std::string ad_game_id = "0000000";
    /// Scheme and host (with an optional port) of the review-status address.
    std::string review_scheme = "https";
    std::string review_host = "status.example.com";
    /// The teachers' lessons the lesson list offers, in list order (none: the list says how to
    /// add one). Found and checked at start-up, never by the scenes.
    game::LessonBanks lessons;
    /// The player's choices, shared with the hosts for the whole run: the settings panel
    /// changes them.
    std::shared_ptr<ChoicesBox> choices = std::make_shared<ChoicesBox>();
};

} // namespace scenes
