// The least an SDL2 program does to show a frame: initialise video, open a window of the given
// size, make a renderer, clear, present once, quit. It writes the steady-clock time of its
// present as the game does (QUILLON_FRAME_STATS), so window_first_frame_timer can compare the
// two side by side on the same video driver. With `software` it draws with SDL's software
// renderer into the window's own picture, as the game does on a display without direct
// rendering; with `loop SECONDS` it clears and presents 60 times a second for that long (the
// floor of a window that shows a picture every frame).
//
//   window_bare_present [WIDTH HEIGHT] [software] [loop SECONDS]

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
    const int width = argc > 2 ? std::atoi(argv[1]) : 1280;
    const int height = argc > 2 ? std::atoi(argv[2]) : 720;
    bool software = false;
    double loop_seconds = 0;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "software") == 0) {
            software = true;
        } else if (std::strcmp(argv[i], "loop") == 0 && i + 1 < argc) {
            loop_seconds = std::atof(argv[++i]);
        }
    }
    if (software) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "window_bare_present: %s\n", SDL_GetError());
        return 2;
    }
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          width, height, SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer =
        window != nullptr && !software ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (renderer == nullptr && window != nullptr) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer == nullptr) {
        std::fprintf(stderr, "window_bare_present: %s\n", SDL_GetError());
        return 2;
    }
    SDL_SetRenderDrawColor(renderer, 40, 30, 60, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    const auto presented = std::chrono::steady_clock::now();
    if (const char* stats = std::getenv("QUILLON_FRAME_STATS"); stats != nullptr && *stats != '\0') {
        if (std::FILE* f = std::fopen(stats, "w")) {
            std::fprintf(f, "first_present_monotonic_ns %lld\n",
                         static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                    presented.time_since_epoch())
                                                    .count()));
            std::fclose(f);
        }
    }
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::nanoseconds(16'666'667);
    const Clock::time_point end = presented + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(loop_seconds));
    for (Clock::time_point due = presented + period; due < end; due += period) {
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
        }
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        std::this_thread::sleep_until(due);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
