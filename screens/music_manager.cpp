#include "screens/music_manager.hpp"

#include "platform/audio_source.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"

namespace game {

platform::Handle<MusicManager> MusicManager::_instance;

MusicManager::~MusicManager() {
    // The handle reads "gone" once the keeper is destroyed; it is only cleared so that it never
    // points into an engine that no longer exists.
    if (_instance == platform::Handle<MusicManager>(*this)) {
        _instance = {};
    }
}

void MusicManager::on_created() {
    if (MusicManager* keeper = _instance.get()) {
        restore_keeper_volume(*keeper);
        game_object().set_active(false);
        game_object().destroy();
    } else {
        _instance = *this;
    }
    engine().keep_across_loads(game_object());
}

void MusicManager::restore_keeper_volume(MusicManager& keeper) const {
    const auto* mine = game_object().get_component<platform::AudioSource>();
    auto* kept = keeper.game_object().get_component<platform::AudioSource>();
    if (mine != nullptr && kept != nullptr && kept->volume() != mine->volume()) {
        kept->set_volume(mine->volume());
    }
}

} // namespace game
