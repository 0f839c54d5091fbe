/*
 * Saves the record to its file and then has the sync carry the written text to IndexedDB, stopping
 * at the first step that fails.
 */
#include "app/browser/synced_record_store.hpp"

#include <utility>

namespace app::browser {

SyncedRecordStore::SyncedRecordStore(std::filesystem::path file, const std::string& load_error,
                                     SyncStep sync, platform::LogLineFn log)
    : file_(std::move(file), log), sync_("the record", load_error, std::move(sync), std::move(log)) {}

platform::SaveOutcome SyncedRecordStore::save_outcome() {
    if (sync_.refuse()) {
        return platform::SaveOutcome::Failed;
    }
    if (!file_.save()) {
        return platform::SaveOutcome::Failed; // the file store has said why
    }
    // Takes the text from the file store, so it must follow the save above.
    return sync_.after_write(file_.written());
}

} // namespace app::browser
