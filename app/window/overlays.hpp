#pragma once
// The phone's own screens, as the window shows them over the game: a test interstitial that
// covers the picture for a moment whenever the game asks for an ad (the request itself returned
// at once; the journal's "ad-requested" is what starts it), the share sheet as a small panel with
// the text that was shared (copied to the clipboard too), and haptic pulses as a short shake of
// the picture. All of them run on engine time, so a fixed-step run shows them the same way every
// time. The particle starts the 3D picture needs (confetti, the ruler's hit) are taken from the
// journal here as well.

#include "app/model/frame_model.hpp"
#include "app/window/classroom_model.hpp"
#include "app/window/ui_layer.hpp"
#include "platform/journal.hpp"
#include "platform/services.hpp"
#include "scenes/scene_names.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace window {

/// How long the test interstitial covers the screen.
inline constexpr double kInterstitialTime = 1.2; // seconds
/// How long the share panel stays unless dismissed.
inline constexpr double kShareNoteTime = 5.0; // seconds
/// How long one haptic pulse shakes the picture.
inline constexpr double kShakeTime = 0.18; // seconds

/// The jump scare's face, which lunges at the player.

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
};

/// The scare at engine time `now`, for a scare whose panel came up at `since` (the frame
/// model's moment; none: no scare).
ScareLook scare_look(std::optional<double> since, double now);

/// Where the scare's face is drawn: its placed rectangle `face` scaled by the look about the
/// middle of `picture` (the shaken picture its UI was placed on).
PixelRect scare_face_rect(const PixelRect& face, const Viewport& picture, const ScareLook& look);

/// The red behind the face at the look's glow.
platform::Color scare_glow(platform::Color red, const ScareLook& look);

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
    /// The picture's offset for the haptic shake, as a fraction of its height.
    Point2 shake(double now) const;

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
