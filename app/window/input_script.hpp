#pragma once
// Input scripts: a player's session written down, for the end-to-end tests and for recording a
// round by hand. One command a line; `#` starts a comment; a name with spaces goes in double
// quotes. Times are engine seconds, so a fixed-step (--fast) run plays a script the same way
// every time; clicks go through the same path as the mouse.
//
//   wait SECONDS             let the game run
//   wait-for NAME [SECONDS]  until the object NAME is fully on show (default: give up after 30 s)
//   wait-camera NAME         until the camera on NAME is the view
//   press NAME               click the middle of button NAME, once it is on show and uncovered
//   click X Y                click a point of the 1000 × 1000 UI canvas
//   click-bubble right|wrong|N   click where a bubble of the question on show is seen
//   key NAME                 a key by its SDL name ("Return", "Tab", "Escape", "3")
//   pad BUTTON               a gamepad's button: a, b, y, start, back, up, down, left, right
//   focus-lost | focus-gained    the window loses or regains the focus
//   screenshot NAME          save this frame as NAME.bmp in the screenshot folder
//   quit                     end the session (the end of the script does too)

#include "app/window/ui_layer.hpp"
#include "app/window/view_math.hpp"
#include "app/model/frame_model.hpp"
#include "platform/engine.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace window {

enum class Command : std::uint8_t {
    Wait,
    WaitFor,
    WaitCamera,
    Press,
    Click,
    ClickBubble,
    Key,
    Pad,
    FocusLost,
    FocusGained,
    Screenshot,
    Quit,
};

struct ScriptStep {
    Command command = Command::Wait;
    int line = 0;
    std::string name;    ///< object, button, key or file name; "right"/"wrong"/"N" for a bubble
    double seconds = 0;  ///< wait, or the give-up time of a wait-for
    Point2 canvas;       ///< click
};

struct ParsedScript {
    std::vector<ScriptStep> steps;
    std::string error; ///< "line N: ..." when the text is not a script
};

ParsedScript parse_script(std::string_view text);

/// The gamepad buttons `pad` names.
inline constexpr std::array<std::string_view, 9> kPadButtonNames{
    "a", "b", "y", "start", "back", "up", "down", "left", "right"};

/// Give-up time of the commands that wait for something to appear.
inline constexpr double kScriptPatience = 30.0; // engine seconds

/// What a running script does to the window.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    /// A pointer press and release at an output pixel.
    virtual void click(Point2 pixel) = 0;
    virtual void key(std::string_view name) = 0;
    /// A press and release of a gamepad's button, by its script name.
    virtual void pad(std::string_view /*button*/) {}
    virtual void focus(bool gained) = 0;
    virtual void screenshot(const std::string& name) = 0;
    virtual void quit() = 0;
};

/// What the script may look at in a frame.
struct ScriptView {
    const platform::Engine& engine;
    const app::FrameModel& model; ///< of this frame
    const std::vector<UiItem>& ui;
    const View* camera = nullptr; ///< the view of the top camera, if any
    Viewport viewport;
    bool input_blocked = false; ///< an overlay covers the game
};

class ScriptRunner {
public:
    explicit ScriptRunner(std::vector<ScriptStep> steps) : steps_(std::move(steps)) {}

    /// Runs the steps due at the start of a frame: up to the first that waits, or through the
    /// first input or screenshot (the next steps see the frame after it).
    void run(const ScriptView& view, ScriptHost& host);

    bool finished() const { return next_ >= steps_.size() || failed(); }
    bool failed() const { return !error_.empty(); }
    /// "input script line N: gave up waiting for X"
    const std::string& error() const { return error_; }

private:
    /// True when the step is done; false when it waits for a later frame.
    bool perform(const ScriptStep& step, const ScriptView& view, ScriptHost& host, bool& input);
    bool patient(const ScriptStep& step, const ScriptView& view, const std::string& what);

    std::vector<ScriptStep> steps_;
    std::size_t next_ = 0;
    std::optional<double> started_; // engine time the current step began waiting
    std::string error_;
};

} // namespace window
