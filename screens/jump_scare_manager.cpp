/*
 * Dresses the jump-scare screen for the stored character, then runs the scare and leaves when it
 * ends. At start, on_first_frame passes the stored index through entry_for for each list.
 * JumpscareBtn, offered by name through operations, starts the scream and sets baki, which
 * on_frame needs before it will act on a silent scream source.
 */
#include "screens/jump_scare_manager.hpp"

#include "platform/config_error.hpp"
#include "platform/engine.hpp"
#include "screens/ad_manager.hpp"
#include "screens/choose_character.hpp"

#include <string>

namespace game {

namespace {
constexpr int kRewardsScene = 1; // build index
} // namespace

std::span<const platform::Operation> JumpScareManager::operations() const {
    using platform::op;
    // Static, because the returned span only points at this array, which has to outlive the call.
    static constexpr platform::Operation kOps[] = {
        op<&JumpScareManager::JumpscareBtn>("JumpscareBtn"),
    };
    return kOps;
}

std::size_t JumpScareManager::entry_for(int i, std::size_t list_size, std::string_view list) {
    // Checked before the fallback below, since entry 0 does not exist in an empty list.
    if (list_size == 0) {
        throw platform::ConfigError("JumpScareManager." + std::string(list) +
                                    " is empty: give it one entry per character in the "
                                    "jump-scare scene");
    }
    // With three entries, 2 is kept as it is, while 3 and -1 fall through to 0.
    if (i >= 0 && static_cast<std::size_t>(i) < list_size) {
        return static_cast<std::size_t>(i);
    }
    // The flag is shared by the lists, so an index missing from several is logged just for the
    // first one asked.
    if (!fallback_logged_) {
        fallback_logged_ = true;
        engine().log("Character " + std::to_string(i) + " is not in " + std::string(list) +
                     " (" + std::to_string(list_size) + " entries); showing character 0");
    }
    return 0;
}

void JumpScareManager::on_first_frame() {
    baki = false;
    const int i = engine().prefs().get_int(kCharacterKey, 0);
    Character_Image->set_sprite(Images[entry_for(i, Images.size(), "Images")]);
    Character_JumpscareImage->set_sprite(Images[entry_for(i, Images.size(), "Images")]);
    BgMusic->set_clip(BackgroundMusic[entry_for(i, BackgroundMusic.size(), "BackgroundMusic")]);
    BgMusic->play();
    // Only the clip is set here; JumpscareBtn plays it.
    JumpscareSound->set_clip(Jumpscare[entry_for(i, Jumpscare.size(), "Jumpscare")]);
}

void JumpScareManager::JumpscareBtn() {
    // No guard on baki: a call while sprung plays the scream again from its beginning, which
    // puts the return off. The player cannot get here twice: the panel covers the button.
    JumpscarePanel->set_active(true);
    BgMusic->stop();
    JumpscareSound->play();
    baki = true;
}

void JumpScareManager::on_frame() {
    // The scream is silent before the scare too, so without baki the screen would leave on its
    // first frames.
    if (!JumpscareSound->is_playing() && baki) {
        engine().load_scene(kRewardsScene);
        AdManager::ShowInter();
    }
}

} // namespace game
