/*
 * Turns effects on game objects and services into trace text and hands them to listeners. A call
 * to record is first checked against the union of the kinds subscribers asked for, and only then
 * is one Effect built, its detail made from a value or a text, and passed to each listener that
 * wants that kind. Listeners run synchronously, in subscription order. The escaping helpers are
 * shared by the trace lines and by the public quoting functions, so both spell control bytes
 * alike.
 */
#include "platform/journal.hpp"

#include <cstdio>
#include <type_traits>

namespace platform {

std::string_view to_string(EffectKind kind) {
    switch (kind) {
    case EffectKind::TriggerSet: return "trigger-set";
    case EffectKind::TriggerCleared: return "trigger-cleared";
    case EffectKind::FlagSet: return "flag-set";
    case EffectKind::SoundPlayed: return "sound-played";
    case EffectKind::SoundStopped: return "sound-stopped";
    case EffectKind::ClipSet: return "clip-set";
    case EffectKind::VolumeSet: return "volume-set";
    case EffectKind::CameraEnabled: return "camera-enabled";
    case EffectKind::CameraDisabled: return "camera-disabled";
    case EffectKind::FieldOfViewSet: return "fov-set";
    case EffectKind::ObjectActivated: return "activated";
    case EffectKind::ObjectDeactivated: return "deactivated";
    case EffectKind::ObjectDestroyed: return "destroyed";
    case EffectKind::KeptAcrossLoads: return "kept";
    case EffectKind::TagSet: return "tag-set";
    case EffectKind::TextSet: return "text-set";
    case EffectKind::SpriteSet: return "sprite-set";
    case EffectKind::ColorSet: return "color-set";
    case EffectKind::ParticlesPlayed: return "particles-played";
    case EffectKind::ButtonPressed: return "button-pressed";
    case EffectKind::Tapped: return "tapped";
    case EffectKind::SceneLoadRequested: return "load-requested";
    case EffectKind::SceneLoaded: return "scene-loaded";
    case EffectKind::Haptic: return "haptic";
    case EffectKind::AdInitialized: return "ad-initialized";
    case EffectKind::AdRequested: return "ad-requested";
    case EffectKind::Shared: return "shared";
    case EffectKind::LinkOpened: return "link-opened";
    case EffectKind::PrefsSaved: return "prefs-saved";
    case EffectKind::WebRequested: return "web-requested";
    case EffectKind::LogLine: return "log";
    }
    // Reached only by a value outside the enumerators. The switch has no default label, so
    // compilers that check enum switches can report a kind left without a name.
    return "unknown";
}

namespace {

/// A control byte other than tab as the trace writes it: \n, \r or \xNN.
void append_control(std::string& out, char c) {
    switch (c) {
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    default: {
        char buf[8];
        // An escape byte, 27, becomes \x1b: four characters and the terminator, which fit the
        // buffer.
        std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += buf;
    }
    }
}

// The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there, pass
// the < 0x20 test and be escaped.
bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; }

void append_quoted(std::string& out, std::string_view s) {
    out += '"';
    for (const char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        default:
            if (is_control(c)) {
                append_control(out, c);
            } else {
                out += c; // UTF-8 passes through untouched
            }
        }
    }
    out += '"';
}

/// The detail as the trace prints it: `text`, or `value` written out for its kind.
std::string detail_text(EffectKind kind, std::string_view text, const EffectValue& value) {
    // The type held in value picks the branch; text counts only for an empty value and for flags.
    return std::visit(
        [&](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                return std::string(text);
            } else if constexpr (std::is_same_v<V, int>) {
                return std::to_string(v);
            } else if constexpr (std::is_same_v<V, float>) {
                // A volume to the hundredth, a field of view to a tenth of a degree.
                char buf[16];
                // A field of view of 60 gives "60.0", a volume of 0.5 gives "0.50".
                std::snprintf(buf, sizeof buf, kind == EffectKind::FieldOfViewSet ? "%.1f" : "%.2f",
                              static_cast<double>(v));
                return buf;
            } else if constexpr (std::is_same_v<V, bool>) {
                if (kind == EffectKind::AdInitialized) {
                    return v ? "test" : "live";
                }
                // A flag keeps its name in the detail: text "Open" with true gives "Open=true".
                return std::string(text) + (v ? "=true" : "=false");
            } else if constexpr (std::is_same_v<V, Color>) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%u,%u,%u,%u", v.r, v.g, v.b, v.a);
                return buf;
            } else if constexpr (std::is_same_v<V, HapticKind>) {
                return std::string(to_string(v));
            } else {
                // A type added to EffectValue without a branch here stops the build instead of
                // being treated as a save outcome.
                static_assert(std::is_same_v<V, SaveOutcome>);
                return v == SaveOutcome::Saved ? "ok" : v == SaveOutcome::Pending ? "pending" : "failed";
            }
        },
        value);
}

} // namespace

std::string quoted(std::string_view text) {
    std::string out;
    append_quoted(out, text);
    return out;
}

// Quotes, backslashes and tabs stay as they are, unlike in quoted; only the other control bytes
// are rewritten.
std::string escape_controls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (is_control(c)) {
            append_control(out, c);
        } else {
            out += c;
        }
    }
    return out;
}

// An empty subject or detail still prints as "", so each line has four fields. Time 1.5, kind
// LogLine, subject log and detail hi give: 1.5000 log "log" "hi".
std::string format_effect(const Effect& effect) {
    char time[32];
    std::snprintf(time, sizeof time, "%.4f", effect.time);
    std::string out = time;
    out += ' ';
    out += to_string(effect.kind);
    out += ' ';
    append_quoted(out, effect.subject);
    out += ' ';
    append_quoted(out, effect.detail);
    return out;
}

Journal::ListenerId Journal::subscribe(Listener listener, EffectKinds kinds) {
    // Ids count up from 1 and are not handed out again after unsubscribe, so an old id can't
    // remove a newer listener.
    const ListenerId id = next_id_++;
    listeners_.push_back({id, kinds, std::move(listener)});
    wanted_ |= kinds;
    return id;
}

void Journal::unsubscribe(ListenerId id) {
    std::erase_if(listeners_, [id](const Entry& entry) { return entry.id == id; });
    // Rebuilt from the remaining entries, since clearing the removed listener's bits could drop a
    // kind another still wants. An unknown id removes nothing and the union comes out the same.
    wanted_ = {};
    for (const Entry& entry : listeners_) {
        wanted_ |= entry.kinds;
    }
}

void Journal::record(double time, EffectKind kind, ObjectId object, std::string_view name,
                     std::string_view text, EffectValue value) {
    // Tested before any string is made, so an unwanted kind costs one bit test here.
    if (!wanted_.has(kind)) {
        return;
    }
    // Name and text are copied into the effect, so the caller's views need to last only for this
    // call.
    const Effect effect{time, kind, std::string(name), detail_text(kind, text, value), object, value};
    for (const Entry& entry : listeners_) {
        // The union says only that somebody wants this kind, so each listener's own set is checked
        // again.
        if (entry.kinds.has(kind)) {
            entry.listener(effect);
        }
    }
}

void Journal::record_service(double time, EffectKind kind, std::string_view service,
                             std::string_view text, EffectValue value) {
    record(time, kind, ObjectId{}, service, text, value);
}

// The listener holds this object's address, which is why the recorder can't be copied. subscribe
// only stores the listener, so effects_, initialised after id_, exists before the first effect
// arrives.
JournalRecorder::JournalRecorder(Journal& journal)
    : journal_(journal),
      id_(journal.subscribe([this](const Effect& e) { effects_.push_back(e); })) {}

// Without this the journal would go on calling into a destroyed recorder. The journal must outlive
// the recorder, which keeps only a reference to it.
JournalRecorder::~JournalRecorder() { journal_.unsubscribe(id_); }

// The last line ends in a newline too; with nothing recorded the result is empty.
std::string JournalRecorder::transcript() const {
    std::string out;
    for (const auto& e : effects_) {
        out += format_effect(e);
        out += '\n';
    }
    return out;
}

std::vector<std::string> JournalRecorder::of(EffectKind kind) const {
    std::vector<std::string> out;
    for (const auto& e : effects_) {
        if (e.kind == kind) {
            // Raw text, without the trace's quotes and escapes. Subject log with detail hi gives
            // "log hi"; an empty detail leaves the subject with no trailing space.
            out.push_back(e.detail.empty() ? e.subject : e.subject + " " + e.detail);
        }
    }
    return out;
}

} // namespace platform
