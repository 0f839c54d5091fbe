/*
 * Serves reads and changes from the file store, and on a save writes the file before handing its
 * text to the IndexedDB sync.
 */
#include "app/browser/synced_prefs_store.hpp"

#include <utility>

namespace app::browser {

// file_ is declared before sync_, so it gets its copy of `log` before the move empties it.
SyncedPrefsStore::SyncedPrefsStore(std::filesystem::path file, std::string load_error,
                                   SyncStep sync, platform::LogLineFn log)
    : file_(std::move(file), log), sync_("preferences", load_error, std::move(sync), std::move(log)) {}

SyncedPrefsStore::~SyncedPrefsStore() = default;

bool SyncedPrefsStore::has_key(std::string_view key) const { return file_.has_key(key); }

int SyncedPrefsStore::get_int(std::string_view key, int fallback) const {
    return file_.get_int(key, fallback);
}

// Changes the file store's values without starting a sync; that waits for a save.
void SyncedPrefsStore::set_int(std::string_view key, int value) { file_.set_int(key, value); }

void SyncedPrefsStore::erase(std::string_view key) { file_.erase(key); }

bool SyncedPrefsStore::syncing() const { return sync_.syncing(); }

const std::optional<std::string>& SyncedPrefsStore::confirmed() const { return sync_.confirmed(); }

// Pending gives false as well; save_outcome tells it from a failure.
bool SyncedPrefsStore::save() { return save_outcome() == platform::SaveOutcome::Saved; }

platform::SaveOutcome SyncedPrefsStore::save_outcome() {
    // Asked before the write, so a refused save leaves the file as it was.
    if (sync_.refuse()) {
        return platform::SaveOutcome::Failed;
    }
    if (!file_.save()) {
        return platform::SaveOutcome::Failed; // the file store has said why
    }
    return sync_.after_write(platform::format_prefs(file_.values()));
}

} // namespace app::browser
