// The page keeps the player's choices across visits as it keeps the preferences: their own file
// in the folder IndexedDB mirrors, synced after each save; and the page's address overrides them
// for one visit only, as the command line does on a machine.

#include "app/browser/query_settings.hpp"
#include "app/browser/synced_choices_store.hpp"
#include "app/game/game_start.hpp"
#include "tests/temp_folder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using app::browser::SyncDone;
using app::browser::SyncedChoicesStore;
using scenes::PlayerChoices;
using ::testing::Contains;

/// One visit of the page: the choices loaded from the folder, the address's settings over them,
/// and a keeper that writes as the page's does, on the frame's thread.
struct Visit {
    Visit(const std::filesystem::path& folder, const std::string& query, std::vector<SyncDone>& syncs,
          std::vector<std::string>& log)
        : store(folder / "choices.toml", "", [&syncs](SyncDone done) { syncs.push_back(std::move(done)); },
                [&log](std::string_view line) { log.emplace_back(line); }) {
        const app::browser::QuerySettings address = app::browser::settings_from_query(query);
        EXPECT_THAT(address.problems, ::testing::IsEmpty());
        box->set(app::choices_in_force(store.kept(), address.options, app::SettingsResult{}));
        keeper.emplace(box, store, nullptr, app::ChoicesKeeper::Writes::Here);
    }
    void player(void (*change)(PlayerChoices&)) {
        PlayerChoices c = box->get();
        change(c);
        box->set(c);
    }

    SyncedChoicesStore store;
    std::shared_ptr<scenes::ChoicesBox> box = std::make_shared<scenes::ChoicesBox>();
    std::optional<app::ChoicesKeeper> keeper;
};

TEST(BrowserChoices, TheChoicesOutliveAReloadAndTheAddressOverridesThemForOneVisit) {
    tests::TempFolder folder("quillon-browser-choices");
    std::vector<SyncDone> syncs;
    std::vector<std::string> log;
    {
        Visit first(folder.path(), "", syncs, log);
        first.player([](PlayerChoices& c) { c.music = 30; });
        first.keeper->frame(0);
        first.keeper->frame(app::kChoicesCalm);
        ASSERT_EQ(syncs.size(), 1u) << "a sync to IndexedDB once the player has let go";
        syncs.front()("");
        syncs.clear();
    }
    EXPECT_THAT(log, Contains("Saved the choices in IndexedDB"));
    {
        Visit second(folder.path(), "music_volume=0.8&hints=0", syncs, log);
        EXPECT_EQ(second.box->get().music, 80) << "the address's, for this visit";
        EXPECT_FALSE(second.box->get().hints);
        second.player([](PlayerChoices& c) { c.gentle = true; });
        second.keeper->flush(); // the page going away
        ASSERT_EQ(syncs.size(), 1u);
        syncs.front()("");
        syncs.clear();
    }
    Visit third(folder.path(), "", syncs, log);
    EXPECT_EQ(third.box->get().music, 30) << "the player's own choice, not the address's";
    EXPECT_TRUE(third.box->get().hints);
    EXPECT_TRUE(third.box->get().gentle);
    third.keeper->stop();
    EXPECT_TRUE(syncs.empty()) << "a visit that changed nothing syncs nothing";
}

TEST(BrowserChoices, IndexedDbThatCouldNotBeReadIsNeverSyncedOver) {
    tests::TempFolder folder("quillon-browser-choices");
    std::vector<SyncDone> syncs;
    std::vector<std::string> log;
    SyncedChoicesStore store(folder.path() / "choices.toml", "NotFoundError",
                             [&syncs](SyncDone done) { syncs.push_back(std::move(done)); },
                             [&log](std::string_view line) { log.emplace_back(line); });
    EXPECT_EQ(store.kept(), PlayerChoices{});
    PlayerChoices c;
    c.mute = true;
    EXPECT_THAT(store.save(c), ::testing::HasSubstr("Could not keep the choices"));
    EXPECT_TRUE(syncs.empty());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "choices.toml"));
}

} // namespace
