#pragma once
// What an input script does to the window, as SDL events on its queue: clicks, keys, a pad's
// buttons and focus changes go through the same path as the player's own. Focus events the script sends carry a
// mark, so a scripted run can tell them from the test display's own (which it ignores).

#include "app/window/input_script.hpp"
#include "app/window/screenshots.hpp"
#include "app/window/sdl_video.hpp"

#include <SDL.h>

namespace window {

/// Marks the window events an input script sends, to tell them from the display's own.
inline constexpr Sint32 kScriptMark = 0x5157;

class SdlScriptEvents final : public ScriptHost {
public:
    /// `quit_after_frame` is set when the script ends the run.
    SdlScriptEvents(const SdlVideo& video, Screenshots& shots, bool& quit_after_frame)
        : video_(video), shots_(shots), quit_after_frame_(quit_after_frame) {}

    void click(Point2 pixel) override;
    void key(std::string_view name) override;
    /// A pad's button, as the game controller's events say it (from no pad in particular).
    void pad(std::string_view button) override;
    void focus(bool gained) override;
    void screenshot(const std::string& name) override { shots_.request(name); }
    void quit() override { quit_after_frame_ = true; }

private:
    const SdlVideo& video_;
    Screenshots& shots_;
    bool& quit_after_frame_;
};

} // namespace window
