#pragma once
// The page's preferences store: the file store's file, kept in a folder of the page's memory
// that mirrors IndexedDB, plus the one step that makes a save last, the sync that copies the
// folder into IndexedDB (indexed_db_sync.hpp). The file store does the rest as it does on disk:
// the same format, the same atomic replace, a corrupt file moved aside, an unreadable one kept as
// it is. save() returns true only when IndexedDB already holds exactly what the store holds;
// otherwise it writes the file, starts a sync and returns false after the line "Saving
// preferences to IndexedDB: not confirmed yet".

#include "app/browser/indexed_db_sync.hpp"
#include "platform/prefs_store.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace app::browser {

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
    platform::FilePrefsStore file_;
    IndexedDbSync sync_;
};

} // namespace app::browser
