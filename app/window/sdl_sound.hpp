#pragma once
// The window's sound: the mixer the engine plays into, one SDL audio device that pulls from it,
// and the worker that synthesizes the game's clips ahead of need. The device is opened only
// after the first picture, on a thread of its own where there are threads (a machine with no
// sound device can take a tenth of a second to say so, which no frame should wait for), and not
// at all while the player has the game muted (unmuting in the settings panel opens it then); with no device the game runs silent. The device stops while the game is away (the
// window lost its focus, the page was hidden) and carries on when it is back.

#include "app/sound/choice_levels.hpp"
#include "app/sound/mixer.hpp"
#include "app/sound/sample_worker.hpp"
#include "app/window/window_options.hpp"

#include <SDL.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace window {

class SdlSound {
public:
    using ClipPtr = SampleWorker::ClipPtr;

    SdlSound() = default;
    ~SdlSound() { close(); }
    SdlSound(const SdlSound&) = delete;
    SdlSound& operator=(const SdlSound&) = delete;

    /// What the engine plays into; it mixes silence until a device pulls from it.
    Mixer& mixer() { return mixer_; }
    void set_levels(const AudioLevels& levels) { mixer_.set_levels(levels); }
    /// Plays at `start`, then follows the player's sound choices in `choices` (may be null).
    void follow(const AudioLevels& start, const scenes::ChoicesBox* choices) {
        levels_ = ChoiceLevels(start, choices);
        mixer_.set_levels(start);
    }
    /// Once a frame: the mixer takes the levels the player's choices moved to. True when the
    /// sound was just unmuted, so the device a muted start never opened may be wanted now.
    bool follow_choices() {
        const bool was_muted = levels_.levels().mute;
        if (const std::optional<AudioLevels> now = levels_.follow()) {
            mixer_.set_levels(*now);
            return was_muted && !now->mute;
        }
        return false;
    }
    /// The player has the sound muted now.
    bool muted() const { return levels_.levels().mute; }

    /// Opens the device and starts making the clips: `first` before `later`, off the caller's
    /// thread where there are threads (once a session: a second call does nothing) (the game goes on meanwhile, its sound mixed for nobody).
    /// When there is no device, the game stays silent and no_device() says why.
    void open(std::vector<ClipPtr> first, std::vector<ClipPtr> later);
    /// Waits until the opening asked for has ended, well or not (a session's end).
    void settle();
    /// Why the device could not be opened, once, on the thread that asked; nullopt while the
    /// opening goes on, when it went well, and after it has been said.
    std::optional<std::string> no_device();
    /// The opening waited for, then the device, then the worker (its clip in hand finished).
    void close();
    bool on() const;

    /// Stops the device (paused) or lets it pull again; said before the device is open, it
    /// holds for the device once it is.
    void pause(bool paused);
    /// Where the worker has no thread of its own (a page): makes samples for at most `budget`.
    void make_samples_for(std::chrono::steady_clock::duration budget);

private:
    /// The opening itself, on whichever thread: the device, the format, the worker.
    void open_device(const std::vector<ClipPtr>& first, const std::vector<ClipPtr>& later);

    Mixer mixer_;
    ChoiceLevels levels_{AudioLevels{}, nullptr};
    bool open_asked_ = false;
    std::optional<SampleWorker> worker_; ///< while sound is on; stops after the device
    std::thread opener_;
    mutable std::mutex mutex_; ///< guards what the opener and the frame both touch, below
    SDL_AudioDeviceID device_ = 0;
    bool paused_ = false;
    std::optional<std::string> failed_;
};

} // namespace window
