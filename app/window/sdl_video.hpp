#pragma once
// The window itself on SDL's video: the window with its title, class and icon, the renderer
// chosen for the display it is on, and the sizes the two disagree on. SDL counts a window in the
// desktop's points and draws in the renderer's pixels, which a high-density screen makes twice
// as many: events come in points and are turned into pixels here (to_output), and what the
// player can tap goes out in points (to_window).

#include "app/window/view_math.hpp"
#include "app/window/window_options.hpp"

#include <SDL.h>

#include <string>

namespace window {

class SdlVideo {
public:
    SdlVideo() = default;
    /// Closes whatever is still open.
    ~SdlVideo() { close(); }
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;

    /// Gives the window the desktop entry's class, unless the player set one. SDL reads it from
    /// the environment when it makes the window, so this comes before any thread of ours that
    /// may read the environment starts.
    static void name_the_window_class();

    /// SDL's video, the window at the size (and fullscreen) asked for, and its renderer: vsync
    /// unless `options.fast`. False, with a line on standard error, when either cannot be had,
    /// or when SDL reaches no display and drew into memory instead.
    bool open(const WindowOptions& options);
    /// The renderer, then the window, then SDL itself (every subsystem of it).
    void close();

    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }
    Uint32 window_id() const { return SDL_GetWindowID(window_); }
    /// The renderer says its presents wait for vsync.
    bool claims_vsync() const { return vsync_; }
    /// SDL's software renderer: no first-use costs to pay ahead.
    bool software() const { return software_; }

    /// The renderer's output, pixels.
    void output_size(int& width, int& height) const;
    /// The display's density, dots an inch (`fallback` where the display does not say).
    float dpi(float fallback) const;
    /// A point of the window as the renderer's pixel.
    Point2 to_output(int x, int y) const;
    /// A renderer's pixel as a point of the window.
    Point2 to_window(Point2 output) const;
    /// The window at `width` × `height` points.
    void set_size(int width, int height);
    void toggle_fullscreen();
    /// The renderer's and SDL's video driver's names ("?" when they do not say).
    std::string renderer_name() const;
    static std::string video_driver_name();

    /// One flat colour on screen: the quickest picture there is.
    void present_opening();
    /// Runs each kind of drawing the frames use once, off screen, so the renderer's first-use
    /// costs (a software GL compiles its shaders on the first draw of each kind) are paid now.
    void warm_up_drawing();

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool vsync_ = false;
    bool software_ = false;
};

} // namespace window
