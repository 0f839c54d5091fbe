// The window's screenshots without a window: the pictures asked for are saved together under
// their names in the folder; without a folder the log says so once; a picture that cannot be
// written is a log line; a driven run names a picture of each new view and scene in the
// journal's order.

#include "app/window/screenshots.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::Effect;
using platform::EffectKind;
using window::Screenshots;

/// Every path saved and every log line, in the order they came.
struct Record {
    std::vector<std::string> events;
    std::string fail_on; ///< a path whose save fails

    Screenshots::Save save() {
        return [this](const std::string& path) {
            events.push_back("save " + path);
            return path == fail_on ? std::string("disk full") : std::string();
        };
    }
    Screenshots::Log log() {
        return [this](const std::string& line) { events.push_back("log " + line); };
    }
};

TEST(WindowScreenshots, SavesWhatWasAskedInTheFolderAndForgetsIt) {
    Screenshots shots("/tmp/pics", false);
    Record record;
    record.fail_on = "/tmp/pics/b.bmp";
    EXPECT_FALSE(shots.pending());
    shots.request("a");
    shots.request("b");
    shots.request("c");
    EXPECT_TRUE(shots.pending()) << "the frame must be drawn";
    shots.take(record.save(), record.log());
    EXPECT_EQ(record.events, (std::vector<std::string>{
                                 "save /tmp/pics/a.bmp",
                                 "save /tmp/pics/b.bmp",
                                 "log Could not save the screenshot /tmp/pics/b.bmp: disk full",
                                 "save /tmp/pics/c.bmp",
                             }));
    EXPECT_FALSE(shots.pending());
    record.events.clear();
    shots.take(record.save(), record.log());
    EXPECT_TRUE(record.events.empty()) << "each picture is saved once";
}

TEST(WindowScreenshots, WithoutAFolderNothingIsSavedAndTheLogSaysSoOnce) {
    Screenshots shots("", true);
    Record record;
    shots.request("shot-10");
    shots.request("shot-11");
    shots.on_effect({1.0, EffectKind::SceneLoaded, "Classroom", ""}); // no folder: not asked for
    shots.take(record.save(), record.log());
    shots.request("shot-12");
    shots.take(record.save(), record.log());
    EXPECT_EQ(record.events,
              (std::vector<std::string>{"log Screenshots are not saved without --screenshot-dir"}));
    EXPECT_FALSE(shots.pending());
}

TEST(WindowScreenshots, ADrivenRunKeepsEachNewViewAndSceneNumberedInTheJournalsOrder) {
    struct Row {
        const char* name;
        bool every_view;
        std::vector<Effect> effects;
        std::vector<std::string> saved;
    };
    const std::vector<Effect> effects{
        {0.0, EffectKind::SceneLoaded, "scene", "Main Menu"},
        {0.5, EffectKind::SoundPlayed, "Music", "theme"},
        {1.0, EffectKind::CameraEnabled, "Board Camera", ""},
        {2.0, EffectKind::CameraEnabled, "Door Cam", "far end"},
    };
    const std::vector<Row> rows{
        {"driven", true, effects,
         {"save d/0001-scene-Main_Menu.bmp", "save d/0002-camera-Board_Camera.bmp",
          "save d/0003-camera-far_end.bmp"}},
        {"played by hand", false, effects, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Screenshots shots("d", row.every_view);
        Record record;
        for (const Effect& e : row.effects) {
            shots.on_effect(e);
        }
        shots.take(record.save(), record.log());
        EXPECT_EQ(record.events, row.saved);
    }
}

} // namespace
