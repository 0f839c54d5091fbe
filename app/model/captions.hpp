#pragma once
// What a player cannot hear, every front end can write: sounds, haptic pulses, interstitials and
// links become short captions ("♪ laughter", "~ light buzz", "[test advertisement]"). Captions
// listen to the journal, so they show exactly what the game did, in the order it did it, and they
// age on the engine's clock, so a test steps them like the rest of the world. A sound stopped
// early takes its caption with it: a sound's caption belongs to its source object, by id, so two
// sources of one name keep a caption each.
//
// Two ways to show them: the terminal's row (shown) fades each caption out over a few seconds but
// keeps the newest, faint, until the next one comes, so a screen reader finds what happened last
// still on the screen; the window's and the page's single line (line) is the newest caption for a
// few seconds. Whether they are shown at all is the player's choice (captions_on).

#include "platform/journal.hpp"
#include "scenes/player_choices.hpp"

#include <optional>
#include <string>
#include <vector>

namespace app {

/// How long a caption stays in the terminal's row when another has come after it.
inline constexpr double kCaptionLife = 3.0; // seconds of engine time
/// How long the window's line shows a caption that no other replaces.
inline constexpr double kCaptionLineLife = 4.0; // seconds of engine time
/// Until this age a caption is shown bright, then plain, then faint.
inline constexpr double kCaptionFresh = 1.0; // seconds
inline constexpr double kCaptionFading = 2.2; // seconds
/// Captions kept at most; older ones make room.
inline constexpr std::size_t kMaxCaptions = 8;

enum class CaptionKind : std::uint8_t { Sound, Music, Haptic, Advert, Other };
enum class Fade : std::uint8_t { Fresh, Fading, Faint };

/// What a caption is about: the kind of effect that made it and, for a sound, its source. A new
/// caption about the same thing replaces the old one.
struct CaptionAbout {
    platform::EffectKind effect{};
    platform::ObjectId source{}; ///< a sound's source; null for the services (haptics, ads…)

    friend bool operator==(const CaptionAbout&, const CaptionAbout&) = default;
};

struct Caption {
    std::string text;
    CaptionKind kind = CaptionKind::Other;
    double since = 0; ///< engine time it appeared
    CaptionAbout about;
};

struct ShownCaption {
    std::string text;
    CaptionKind kind = CaptionKind::Other;
    Fade fade = Fade::Fresh;
};

class Captions {
public:
    /// The kinds of effect that can make or take away a caption.
    static constexpr platform::EffectKinds kHeard{
        platform::EffectKind::SoundPlayed,   platform::EffectKind::SoundStopped,
        platform::EffectKind::Haptic,        platform::EffectKind::AdInitialized,
        platform::EffectKind::AdRequested,   platform::EffectKind::LinkOpened,
        platform::EffectKind::Shared,        platform::EffectKind::PrefsSaved};

    /// Takes one effect of the journal: a caption for it, or nothing.
    void hear(const platform::Effect& effect);
    /// The terminal's row at engine time `now`, newest first: the captions younger than
    /// kCaptionLife, and the newest whatever its age (faint once it is that old).
    std::vector<ShownCaption> shown(double now) const;
    /// The window's line at engine time `now`: the newest caption while younger than
    /// kCaptionLineLife, else none.
    std::optional<ShownCaption> line(double now) const;
    /// Sound captions that appeared since the last call (for the optional terminal bell).
    int take_new_sounds();

    /// The caption text of a sound by its clip ("laugh-1" → "♪ laughter").
    static std::string sound_caption(const std::string& clip, const std::string& source);

private:
    void add(Caption caption);
    void remove(CaptionAbout about);

    std::vector<Caption> captions_; // oldest first
    bool ads_in_test_mode_ = true;  // the game asks for test advertisements unless told otherwise
    int new_sounds_ = 0;
};

/// Whether captions are shown: On and Off as the player says; Auto shows them where no sound
/// is heard (`sound_heard` false: a terminal, a muted game, no sound device, both levels at 0).
bool captions_on(const scenes::PlayerChoices& choices, bool sound_heard);

/// Subscribes `captions` to `journal` for the life of this object, for the kinds it hears only.
class CaptionFeed {
public:
    CaptionFeed(platform::Journal& journal, Captions& captions);
    ~CaptionFeed();
    CaptionFeed(const CaptionFeed&) = delete;
    CaptionFeed& operator=(const CaptionFeed&) = delete;

private:
    platform::Journal& journal_;
    platform::Journal::ListenerId id_;
};

} // namespace app
