#pragma once
// The window's sound: the mixer the engine plays into, one SDL audio device that pulls from it,
// and the worker that synthesizes the game's clips ahead of need. The device is opened only
// after the first picture (it can take a while to answer) and not at all when the player muted
// the game; with no device the game runs silent. The device stops while the game is away (the
// window lost its focus, the page was hidden) and carries on when it is back.

#include "app/sound/mixer.hpp"
#include "app/sound/sample_worker.hpp"
#include "app/window/window_options.hpp"

#include <SDL.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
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

    /// Opens the device and starts making the clips: `first` before `later`. When there is no
    /// device, `no_device` is told why and the game stays silent.
    void open(const std::vector<ClipPtr>& first, const std::vector<ClipPtr>& later,
              const std::function<void(const std::string& why)>& no_device);
    /// The device, then the worker (its clip in hand finished).
    void close();
    bool on() const { return device_ != 0; }

    /// Stops the device (paused) or lets it pull again.
    void pause(bool paused);
    /// Where the worker has no thread of its own (a page): makes samples for at most `budget`.
    void make_samples_for(std::chrono::steady_clock::duration budget);

private:
    Mixer mixer_;
    std::optional<SampleWorker> worker_; ///< while sound is on; stops after the device
    SDL_AudioDeviceID device_ = 0;
};

} // namespace window
