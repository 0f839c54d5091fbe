// The rewards and jump-scare screens as a player meets them, through the real scenes 1 and 2:
// the choice is stored and saved before the jump-scare screen loads, the screen shows whatever
// was stored (falling back to the first character for an index it has no character for), waits
// as long as the player likes, and returns on the first frame the scream has ended with one
// interstitial request. The music keeper outlives every load, a copy never restarts it, and a
// return from the classroom brings its volume back. The share text and the classroom's side
// services are checked on a small scene of their own.

#include "platform/audio_source.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/journal.hpp"
#include "platform/prefs_store.hpp"
#include "platform/services.hpp"
#include "platform/ui.hpp"
#include "scenes/characters.hpp"
#include "scenes/rewards_scene.hpp"
#include "scenes/scene_kit.hpp"
#include "scenes/scenes.hpp"
#include "scenes/side_services.hpp"
#include "screens/ad_manager.hpp"
#include "screens/jump_scare_manager.hpp"
#include "screens/show.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using platform::EffectKind;
using platform::GameObject;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using platform::kFrame; // seconds per test frame

// Keeps only a pointer to the caller's list, because the sink itself is handed over to the engine
// and the test needs to read the lines afterwards. The list must therefore outlive the engine that
// owns the sink.
class CapturingLogSink final : public platform::LogSink {
public:
    explicit CapturingLogSink(std::vector<std::string>& lines) : lines_(&lines) {}
    void write(std::string_view line) override { lines_->emplace_back(line); }

private:
    std::vector<std::string>* lines_;
};

/// The game's scenes in an engine with quiet services, the log kept and the journal recorded.
class Game {
public:
    // The recorder is a member, so it is already attached when this body runs. The log sink goes
    // in before the scenes are registered, so that lines logged from registration onwards land in
    // `log_lines`. A null `prefs` leaves the engine with the store it came with; tests that need a
    // stored choice pass a store of their own.
    explicit Game(std::unique_ptr<platform::PrefsStore> prefs = nullptr) {
        engine.set_log_sink(std::make_unique<CapturingLogSink>(log_lines));
        if (prefs) {
            engine.set_prefs(std::move(prefs));
        }
        scenes::register_all(engine);
    }
    // A destructor's body runs before the members are destroyed, so the engine is still whole when
    // the ad service is unbound from it.
    ~Game() { game::AdManager::unbind_service(engine); }
    // The sink holds the address of this object's `log_lines` and the recorder is tied to this
    // object's engine, so a copy would go on reporting into the original.
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    std::vector<std::string> log_lines; // first: it outlives the engine, which may log
    platform::Engine engine;
    // Built from the engine's journal, so it has to be declared after `engine`; members are
    // destroyed in reverse order, which also lets the recorder go while the journal still exists.
    platform::JournalRecorder journal{engine.journal()};

    /// Requests scene `index` and runs the frame in which it starts.
    void load(int index) {
        engine.load_scene(index);
        engine.tick(kFrame);
    }
    void tick() { engine.tick(kFrame); }
    void run_for(double seconds) { engine.run_for(seconds, kFrame); }

    /// Any object of the scene by name, active or not.
    GameObject& object(std::string_view name) const {
        // Roots are searched in order, each one before its descendants, and the first match wins.
        // A root waiting to be destroyed is passed over by name, which matters for the music
        // keeper: a copy carries the same name until it is removed.
        for (GameObject* root : engine.roots()) {
            if (root->name() == name && !root->destroy_pending()) {
                return *root;
            }
            if (GameObject* o = root->find_descendant(name)) {
                return *o;
            }
        }
        // Throwing instead of returning null makes a misspelt name fail the test with that name in
        // the message, and lets callers use the reference unchecked.
        throw std::logic_error("no object named " + std::string(name));
    }
    template <class T> T& component(std::string_view name) const {
        return object(name).require_component<T>();
    }
    /// Presses the named button; the press is delivered in the frame this runs.
    void press(std::string_view button) {
        // The press goes through the engine and not straight to the button's operation, so a
        // button covered by something else gets nothing, as on a real screen. A scene load the
        // press asks for only takes effect in the following frame, which is why tests call
        // `tick()` once more before looking at the new scene.
        engine.press(component<platform::Button>(button));
        tick();
    }

    /// The effects of the given kinds, in order, as "kind subject detail".
    std::vector<std::string> effects(std::initializer_list<EffectKind> kinds) const {
        // The order is the journal's, not that of `kinds`, so an ElementsAre on the result also
        // checks what happened first. An effect without detail gets no trailing space.
        std::vector<std::string> out;
        for (const platform::Effect& e : journal.effects()) {
            for (const EffectKind k : kinds) {
                if (e.kind == k) {
                    out.push_back(std::string(platform::to_string(e.kind)) + " " + e.subject +
                                  (e.detail.empty() ? "" : " " + e.detail));
                }
            }
        }
        return out;
    }
    int count(EffectKind kind, std::string_view subject = {}) const {
        int n = 0;
        for (const platform::Effect& e : journal.effects()) {
            // The whole `&&` expression is the condition of the `?:`. An empty `subject` matches
            // every subject, so `count(kind)` counts the kind across all objects.
            n += e.kind == kind && (subject.empty() || e.subject == subject) ? 1 : 0;
        }
        return n;
    }
    /// Live root objects named `name`.
    int roots_named(std::string_view name) const {
        int n = 0;
        for (const GameObject* root : engine.roots()) {
            // Copies already marked for destruction are not counted, so the result can be 1 while
            // a second object is still waiting to be removed.
            n += root->name() == name && !root->destroy_pending() ? 1 : 0;
        }
        return n;
    }
};

// Indexes here start at 0 while the buttons are numbered from 1: "Character 3 Button" stands for
// `cast()[2]` and stores 2.
const std::vector<scenes::CharacterAssets>& cast() { return scenes::characters(); }

/// A folder of its own for this test, removed afterwards.
class TempFolder {
public:
    // Must be built inside a running test, since the folder is named after it; the process id
    // keeps test programs running side by side apart. Use one per test: a second would get the
    // same path and empty the first one's folder. Whatever an earlier process with the same id
    // left there is removed before the folder is made.
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                ("quillon-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    // The overload with an error code does not throw for a file that can't be removed; an
    // exception leaving a destructor would end the whole test program.
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // Two copies would share one path, and the first to be destroyed would delete the folder under
    // the other.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// ---------------------------------------------------------------------------------------------
// The rewards screen
// ---------------------------------------------------------------------------------------------

TEST(RewardsScreen, ChoosingTheThirdCharacterStoresAndSavesItBeforeTheJumpScareLoads) {
    Game game;
    game.load(scenes::kRewards);
    // Clears what loading the rewards screen recorded, so the list below holds only what the press
    // caused.
    game.journal.clear();

    game.press("Character 3 Button");

    EXPECT_EQ(game.engine.prefs().get_int("Character"), 2);
    EXPECT_THAT(game.effects({EffectKind::PrefsSaved, EffectKind::SceneLoadRequested,
                              EffectKind::AdRequested}),
                ElementsAre("prefs-saved prefs ok", "load-requested scenes 2"))
        << "saved first, then the load, and no interstitial";
    // The press's frame only recorded the request; the jump-scare screen starts in this one.
    game.tick();
    EXPECT_EQ(game.engine.current_scene(), scenes::kJumpScare);
    EXPECT_EQ(game.component<platform::UIImage>("Character_Image").sprite(), cast()[2].picture);
}

TEST(RewardsScreen, TheChoiceSurvivesARestartOfTheApp) {
    TempFolder folder;
    const std::filesystem::path file = folder.path() / "preferences";
    // Each call makes a fresh store on the same file, so the two games share nothing but what is
    // on disk. The store's message callback is given a function that ignores its text.
    auto file_store = [&file] {
        return std::make_unique<platform::FilePrefsStore>(file, [](std::string_view) {});
    };
    {
        Game first(file_store());
        first.load(scenes::kRewards);
        first.press("Character 3 Button");
        first.tick();
        // Gone without a normal quit: only what ChooseChracter saved is on disk.
    }
    // Goes straight to the jump-scare screen without choosing anyone, so index 2 can only have
    // come from the file. The first game has been destroyed by now, and `folder`, declared before
    // both, is removed last.
    Game second(file_store());
    second.load(scenes::kJumpScare);
    EXPECT_EQ(second.component<platform::UIImage>("Character_Image").sprite(), cast()[2].picture);
    EXPECT_EQ(second.component<platform::AudioSource>("BgMusic").clip(), cast()[2].tune);
}

TEST(RewardsScreen, BackButtonLoadsTheClassroomThenMakesOneAdRequest) {
    Game game;
    game.load(scenes::kRewards);
    game.journal.clear();

    game.press("RewardsBackButton");
    // Both requests are recorded in the frame of the press, and the exact list checks that the
    // load comes before the ad.
    const auto requests = game.effects({EffectKind::SceneLoadRequested, EffectKind::AdRequested});
    EXPECT_THAT(requests, ElementsAre("load-requested scenes 0", "ad-requested ads interstitial"));

    game.run_for(1.0); // the classroom starts; it asks for nothing until its start button
    EXPECT_EQ(game.engine.current_scene(), scenes::kClassroom);
    EXPECT_EQ(game.count(EffectKind::AdRequested), 1);
}

TEST(RewardsScreen, EveryCharacterHasAButtonPassingItsIndexAndAnEntryInEachJumpScareList) {
    Game game;
    game.load(scenes::kRewards);
    std::vector<int> arguments;
    for (std::size_t i = 0; i < cast().size(); ++i) {
        const auto& button =
            game.component<platform::Button>("Character " + std::to_string(i + 1) + " Button");
        // An assertion that stops the test, because the lines below read `bindings()[0]`.
        ASSERT_EQ(button.bindings().size(), 1u);
        EXPECT_EQ(button.bindings()[0].operation, "ChooseChracter");
        // A binding without an argument shows up as -1, which can't match an expected index, so it
        // fails the comparison below instead of throwing.
        arguments.push_back(button.bindings()[0].argument.value_or(-1));
        EXPECT_EQ(button.label(), cast()[i].name);
    }
    std::vector<int> expected;
    for (std::size_t i = 0; i < cast().size(); ++i) {
        expected.push_back(static_cast<int>(i));
    }
    EXPECT_EQ(arguments, expected);

    game.load(scenes::kJumpScare);
    const auto& m = game.component<game::JumpScareManager>("Canvas");
    // The stored index picks from each of these lists, so all three need one entry per character;
    // a shorter one would leave a character who can be chosen with no picture, tune or scream.
    EXPECT_EQ(m.Images.size(), cast().size());
    EXPECT_EQ(m.BackgroundMusic.size(), cast().size());
    EXPECT_EQ(m.Jumpscare.size(), cast().size());
    // The log has been kept since the game was built, so this covers the start of both screens.
    EXPECT_THAT(game.log_lines, IsEmpty()) << "the scene checks found nothing to report";
}

// ---------------------------------------------------------------------------------------------
// The jump-scare screen
// ---------------------------------------------------------------------------------------------

TEST(JumpScareScreen, ShowsTheStoredCharacterOrTheFirstForAnIndexItHasNoCharacterFor) {
    struct Row {
        const char* name;
        std::optional<int> stored;
        std::size_t shown;
        bool logged;
    };
    const Row rows[] = {
        {"no key yet", std::nullopt, 0, false},
        {"second character", 1, 1, false},
        {"third character", 2, 2, false},
        {"negative", -1, 0, true},
        {"one past the last", static_cast<int>(cast().size()), 0, true},
        {"from a game with many more", INT_MAX, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        platform::PrefsMap stored;
        // A row without a value leaves the key out of the store altogether, which is a different
        // case from a stored 0: it shows the first character too, and without a log line.
        if (row.stored) {
            stored["Character"] = *row.stored;
        }
        Game game(std::make_unique<platform::MemoryPrefsStore>(stored));
        game.load(scenes::kJumpScare);
        const scenes::CharacterAssets& c = cast()[row.shown];

        EXPECT_EQ(game.component<platform::UIImage>("Character_Image").sprite(), c.picture);
        EXPECT_EQ(game.component<platform::UIImage>("Character_JumpscareImage").sprite(),
                  c.picture);
        const auto& tune = game.component<platform::AudioSource>("BgMusic");
        EXPECT_EQ(tune.clip(), c.tune);
        EXPECT_TRUE(tune.is_playing());
        const auto& scream = game.component<platform::AudioSource>("JumpscareSound");
        EXPECT_EQ(scream.clip(), c.scream);
        EXPECT_FALSE(scream.is_playing());
        EXPECT_FALSE(game.object("JumpscarePanel").active_self());
        int fallbacks = 0;
        for (const std::string& line : game.log_lines) {
            // Counts lines, not just presence. The picture, the tune and the scream all depend on
            // the same index, so a check repeated for each of them would log several lines where
            // one is wanted.
            fallbacks += line.find("showing character 0") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(fallbacks, row.logged ? 1 : 0) << "one line for the whole start-up";

        game.journal.clear();
        game.press("JumpscareButton");
        // The order is part of what is checked: the panel comes up, the tune stops, and only then
        // does the scream start.
        EXPECT_THAT(game.effects({EffectKind::ObjectActivated, EffectKind::SoundStopped,
                                  EffectKind::SoundPlayed}),
                    ElementsAre("activated JumpscarePanel", "sound-stopped BgMusic " + c.tune->name,
                                "sound-played JumpscareSound " + c.scream->name));
    }
}

TEST(JumpScareScreen, NothingLeavesTheScreenBeforeTheTapHoweverLongThePlayerWaits) {
    Game game;
    game.load(scenes::kJumpScare);
    // The screen's own load is cleared away, so the zero counts below speak only for the minute of
    // waiting.
    game.journal.clear();

    game.run_for(60.0);

    EXPECT_EQ(game.count(EffectKind::SceneLoadRequested), 0);
    EXPECT_EQ(game.count(EffectKind::AdRequested), 0);
    EXPECT_EQ(game.engine.current_scene(), scenes::kJumpScare);
    EXPECT_TRUE(game.component<platform::AudioSource>("BgMusic").is_playing());
}

TEST(JumpScareScreen, ReturnsToTheRewardsOnTheFirstFrameTheScreamHasStoppedWithOneAdRequest) {
    enum class Again { Never, Tapped, Called };
    struct Row {
        const char* name;
        Again again;
        double after; // fraction of the scream played before the second go
    };
    const Row rows[] = {
        {"one tap", Again::Never, 0.0},
        // The panel is in front of the button: the second tap never reaches it.
        {"tapped again halfway through the scream", Again::Tapped, 0.5},
        // A direct call while sprung starts the scream over and puts the return off.
        {"called again halfway through the scream", Again::Called, 0.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Game game;
        game.load(scenes::kJumpScare);
        game.journal.clear();
        game.press("JumpscareButton");
        const auto& scream = game.component<platform::AudioSource>("JumpscareSound");
        ASSERT_TRUE(scream.is_playing());
        // The press has just run its frame, so this is the time at which the scream began. The
        // expected end is worked out from it, and only the direct call below moves it.
        double last_start = game.engine.time();
        if (row.again != Again::Never) {
            // Stops partway through the scream. If it lasted 2 s, a fraction of 0.5 would put the
            // second go at 1 s: a tap leaves the end at 2 s, while a direct call starts the scream
            // over and moves the end to 3 s.
            game.run_for(row.after * scream.clip()->length);
            ASSERT_TRUE(scream.is_playing());
            game.journal.clear();
            if (row.again == Again::Tapped) {
                // This runs one more frame, but `last_start` stays as it was, because a tap that
                // hits the panel must not move the end of the scream.
                game.press("JumpscareButton");
                EXPECT_THAT(game.effects({EffectKind::ObjectActivated, EffectKind::SoundStopped,
                                          EffectKind::SoundPlayed}),
                            IsEmpty())
                    << "the tap goes to the panel";
            } else {
                // Calling the method directly bypasses the engine's press and so the panel in
                // front of the button. No frame runs in between, so the engine's time is exactly
                // the new start.
                game.component<game::JumpScareManager>("Canvas").JumpscareBtn();
                last_start = game.engine.time();
                // The panel is already up and the tune already stopped; playing a playing
                // source starts it over, journalled as one more play.
                EXPECT_THAT(game.effects({EffectKind::ObjectActivated, EffectKind::SoundStopped,
                                          EffectKind::SoundPlayed}),
                            ElementsAre("sound-played JumpscareSound " + scream.clip()->name));
                EXPECT_TRUE(game.object("JumpscarePanel").active_self());
                EXPECT_FALSE(game.component<platform::AudioSource>("BgMusic").is_playing());
            }
        }
        EXPECT_DOUBLE_EQ(scream.started_at(), last_start);

        // Frame by frame: no request while the scream plays, the request in the first frame
        // it has not, and that is the screen's last frame.
        int frames = 0;
        // The cap on frames keeps a scream that never ends from hanging the test; the assertion
        // after the loop then fails instead. The count is looked at before each tick, so it covers
        // the state left by the frame before, in which the scream was still playing.
        while (scream.is_playing() && frames < 600) {
            EXPECT_EQ(game.count(EffectKind::SceneLoadRequested), 0)
                << "at " << game.engine.time() << " s, while the scream plays";
            game.tick();
            ++frames;
        }
        ASSERT_FALSE(scream.is_playing());
        // Together the two checks allow just one frame. If the scream ended at 2.00 s and a frame
        // took 0.02 s, a return at 2.00 would pass, while one at 2.02 would fail the second check,
        // since 2.02 - 0.02 is not below 2.00. The epsilon allows for summed frame times falling a
        // hair short of the end.
        EXPECT_GE(game.engine.time() + platform::kTimeEpsilon,
                  last_start + scream.clip()->length);
        EXPECT_LT(game.engine.time() - kFrame, last_start + scream.clip()->length)
            << "the first frame after the end, not a later one";
        EXPECT_THAT(game.effects({EffectKind::SceneLoadRequested, EffectKind::AdRequested}),
                    ElementsAre("load-requested scenes 1", "ad-requested ads interstitial"));

        // Runs well past the return to show that no second load or ad request follows. `scream`
        // belongs to the screen that is now replaced, so it must not be used from here on.
        game.run_for(3.0);
        EXPECT_EQ(game.engine.current_scene(), scenes::kRewards);
        EXPECT_EQ(game.count(EffectKind::SceneLoadRequested), 1);
        EXPECT_EQ(game.count(EffectKind::AdRequested), 1);
    }
}

// ---------------------------------------------------------------------------------------------
// The music keeper
// ---------------------------------------------------------------------------------------------

TEST(MusicKeeper, LoadingTheRewardsAgainLeavesOneKeeperWhoseMusicPlaysOnUnbroken) {
    Game game;
    game.load(scenes::kRewards);
    // The id tells this keeper from a copy with the same name, so the check at the end would
    // notice a copy that had taken its place.
    const platform::ObjectId keeper = game.object(scenes::kMusicKeeperName).id();
    // This reference is used again after several loads, which works only because the keeper is
    // carried across them; a component of an ordinary scene object would be gone.
    const auto& music = game.component<platform::AudioSource>(scenes::kMusicKeeperName);
    const double started = music.started_at();
    game.run_for(2.0);

    // Straight back in, and round through the jump scare.
    game.load(scenes::kRewards);
    EXPECT_EQ(game.roots_named(scenes::kMusicKeeperName), 1) << "the copy is gone by the next frame";
    game.press("Character 1 Button");
    game.tick();
    game.press("JumpscareButton");
    // Long enough for the scream and the return: the characters' test holds every scream under 4
    // s.
    game.run_for(5.0);
    ASSERT_EQ(game.engine.current_scene(), scenes::kRewards);

    EXPECT_EQ(game.roots_named(scenes::kMusicKeeperName), 1);
    EXPECT_EQ(game.object(scenes::kMusicKeeperName).id(), keeper);
    EXPECT_TRUE(music.is_playing());
    EXPECT_DOUBLE_EQ(music.started_at(), started);
    // The journal is not cleared anywhere in this test, so the single play is the keeper's first
    // start, and any start by a copy would make it 2.
    EXPECT_EQ(game.count(EffectKind::SoundPlayed, scenes::kMusicKeeperName), 1)
        << "the copies never started theirs";
    EXPECT_EQ(game.count(EffectKind::SoundStopped, scenes::kMusicKeeperName), 0);
}

TEST(MusicKeeper, ComingBackFromTheClassroomBringsTheSilencedMusicBack) {
    Game game;
    game.load(scenes::kRewards);
    const auto& music = game.component<platform::AudioSource>(scenes::kMusicKeeperName);
    const float designed = music.volume();
    // A designed volume of 0 would make the silencing and the mending below impossible to tell
    // apart.
    ASSERT_GT(designed, 0.0f);

    game.press("RewardsBackButton");
    game.tick(); // the classroom starts and silences what is tagged "Music"
    ASSERT_EQ(game.engine.current_scene(), scenes::kClassroom);
    ASSERT_EQ(music.volume(), 0.0f);
    // The classroom silences by volume and leaves the source playing, so coming back only has to
    // restore the volume. A stopped source would have to be played again, from its beginning.
    ASSERT_TRUE(music.is_playing());

    game.journal.clear();
    game.load(scenes::kRewards);
    EXPECT_EQ(music.volume(), designed);
    EXPECT_TRUE(music.is_playing());
    EXPECT_EQ(game.count(EffectKind::SoundPlayed), 0) << "brought back, not restarted";
    EXPECT_EQ(game.count(EffectKind::VolumeSet, scenes::kMusicKeeperName), 1);

    game.journal.clear();
    game.load(scenes::kRewards); // nothing to mend this time
    // No volume is set on any object this time: the keeper's is already right, so the mending is
    // done only when needed.
    EXPECT_EQ(game.count(EffectKind::VolumeSet), 0);
}

TEST(MusicKeeper, ANewEngineStartsWithoutTheKeeperOfAnEarlierOne) {
    {
        Game earlier;
        // Gives the class-wide handle a keeper to hold, which then goes with its engine at the end
        // of this block.
        earlier.load(scenes::kRewards);
    }
    Game game; // the same program: class-wide fields live on
    game.load(scenes::kRewards);
    // A count of 1 shows that the new keeper did not take itself for a copy of the one that went
    // with the earlier engine; giving way to it would leave none.
    EXPECT_EQ(game.roots_named(scenes::kMusicKeeperName), 1);
    EXPECT_TRUE(game.component<platform::AudioSource>(scenes::kMusicKeeperName).is_playing());
}

// ---------------------------------------------------------------------------------------------
// The classroom's side services: advertising and sharing
// ---------------------------------------------------------------------------------------------

class RecordingShare final : public platform::ShareSheet {
public:
    // Like the log sink, it writes into a list owned by the test, which has to be declared before
    // the game so that it outlives the engine.
    explicit RecordingShare(std::vector<std::pair<std::string, std::string>>& shares)
        : shares_(&shares) {}
    // The views are copied into strings, since the text they refer to need not last beyond this
    // call.
    void share(std::string_view subject, std::string_view text) override {
        shares_->emplace_back(subject, text);
    }

private:
    std::vector<std::pair<std::string, std::string>>* shares_;
};

// Turns each call into one line of text, such as "init 7654321 test" or "show", so that a single
// list comparison checks the calls, their arguments and their order.
class RecordingAds final : public platform::AdService {
public:
    explicit RecordingAds(std::vector<std::string>& calls) : calls_(&calls) {}
    void initialize(std::string_view game_id, bool test_mode) override {
        calls_->push_back("init " + std::string(game_id) + (test_mode ? " test" : " live"));
    }
    void show_interstitial() override { calls_->push_back("show"); }

private:
    std::vector<std::string>* calls_;
};

/// A stand-in for the classroom: a canvas with a main menu and the side services on them.
constexpr int kServicesScene = 7;

TEST(ClassroomSideServices, ShareButtonSendsTheSubjectAndTheSentenceWithTheLinkBelowIt) {
    std::vector<std::pair<std::string, std::string>> shares;
    Game game;
    game.engine.set_share_sheet(std::make_unique<RecordingShare>(shares));
    scenes::GameSettings settings;
    settings.store_link = "https://apps.example.org/store/quillon?ref=share";
    // Index 7 stays clear of the real screens at 0, 1 and 2. The function runs when the scene is
    // loaded, not here, and reads `settings` by reference, so `settings` must still be alive at
    // every load of this scene.
    game.engine.register_scene(kServicesScene, "services", [&settings](platform::Engine& e) {
        GameObject& canvas = scenes::make(e, {.name = "Canvas"});
        GameObject& menu = scenes::make(e, {.name = "MainMenuPanel", .parent = &canvas});
        scenes::add_classroom_side_services(e, canvas, menu, settings);
    });
    game.load(kServicesScene);

    game.press("ShareButton");

    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].first, "Gremble Quillon Scary School");
    EXPECT_EQ(shares[0].second, "Hey, Check out this Gremble Scary School Game!,\n"
                                "https://apps.example.org/store/quillon?ref=share");
    // The count from the engine's journal backs up the recorder's list: one press, one share.
    EXPECT_EQ(game.count(EffectKind::Shared), 1);
}

TEST(ClassroomSideServices, AdvertisingStartsInTestModeWithTheConfiguredGameIdAtEverySceneStart) {
    std::vector<std::string> ads;
    Game game;
    game.engine.set_ads(std::make_unique<RecordingAds>(ads));
    scenes::GameSettings settings;
    settings.ad_game_id = "7654321";
    game.engine.register_scene(kServicesScene, "services", [&settings](platform::Engine& e) {
        GameObject& canvas = scenes::make(e, {.name = "Canvas"});
        GameObject& menu = scenes::make(e, {.name = "MainMenuPanel", .parent = &canvas});
        scenes::add_classroom_side_services(e, canvas, menu, settings);
    });

    game.load(kServicesScene);
    game.load(kServicesScene);

    // The exact list checks three things: one start per load, even for the same scene twice in a
    // row; test mode and not live; and no interstitial shown merely because the scene started.
    EXPECT_THAT(ads, ElementsAre("init 7654321 test", "init 7654321 test"));
}

TEST(ClassroomSideServices, ReviewStatusAddressIsTheSchemeAndHostOfTheSettingsWithTheFilePath) {
    // A bare engine and not `Game`, which registers the scenes without taking settings; here they
    // must be registered with the ones below.
    platform::Engine engine;
    engine.set_log_sink(std::make_unique<platform::NullLogSink>());
    scenes::GameSettings settings;
    settings.review_scheme = "http";
    settings.review_host = "localhost:8080";
    scenes::register_all(engine, settings);
    engine.load_scene(scenes::kClassroom);
    engine.tick(1.0 / 60.0);
    const platform::GameObject* canvas = engine.find("Canvas");
    ASSERT_NE(canvas, nullptr);
    const game::Show* show = canvas->get_component<game::Show>();
    ASSERT_NE(show, nullptr);
    // The port is simply part of the host setting and passes through unchanged. Neither field set
    // above contains the "://" or the path; those are added when the address is put together.
    EXPECT_EQ(show->review_address(), "http://localhost:8080/GrembleSchoolAndroid/config.php");
}

// ---------------------------------------------------------------------------------------------
// The characters
// ---------------------------------------------------------------------------------------------

TEST(Characters, EveryPictureIsDrawableAndEverySoundIsItsOwn) {
    // Other tests press "Character 3 Button" and read `cast()[2]`, so fewer than three characters
    // would break them as well.
    ASSERT_GE(cast().size(), 3u);
    std::set<std::string> names;
    std::set<std::string> clips;
    for (const scenes::CharacterAssets& c : cast()) {
        SCOPED_TRACE(c.name);
        names.insert(c.name);
        // Stops the test on a missing asset, because all three pointers are followed below.
        ASSERT_TRUE(c.picture && c.tune && c.scream);
        const auto& art = c.picture->art;
        ASSERT_FALSE(art.empty());
        for (std::size_t row = 0; row < art.size(); ++row) {
            // Each row is measured against the first, so the picture is a full rectangle; that is
            // also why an empty `art` has to stop the test before this loop.
            EXPECT_EQ(art[row].size(), art[0].size()) << "row " << row << " is ragged";
            for (const char ch : art[row]) {
                // A space is a cell with nothing drawn in it, so it needs no entry in the palette.
                if (ch == ' ') {
                    continue;
                }
                bool coloured = false;
                // The palette is walked as a list of pairs, and one entry whose key is this
                // character is enough.
                for (const auto& [key, colour] : c.picture->palette) {
                    coloured = coloured || key == ch;
                }
                EXPECT_TRUE(coloured) << "'" << ch << "' in row " << row << " has no colour";
            }
        }
        clips.insert(c.tune->name);
        clips.insert(c.scream->name);
        EXPECT_GT(c.tune->length, 4.0) << "a tune long enough not to nag";
        // The screen waits for the scream to end: it must end, and not drag.
        EXPECT_GT(c.scream->length, 0.5);
        EXPECT_LT(c.scream->length, 4.0);
    }
    // A set keeps equal names once, so a duplicate shows up as a smaller size: with three
    // characters, two sharing a tune would give 5 clips instead of 6. Tunes and screams go into
    // the same set, so a tune named like a scream is caught too.
    EXPECT_EQ(names.size(), cast().size());
    EXPECT_EQ(clips.size(), 2 * cast().size());
}

} // namespace
