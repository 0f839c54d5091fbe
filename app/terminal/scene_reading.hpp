#pragma once
// What the view camera shows, read from the frame's model as words a terminal can print. The
// camera the view is drawn from names the view; the teacher's and the classmates' animator
// states say what they are doing; the answer bubbles, the blackboard and the ball of the throw
// gag are read from the model's props and bubbles. The reading knows the classroom through the
// model only, as a player knows it by sight, so another scene simply yields fewer lines.

#include "app/model/frame_model.hpp"
#include "platform/engine.hpp"
#include "platform/handle.hpp"

#include <string>
#include <vector>

namespace terminal {

enum class ViewKind : std::uint8_t {
    None,      ///< no live camera
    School,    ///< the main menu's view of the school
    Classroom, ///< from the back of the room
    Cinematic, ///< a camera flight before a question
    CloseUp,
    Reaction,
    Throw,
    Other, ///< a camera of another scene
};

/// One answer bubble on show: `key` is the number key that answers with it (1–5).
struct BubbleReading {
    int key = 0;
    std::string text; ///< one line: a line break in the answer reads as a space
    platform::ObjectId id;
};

/// A scene point the camera sees, for the throw camera's little picture.
struct Marker {
    std::string glyph; ///< "●" the ball, "▦" a pane in place, "▚" a pane knocked out
    float x = 0, y = 0; ///< 0…1 across and down the camera's picture
    float depth = 0;    ///< distance along the view, nearer draws on top
};

struct SceneReading {
    ViewKind kind = ViewKind::None;
    std::string view;     ///< "Classroom", "Cinematic", "Throw camera", "Rewards"…
    std::string camera;   ///< the object of the camera on top, "" when none
    std::string setting;  ///< one line on what the view is: "from the back of the room"
    bool classroom = false; ///< the teacher is in this scene
    /// What the teacher does, as his animator's state, or his body's while he only stands
    /// (the round's end): the figure a close view draws of him.
    std::string teacher_pose;
    std::vector<std::string> lines; ///< the teacher, the class, the blackboard, the ball
    std::vector<BubbleReading> bubbles;
    std::vector<Marker> markers; ///< only for the throw camera
};

/// Reads the model. `aspect` is the width over the height of the picture the markers go in;
/// `scene` names a view that no classroom camera names (the rewards, the scare).
SceneReading read_scene(const app::FrameModel& model, float aspect, const std::string& scene);

/// The tune the model says is heard, as its caption; "" for none.
std::string tune_heard(const app::FrameModel& model);

/// What the teacher's animator state reads as (dancing → "Quillon dances"); `sub` is the state of
/// the body's animator, which tells the round's end.
std::string teacher_line(std::string_view state, std::string_view sub);
/// What the classmates are doing: their laugh state, else how the pupils took the round's end.
std::string class_line(std::string_view laugh_state, std::string_view pupils_state);

} // namespace terminal
