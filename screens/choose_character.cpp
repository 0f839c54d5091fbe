/*
 * Offers the rewards screen's buttons two operations by name, both of which leave for another
 * scene.
 */
#include "screens/choose_character.hpp"

#include "platform/engine.hpp"
#include "screens/ad_manager.hpp"

namespace game {

namespace {
constexpr int kClassroomScene = 0;  // build index
constexpr int kJumpScareScene = 2;  // build index
} // namespace

std::span<const platform::Operation> ChooseCharacter::operations() const {
    using platform::op;
    // Static, because the returned span only points at this table.
    static constexpr platform::Operation kOps[] = {
        op<&ChooseCharacter::ChooseChracter>("ChooseChracter"),
        op<&ChooseCharacter::BacktoMainMenu>("BacktoMainMenu"),
    };
    return kOps;
}

void ChooseCharacter::ChooseChracter(int i) {
    engine().prefs().set_int(kCharacterKey, i);
    engine().save_prefs();
    engine().load_scene(kJumpScareScene);
}

void ChooseCharacter::BacktoMainMenu() {
    // The load takes effect at the start of the next frame, so the request below still goes out
    // from this screen.
    engine().load_scene(kClassroomScene);
    AdManager::ShowInter();
}

} // namespace game
