/*
 * Opens SDL's video with one window and one renderer, and converts between the window's points and
 * the renderer's pixels. open() has to succeed before the sizing, drawing and conversion methods
 * are of use, since they pass window_ and renderer_ straight to SDL. It also records what the
 * renderer turned out to be, and the warm-up is skipped for a software one. close() takes things
 * down in the reverse order of their making.
 */
#include "app/window/sdl_video.hpp"

#include "app/window/display.hpp"
#include "app/window/renderer_choice.hpp"
#include "app/window/window_icon.hpp"

#include <SDL_syswm.h>
#if QUILLON_WINDOW_X11
#include <X11/Xlib.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace window {

namespace {

constexpr const char* kTitle = "Gremble Quillon Scary School";
/// The opening picture's colour, which the warm-up leaves behind too.
constexpr SDL_Color kOpening{58, 40, 96, 255};

/// The renderer for this window's display (renderer_choice.hpp): software on an X display
/// without direct rendering, else the accelerated one.
RendererChoice renderer_for(SDL_Window* window) {
#if QUILLON_WINDOW_X11
    SDL_SysWMinfo wm;
    // SDL checks this version to know the struct's layout, so it must be filled in before the
    // query or the query fails.
    SDL_VERSION(&wm.version);
    if (SDL_GetWindowWMInfo(window, &wm) == SDL_TRUE && wm.subsystem == SDL_SYSWM_X11) {
        int count = 0;
        char** names = XListExtensions(wm.info.x11.display, &count);
        // XListExtensions may return null; the count is then 0 and the range is empty. The names
        // are copied because Xlib's list is freed just below.
        std::vector<std::string> extensions(names, names + std::max(count, 0));
        if (names != nullptr) {
            XFreeExtensionList(names);
        }
        return renderer_for_x_display(extensions);
    }
#else
    (void)window;
#endif
    // Also reached on an X build when the window is not an X11 one, as under Wayland, or when SDL
    // cannot tell.
    return RendererChoice::Accelerated;
}

/// The teacher's head as the window's icon; SDL keeps a copy of the pixels.
void set_icon(SDL_Window* window) {
    IconImage icon = teacher_icon(kWindowIconSize);
    // The surface borrows the icon's pixels instead of copying them, so `icon` must outlive it.
    // Its pitch is four bytes a pixel: a 64-pixel row would take 256.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        icon.rgba.data(), icon.size, icon.size, 32, icon.size * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
        return; // the window goes without; nothing else depends on it
    }
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

} // namespace

void SdlVideo::name_the_window_class() {
#ifndef __EMSCRIPTEN__
    ::setenv("SDL_VIDEO_X11_WMCLASS", kWindowClass, 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", kWindowClass, 0);
#endif
}

// A false return leaves whatever was already made in the members; close(), or the destructor
// through it, releases that.
bool SdlVideo::open(const WindowOptions& options) {
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "quillon: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    // Where no display answers, SDL falls back on drivers that draw into memory: a window there
    // is one only a player who asked for the driver wants.
    const char* driver = SDL_GetCurrentVideoDriver();
    // Only a driver SDL fell back on by itself is refused; one that was named is kept, even if it
    // draws into memory.
    if (driver != nullptr && !video_driver_named() &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        std::fprintf(stderr, "quillon: no display: SDL reaches none; play with --frontend terminal "
                             "or headless, or name SDL's video driver in SDL_VIDEODRIVER\n");
        return false;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                               options.height, flags);
    if (window_ == nullptr) {
        std::fprintf(stderr, "quillon: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    set_icon(window_);
    // SDL_RENDER_DRIVER, when the player sets it, chooses over the display's kind.
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr && renderer_for(window_) == RendererChoice::Software) {
        // The window's image is X's shared memory, not a GL texture (which is SDL's default).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    const Uint32 sync = options.fast ? 0 : SDL_RENDERER_PRESENTVSYNC;
    // Each further try runs only while there is no renderer. A display judged to need software
    // that fails to get it still tries the accelerated one, then software once more.
    if (renderer_ == nullptr) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | sync);
    }
    if (renderer_ == nullptr) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer_ == nullptr) {
        std::fprintf(stderr, "quillon: cannot draw in the window: %s\n", SDL_GetError());
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    // Read back from the renderer instead of from `sync`, because the software tries never ask for
    // vsync and a driver may not grant it.
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    return true;
}

// The renderer draws into the window, so it goes first. Clearing both pointers lets the destructor
// call this again after an explicit close.
void SdlVideo::close() {
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    SDL_Quit();
}

void SdlVideo::output_size(int& width, int& height) const {
    // Zeroed first, so a failed query leaves 0 by 0 and not the caller's old values.
    width = 0;
    height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
}

float SdlVideo::dpi(float fallback) const {
    float dpi = 0;
    // SDL gives a negative index when it cannot place the window; the first display is asked then.
    if (SDL_GetDisplayDPI(std::max(SDL_GetWindowDisplayIndex(window_), 0), &dpi, nullptr, nullptr) != 0 ||
        dpi <= 0) {
        return fallback;
    }
    return dpi;
}

Point2 SdlVideo::to_output(int x, int y) const {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    // A window 800 points wide with 1600 pixels of output gives a scale of 2, so x = 100 becomes
    // 200. A side of zero length keeps the scale at 1 and avoids dividing by zero.
    const float sx = ww > 0 ? static_cast<float>(ow) / static_cast<float>(ww) : 1.0f;
    const float sy = wh > 0 ? static_cast<float>(oh) / static_cast<float>(wh) : 1.0f;
    return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
}

Point2 SdlVideo::to_window(Point2 p) const {
    // Recovers the scale by converting a known point: at a scale of 2, `one.x` is 2000, so pixel
    // 500 gives 500 * 1000 / 2000 = 250 points.
    const Point2 one = to_output(1000, 1000);
    return {p.x * 1000.0f / one.x, p.y * 1000.0f / one.y};
}

void SdlVideo::set_size(int width, int height) { SDL_SetWindowSize(window_, width, height); }

void SdlVideo::toggle_fullscreen() {
    // The desktop flag contains the plain fullscreen bit, so this test holds for either kind of
    // fullscreen.
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

std::string SdlVideo::renderer_name() const {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    return info.name != nullptr ? info.name : "?";
}

std::string SdlVideo::video_driver_name() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr ? driver : "?";
}

void SdlVideo::present_opening() {
    // One flat colour (a gradient costs a software renderer more than the rest of the
    // window's opening).
    SDL_SetRenderDrawColor(renderer_, kOpening.r, kOpening.g, kOpening.b, kOpening.a);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
}

void SdlVideo::warm_up_drawing() {
    if (software_) {
        return;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 128);
    const SDL_FRect rect{0, 0, 4, 4};
    SDL_RenderFillRectF(renderer_, &rect);
    const SDL_Vertex triangle[3] = {{{0, 0}, {255, 255, 255, 255}, {0, 0}},
                                    {{4, 0}, {255, 255, 255, 255}, {1, 0}},
                                    {{0, 4}, {255, 255, 255, 255}, {0, 1}}};
    // Geometry is drawn here without a texture and below with one, since a renderer may use a
    // different shader for each.
    SDL_RenderGeometry(renderer_, nullptr, triangle, 3, nullptr, 0);
    if (SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STATIC, 4, 4)) {
        const Uint32 pixels[16] = {};
        SDL_UpdateTexture(t, nullptr, pixels, 4 * sizeof(Uint32));
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(t, 200, 200, 200);
        SDL_SetTextureAlphaMod(t, 170);
        SDL_RenderCopyF(renderer_, t, nullptr, &rect);
        SDL_RenderGeometry(renderer_, t, triangle, 3, nullptr, 0);
        SDL_DestroyTexture(t);
    }
    // SDL batches draw calls; the flush hands them to the driver now, so their cost does not wait
    // for the first real frame.
    SDL_RenderFlush(renderer_);
    SDL_SetRenderDrawColor(renderer_, kOpening.r, kOpening.g, kOpening.b, kOpening.a);
    SDL_RenderClear(renderer_); // nothing of it is ever shown
}

} // namespace window
