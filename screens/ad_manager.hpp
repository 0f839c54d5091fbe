#pragma once
// The interstitial advertising. `ShowInter` is class-wide so that any code can ask for an
// interstitial without a reference to an AdManager: the classroom's start button and skips, the
// restart and rewards buttons, the rewards screen's back button and the end of the jump scare.
// It reaches the advertising service through the engine the program bound at start-up, so it
// works before any AdManager has started.

#include "platform/component.hpp"

#include <string>

namespace platform {
class Engine;
}

namespace game {

class AdManager final : public platform::Component {
public:
    /// `game_id`: the seven-digit identifier the advertising service issued for this game.
    explicit AdManager(std::string game_id) : IOS_ID(std::move(game_id)) {}

    /// Asks the advertising service for its default interstitial; returns at once.
    static void ShowInter();
    /// Binds the service used by ShowInter for the life of `engine` (program start-up).
    static void bind_service(platform::Engine& engine);
    static void unbind_service(const platform::Engine& engine);

protected:
    void on_first_frame() override;

private:
    std::string IOS_ID;
    bool testMode = true; // the service runs in test mode: no real advertisements

    static platform::Engine* service_;
};

} // namespace game
