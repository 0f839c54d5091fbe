#pragma once
// The page's preferences store: the file store's file, kept in a folder of the page's memory
// that mirrors IndexedDB, plus the one step that makes a save last, the sync that copies the
// folder into IndexedDB. The file store does the rest as it does on disk: the same format, the
// same atomic replace, a corrupt file moved aside, an unreadable one kept as it is.
//
// Its one non-obvious idea: the sync is asynchronous (the browser answers on a later turn of its
// event loop) while a save must answer at once, and a save reports success only for values that
// IndexedDB has confirmed. So save() returns true only when IndexedDB already holds exactly what
// the store holds. Otherwise it writes the file, starts a sync (or, with one under way, asks for
// another after it) and returns false after the line "…not confirmed yet". The sync's answer
// comes as a log line: "Saved preferences in IndexedDB" when it is there, or, once per distinct
// failure, "Could not save preferences to IndexedDB: …". A sync that fails never counts as
// saved, and what failed is tried again by the next save.
//
// Loading happens before the store exists: the page copies IndexedDB into the folder before the
// game starts. If that copy failed, the folder does not show what IndexedDB holds, and a sync
// would replace it with less; so every save of such a store fails loudly and nothing is synced.

#include "platform/prefs_store.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace app::browser {

/// Called once when a sync has finished: "" when IndexedDB holds the folder, else why not.
using SyncDone = std::function<void(const std::string& error)>;
/// Starts copying the folder into IndexedDB; `done` may run before it returns, or later.
using SyncStep = std::function<void(SyncDone done)>;

class SyncedPrefsStore final : public platform::PrefsStore {
public:
    /// `file` lies in the mirrored folder; `load_error` is why copying IndexedDB into it failed,
    /// "" when it worked. Logs through `log` as the file store does.
    SyncedPrefsStore(std::filesystem::path file, std::string load_error, SyncStep sync,
                     platform::LogLineFn log);
    SyncedPrefsStore(const SyncedPrefsStore&) = delete;
    SyncedPrefsStore& operator=(const SyncedPrefsStore&) = delete;
    /// A sync still out finishes unheard.
    ~SyncedPrefsStore() override;

    bool has_key(std::string_view key) const override;
    int get_int(std::string_view key, int fallback = 0) const override;
    void set_int(std::string_view key, int value) override;
    void erase(std::string_view key) override;
    /// True only when IndexedDB holds these values; see the top of this file.
    bool save() override;
    /// Pending when the values are written and a sync to IndexedDB is out for them.
    platform::SaveOutcome save_outcome() override;

    /// A sync is under way.
    bool syncing() const;
    /// What IndexedDB was last confirmed to hold (the file's bytes); nullopt before any.
    const std::optional<std::string>& confirmed() const;

private:
    struct Shared;
    static void launch(const std::shared_ptr<Shared>& shared);
    static void synced(const std::shared_ptr<Shared>& shared, unsigned ticket,
                       const std::string& bytes, const std::string& error);

    platform::FilePrefsStore file_;
    std::shared_ptr<Shared> shared_;
};

} // namespace app::browser
