/*
 * Saves the player's choices first to the mirrored file and then through a sync to IndexedDB,
 * answering with a reason in words when a step fails.
 */
#include "app/browser/synced_choices_store.hpp"

#include <utility>

namespace app::browser {

SyncedChoicesStore::SyncedChoicesStore(std::filesystem::path file, const std::string& load_error,
                                       SyncStep sync, platform::LogLineFn log)
    : file_(std::move(file), log), sync_("the choices", load_error, std::move(sync), std::move(log)) {}

std::string SyncedChoicesStore::save(const scenes::PlayerChoices& choices) {
    if (sync_.refuse()) {
        return "Could not keep the choices: IndexedDB could not be read at start";
    }
    if (std::string failed = file_.save(choices); !failed.empty()) {
        return failed;
    }
    // A sync still pending is not a failure here, so it also answers "".
    if (sync_.after_write(format_choices(choices)) == platform::SaveOutcome::Failed) {
        return "Could not keep the choices in IndexedDB";
    }
    return "";
}

} // namespace app::browser
