#pragma once
// The settings panel: the player's choices (scenes/player_choices.hpp) changed in the game itself,
// so a phone, a pad or a keyboard reaches them as any other button. It opens over the main menu
// or the pause panel, hiding the one that opened it until Back, and dims the whole screen as the
// pause panel does, so it holds the player's input while a round goes on behind it.
//
// Every button changes the one box of choices that lives for the run (GameSettings::choices), and
// the rows say what is in force now ("Music: 80 %", "Hints: on"); the hosts read the box each
// frame, so a change is heard and seen at once. The panel reads the box again each time it opens:
// the start-up, the command line or the page may have put other values in it.
//
// The panel is built with every scene 0, hidden until opened; nothing of it runs in a round that
// nobody opens it in, so a computer-played round journals the same with it as without it.

#include "platform/component.hpp"
#include "platform/game_object.hpp"
#include "platform/handle.hpp"
#include "platform/ui.hpp"
#include "scenes/game_settings.hpp"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace scenes {

namespace names {
inline constexpr std::string_view kSettingsPanel = "SettingsPanel";
inline constexpr std::string_view kMenuSettingsButton = "MenuSettingsButton";
inline constexpr std::string_view kPauseSettingsButton = "PauseSettingsButton";
inline constexpr std::string_view kGentleNote = "GentleModeNote";
inline constexpr std::string_view kMusicDownButton = "MusicDownButton";
inline constexpr std::string_view kMusicUpButton = "MusicUpButton";
inline constexpr std::string_view kMusicText = "MusicLevel";
inline constexpr std::string_view kEffectsDownButton = "EffectsDownButton";
inline constexpr std::string_view kEffectsUpButton = "EffectsUpButton";
inline constexpr std::string_view kEffectsText = "EffectsLevel";
inline constexpr std::string_view kMuteButton = "MuteButton";
inline constexpr std::string_view kHintsButton = "HintsButton";
inline constexpr std::string_view kGentleButton = "GentleButton";
inline constexpr std::string_view kMotionButton = "ReducedMotionButton";
inline constexpr std::string_view kTextSizeButton = "TextSizeButton";
inline constexpr std::string_view kCaptionsButton = "CaptionsButton";
inline constexpr std::string_view kSettingsBackButton = "SettingsBackButton";
} // namespace names

/// How far one press of a volume's − or + moves it.
inline constexpr int kVolumeStep = 10; // percent

/// The next level down or up from `percent`, on the steps of kVolumeStep within 0 to 100: a level
/// between steps (from a hand-edited file) goes to the step beside it.
int volume_down(int percent);
int volume_up(int percent);
/// The text size after `percent` in kTextSizes, round to the first; a size not among them goes
/// to the next larger one offered.
int next_text_size(int percent);
PlayerChoices::Captions next_captions(PlayerChoices::Captions captions);

/// What each row says of `choices`.
std::string music_label(const PlayerChoices& choices);
std::string effects_label(const PlayerChoices& choices);
std::string mute_label(const PlayerChoices& choices);
std::string hints_label(const PlayerChoices& choices);
std::string gentle_label(const PlayerChoices& choices);
std::string motion_label(const PlayerChoices& choices);
std::string text_size_label(const PlayerChoices& choices);
std::string captions_label(const PlayerChoices& choices);

/// On the "SettingsPanel": its buttons' operations, over the run's box of choices.
class SettingsPanel final : public platform::Component {
public:
    /// The run's choices; set when the scene is built.
    std::shared_ptr<ChoicesBox> choices;

    platform::Ref<platform::UIText> MusicText{"MusicText"};
    platform::Ref<platform::UIText> EffectsText{"EffectsText"};
    platform::Ref<platform::Button> MuteButton{"MuteButton"};
    platform::Ref<platform::Button> HintsButton{"HintsButton"};
    platform::Ref<platform::Button> GentleButton{"GentleButton"};
    platform::Ref<platform::Button> MotionButton{"MotionButton"};
    platform::Ref<platform::Button> TextSizeButton{"TextSizeButton"};
    platform::Ref<platform::Button> CaptionsButton{"CaptionsButton"};
    /// The main menu's "Gentle mode is on", shown while it is.
    platform::Ref<platform::GameObject> GentleNote{"GentleNote"};
    /// The panels that open this one, by the index their Settings button passes: the main menu,
    /// the pause panel.
    platform::RefList<platform::GameObject> Openers{"Openers", 2};

    /// Shows the panel in place of opener `opener` (an index into Openers).
    void OpenSettings(int opener);
    /// Back: the panel goes and the one that opened it comes back.
    void CloseSettings();
    void MusicDown();
    void MusicUp();
    void EffectsDown();
    void EffectsUp();
    void ToggleMute();
    void ToggleHints();
    void ToggleGentle();
    void ToggleMotion();
    void NextTextSize();
    void NextCaptions();

    std::span<const platform::Operation> operations() const override;

private:
    /// Puts `changed` in force and the rows in step with it, with a pulse for the press.
    template <class Change> void change(Change&& change);
    /// Every row and the menu's note as `choices` says, each only where it differs.
    void show(const PlayerChoices& choices);

    int opener_ = -1; ///< the index of the panel that opened this one, -1 while closed
};

/// Builds the panel on `canvas`, hidden, with its rows as `settings.choices` stands now; adds a
/// "Settings" button to `main_menu` and to `pause_panel`, and the menu's gentle-mode note.
void add_settings_panel(platform::Engine& engine, platform::GameObject& canvas,
                        platform::GameObject& main_menu, platform::GameObject& pause_panel,
                        const GameSettings& settings);

} // namespace scenes
