#pragma once
// The journal is one ordered stream of every effect the game has on the world: triggers, sounds,
// cameras, activations, texts, scene loads, haptics, ads, shares, links and log lines, each with
// the engine time. It keeps nothing itself: listeners subscribe (tests record it, --trace prints
// it, front ends turn it into captions). With no listener an effect costs one branch, so a long
// session neither grows nor allocates for it.
//
// An effect says which object it was on by the object's id, which listeners compare with the
// ids of the handles they hold: names repeat ("Body" is every pupil's body), ids never do. It
// also keeps the name the object had at that moment, because a line is often written after the
// object is gone (a scene load destroys the whole classroom between two lines of --trace).
// Numbers, flags and enums travel as values beside the text the trace prints, and that text is
// made only when someone listens.

#include "platform/handle.hpp"
#include "platform/math.hpp"
#include "platform/prefs_store.hpp"
#include "platform/services.hpp"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

enum class EffectKind : std::uint8_t {
    TriggerSet,
    TriggerCleared,
    FlagSet,
    SoundPlayed,
    SoundStopped,
    ClipSet,
    VolumeSet,
    CameraEnabled,
    CameraDisabled,
    FieldOfViewSet,
    ObjectActivated,
    ObjectDeactivated,
    ObjectDestroyed,
    KeptAcrossLoads,
    TagSet,
    TextSet,
    SpriteSet,
    ColorSet,
    ParticlesPlayed,
    ButtonPressed,
    Tapped,
    SceneLoadRequested,
    SceneLoaded,
    Haptic,
    AdInitialized,
    AdRequested,
    Shared,
    LinkOpened,
    PrefsSaved,
    WebRequested,
    LogLine,
};

static_assert(static_cast<unsigned>(EffectKind::LogLine) < 64, "EffectKinds holds 64 kinds");

/// A set of kinds, one bit each: what a listener wants to hear.
class EffectKinds {
public:
    constexpr EffectKinds() = default;
    constexpr EffectKinds(std::initializer_list<EffectKind> kinds) {
        for (const EffectKind k : kinds) {
            bits_ |= bit(k);
        }
    }
    static constexpr EffectKinds all() {
        EffectKinds every;
        every.bits_ = ~std::uint64_t{0};
        return every;
    }
    constexpr bool has(EffectKind kind) const { return (bits_ & bit(kind)) != 0; }
    constexpr EffectKinds& operator|=(EffectKinds other) {
        bits_ |= other.bits_;
        return *this;
    }

private:
    static constexpr std::uint64_t bit(EffectKind kind) {
        return std::uint64_t{1} << static_cast<unsigned>(kind);
    }
    std::uint64_t bits_ = 0;
};

/// Stable lower-case name of a kind, as printed by --trace ("trigger-set", "log").
std::string_view to_string(EffectKind kind);

/// The detail of an effect as a value, for the kinds whose detail is not a name or a text:
///
///   int          SceneLoadRequested, SceneLoaded: the scene's build index
///   float        VolumeSet: the volume, 0…1; FieldOfViewSet: degrees
///   bool         FlagSet: the flag's new value; AdInitialized: test mode
///   Color        ColorSet
///   HapticKind   Haptic
///   SaveOutcome  PrefsSaved
///
/// Every other kind carries none (std::monostate): its detail text is the trigger, clip, tag,
/// text, sprite, label, link or log line itself.
using EffectValue = std::variant<std::monostate, int, float, bool, Color, HapticKind, SaveOutcome>;

struct Effect {
    double time = 0;     ///< engine time in seconds
    EffectKind kind{};
    std::string subject; ///< the object's name at the moment of the effect, or the service's
    std::string detail;  ///< the detail as --trace prints it: trigger name, text, clip name…
    ObjectId object{};   ///< the object the effect is on; null for a service's effect
    EffectValue value{}; ///< the detail as a value, for the kinds listed at EffectValue
};

/// One line of --trace: `time kind "subject" "detail"` with C escapes in the strings.
std::string format_effect(const Effect& effect);

/// `text` with every control byte other than tab written as the trace writes it (\n, \r,
/// \x1b, ...): what log sinks write, so that bytes from outside never reach a terminal raw.
std::string escape_controls(std::string_view text);

/// `text` in double quotes with the trace's C escapes (\", \\, \t, \n, \r, \xNN).
std::string quoted(std::string_view text);

class Journal {
public:
    using Listener = std::function<void(const Effect&)>;
    using ListenerId = std::size_t;

    /// Adds a listener that sees every later effect of the kinds given (all by default), in
    /// the journal's order; returns an id for unsubscribe. An effect nobody wants is never
    /// built, so a listener of a few kinds costs the others nothing.
    ListenerId subscribe(Listener listener, EffectKinds kinds = EffectKinds::all());
    void unsubscribe(ListenerId id);

    /// True when someone listens; callers skip building the effect otherwise.
    bool active() const { return !listeners_.empty(); }

    /// An effect on an object, named `name` at this moment. `text` is the detail's text; for
    /// the kinds listed at EffectValue the text is made from `value` (a flag's: `text=value`).
    void record(double time, EffectKind kind, ObjectId object, std::string_view name,
                std::string_view text = {}, EffectValue value = {});
    /// An effect on a service ("log", "prefs", "web", "scenes"…): no object.
    void record_service(double time, EffectKind kind, std::string_view service,
                        std::string_view text = {}, EffectValue value = {});

private:
    struct Entry {
        ListenerId id;
        EffectKinds kinds;
        Listener listener;
    };
    std::vector<Entry> listeners_;
    EffectKinds wanted_; // the union of the listeners' kinds
    ListenerId next_id_ = 1;
};

/// A listener that keeps what it hears: the tests' view of the journal.
class JournalRecorder {
public:
    explicit JournalRecorder(Journal& journal);
    ~JournalRecorder();
    JournalRecorder(const JournalRecorder&) = delete;
    JournalRecorder& operator=(const JournalRecorder&) = delete;

    const std::vector<Effect>& effects() const { return effects_; }
    void clear() { effects_.clear(); }
    /// Every effect as one trace line each, joined with '\n'.
    std::string transcript() const;
    /// Effects of one kind, as "subject detail" strings, in order.
    std::vector<std::string> of(EffectKind kind) const;

private:
    Journal& journal_;
    Journal::ListenerId id_;
    std::vector<Effect> effects_;
};

} // namespace platform
