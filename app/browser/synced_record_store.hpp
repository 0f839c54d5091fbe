#pragma once
// The page's record store: the record file (app/model/record_store.hpp) in the folder of the page's
// memory that mirrors IndexedDB, in an IndexedDB entry of its own beside the preferences', with
// the same sync as the preferences (indexed_db_sync.hpp): a save is done only once IndexedDB
// has confirmed it.

#include "app/browser/indexed_db_sync.hpp"
#include "app/model/record_store.hpp"

#include <filesystem>
#include <string>

namespace app::browser {

class SyncedRecordStore final : public RecordStore {
public:
    /// `file` lies in the mirrored folder; `load_error` is why copying IndexedDB into it failed,
    /// "" when it worked.
    SyncedRecordStore(std::filesystem::path file, const std::string& load_error, SyncStep sync,
                      platform::LogLineFn log);

    const Record& record() const override { return file_.record(); }
    bool holds(std::string_view quiz) const override { return file_.holds(quiz); }
    void set_quiz(std::string_view quiz, const QuizRecord& record) override { file_.set_quiz(quiz, record); }
    /// True only when IndexedDB holds this record.
    bool save() override { return save_outcome() == platform::SaveOutcome::Saved; }
    platform::SaveOutcome save_outcome() override;

    bool syncing() const { return sync_.syncing(); }

private:
    FileRecordStore file_;
    IndexedDbSync sync_;
};

} // namespace app::browser
