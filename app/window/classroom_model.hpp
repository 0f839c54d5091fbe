#pragma once
// The 3D world of a frame, read from the stage's props and the engine's other objects, the way
// a player knows the classroom by sight: the room itself (walls, floor, the window wall with its opening, the roof
// and the yard the menu's camera sees it from), the blackboard and its 3D text, desks, the
// teacher and the class posed from their animators, the ruler and its hit effect, the party
// lights, the confetti, the ball and the four panes it knocks out, and the answer bubbles with
// their 3D text. Anything else with a solid collider is drawn as its collider's shape.
//
// The scene is the truth for every placement; the room's size is the one the classroom scene
// describes (floor x 0…12, z -4…8; board on x = 0; windows in z = 8), and the window opening is
// taken from where the panes stand when a classroom is first seen.

#include "app/model/frame_model.hpp"
#include "app/model/stage.hpp"
#include "app/window/draw_list.hpp"
#include "scenes/room_geometry.hpp"
#include "app/window/view_math.hpp"
#include "platform/engine.hpp"
#include "platform/handle.hpp"

#include <array>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace window {

/// A texture made for a line (or lines) of text, for 3D text: an id the drawing side knows and
/// its width over its height.
struct TextCard {
    int texture = -1;
    float aspect = 1.0f;
};

/// Makes text cards; the drawing side renders the text, tests make up the shape.
using TextCards = std::function<TextCard(std::string_view text)>;

/// Engine times at which particle effects were last played, by object name.
using StartTimes = std::map<std::string, double, std::less<>>;

/// The room the classroom scene lays out (scene units).
using scenes::room::kRoomHigh;
using scenes::room::kRoomLow;
inline constexpr float kWallThickness = 0.25f; // scene units

/// What a frame's build found, for tests and the frame statistics.
struct ModelCounts {
    int figures = 0;
    int bubbles = 0;
    int labels = 0; ///< 3D texts drawn
    int key_labels = 0; ///< the key (1–5) shown on each bubble
    int panes = 0;
    int confetti = 0;
    bool room = false;
    bool party_lights = false;
    bool ruler = false;
    bool hit_effect = false;
};

/// Where the classmates who laugh along sit (on the floor, y 0): about their object, turned with
/// its heading. At rest they sit in the rows beside the pupils; their laugh turns the group so
/// that two of them are in the front of the room, where the teacher's reaction is seen.
std::array<Vec3, 4> classmate_seats(const platform::GameObject& classmates);

class ClassroomModel {
public:
    /// Fills `out` with the world as `view` sees it this frame; `stage` is updated for it. Each
    /// bubble shows the key `bubbles` gives it (the frame model's), else its place.
    ModelCounts build(const platform::Engine& engine, const app::Stage& stage,
                      std::span<const app::ModelBubble> bubbles, const View& view,
                      const TextCards& cards, const StartTimes& particles, DrawList& out);

    RoomBounds room() const { return {kRoomLow, kRoomHigh}; }
    /// The window opening's corners in the room's inner wall, counter-clockwise seen from
    /// inside; false when the room has none (or no classroom was seen yet).
    bool opening(std::array<Vec3, 4>& corners) const;

private:
    struct Opening {
        float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        bool any = false;
        friend bool operator==(const Opening&, const Opening&) = default;
    };
    void build_shell(const Opening& opening);
    /// Measures the opening from the panes when they are a classroom's not seen before.
    void measure_opening(const std::vector<const platform::GameObject*>& panes);

    struct Scan {
        const platform::GameObject* teacher = nullptr;
        const platform::GameObject* teacher_body = nullptr;
        const platform::GameObject* ruler = nullptr;
        const platform::GameObject* hit_fx = nullptr;
        const platform::GameObject* classmates = nullptr;
        const platform::GameObject* lights = nullptr;
        const platform::GameObject* ball = nullptr;
        const platform::GameObject* board = nullptr;
        std::vector<const platform::GameObject*> pupils;
        std::vector<const platform::GameObject*> confetti;
        std::vector<const platform::GameObject*> panes;
        std::vector<const platform::GameObject*> bubbles;
        std::vector<const platform::GameObject*> solids;
        std::vector<const platform::GameObject*> texts;
        void clear();
    };
    void scan(const platform::GameObject& object, const app::Stage& stage);

    Scan scan_;

    DrawList shell_;
    bool shell_built_ = false;
    Opening opening_;
    platform::ObjectId opening_from_{}; // the pane the opening was measured from
};

} // namespace window
