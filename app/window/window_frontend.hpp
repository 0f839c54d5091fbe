#pragma once
// The window front end: the game in a window on SDL2, the default wherever there is a display.
// Each frame it runs any input script, hands the player's clicks, touches and keys to the
// engine, advances the engine by the real time since the last frame (or by a fixed 1/60 s in
// --fast runs), draws the classroom through the top camera with the UI and the phone's overlays
// over it, and presents: 60 frames a second, waiting on vsync where the renderer has it and on
// the steady clock otherwise. Sound goes to one SDL audio device through the mixer; with no
// device the game runs silent and says so in one log line.

#include "app/model/command.hpp"
#include "app/window/window_options.hpp"
#include "platform/engine.hpp"

#include <memory>
#include <string>
#include <vector>

namespace app {
class FrameModel;
}

namespace window {

class WindowSession;

/// Plays in a window until the player closes it (or the script or the frame count ends);
/// saves the preferences on the way out. `engine` is set up with the first scene requested.
/// Returns the exit status: 0, 1 when an input script gave up, 2 when no window could be opened.
int run(platform::Engine& engine, const WindowOptions& options);

/// The fonts the window draws with, best first: $QUILLON_FONT, then DejaVu's.
std::vector<std::string> font_candidates();

/// Something the player can tap right now: a bubble of the question on show or a button, by
/// its object's name, as a rectangle in window coordinates (a page's CSS pixels).
struct TapTarget {
    std::string name;
    float x = 0, y = 0, width = 0, height = 0;
};
/// The names of the window's own targets over the round: the end panel's Review button and the
/// open review's Close.
inline constexpr const char* kReviewButtonTarget = "ReviewButton";
inline constexpr const char* kReviewCloseTarget = "ReviewClose";

/// The window front end for a loop that is not its own and must get control back between
/// frames (a page's main loop): open(), frame() and close() are the window's start, frame and
/// stop as a host (app/model/host.hpp), and run() is open(), frame() until it says false, then
/// close().
class FrameLoop {
public:
    FrameLoop(platform::Engine& engine, const WindowOptions& options);
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    /// Opens the window and runs the game's first frame; false when no window could be opened
    /// (close() then gives the status).
    bool open();
    /// One frame: input, the engine's tick, the picture. False when the session ends.
    bool frame();
    /// Saves the preferences and gives the exit status.
    int close();

    /// One command for the window's input router, as any input source gives it.
    void event(const app::Command& command);
    /// What the player can see and do after the last frame.
    const app::FrameModel& model() const;

    /// Frames presented so far.
    long long frames_presented() const;
    /// Every bubble and button the player can tap now, as the last frame placed them.
    std::vector<TapTarget> targets() const;
    /// The page was hidden (or shown again): hidden, the game pauses as when the window loses
    /// its focus and the sound stops.
    void set_hidden(bool hidden);
    /// The window is now this size (a page's viewport, CSS pixels); the picture follows.
    void resize(int width, int height);
    /// The keys' help sheet (`?`) is up.
    bool help_open() const;
    /// A keyboard or a pad has been used: the labels and the focused control name their keys.
    bool keys_named() const;
    /// Gamepads open now.
    int pads() const;
    /// The control with the focus of the keys and the pad: a button's or a bubble's object.
    const platform::GameObject* focused() const;

private:
    WindowOptions options_;
    std::unique_ptr<WindowSession> session_;
    bool opened_ = false;
};

} // namespace window
