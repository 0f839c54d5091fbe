#pragma once
// What the player's mouse, touch and keys mean, worked out against the frame's UI and given as
// commands (app/model/command.hpp) to whoever decides what is on top: the window's input router.
// A press on a UI button presses it when the pointer is let go over the same button; a press
// anywhere else is a tap on the scene at that point, picked by the top camera as the window
// draws it: the engine's own pick (a screen tap) where the window uses the camera's lens, the
// ray back through the pixel of the widened lens where the picture is narrow (view_math), which
// taps the object it hits. Keys 1–5 answer with the bubbles on show, a button's own key presses
// it, Tab and the arrows (and a pad's d-pad and stick) move the focus over the buttons on show
// and then the bubbles on show (the window's own state, no command), and Enter (a pad's A)
// presses the focused button or answers with the focused bubble; Escape (B) is Back: it resumes
// or pauses. A pad's Start pauses, or resumes from the pause panel.
//
// Losing the window's focus pauses the game: with the game's own pause button on show it is
// pressed, as the window's own press (never held); otherwise the front end stops feeding time
// until the focus comes back.

#include "app/model/command.hpp"
#include "app/model/frame_model.hpp"
#include "app/window/ui_layer.hpp"
#include "app/window/view_math.hpp"
#include "platform/engine.hpp"
#include "platform/handle.hpp"
#include "scenes/scene_names.hpp"

#include <functional>
#include <optional>
#include <vector>

namespace window {

/// The game's pause button.
inline constexpr std::string_view kPauseButton = scenes::names::kPauseButton;
inline constexpr std::string_view kResumeButton = scenes::names::kResumeButton;

enum class Key : std::uint8_t { Enter, Tab, BackTab, Previous, Next, Escape };

class Controls {
public:
    /// Takes each command the player's input means.
    using Give = std::function<void(const app::Command& command)>;

    Controls(platform::Engine& engine, Give give) : engine_(engine), give_(std::move(give)) {}

    void pointer_down(Point2 pixel, const std::vector<UiItem>& ui, const Viewport& viewport);
    void pointer_up(Point2 pixel, const std::vector<UiItem>& ui);
    void pointer_moved(Point2 pixel) { pointer_ = pixel; }
    void key(Key key, const std::vector<UiItem>& ui);
    /// A pad's Start: presses the pause panel's Resume, else the game's pause button.
    void pause(const std::vector<UiItem>& ui);
    /// Takes the bubbles of this frame's model that a tap can answer with (on show, in view and
    /// clear of the UI), which the focus moves over after the buttons; a host calls it after
    /// each tick.
    void see_bubbles(const app::FrameModel& model);
    /// A typed character: a bubble's number or a button's own key.
    void typed(char c, const std::vector<UiItem>& ui);

    void focus_lost(const std::vector<UiItem>& ui);
    void focus_gained() { time_stopped_ = false; }
    /// True while the front end must not feed the engine time.
    bool time_stopped() const { return time_stopped_; }

    /// The button that has the keyboard focus: the one chosen, else (with no bubble on show)
    /// the first of the panel drawn last. None while the focus is on a bubble.
    const UiItem* focused(const std::vector<UiItem>& ui) const;
    /// The bubble that has the focus: the one chosen, else the first on show while no button was
    /// chosen. None while the focus is on a button.
    platform::GameObject* focused_bubble(const std::vector<UiItem>& ui) const;
    /// The button under the pointer.
    const UiItem* hovered(const std::vector<UiItem>& ui) const { return button_at(ui, pointer_); }
    /// The button held down by the pointer, if it is still on show.
    const UiItem* held(const std::vector<UiItem>& ui) const;

    /// The bubbles of the question on show that a tap can hit, in their order (its first to
    /// its fifth), or empty; `stage` is updated for this frame.
    static std::vector<platform::GameObject*> bubbles_on_show(const app::FrameModel& model);

private:
    void press(const UiItem& item, app::Command::Source source = app::Command::Source::Player) {
        give_(app::Command::press(item.button->game_object(), source));
    }
    void tap_scene(Point2 pixel, const Viewport& viewport);
    void move_focus(const std::vector<UiItem>& ui, int step);

    platform::Engine& engine_;
    Give give_;
    Point2 pointer_{-1, -1};
    platform::ObjectId held_{};
    platform::ObjectId focus_{};
    std::vector<platform::Handle<platform::GameObject>> bubbles_; ///< on show, by key
    bool time_stopped_ = false;
};

} // namespace window
