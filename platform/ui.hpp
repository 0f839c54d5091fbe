#pragma once
// The UI pieces the game writes to: text labels, images (a sprite and a colour), 3D text meshes
// in the scene, buttons bound to operations, and particle effects. Front ends draw whatever of
// these is active; the game only sets their content.

#include "platform/component.hpp"
#include "platform/handle.hpp"
#include "platform/math.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

/// A picture as data a front end can draw: rows of characters and a colour for each character.
struct Sprite {
    std::string name;
    std::vector<std::string> art; ///< UTF-8 rows, all of the same width in characters
    std::vector<std::pair<char, Color>> palette;
};

/// The side of the square virtual canvas the UI is laid out on, in canvas units.
inline constexpr float kCanvasSize = 1000.0f;

/// Where a UI element sits: a rectangle in the kCanvasSize × kCanvasSize virtual canvas (origin
/// top left).
struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;
};

/// The picture the canvas is drawn over, in the player's pixels (CSS px on a page, the window's
/// logical px). 0 × 0 when no one draws it (headless, tests): buttons keep their laid-out size.
struct UiPixels {
    float width = 0, height = 0;
};

/// What a label is, which says the step of a front end's one type scale it is drawn at: a
/// panel's title, a label that stands with buttons (and reads at their size), the body of what
/// is shown (a question), or a caption. A drawing that fits each box on its own makes sibling
/// labels come out in odd sizes; the step keeps them alike.
enum class TypeStep : std::uint8_t { Body, Title, Button, Caption };

class UIText final : public Component {
public:
    explicit UIText(std::string text = {}, UiRect rect = {}, TypeStep step = TypeStep::Body)
        : text_(std::move(text)), rect_(rect), step_(step) {}
    const std::string& text() const { return text_; }
    void set_text(std::string text);
    UiRect rect() const { return rect_; }
    TypeStep step() const { return step_; }

private:
    std::string text_;
    UiRect rect_;
    TypeStep step_;
};

class Text3D final : public Component {
public:
    explicit Text3D(std::string text = {}) : text_(std::move(text)) {}
    const std::string& text() const { return text_; }
    void set_text(std::string text);

private:
    std::string text_;
};

class UIImage final : public Component {
public:
    explicit UIImage(std::shared_ptr<const Sprite> sprite = {}, Color color = {}, UiRect rect = {})
        : sprite_(std::move(sprite)), color_(color), rect_(rect) {}
    const std::shared_ptr<const Sprite>& sprite() const { return sprite_; }
    void set_sprite(std::shared_ptr<const Sprite> sprite);
    Color color() const { return color_; }
    void set_color(Color color);
    UiRect rect() const { return rect_; }

private:
    std::shared_ptr<const Sprite> sprite_;
    Color color_;
    UiRect rect_;
};

/// One call a button makes when pressed: operation `operation` on every component of `target`
/// that has it, with `argument` for operations that take an integer.
struct ButtonBinding {
    Handle<GameObject> target;
    std::string operation;
    std::optional<int> argument;
};

class Button final : public Component {
public:
    explicit Button(std::string label = {}, UiRect rect = {}, char hotkey = 0)
        : label_(std::move(label)), rect_(rect), hotkey_(hotkey) {}

    void bind(ButtonBinding binding) { bindings_.push_back(std::move(binding)); }
    const std::vector<ButtonBinding>& bindings() const { return bindings_; }
    const std::string& label() const { return label_; }
    /// Changes what the button says (a switch saying what is in force), journaled as a text.
    void set_label(std::string label);
    UiRect rect() const { return rect_; }
    /// The key a keyboard player presses for this button, 0 for none.
    char hotkey() const { return hotkey_; }

    /// Runs the bindings now. Front ends and tests queue presses with Engine::press instead.
    void press_now();

    /// Whether a queued press is taken: not while a panel it sits in (or its own object) has
    /// been asked to leave, nor a second time in one frame. One press, one action.
    bool takes_press() const;

private:
    std::string label_;
    UiRect rect_;
    char hotkey_;
    std::vector<ButtonBinding> bindings_;
    std::uint64_t pressed_in_frame_ = 0; ///< engine frame of the last press taken, 0 for none
};

class ParticleEffect final : public Component {
public:
    explicit ParticleEffect(double duration = 1.0) : duration_(duration) {}
    /// Starts the effect over; it runs for its duration of engine time.
    void play();
    bool is_playing() const;
    double duration() const { return duration_; }

protected:
    void on_enabled() override { play(); } // an effect plays when its object is switched on

private:
    double duration_;
    double started_at_ = -1.0;
};

} // namespace platform
