/*
 * Builds the settings panel and runs its buttons. Building makes the panel object, its rows and
 * the two buttons that open it, then hands the component references to the objects it must update
 * later. A press arrives as an operation name; each choice button edits a copy of the choices,
 * stores it back in the shared box and refreshes the rows from that same copy. Opening and closing
 * swap the panel with whichever panel opened it, remembered by index between the two calls. The
 * free functions work out the next value and the text of each row.
 */
#include "scenes/settings_panel.hpp"

#include "platform/engine.hpp"
#include "platform/services.hpp"
#include "scenes/scene_kit.hpp"

#include <algorithm>
#include <iterator>

namespace scenes {

namespace {

using platform::GameObject;
using platform::TypeStep;
using platform::UiRect;

/// The panel's places, in canvas units. Two columns of four rows, Back under them: rows stand far
/// enough apart that every button grown to a fingertip on a phone held sideways (about 123 units
/// tall there) still touches none of the others.
constexpr UiRect kTitleRect{300, 25, 400, 95};
// Row 3, the last, starts at 150 + 3 × 180 = 690 and ends at 780, which leaves the same 90 units
// above Back as between two rows. The left column covers x 40 to 480, the right one 520 to 960.
constexpr float kRowsTop = 150, kRowPitch = 180, kRowHeight = 90; // the rows' first y, step, height
constexpr float kLeftColumn = 40, kRightColumn = 520, kColumnWidth = 440;
constexpr float kStepWidth = 100; // a volume's − and + buttons
constexpr UiRect kBackRect{350, 870, 300, 90};
/// The "Settings" buttons: beside Start on the main menu (the record stands under Rate and
/// Share); last on the pause panel.
constexpr UiRect kMenuButtonRect{60, 415, 240, 80};
constexpr UiRect kPauseButtonRect{350, 780, 300, 90};
/// The main menu's note, between the title and Start.
constexpr UiRect kGentleNoteRect{250, 260, 500, 70};

// Indices into SettingsPanel::Openers, passed as the Settings buttons' argument. They must keep
// the order in which add_settings_panel fills that list.
enum Opener : int { kFromMainMenu = 0, kFromPausePanel = 1 };

UiRect row_rect(float column, int row) {
    return {column, kRowsTop + static_cast<float>(row) * kRowPitch, kColumnWidth, kRowHeight};
}

std::string on_off(const char* what, bool on) { return std::string(what) + (on ? ": on" : ": off"); }
std::string percent(const char* what, int value) {
    return std::string(what) + ": " + std::to_string(value) + " %";
}

void relabel(platform::Button& b, const std::string& label) {
    if (b.label() != label) {
        b.set_label(label);
    }
}

void retext(platform::UIText& t, const std::string& text) {
    if (t.text() != text) {
        t.set_text(text);
    }
}

/// One volume row: "−", the level, "+".
struct VolumeRow {
    // Views and bare pointers only: every one refers to a constant or a literal, so a row can be
    // passed as a temporary.
    std::string_view down, text, up; ///< the objects' names
    char down_key, up_key;
    const char* down_op;
    const char* up_op;
};

// Lays one row out in the left column and returns the level's text, which the caller keeps so that
// show() can rewrite it. With the column at x 40 and 440 wide, "-" covers 40 to 140, the text 150
// to 370 and "+" 380 to 480.
platform::UIText& add_volume_row(platform::Engine& e, GameObject& panel, int row,
                                 const VolumeRow& v, std::string said) {
    const UiRect r = row_rect(kLeftColumn, row);
    add_button(e, panel, v.down, "-", {r.x, r.y, kStepWidth, r.height}, v.down_key, panel, v.down_op);
    GameObject& level = make(e, {.name = v.text, .parent = &panel});
    auto& label = level.add_component<platform::UIText>(
        std::move(said), UiRect{r.x + kStepWidth + 10, r.y, r.width - 2 * kStepWidth - 20, r.height},
        TypeStep::Button);
    add_button(e, panel, v.up, "+", {r.x + r.width - kStepWidth, r.y, kStepWidth, r.height},
               v.up_key, panel, v.up_op);
    return label;
}

} // namespace

int volume_down(int percent) {
    const int p = std::clamp(percent, 0, 100);
    // Taking one off before the division sends an exact step to the one below and a level between
    // steps down to its own: 80 gives 79 / 10 × 10 = 70, and 85 gives 84 / 10 × 10 = 80.
    return p == 0 ? 0 : (p - 1) / kVolumeStep * kVolumeStep;
}

int volume_up(int percent) {
    const int p = std::clamp(percent, 0, 100);
    // The division drops any remainder, so 80 and 85 both go to 90. At 100 the sum is 110, which
    // the minimum brings back to 100.
    return std::min(100, (p / kVolumeStep + 1) * kVolumeStep);
}

int next_text_size(int percent) {
    // Finds the first size strictly larger than `percent`, so kTextSizes must stay in ascending
    // order. At or beyond the largest size nothing is found, and the choice wraps to the first.
    const auto* next = std::upper_bound(std::begin(kTextSizes), std::end(kTextSizes), percent);
    return next == std::end(kTextSizes) ? kTextSizes[0] : *next;
}

PlayerChoices::Captions next_captions(PlayerChoices::Captions captions) {
    using C = PlayerChoices::Captions;
    // Cycles Auto, On, Off and back to Auto. The return after the switch covers a value that is
    // none of the three.
    switch (captions) {
    case C::Auto: return C::On;
    case C::On: return C::Off;
    case C::Off: return C::Auto;
    }
    return C::Auto;
}

std::string music_label(const PlayerChoices& c) { return percent("Music", c.music); }
std::string effects_label(const PlayerChoices& c) { return percent("Effects", c.effects); }
std::string mute_label(const PlayerChoices& c) { return on_off("Mute", c.mute); }
std::string hints_label(const PlayerChoices& c) { return on_off("Hints", c.hints); }
std::string gentle_label(const PlayerChoices& c) { return on_off("Gentle mode", c.gentle); }
std::string motion_label(const PlayerChoices& c) { return on_off("Reduced motion", c.reduced_motion); }
std::string text_size_label(const PlayerChoices& c) { return percent("Text size", c.text_size); }
std::string captions_label(const PlayerChoices& c) {
    using C = PlayerChoices::Captions;
    const char* said = c.captions == C::On ? "on" : c.captions == C::Off ? "off" : "auto";
    return std::string("Captions: ") + said;
}

std::span<const platform::Operation> SettingsPanel::operations() const {
    using platform::op;
    // Static, because the returned span points into this table after the call ends. The names must
    // match the operation strings given to the buttons in this file: a button finds its method by
    // that text.
    static constexpr platform::Operation kOps[] = {
        op<&SettingsPanel::OpenSettings>("OpenSettings"),
        op<&SettingsPanel::CloseSettings>("CloseSettings"),
        op<&SettingsPanel::MusicDown>("MusicDown"),
        op<&SettingsPanel::MusicUp>("MusicUp"),
        op<&SettingsPanel::EffectsDown>("EffectsDown"),
        op<&SettingsPanel::EffectsUp>("EffectsUp"),
        op<&SettingsPanel::ToggleMute>("ToggleMute"),
        op<&SettingsPanel::ToggleHints>("ToggleHints"),
        op<&SettingsPanel::ToggleGentle>("ToggleGentle"),
        op<&SettingsPanel::ToggleMotion>("ToggleMotion"),
        op<&SettingsPanel::NextTextSize>("NextTextSize"),
        op<&SettingsPanel::NextCaptions>("NextCaptions"),
    };
    return kOps;
}

void SettingsPanel::OpenSettings(int opener) {
    // An index outside the list changes nothing, not even the haptic pulse. This check is also
    // what lets CloseSettings use opener_ without testing its upper bound.
    if (opener < 0 || static_cast<std::size_t>(opener) >= Openers.size()) {
        return;
    }
    engine().haptic(platform::HapticKind::Selection);
    opener_ = opener;
    Openers[static_cast<std::size_t>(opener)].set_active(false);
    // The rows are brought up to date before the panel appears, since the box may have changed
    // while it was closed.
    show(choices->get());
    game_object().set_active(true);
}

void SettingsPanel::CloseSettings() {
    engine().haptic(platform::HapticKind::Selection);
    game_object().set_active(false);
    // Closing a panel that was not opened through OpenSettings brings no other panel back.
    // Resetting the index below makes a second close behave the same way.
    if (opener_ >= 0) {
        Openers[static_cast<std::size_t>(opener_)].set_active(true);
    }
    opener_ = -1;
}

// Inside the body `change` is the parameter, not this method, so `change(c)` runs the caller's
// edit and does not recurse. The edit works on a copy, and the box receives the finished set of
// choices in one call.
template <class Change> void SettingsPanel::change(Change&& change) {
    engine().haptic(platform::HapticKind::Selection);
    PlayerChoices c = choices->get();
    change(c);
    choices->set(c);
    show(c);
}

void SettingsPanel::MusicDown() {
    change([](PlayerChoices& c) { c.music = volume_down(c.music); });
}
void SettingsPanel::MusicUp() {
    change([](PlayerChoices& c) { c.music = volume_up(c.music); });
}
void SettingsPanel::EffectsDown() {
    change([](PlayerChoices& c) { c.effects = volume_down(c.effects); });
}
void SettingsPanel::EffectsUp() {
    change([](PlayerChoices& c) { c.effects = volume_up(c.effects); });
}
void SettingsPanel::ToggleMute() {
    change([](PlayerChoices& c) { c.mute = !c.mute; });
}
void SettingsPanel::ToggleHints() {
    change([](PlayerChoices& c) { c.hints = !c.hints; });
}
void SettingsPanel::ToggleGentle() {
    change([](PlayerChoices& c) { c.gentle = !c.gentle; });
}
void SettingsPanel::ToggleMotion() {
    change([](PlayerChoices& c) { c.reduced_motion = !c.reduced_motion; });
}
void SettingsPanel::NextTextSize() {
    change([](PlayerChoices& c) { c.text_size = next_text_size(c.text_size); });
}
void SettingsPanel::NextCaptions() {
    change([](PlayerChoices& c) { c.captions = next_captions(c.captions); });
}

// Reads every reference without a check, so add_settings_panel must have filled them all before an
// operation runs. After a press only the row whose text changed is written, as the others compare
// equal.
void SettingsPanel::show(const PlayerChoices& c) {
    retext(*MusicText, music_label(c));
    retext(*EffectsText, effects_label(c));
    relabel(*MuteButton, mute_label(c));
    relabel(*HintsButton, hints_label(c));
    relabel(*GentleButton, gentle_label(c));
    relabel(*MotionButton, motion_label(c));
    relabel(*TextSizeButton, text_size_label(c));
    relabel(*CaptionsButton, captions_label(c));
    if (GentleNote->active_self() != c.gentle) {
        GentleNote->set_active(c.gentle);
    }
}

void add_settings_panel(platform::Engine& e, GameObject& canvas, GameObject& main_menu,
                        GameObject& pause_panel, const GameSettings& settings) {
    // Without a box in the settings the panel gets a new one of its own, so its buttons still
    // work, but the choices then live only in that box.
    const std::shared_ptr<ChoicesBox> box =
        settings.choices != nullptr ? settings.choices : std::make_shared<ChoicesBox>();
    const PlayerChoices& now = box->get();

    GameObject& note = make(e, {.name = names::kGentleNote, .parent = &main_menu, .active = now.gentle});
    note.add_component<platform::UIText>("Gentle mode is on", kGentleNoteRect, TypeStep::Caption);

    // Made before the Settings buttons because they need it as their target. Its SettingsPanel
    // component, which carries out the operations, is added further down.
    GameObject& panel = make(e, {.name = names::kSettingsPanel, .parent = &canvas, .active = false});
    add_button(e, main_menu, names::kMenuSettingsButton, "Settings", kMenuButtonRect, 'S', panel,
               "OpenSettings", kFromMainMenu);
    // Both Settings buttons use the key 'S' and the same operation; the argument alone tells
    // OpenSettings which panel to hide and later bring back.
    add_button(e, pause_panel, names::kPauseSettingsButton, "Settings", kPauseButtonRect, 'S', panel,
               "OpenSettings", kFromPausePanel);

    panel.add_component<platform::UIImage>(nullptr, platform::Color{20, 20, 40, 235},
                                           UiRect{0, 0, platform::kCanvasSize, platform::kCanvasSize});
    GameObject& title = make(e, {.name = "SettingsTitle", .parent = &panel});
    title.add_component<platform::UIText>("Settings", kTitleRect, TypeStep::Title);
    auto& s = panel.add_component<SettingsPanel>();
    s.choices = box;
    // Every row says the box as it stands at the scene's load; from then on the panel's own
    // operations keep them in step.
    s.MusicText = add_volume_row(e, panel, 0,
                                 {names::kMusicDownButton, names::kMusicText, names::kMusicUpButton,
                                  '-', '+', "MusicDown", "MusicUp"},
                                 music_label(now));
    s.EffectsText = add_volume_row(e, panel, 1,
                                   {names::kEffectsDownButton, names::kEffectsText,
                                    names::kEffectsUpButton, '[', ']', "EffectsDown", "EffectsUp"},
                                   effects_label(now));
    // Makes one single-button row that calls `op` on the panel, and wraps the button in a handle
    // for the component's reference. The label is the row's whole text, so show() later rewrites
    // the button itself.
    const auto row = [&](std::string_view name, float column, int at, char key, const char* op,
                         std::string said) {
        return platform::Handle<platform::Button>(
            add_button(e, panel, name, std::move(said), row_rect(column, at), key, panel, op));
    };
    // The two volume rows fill places 0 and 1 of the left column, so the buttons there start at 2.
    // The right column uses all four places.
    s.MuteButton = row(names::kMuteButton, kLeftColumn, 2, 'x', "ToggleMute", mute_label(now));
    s.HintsButton = row(names::kHintsButton, kLeftColumn, 3, 'i', "ToggleHints", hints_label(now));
    s.GentleButton = row(names::kGentleButton, kRightColumn, 0, 'y', "ToggleGentle", gentle_label(now));
    s.MotionButton = row(names::kMotionButton, kRightColumn, 1, 'z', "ToggleMotion", motion_label(now));
    s.TextSizeButton =
        row(names::kTextSizeButton, kRightColumn, 2, 't', "NextTextSize", text_size_label(now));
    s.CaptionsButton =
        row(names::kCaptionsButton, kRightColumn, 3, 'a', "NextCaptions", captions_label(now));
    add_button(e, panel, names::kSettingsBackButton, "Back", kBackRect, 'b', panel, "CloseSettings");
    s.GentleNote = note;
    // The order follows Opener: main menu at 0, pause panel at 1. Swapping them would make each
    // Settings button hide and restore the wrong panel.
    s.Openers = {platform::Handle<GameObject>(main_menu), platform::Handle<GameObject>(pause_panel)};
}

} // namespace scenes
