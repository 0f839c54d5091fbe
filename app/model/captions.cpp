/*
 * Turns effects from the platform's journal into short captions and keeps them in a list, oldest
 * first. CaptionFeed passes each effect it receives to Captions::hear, which words it and calls
 * add or remove. shown and line read the list against the caller's clock without changing it, so a
 * caption's age matters only on reading. Captions must outlive the feed, whose callback holds a
 * reference to it.
 */
#include "app/model/captions.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <variant>

namespace app {

namespace {

using platform::EffectKind;

struct SoundWords {
    std::string_view clip; ///< a clip name, or its stem before "-N"
    std::string_view caption;
};

// The classroom's clips by name; the other screens' clips are read from their names.
constexpr std::array<SoundWords, 22> kSounds{{
    {"start-music", "♫ menu music"},
    {"school-music", "♫ school music"},
    {"quiz-music", "♫ quiz music"},
    {"dab", "♫ dance music"},
    {"ui-start", "♪ click"},
    {"ui-menu", "♪ click"},
    {"show-answers", "♪ the bubbles pop up"},
    {"problem", "♪ question jingle"},
    {"cinematic", "♪ spooky sting"},
    {"wrong-answer", "♪ buzzer"},
    {"laugh", "♪ laughter"},
    {"praise-1", "♪ “Well done!”"},
    {"praise-2", "♪ “Very good!”"},
    {"praise-3", "♪ “Excellent!”"},
    {"final-win", "♪ fanfare"},
    {"ruler-slap", "♪ swish of the ruler"},
    {"ruler-hit", "♪ whack!"},
    {"sweep", "♪ broom swish"},
    {"throw", "♪ whoosh"},
    {"fail", "♪ sad trombone"},
    {"comment", "♪ Quillon grumbles"},
    {"scream", "♪ SCREAM!"},
}};

/// "laugh-2" → "laugh"; names without a number stay as they are.
std::string_view stem(std::string_view clip) {
    const std::size_t dash = clip.rfind('-');
    // A trailing dash is caught here because all_of is true for an empty range, which would
    // otherwise count as a number.
    if (dash == std::string_view::npos || dash + 1 == clip.size()) {
        return clip;
    }
    const bool number = std::all_of(clip.begin() + static_cast<std::ptrdiff_t>(dash + 1), clip.end(),
                                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
    return number ? clip.substr(0, dash) : clip;
}

// Ignores the case of `text` only; `word` must be given in lower case.
bool contains(std::string_view text, std::string_view word) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(word) != std::string::npos;
}

/// "BgMusic" or "jump_scare-tune" → "bg music", "jump scare tune".
std::string words_of(std::string_view name) {
    std::string out;
    for (std::size_t k = 0; k < name.size(); ++k) {
        const char c = name[k];
        if (c == '-' || c == '_') {
            // A capital gets a space only after a lower-case letter, so a run of capitals stays
            // together: "UIClick" becomes "uiclick".
            out += ' ';
        } else if (std::isupper(static_cast<unsigned char>(c)) != 0 && k > 0 &&
                   std::islower(static_cast<unsigned char>(name[k - 1])) != 0) {
            out += ' ';
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else {
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

// Each limit belongs to the later stage: an age of exactly kCaptionFresh is already Fading.
Fade fade_at(double age) {
    return age < kCaptionFresh ? Fade::Fresh : age < kCaptionFading ? Fade::Fading : Fade::Faint;
}

// Searching backwards from position 0 can match only at the start, which is where sound_caption
// puts the sign.
bool is_music(std::string_view caption) { return caption.rfind("♫", 0) == 0; }

std::string haptic_caption(platform::HapticKind kind) {
    switch (kind) {
    case platform::HapticKind::Selection: return "~ tap";
    case platform::HapticKind::LightImpact: return "~ light buzz";
    case platform::HapticKind::MediumImpact: return "~ strong buzz";
    }
    return "~ buzz";
}

} // namespace

std::string Captions::sound_caption(const std::string& clip, const std::string& source) {
    // A sound without a clip name is worded from the name of its source.
    const std::string_view name = clip.empty() ? std::string_view(source) : std::string_view(clip);
    for (const SoundWords& s : kSounds) {
        // The full name lets "praise-2" find its own row, while "laugh-2" matches through its stem
        // "laugh". A name such as "praise-4" has no row and falls through to the wording below.
        if (s.clip == name || s.clip == stem(name)) {
            return std::string(s.caption);
        }
    }
    // Tested before music, so a name containing both words is captioned as a scream.
    if (contains(name, "scream")) {
        return "♪ SCREAM!";
    }
    if (contains(name, "music") || contains(name, "tune")) {
        return "♫ " + words_of(stem(name));
    }
    return "♪ " + words_of(stem(name));
}

void Captions::hear(const platform::Effect& e) {
    switch (e.kind) {
    case EffectKind::SoundPlayed: {
        std::string text = sound_caption(e.detail, e.subject);
        // The kind has to be read from the text before the next line moves it away.
        const CaptionKind kind = is_music(text) ? CaptionKind::Music : CaptionKind::Sound;
        // Keyed by the playing object, so a new sound from it replaces its old caption while
        // sounds from other objects keep theirs.
        add({std::move(text), kind, e.time, {EffectKind::SoundPlayed, e.object}});
        ++new_sounds_;
        break;
    }
    case EffectKind::SoundStopped:
        // The key names SoundPlayed, not this effect's own kind, because that is what the caption
        // was stored under.
        remove({EffectKind::SoundPlayed, e.object});
        break;
    case EffectKind::Haptic:
        if (const auto* pulse = std::get_if<platform::HapticKind>(&e.value)) {
            add({haptic_caption(*pulse), CaptionKind::Haptic, e.time, {e.kind}});
        }
        break;
    case EffectKind::AdInitialized:
        if (const auto* test_mode = std::get_if<bool>(&e.value)) {
            // Adds no caption itself; the flag chooses the wording of later AdRequested effects.
            ads_in_test_mode_ = *test_mode;
        }
        break;
    case EffectKind::AdRequested:
        // The key holds no object, so a new request replaces the previous advert caption.
        add({ads_in_test_mode_ ? "[test advertisement]" : "[advertisement]", CaptionKind::Advert,
             e.time, {e.kind}});
        break;
    case EffectKind::LinkOpened:
        add({"↗ " + e.detail, CaptionKind::Other, e.time, {e.kind}});
        break;
    case EffectKind::Shared:
        add({"⇪ shared", CaptionKind::Other, e.time, {e.kind}});
        break;
    case EffectKind::PrefsSaved: {
        const auto* outcome = std::get_if<platform::SaveOutcome>(&e.value);
        // A successful save stays silent, as does an effect whose value is not a SaveOutcome.
        if (outcome != nullptr && *outcome != platform::SaveOutcome::Saved) {
            add({"! the preferences could not be saved", CaptionKind::Other, e.time, {e.kind}});
        }
        break;
    }
    default:
        break;
    }
}

void Captions::add(Caption caption) {
    // Removing first moves a repeated caption to the end, which keeps the newest last, as shown
    // and line expect.
    remove(caption.about);
    captions_.push_back(std::move(caption));
    // The list grows by one per call, so dropping the single oldest entry is enough to restore the
    // limit.
    if (captions_.size() > kMaxCaptions) {
        captions_.erase(captions_.begin());
    }
}

void Captions::remove(CaptionAbout about) {
    std::erase_if(captions_, [&](const Caption& c) { return c.about == about; });
}

std::vector<ShownCaption> Captions::shown(double now) const {
    std::vector<ShownCaption> out;
    for (auto it = captions_.rbegin(); it != captions_.rend(); ++it) {
        const double age = now - it->since;
        // The newest caption stays however old it is, so the result is empty only when no caption
        // is held.
        if (age >= kCaptionLife && it != captions_.rbegin()) {
            continue; // an older one, with a newer after it
        }
        out.push_back({it->text, it->kind, fade_at(age)});
    }
    return out;
}

std::optional<ShownCaption> Captions::line(double now) const {
    if (captions_.empty()) {
        return std::nullopt;
    }
    const Caption& newest = captions_.back();
    const double age = now - newest.since;
    // Unlike in shown, even the newest caption expires here, and no older one takes its place.
    if (age >= kCaptionLineLife) {
        return std::nullopt;
    }
    return ShownCaption{newest.text, newest.kind, fade_at(age)};
}

bool captions_on(const scenes::PlayerChoices& choices, bool sound_heard) {
    using Choice = scenes::PlayerChoices::Captions;
    switch (choices.captions) {
    case Choice::On: return true;
    case Choice::Off: return false;
    case Choice::Auto: break;
    }
    // Auto shows captions just when the sound is not heard.
    return !sound_heard;
}

// Reading resets the count, so each sound is reported once; a second caller would miss those
// already taken.
int Captions::take_new_sounds() {
    const int n = new_sounds_;
    new_sounds_ = 0;
    return n;
}

CaptionFeed::CaptionFeed(platform::Journal& journal, Captions& captions)
    : journal_(journal),
      id_(journal.subscribe([&captions](const platform::Effect& e) { captions.hear(e); },
                            Captions::kHeard)) {}

// Unsubscribing stops the journal from calling into Captions after the feed is gone, so the
// journal must still exist here.
CaptionFeed::~CaptionFeed() { journal_.unsubscribe(id_); }

} // namespace app
