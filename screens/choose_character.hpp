#pragma once
// ChooseCharacter, on the rewards screen's canvas: its buttons store the chosen character and
// open the jump-scare screen, or lead back to the classroom. The chosen index is the only thing
// that passes from this screen to the next, and it travels through the preferences store, saved
// before the scene changes, so a crash on the jump-scare screen still remembers the choice. The
// index is stored as the button gives it; the jump-scare screen decides what an index it has no
// character for means.

#include "platform/component.hpp"

#include <span>

namespace game {

/// Preference key of the chosen character's index.
inline constexpr const char* kCharacterKey = "Character";

class ChooseCharacter final : public platform::Component {
public:
    /// Stores `i` under "Character", saves the store, then loads the jump-scare screen.
    /// (Spelled so: the rewards screen's buttons bind this name.)
    void ChooseChracter(int i);
    /// Loads the classroom, then asks for an interstitial.
    void BacktoMainMenu();

    std::span<const platform::Operation> operations() const override;
};

} // namespace game
