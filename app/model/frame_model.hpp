#pragma once
// The frame's model: after each tick, one picture of what the player can see and do, built once
// here, between the scene and the front ends. The terminal, the window, the browser page, the
// round watch's readers and the input router read it and nothing else of the scene:
//
//   ui        every visible image, label and button in canvas units (platform::kCanvasSize
//             square), from the engine's one walk of the UI (platform/ui_walk.hpp), in drawing
//             order
//   props     the room's props, each a handle whose transform is its pose (app/model/stage.hpp), and
//             the room's measures in scenes/room_geometry.hpp
//   bubbles   the classroom's 35 answer bubbles in scene order, each with its question, answer,
//             key number and, while on show and in view, its tap target
//   camera    the camera the view is drawn from, and the pose it is drawn at: the camera's
//             own, or at rest from the shake when the player chose reduced motion
//   moments   where the game is: menu, lesson, a question's panel (full or shrunk), bubbles up,
//             a reaction, the answer just given (heard from its tap, so it shows in the frame
//             the reaction cuts away to), the score, a hint, the round's end (won or lost, as
//             the game decided it, and the final score), the review, the rewards, a jump scare
//             and an interstitial (each since when)
//   pieces    the score label and the verdict badge, for front ends that draw them their way
//
// The model only reads: the engine and its journal are never changed, so a round plays and
// journals the same with or without it. Pointers in it hold until the next tick.

#include "app/model/classroom_board.hpp"
#include "app/model/round_review.hpp"
#include "app/model/stage.hpp"
#include "platform/engine.hpp"
#include "platform/handle.hpp"
#include "platform/ui.hpp"
#include "platform/ui_walk.hpp"
#include "scenes/player_choices.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class AudioSource;
class Camera;
}

namespace app {

/// One answer bubble of the classroom.
struct ModelBubble {
    int question = 0; ///< 1 to 7
    int place = 0;    ///< 1 to 5: its place in its question's group, in scene order
    /// The number key that answers with it, 1 to 5: its place left to right among its
    /// question's bubbles as the view camera shows them (its `place` when there is no camera).
    int key = 0;
    const platform::GameObject* object = nullptr;
    std::string answer; ///< the answer it shows ("" for none)
    bool right = false; ///< tagged as the right answer now
    bool on_show = false;
    /// While on show and in view: the square about it on the canvas, a tap at whose centre
    /// answers with it.
    std::optional<platform::UiRect> target;
};

/// How every front end shows a jump scare, on the engine's clock from `jump_scare_since`: the
/// face lunges from small to beyond the screen, a white flash fades, the picture shakes; then the
/// face falls back into the picture, whole, and stays alive until the scream ends: it breathes,
/// the red behind it throbs, the light flickers and the picture trembles.
namespace scare {
inline constexpr double kLunge = 0.15; ///< seconds from small to beyond the whole screen
inline constexpr float kSmall = 0.08f; ///< the face's scale when the lunge starts
inline constexpr float kBeyond = 1.35f; ///< and when it ends
inline constexpr double kFlash = 0.25; ///< seconds the white flash fades over
inline constexpr double kShake = 0.35; ///< seconds the hard shake dies down over, to a tremor
/// Seconds, after the lunge, that the face takes to fall back from beyond the screen into it.
inline constexpr double kSettle = 0.2;
/// Its scale once back: of the largest size at which the whole face is on the screen.
inline constexpr float kRest = 0.88f;
inline constexpr float kBreath = 0.04f; ///< how far it swells and shrinks, of its rest scale
inline constexpr double kBreathHz = 1.1; ///< breaths a second
/// The shake that goes on under the scream, as a fraction of the picture's height (small
/// enough to keep the face whole at its largest breath on a narrow screen).
inline constexpr float kTremor = 0.008f;
inline constexpr double kPulseHz = 2.2; ///< throbs a second of the red behind the face
inline constexpr float kPulseDepth = 0.35f; ///< how dark the red falls at the bottom of a throb
inline constexpr double kFlickerRate = 14; ///< chances a second for the light to flicker
inline constexpr float kFlickerDim = 0.45f; ///< how dark the picture goes in a flicker
/// Gentle mode's wave: the face stands a little smaller than the scare's rest and sways from
/// side to side, with a little hop at each turn, for as long as the chime rings.
inline constexpr float kWaveScale = 0.78f; ///< of the largest size at which the face is whole
inline constexpr double kWaveHz = 1.2;     ///< sways a second, there and back
inline constexpr float kWaveSway = 0.05f;  ///< how far it sways, of the picture's width
inline constexpr float kWaveHop = 0.025f;  ///< how high it hops, of the picture's height
/// How far below the middle it stands, of the picture's height: clear of the hello above it.
inline constexpr float kWaveDrop = 0.07f;
/// How high its hand rises over it at the top of each wave, of the picture's height.
inline constexpr float kWaveWag = 0.05f;
} // namespace scare

/// The answer just given, heard from the journal's tap: what the player tapped, as they saw it,
/// so a front end can show it over whatever view the reaction cuts to in the same frame.
struct Answered {
    int question = 0; ///< 1 to 7
    int place = 0;    ///< 1 to 5, in scene order
    int key = 0;      ///< 1 to 5: the number it stood under when tapped
    std::string answer; ///< the answer it showed
    bool right = false; ///< it was the right answer
    int colour = 0;     ///< 0 to 4: the bubble's colour, which goes by its place in its group
    double at = 0;      ///< engine time of the tap
    /// Its square on the canvas as last shown (none when no frame of it was read).
    std::optional<platform::UiRect> where;
};

/// The game's final score, as the end of the round shows it, and where on the canvas.
struct FinalScore {
    std::string text;     ///< the game's own words ("Score: 3/7")
    platform::UiRect rect; ///< its box on the canvas, at full size
    float scale = 1.0f;    ///< the scale of the end panel on show
    bool shown = false;    ///< the scene's own label shows it (on the win panel)
    const platform::GameObject* label = nullptr; ///< the scene's own label
};

/// How a round ended, as the game decided it in the frame it did.
struct RoundEnd {
    bool won = false;
    int score = 0;  ///< right answers
    double at = 0;  ///< engine time
};

struct Moments {
    bool classroom = false; ///< the classroom is on show
    bool menu = false;      ///< the main menu
    bool lesson = false;    ///< the lesson panel: Math, Capitals, Countries
    int question = 0;       ///< 1 to 7: the question whose panel is up; 0 for none
    bool question_shrunk = false; ///< that panel is shrunk to the top of the screen
    int bubbles_up = 0;     ///< 1 to 7: the question whose bubbles are on show; 0 for none
    int reaction = 0;       ///< 1 to 7: the question answered last, until the next is asked
    const Hint* hint = nullptr; ///< the right answer after a miss, from the round watch
    /// The hint's row left to right: the places (1 to 5) of its bubbles in the order of their
    /// keys, so the row reads as the bubbles stood.
    std::array<int, 5> hint_order{1, 2, 3, 4, 5};
    std::optional<RoundEnd> round_end; ///< from the frame of the game's end of the round
    /// The answer given last, from the frame of its tap until the next tap or the scene goes.
    std::optional<Answered> answered;
    int score = 0; ///< right answers so far this round (the game's count), in the classroom
    /// While either end panel is on show: the game's final score, which the win panel carries
    /// and a front end draws on the game over panel too.
    std::optional<FinalScore> final_score;
    bool end_panel = false;  ///< the round's end panel is on show
    bool review_offered = false; ///< the end panel is up with a round to go over
    bool review_open = false;    ///< the round review is open over it
    bool rewards = false;        ///< the rewards screen
    std::optional<double> jump_scare_since; ///< engine time the scare's panel came up
    const platform::GameObject* scare_face = nullptr; ///< the face that lunges, in the scare's scene
    /// The scare is gentle mode's: the face waves hello (scare::kWave…), no flash, no shake.
    bool scare_gentle = false;
    std::optional<double> interstitial_since; ///< engine time of the last interstitial asked for
};

/// Where a front end draws the view from, in the scene's space.
struct ViewPose {
    platform::Vec3 position;
    platform::Quat rotation;
};

/// Pieces of the classroom's UI that front ends may draw their own way; null outside it.
struct ClassroomPieces {
    const platform::GameObject* score_label = nullptr;   ///< the running score, "N/7"
    const platform::GameObject* verdict_badge = nullptr; ///< the right/wrong badge
    const platform::Sprite* tick = nullptr;  ///< the badge's mark for a right answer
    const platform::Sprite* cross = nullptr; ///< and for a wrong one
};

class FrameModel {
public:
    /// The visible UI, in drawing order. Walked the first time it is asked for in a frame: a
    /// headless player that only watches the moments never pays for it.
    const std::vector<platform::UiPiece>& ui() const;
    std::vector<ModelBubble> bubbles; ///< question then place order; empty outside the classroom
    const platform::Camera* camera = nullptr;
    /// The pose every front end draws `camera`'s view at: its object's placement in the world,
    /// less the camera shake's offset when the player chose reduced motion (the shake still
    /// moves the camera, so the game and its journal are the same either way). None without a
    /// camera.
    std::optional<ViewPose> drawn_view;
    /// The music heard now: of the music sources playing, the one started last; null for none.
    const platform::AudioSource* music = nullptr;
    std::string scene_name; ///< the scene on show, "" before the first
    Moments moments;
    ClassroomPieces pieces;
    /// The round's quiz, from the quiz the classroom drew it from: "math", "capitals",
    /// "countries", or "lesson:" and a teacher's lesson's file; "" before one is chosen.
    std::string quiz;
    double time = 0;  ///< engine time of the frame
    std::uint64_t frame = 0;
    std::uint64_t scene_loads = 0;
    /// The player's choices in force this frame (the defaults when the host gave none).
    scenes::PlayerChoices choices;

    /// The room's props and their poses.
    const Stage& props() const { return *props_; }

    /// The bubbles on show, in question then key order: left to right as they stand.
    std::vector<const ModelBubble*> bubbles_on_show() const;
    /// The bubble on show that answers to `key`, or nullptr.
    const ModelBubble* bubble_for_key(int key) const;
    /// The bubble of this object, or nullptr.
    const ModelBubble* bubble_of(platform::ObjectId id) const;
    /// Bubble `place` (1 to 5) of `question` (1 to 7), on show or not, or nullptr.
    const ModelBubble* bubble(int question, int place) const;
    /// The places (1 to 5) of `question`'s bubbles in the order of their keys, left to right
    /// as the player saw them: a row of the five (a hint's, say) is drawn in this order.
    std::array<int, 5> places_by_key(int question) const;
    /// The topmost button at a canvas point, or nullptr.
    const platform::UiPiece* button_at(float x, float y) const;
    /// The visible button of the object with this name, or nullptr (for tools and tests: the
    /// game's own code never asks by name).
    const platform::UiPiece* button_named(std::string_view name) const;
    /// Whether the object of this name is on show at full size (a panel done growing).
    bool fully_shown(std::string_view name) const;

private:
    friend class FrameModelBuilder;
    const Stage* props_ = nullptr;
    const platform::Engine* engine_ = nullptr;
    mutable std::vector<platform::UiPiece> ui_;
    mutable bool ui_walked_ = false;
};

/// Builds the model of each frame, once, the first time it is read after the frame's tick (a
/// headless run that nobody watches reads it only when its player looks). It listens to the
/// journal for the moments that are effects (a tap, the round's end, the scare's panel, an
/// interstitial); the rest it reads from the scene.
class FrameModelBuilder {
public:
    /// `watch` (may be null) gives the hint and the rounds to review.
    explicit FrameModelBuilder(platform::Engine& engine, const RoundWatch* watch = nullptr);
    ~FrameModelBuilder();
    FrameModelBuilder(const FrameModelBuilder&) = delete;
    FrameModelBuilder& operator=(const FrameModelBuilder&) = delete;

    /// Whether the round review is open, from whoever keeps it (the input router).
    void set_review(const bool* open) { review_open_ = open; }
    /// The player's choices, read into each frame's model (may be null: the defaults).
    void set_choices(const scenes::ChoicesBox* choices) { choices_ = choices; }
    /// The model of the frame last ticked.
    const FrameModel& model() const;

private:
    void heard(const platform::Effect& effect);
    /// The answer of bubble `k` of question `q` (both from 0), tapped at engine time `at`.
    Answered answer_at(std::size_t q, std::size_t k, double at) const;
    void resolve() const;
    void build() const;

    platform::Engine& engine_;
    const RoundWatch* watch_;
    const bool* review_open_ = nullptr;
    const scenes::ChoicesBox* choices_ = nullptr;
    platform::Journal::ListenerId listener_ = 0;
    // Built on reading: a cache of the frame, not a state of the game.
    mutable Stage stage_;
    mutable FrameModel model_;
    mutable bool built_ = false;
    mutable std::uint64_t built_frame_ = 0;

    // Read once per scene load (when a journal effect first needs it, or the model is built).
    mutable std::uint64_t resolved_at_ = ~std::uint64_t{0};
    mutable ClassroomBoard board_;

    // Moments heard in the journal, kept until the scene that had them is left.
    mutable int reaction_ = 0;
    // Each question's keys by place, as last numbered on show: the hint's row after a miss
    // keeps the numbers the player saw, whatever camera the reaction cuts to.
    mutable std::array<std::array<int, 5>, 7> keys_{};
    mutable std::uint64_t keys_scene_ = ~std::uint64_t{0};
    // Each bubble's square on the canvas as last shown, beside its key.
    mutable std::array<std::array<std::optional<platform::UiRect>, 5>, 7> targets_{};
    std::optional<Answered> answered_;
    std::optional<RoundEnd> round_end_;
    std::optional<double> scare_since_;
    std::optional<double> interstitial_since_;
};

} // namespace app
