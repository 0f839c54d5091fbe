#include "app/window/sdl_sound.hpp"

#include <utility>

namespace window {

void SdlSound::open(std::vector<ClipPtr> first, std::vector<ClipPtr> later) {
    if (std::exchange(open_asked_, true)) {
        return; // opened once a session
    }
#ifdef __EMSCRIPTEN__
    open_device(first, later); // no threads in the page, and the browser answers at once
#else
    opener_ = std::thread([this, first = std::move(first), later = std::move(later)] {
        open_device(first, later);
        // SDL keeps each thread's error text; a thread SDL did not start frees it itself.
        SDL_TLSCleanup();
    });
#endif
}

void SdlSound::open_device(const std::vector<ClipPtr>& first, const std::vector<ClipPtr>& later) {
    const auto fail = [this](const char* why) {
        const std::lock_guard lock(mutex_);
        failed_ = why;
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        fail(SDL_GetError());
        return;
    }
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.userdata = &mixer_;
    want.callback = [](void* user, Uint8* stream, int bytes) {
        auto* mixer = static_cast<Mixer*>(user);
        mixer->mix({reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / sizeof(float)});
    };
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(
        nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device == 0) {
        fail(SDL_GetError());
        return;
    }
    mixer_.set_format(have.freq, have.channels);
    // The samples are made on a worker from now on: what the scene plays first, then the rest.
#ifdef __EMSCRIPTEN__
    worker_.emplace(SampleWorker::Thread::Caller); // made a slice each frame: make_samples_for
#else
    worker_.emplace();
#endif
    worker_->ahead(first);
    worker_->later(later);
    const std::lock_guard lock(mutex_);
    device_ = device;
    SDL_PauseAudioDevice(device_, paused_ ? 1 : 0); // the game may have gone away meanwhile
}

std::optional<std::string> SdlSound::no_device() {
    const std::lock_guard lock(mutex_);
    return std::exchange(failed_, std::nullopt);
}

bool SdlSound::on() const {
    const std::lock_guard lock(mutex_);
    return device_ != 0;
}

void SdlSound::settle() {
    if (opener_.joinable()) {
        opener_.join();
    }
}

void SdlSound::close() {
    settle();
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    worker_.reset();
}

void SdlSound::pause(bool paused) {
    const std::lock_guard lock(mutex_);
    paused_ = paused;
    if (device_ != 0) {
        SDL_PauseAudioDevice(device_, paused ? 1 : 0);
    }
}

void SdlSound::make_samples_for(std::chrono::steady_clock::duration budget) {
    if (worker_) {
        worker_->make_for(budget);
    }
}

} // namespace window
