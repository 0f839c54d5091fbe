#pragma once
// The stage: what the player can see of the scene, for every front end to read. It finds the
// scene's props by their names (scenes/scene_names.hpp) once per scene load and keeps handles to
// them, so a view asks "where is the ball" or "which bubbles are on show" without searching the
// scene by name every frame. The terminal's lines, the window's painters, both control modules
// and the autoplayer are views of one stage; none of them spells a scene object's name.
//
// It only reads: the engine and its journal are never changed, so a round plays the same with
// or without it. A handle whose object is gone reads as nullptr (a scene on its way out).

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/handle.hpp"
#include "platform/math.hpp"
#include "scenes/scene_names.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class Camera;
}

namespace app {

/// One answer bubble of a question's group.
struct StageBubble {
    int question = 0; ///< 1 to 7
    int number = 0;   ///< 1 to 5: its place in its group, the key that answers with it
    platform::Handle<platform::GameObject> object;
    platform::Handle<platform::GameObject> answer; ///< the child that shows its answer
    /// The answer the bubble shows ("" when it shows none).
    std::string answer_text() const;
};

/// A question's five bubbles and the group that shows or hides them together.
struct StageGroup {
    int question = 0;
    platform::Handle<platform::GameObject> object;
    std::vector<StageBubble> bubbles;
};

class Stage {
public:
    static constexpr int kQuestions = 7;

    /// Resolves the props when a scene has loaded since the last call; otherwise costs a
    /// comparison. Call it once a frame, before reading.
    void update(const platform::Engine& engine);

    /// Whether the scene on show is the classroom (its teacher is there).
    bool classroom() const {
        const platform::GameObject* t = teacher();
        return t != nullptr && t->active_in_hierarchy();
    }

    // The room's props; nullptr when the scene has none or it is gone.
    const platform::GameObject* teacher() const { return teacher_.get(); }
    const platform::GameObject* teacher_body() const { return teacher_body_.get(); }
    const platform::GameObject* ruler() const { return ruler_.get(); }
    const platform::GameObject* hit_fx() const { return hit_fx_.get(); }
    const platform::GameObject* classmates() const { return classmates_.get(); }
    const platform::GameObject* party_lights() const { return party_lights_.get(); }
    const platform::GameObject* board_text() const { return board_text_.get(); }
    const platform::GameObject* ball() const { return ball_.get(); }
    /// Pupil p (1 to 4) and the child whose animator shows its reactions.
    const platform::GameObject* pupil(int p) const;
    const platform::GameObject* pupil_body(int p) const;
    /// Pane p (1 to 4) of the window the ball breaks, and where it stands when whole.
    const platform::GameObject* pane(int p) const;
    static platform::Vec3 pane_rest(int p);
    /// Where the ball waits on the sill.
    static platform::Vec3 ball_rest();
    /// Whether the ball is to be seen: not once it has flown out through the window, though it
    /// is put back on the sill, until the next throw sets it there again.
    bool ball_in_sight() const;
    /// The confetti bursts: every one the scene has, "WinConfetti1" up to the first number it
    /// has none for (three in the classroom).
    std::vector<const platform::GameObject*> confetti() const;
    bool is_confetti(const platform::GameObject* o) const;

    /// The bubbles on show now, in question then place order.
    std::vector<const StageBubble*> bubbles_on_show() const;
    /// The group of `question` (1 to 7), on show or not, or nullptr outside the classroom.
    const StageGroup* group(int question) const;
    /// Bubble `number` (1 to 5) of `question` (1 to 7), or nullptr: a hint's bubble, say.
    const StageBubble* bubble(int question, int number) const;
    /// The bubble whose object this is, or nullptr.
    const StageBubble* bubble_of(platform::ObjectId id) const;

    /// Whether the round's end panel (won or game over) is on show: the moment a round can be
    /// gone over.
    bool end_panel_up() const;

    /// The camera the view is drawn from: the last in render order, or nullptr.
    static const platform::Camera* view_camera(const platform::Engine& engine);

private:
    void resolve(const platform::Engine& engine);

    std::uint64_t loads_ = ~std::uint64_t{0};
    platform::Handle<platform::GameObject> teacher_, teacher_body_, ruler_, hit_fx_, classmates_,
        party_lights_, board_text_, ball_, win_panel_, game_over_panel_;
    std::array<platform::Handle<platform::GameObject>, scenes::names::kPupils> pupils_{},
        pupil_bodies_{};
    std::array<platform::Handle<platform::GameObject>, scenes::names::kPanes> panes_{};
    std::vector<platform::Handle<platform::GameObject>> confetti_;
    std::vector<StageGroup> groups_;
};

} // namespace app
