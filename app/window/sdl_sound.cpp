#include "app/window/sdl_sound.hpp"

namespace window {

void SdlSound::open(const std::vector<ClipPtr>& first, const std::vector<ClipPtr>& later,
                    const std::function<void(const std::string& why)>& no_device) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        no_device(SDL_GetError());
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
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                  SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device_ == 0) {
        no_device(SDL_GetError());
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
    SDL_PauseAudioDevice(device_, 0);
}

void SdlSound::close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    worker_.reset();
}

void SdlSound::pause(bool paused) {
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
