#pragma once
// MusicManager keeps the scene object that carries the background music alive across scene
// loads, so the tune runs on without a break from screen to screen. The first one created while
// the program runs becomes the keeper (the class-wide `_instance`); every later copy, made when
// its scene loads again, removes itself in the frame it is created.
//
// A copy does two small things beyond removing itself. It switches its object off at once, so
// that its own play-on-start music never starts (the keeper's is already playing). And it hands
// the keeper the volume its scene gives the music: the classroom silences whatever is tagged
// "Music" when it starts, and without this the keeper would stay silent for the rest of the
// program once the player had been back to the classroom.
//
// Put MusicManager before the music's AudioSource on the object, so a copy has switched itself
// off before its source would start.

#include "platform/component.hpp"
#include "platform/handle.hpp"

namespace game {

class MusicManager final : public platform::Component {
public:
    MusicManager() = default;
    /// Forgets the keeper when it goes with its engine, so a later engine in the same program
    /// (tests make many) starts without one.
    ~MusicManager() override;
    MusicManager(const MusicManager&) = delete;
    MusicManager& operator=(const MusicManager&) = delete;

protected:
    void on_created() override;

private:
    /// Gives the keeper's music the volume this copy's scene gives it, when they differ.
    void restore_keeper_volume(MusicManager& keeper) const;

    /// The music keeper that survives scene loads; empty until the first MusicManager.
    static platform::Handle<MusicManager> _instance;
};

} // namespace game
