// The page's preferences store over a scripted sync step: a save counts as done only once
// IndexedDB has confirmed it, a failed sync is a failure said once, saves during a sync are
// synced after it, and a store that could not load what IndexedDB holds never syncs over it.
// The record beside it syncs the same way, and a record an earlier version kept in the
// preferences moves into its own file.

#include "app/browser/synced_prefs_store.hpp"
#include "app/browser/synced_record_store.hpp"
#include "platform/engine.hpp"
#include "platform/journal.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using app::browser::SyncDone;
using app::browser::SyncedPrefsStore;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

/// The mirrored folder, fresh for each test.
class BrowserPrefs : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quillon-browser-prefs-XXXXXX").string();
        // mkdtemp fills in the X's inside the string itself, so folder_ can be taken from it only
        // after this call. A failure here is fatal, which keeps the test body from running without
        // a folder.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        file_ = folder_ / "preferences";
    }
    // Runs after the test body, when the stores held in its local variables are already gone.
    void TearDown() override { fs::remove_all(folder_); }

    /// A store whose syncs wait in `syncs` until the test answers them.
    std::unique_ptr<SyncedPrefsStore> store(std::string load_error = {}) {
        // The sync step only queues its callback, so the store stays in its syncing state until
        // answer() is called. Both callbacks hold the fixture's this pointer, so a store must not
        // outlive the fixture. A non-empty load_error stands for a failed load at the start.
        return std::make_unique<SyncedPrefsStore>(
            file_, std::move(load_error), [this](SyncDone done) { syncs.push_back(std::move(done)); },
            [this](std::string_view line) { log.emplace_back(line); });
    }
    /// A record store in the same folder, over the same scripted syncs.
    std::unique_ptr<app::browser::SyncedRecordStore> record_store(const fs::path& file,
                                                                  const std::string& load_error = {}) {
        // Sharing one queue with the preferences store keeps the syncs of both in the order they
        // went out, which the migration test relies on.
        return std::make_unique<app::browser::SyncedRecordStore>(
            file, load_error, [this](SyncDone done) { syncs.push_back(std::move(done)); },
            [this](std::string_view line) { log.emplace_back(line); });
    }
    /// Answers the oldest sync still out.
    void answer(const std::string& error) {
        // A fatal assertion in a helper leaves only the helper; the calling test goes on.
        ASSERT_FALSE(syncs.empty()) << "no sync is out";
        // The callback is taken out of the queue before it is called, because the call may start
        // the next sync and push onto the same vector.
        SyncDone done = std::move(syncs.front());
        syncs.erase(syncs.begin());
        done(error);
    }
    std::string file_text() const {
        // A file that cannot be opened gives an empty string, not a failure.
        std::ifstream in(file_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder_;
    fs::path file_;
    std::vector<SyncDone> syncs;
    std::vector<std::string> log;
};

// Said when a sync is started, so tests that save repeatedly expect it more than once.
constexpr const char* kPending = "Saving preferences to IndexedDB: not confirmed yet";
constexpr const char* kSaved = "Saved preferences in IndexedDB";

TEST_F(BrowserPrefs, ASaveIsDoneOnlyOnceIndexedDbConfirmsIt) {
    auto prefs = store();
    prefs->set_int("Character", 2);
    // False here does not mean the write failed: the file is already written, but the save is not
    // yet confirmed.
    EXPECT_FALSE(prefs->save());
    // Written where IndexedDB will copy it from, and on its way.
    EXPECT_EQ(file_text(), "# quillon preferences 1\nCharacter=2\n");
    EXPECT_TRUE(prefs->syncing());
    EXPECT_FALSE(prefs->confirmed());
    EXPECT_THAT(log, ElementsAre(kPending));

    answer("");
    EXPECT_THAT(log, ElementsAre(kPending, kSaved));
    // After a good answer confirmed() gives the very text that was synced, header line included;
    // before it, it was empty.
    EXPECT_EQ(prefs->confirmed(), file_text());
    // Nothing new: the values are already there, and no sync goes out for them.
    EXPECT_TRUE(prefs->save());
    EXPECT_THAT(syncs, IsEmpty());
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(BrowserPrefs, AFailedSyncIsAFailureSaidOnceAndTheNextSaveTriesAgain) {
    auto prefs = store();
    prefs->set_int("Character", 1);
    EXPECT_FALSE(prefs->save());
    // The same error is given twice in this test to show that its repeat is not logged.
    answer("QuotaExceededError");
    EXPECT_FALSE(prefs->confirmed());
    // This call both reports false and starts a new sync; the failed one is not retried until a
    // save asks for it.
    EXPECT_FALSE(prefs->save()) << "a failed sync is never a save";
    ASSERT_EQ(syncs.size(), 1u) << "the next save syncs again";
    answer("QuotaExceededError");
    EXPECT_FALSE(prefs->save());
    answer("");
    EXPECT_TRUE(prefs->save());
    // Three syncs make five lines: pending and the failure, pending with the repeated failure left
    // out, then pending and the success. The success line ends in "again" because it follows a
    // failure.
    EXPECT_THAT(log, ElementsAre(kPending, "Could not save preferences to IndexedDB: QuotaExceededError",
                                 kPending, kPending, "Saved preferences in IndexedDB again"));
}

TEST_F(BrowserPrefs, ASaveDuringASyncIsSyncedAfterIt) {
    auto prefs = store();
    prefs->set_int("Character", 1);
    EXPECT_FALSE(prefs->save());
    prefs->set_int("Character", 2);
    EXPECT_FALSE(prefs->save());
    // The second save finds a sync out, so it starts none of its own.
    EXPECT_EQ(syncs.size(), 1u) << "one sync at a time";

    answer("");
    EXPECT_EQ(prefs->confirmed(), "# quillon preferences 1\nCharacter=1\n")
        << "the first sync confirms what it carried, not what came after";
    // No save was called since the answer: the answer itself sent out the waiting values.
    ASSERT_EQ(syncs.size(), 1u) << "the later save goes out at once";
    EXPECT_FALSE(prefs->save()) << "not confirmed while its sync is out";
    answer("");
    EXPECT_EQ(prefs->confirmed(), "# quillon preferences 1\nCharacter=2\n");
    EXPECT_TRUE(prefs->save());
}

TEST_F(BrowserPrefs, ValuesBackToWhatTheSyncCarriesNeedNoSecondSync) {
    auto prefs = store();
    prefs->set_int("Character", 1);
    EXPECT_FALSE(prefs->save());
    prefs->set_int("Character", 2);
    EXPECT_FALSE(prefs->save());
    prefs->set_int("Character", 1);
    // The values went 1, 2 and back to 1, which is what the sync already out carries. Its
    // confirmation therefore covers them, and the change to 2 in between leaves nothing to send.
    EXPECT_FALSE(prefs->save());
    answer("");
    EXPECT_THAT(syncs, IsEmpty());
    EXPECT_TRUE(prefs->save());
}

TEST_F(BrowserPrefs, ASyncThatAnswersAtOnceMakesTheSaveDone) {
    // This step calls done before it returns, so the answer arrives while save() is still running,
    // and save() must see it to return true.
    SyncedPrefsStore prefs(file_, {}, [](const SyncDone& done) { done(""); },
                           [this](std::string_view line) { log.emplace_back(line); });
    prefs.set_int("Rewards", 0);
    EXPECT_TRUE(prefs.save());
    EXPECT_THAT(log, ElementsAre(kPending, kSaved));
}

TEST_F(BrowserPrefs, WithoutASyncStepNoSaveIsDone) {
    // An empty function as the sync step is handled as a failed sync with its own message, not
    // called.
    SyncedPrefsStore prefs(file_, {}, {}, [this](std::string_view line) { log.emplace_back(line); });
    prefs.set_int("Rewards", 0);
    EXPECT_FALSE(prefs.save());
    EXPECT_FALSE(prefs.save());
    // The second save says pending again, but the unchanged failure is not repeated.
    EXPECT_THAT(log, ElementsAre(kPending,
                                 "Could not save preferences to IndexedDB: the page has no IndexedDB",
                                 kPending));
}

TEST_F(BrowserPrefs, AStoreThatCouldNotLoadNeverSyncsOverWhatIndexedDbHolds) {
    {
        std::ofstream(file_) << "# quillon preferences 1\nCharacter=2\n";
    }
    // The file on disk reads well here; it is the load error alone that makes the store start
    // empty.
    auto prefs = store("UnknownError: the database is closed");
    prefs->set_int("Character", 0);
    EXPECT_EQ(prefs->get_int("Character"), 0) << "the game plays on with the value in memory";
    EXPECT_FALSE(prefs->save());
    EXPECT_FALSE(prefs->save());
    EXPECT_THAT(syncs, IsEmpty());
    // One line comes from the failed load and one from the first refused save; the second refused
    // save adds nothing.
    ASSERT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
    EXPECT_EQ(log[0], "Could not load preferences from IndexedDB: UnknownError: the database is "
                      "closed; starting empty and keeping what it holds as it is");
    EXPECT_THAT(log[1], HasSubstr("Could not save preferences to IndexedDB: IndexedDB could not be "
                                  "read at the start"));
    // Even the local file is left untouched, though the value in memory is now 0.
    EXPECT_EQ(file_text(), "# quillon preferences 1\nCharacter=2\n");
}

TEST_F(BrowserPrefs, WhatIndexedDbHeldIsThereAndACorruptFileIsMovedAside) {
    {
        std::ofstream(file_) << "# quillon preferences 1\nCharacter=2\nRewards=0\n";
    }
    // The store lives only for this statement: it reads the file when built, and a good load logs
    // nothing.
    EXPECT_EQ(store()->get_int("Character"), 2);
    EXPECT_THAT(log, IsEmpty());

    {
        // This text lacks the header line, and its value is no integer.
        std::ofstream(file_) << "Character=two\n";
    }
    auto prefs = store();
    EXPECT_FALSE(prefs->has_key("Character"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], HasSubstr("is corrupt; moved it to"));
    EXPECT_TRUE(fs::exists(folder_ / "preferences.corrupt"));
    prefs->set_int("Character", 1);
    EXPECT_FALSE(prefs->save());
    answer("");
    EXPECT_TRUE(prefs->save());
    // The new file starts over with its header and holds nothing of the corrupt one, which is kept
    // beside it.
    EXPECT_EQ(file_text(), "# quillon preferences 1\nCharacter=1\n");
}

TEST_F(BrowserPrefs, AnAnswerAfterTheStoreIsGoneOrASecondAnswerSaysNothing) {
    auto prefs = store();
    prefs->set_int("Character", 1);
    EXPECT_FALSE(prefs->save());
    // A copy is kept because answer() moves the queued callback out and uses it up. Calling the
    // copy later gives a second answer to the first sync.
    SyncDone first = syncs.front();
    answer("");
    prefs->set_int("Character", 2);
    EXPECT_FALSE(prefs->save());
    first("late error");
    EXPECT_EQ(log.back(), kPending) << "a second answer to one sync is not heard";
    EXPECT_TRUE(prefs->syncing()) << "nor taken for the answer of the sync out now";

    // The second sync is still unanswered when the store is destroyed, so its callback outlives
    // the store and must do nothing when called.
    prefs.reset();
    const std::size_t said = log.size();
    answer("");
    EXPECT_EQ(log.size(), said);
}

TEST_F(BrowserPrefs, TheRecordIsSavedOnlyOnceIndexedDbConfirmsItsFile) {
    auto record = record_store(folder_ / "record.toml");
    app::QuizRecord math;
    math.played = 1;
    record->set_quiz("math", math);
    EXPECT_FALSE(record->save());
    EXPECT_EQ(record->save_outcome(), platform::SaveOutcome::Pending);
    // Only one sync is out, although the pending line is logged twice before it is answered.
    ASSERT_EQ(syncs.size(), 1u);
    answer("");
    EXPECT_TRUE(record->save());
    EXPECT_THAT(log, ElementsAre("Saving the record to IndexedDB: not confirmed yet",
                                 "Saving the record to IndexedDB: not confirmed yet",
                                 "Saved the record in IndexedDB"));
    // A separate store reads the file from disk, so this checks what was written and not what the
    // first store holds in memory.
    EXPECT_EQ(app::FileRecordStore(folder_ / "record.toml", {}).record().at("math").played, 1);

    // Cleared so that the count and index below concern only the store that could not load.
    log.clear();
    auto unread = record_store(folder_ / "record.toml", "NotFoundError");
    EXPECT_FALSE(unread->save());
    EXPECT_THAT(syncs, IsEmpty()) << "what IndexedDB holds is not synced over";
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "Could not load the record from IndexedDB: NotFoundError; starting empty and "
                      "keeping what it holds as it is");
}

TEST_F(BrowserPrefs, ARecordInThePagesOldPreferencesMovesToItsOwnEntry) {
    {
        std::ofstream(file_) << "# quillon preferences 1\nCharacter=1\nRecord.math.played=4\nRecord.math.won=2\n";
    }
    auto prefs = store();
    auto record = record_store(folder_ / "record.toml");
    // The saves wait for IndexedDB; the record's sync goes out first, and IndexedDB keeps them
    // in that order.
    EXPECT_TRUE(app::migrate_record(*prefs, *record, {}));
    // One sync from each store is waiting.
    EXPECT_EQ(syncs.size(), 2u);
    // The Record keys have left the preferences, while the other value stays.
    EXPECT_EQ(file_text(), "# quillon preferences 1\nCharacter=1\n");
    EXPECT_EQ(record->record().at("math").played, 4);
    // The record's file is already on disk before either sync is answered.
    EXPECT_EQ(app::FileRecordStore(folder_ / "record.toml", {}).record().at("math").won, 2);
    // The oldest sync is answered first, so this one is the record's and the next is the
    // preferences'.
    answer("");
    answer("");
    EXPECT_TRUE(record->save());
    EXPECT_TRUE(prefs->save());
}

} // namespace

// The engine's journal tells a save that waits for IndexedDB from one that failed: the page's
// first save of new values is on its way, not lost.
TEST_F(BrowserPrefs, TheJournalSaysPendingOkOrFailedAsTheStoreAnswers) {
    platform::Engine engine;
    platform::JournalRecorder journal(engine.journal());
    auto owned = store();
    // The engine takes ownership below, so the test keeps a reference, good only while the engine
    // holds this store.
    SyncedPrefsStore& prefs = *owned;
    engine.set_prefs(std::move(owned));

    prefs.set_int("Character", 2);
    EXPECT_FALSE(engine.save_prefs());
    answer("");
    EXPECT_TRUE(engine.save_prefs()) << "nothing new since the confirmation";
    prefs.set_int("Character", 3);
    EXPECT_FALSE(engine.save_prefs());
    answer("QuotaExceededError");
    EXPECT_EQ(prefs.save_outcome(), platform::SaveOutcome::Pending) << "the next save syncs again";
    // Three calls to save_prefs() give three entries. The answers add none, so the refused sync
    // does not show up as a failure.
    EXPECT_THAT(journal.of(platform::EffectKind::PrefsSaved),
                ElementsAre("prefs pending", "prefs ok", "prefs pending"));

    auto unread = store("NotFoundError");
    // Failed is for a store that could not load: with no save tried, its outcome is already known,
    // because it will not sync.
    EXPECT_EQ(unread->save_outcome(), platform::SaveOutcome::Failed);
}
