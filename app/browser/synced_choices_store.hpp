#pragma once
// The page's choices: the choices file (app/model/choices_file.hpp) in the folder of the page's
// memory that IndexedDB mirrors, an IndexedDB entry of its own beside the preferences' and the
// record's, with their sync (indexed_db_sync.hpp). A save writes the file there as on disk and
// starts the sync; the sync's answer is its own log line. The page's address still overrides the
// kept choices for one visit, as the command line does natively.

#include "app/browser/indexed_db_sync.hpp"
#include "app/model/choices_file.hpp"

#include <filesystem>
#include <string>

namespace app::browser {

class SyncedChoicesStore final : public ChoicesStore {
public:
    /// `file` lies in the mirrored folder; `load_error` is why copying IndexedDB into it failed,
    /// "" when it worked.
    SyncedChoicesStore(std::filesystem::path file, const std::string& load_error, SyncStep sync,
                       platform::LogLineFn log);

    const scenes::PlayerChoices& kept() const override { return file_.kept(); }
    /// "" once the file is written and IndexedDB holds it or a sync for it is out.
    std::string save(const scenes::PlayerChoices& choices) override;

    bool syncing() const { return sync_.syncing(); }
    const std::optional<std::string>& confirmed() const { return sync_.confirmed(); }

private:
    FileChoicesStore file_;
    IndexedDbSync sync_;
};

} // namespace app::browser
