#pragma once
// The phone's own screens, as the window shows them over the game: a test interstitial that
// covers the picture for a moment whenever the game asks for an ad (the request itself returned
// at once; the journal's "ad-requested" is what starts it), the share sheet as a small panel with
// the text that was shared (copied to the clipboard too), and haptic pulses as a short shake of
// the picture. All of them run on engine time, so a fixed-step run shows them the same way every
// time. The particle starts the 3D picture needs (confetti, the ruler's hit) are taken from the
// journal here as well. And what makes an answer felt, from the frame model: the tapped answer's
// pop over the reaction's first frames, the score's count-up and bump, and the final score on
// the game over panel.
//
// A player who chose reduced motion sees each of them still: nothing shakes, flashes, lunges,
// pulses or bumps, and what each one tells is still shown (the scare's face at rest on its red,
// the tapped answer standing where it stood with its tick or cross, the new score at once).

#include "app/model/frame_model.hpp"
#include "app/window/classroom_model.hpp"
#include "app/window/ui_layer.hpp"
#include "platform/journal.hpp"
#include "platform/services.hpp"
#include "scenes/scene_names.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace window {

/// How what the window lays over the game moves: as the game plays it, or still, for a player
/// who chose reduced motion.
enum class Motion : std::uint8_t { Full, Reduced };
/// The motion the player chose, as the frame's model carries it.
inline Motion motion_of(const app::FrameModel& model) {
    return model.choices.reduced_motion ? Motion::Reduced : Motion::Full;
}

/// How long the test interstitial covers the screen.
inline constexpr double kInterstitialTime = 1.2; // seconds
/// How long the share panel stays unless dismissed.
inline constexpr double kShareNoteTime = 5.0; // seconds
/// How long one haptic pulse shakes the picture.
inline constexpr double kShakeTime = 0.18; // seconds

/// The jump scare as the window plays it (app::scare's look): the face lunges from small to
/// beyond the screen, with a white flash and a hard shake, falls back whole into the picture and
/// stays alive there, breathing, throbbing and flickering. The return still comes when the
/// scream ends.
struct ScareLook {
    bool on = false;
    float scale = 1.0f; ///< of the face, about the picture's centre (1: as large as fits whole)
    float flash = 0.0f; ///< white over the picture, 0…1
    float glow = 1.0f;  ///< brightness of the red behind the face, 0…1
    float dim = 0.0f;   ///< black over the picture while the light flickers, 0…1
    Point2 shake;       ///< offset, as a fraction of the picture's height
    /// The face's own offset, as fractions of the picture's width and height (gentle mode's wave).
    Point2 sway;
    /// How far what the face holds up (its waving hand) rises over it, of the picture's height.
    float wag = 0.0f;
};

/// The scare at engine time `now`, for a scare whose panel came up at `since` (the frame
/// model's moment; none: no scare). Reduced: the face at its rest size from the first frame, no
/// flash, no shake, the red steady and the light steady.
ScareLook scare_look(std::optional<double> since, double now, Motion motion = Motion::Full);
/// Gentle mode's look instead: the face sways and hops hello at a steady size; no flash, no
/// shake, no flicker, the sky behind it as it is. Reduced: it stands still, its hand down.
ScareLook wave_look(std::optional<double> since, double now, Motion motion = Motion::Full);

/// How long the tapped answer pops over the reaction's first frames.
inline constexpr double kPopTime = 0.7; // seconds
/// How long the score takes to count up to a new value, and to bump and settle.
inline constexpr double kCountTime = 0.2; // seconds
inline constexpr double kBumpTime = 0.4;   // seconds

/// The answer just tapped, as the window shows it over whatever view the reaction cut to: the
/// bubble pops where it stood (larger, then gone), a burst of sparks of its colour flies out
/// and a ring of its verdict's colour spreads, with the answer and its tick or cross on it.
struct AnswerPop {
    bool on = false;
    float t = 0;           ///< 0…1 over the pop
    float disc = 0;        ///< the bubble's size, in its radii
    float disc_alpha = 0;  ///< 0…1
    float sparks = 0;      ///< how far the sparks have flown, in the bubble's radii
    float spark_size = 0;  ///< each spark's radius, in the bubble's radii
    float ring = 0;        ///< the ring's radius, in the bubble's radii
    float ring_width = 0;  ///< in the bubble's radii
    float alpha = 0;       ///< of sparks and ring, 0…1
};
/// The pop at engine time `now` of the answer `given` (the frame model's; none: no pop).
/// Reduced: for the pop's time the bubble stands where it stood, a little larger, with its
/// answer and its tick or cross, and no sparks or ring.
AnswerPop answer_pop(const std::optional<app::Answered>& given, double now, Motion motion = Motion::Full);
/// The number of sparks in a pop.
inline constexpr int kSparks = 12;

/// The running score as the window draws it: a new score counts up from the last over
/// kCountTime and the label bumps larger and glows gold, settling over kBumpTime.
struct ScoreLook {
    int shown = 0;       ///< the number drawn now
    float scale = 1.0f;  ///< of the label, about its middle
    float glow = 0.0f;   ///< 0…1, gold over the label's white
};
class ScoreCounter {
public:
    /// The model's score in the frame at engine time `now`. A rise counts up; a fall (a new
    /// round) is drawn at once.
    void seen(int score, double now);
    /// Reduced: the new score at once, at rest.
    ScoreLook look(double now, Motion motion = Motion::Full) const;

private:
    int from_ = 0, to_ = 0;
    double since_ = -1;
};
/// `text` (a label such as "3/7") with its leading number put as `shown`; unchanged when it
/// has none.
std::string with_number(std::string_view text, int shown);

/// The game's final score drawn on the game over panel too, as the win panel draws it: one
/// label appended to `ui`, placed as the panel on show is scaled. Nothing when the scene's own
/// label shows it, or no end panel is up.
void add_final_score(const app::Moments& moments, const Viewport& viewport, std::vector<UiItem>& ui);

/// Where the scare's face is drawn: its placed rectangle `face` scaled by the look about the
/// middle of `picture` (the shaken picture its UI was placed on).
PixelRect scare_face_rect(const PixelRect& face, const Viewport& picture, const ScareLook& look);

/// The red behind the face at the look's glow.
platform::Color scare_glow(platform::Color red, const ScareLook& look);

/// The picture moved by the haptic pulse's `shake` and the scare's (each a fraction of its
/// height): what the 3D picture and the UI are placed on this frame.
Viewport shaken_picture(const Viewport& picture, Point2 shake, const ScareLook& look);
/// The scare's look put on `ui` (placed on `shaken`): the face, `face`, scaled about the
/// picture's middle, and the red behind it (its parent's fill) at the look's glow. Nothing
/// while no scare is on.
void put_scare_look(std::vector<UiItem>& ui, const platform::GameObject* face, const Viewport& shaken,
                    const ScareLook& look);

class Overlays {
public:
    using Clipboard = std::function<void(std::string_view text)>;
    explicit Overlays(Clipboard clipboard) : clipboard_(std::move(clipboard)) {}

    /// Takes in one journal entry.
    void on_effect(const platform::Effect& effect);
    /// The share sheet was opened with this text at engine time `now`.
    void shared(std::string_view subject, std::string_view text, double now);
    void dismiss_share() { share_until_ = -1; }

    bool interstitial_showing(double now) const { return now < interstitial_until_; }
    /// Seconds of the interstitial left, 0 when it is not showing.
    double interstitial_left(double now) const;
    bool share_showing(double now) const { return now < share_until_; }
    const std::string& share_subject() const { return share_subject_; }
    const std::string& share_text() const { return share_text_; }
    /// Pointer and keys go to the overlay rather than the game.
    bool blocks_input(double now) const { return interstitial_showing(now) || share_showing(now); }
    /// The picture's offset for the haptic shake, as a fraction of its height (none when
    /// reduced: the pulse is felt, not seen).
    Point2 shake(double now, Motion motion = Motion::Full) const;

    const StartTimes& particle_starts() const { return particles_; }
    int interstitials_shown() const { return interstitials_; }

private:
    Clipboard clipboard_;
    double interstitial_until_ = -1;
    double share_until_ = -1;
    std::string share_subject_;
    std::string share_text_;
    double shake_from_ = -1;
    float shake_amount_ = 0;
    StartTimes particles_;
    int interstitials_ = 0;
};

/// The share sheet of the window: hands what is shared to the overlays.
class WindowShareSheet final : public platform::ShareSheet {
public:
    WindowShareSheet(Overlays& overlays, const platform::Engine& engine)
        : overlays_(overlays), engine_(engine) {}
    void share(std::string_view subject, std::string_view text) override;

private:
    Overlays& overlays_;
    const platform::Engine& engine_;
};

} // namespace window
