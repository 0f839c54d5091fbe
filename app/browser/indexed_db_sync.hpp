#pragma once
// A file of the page's folder that IndexedDB mirrors, and the one step that makes its saves
// last: the sync that copies the folder into IndexedDB. The preferences and the record each keep
// one; the stores write their files as on disk, and this says when IndexedDB holds what they
// wrote.
//
// Its one non-obvious idea: the sync is asynchronous (the browser answers on a later turn of its
// event loop) while a save must answer at once, and a save reports success only for bytes that
// IndexedDB has confirmed. So after_write() says Saved only when IndexedDB already holds exactly
// the bytes written. Otherwise it starts a sync (or, with one under way, asks for another after
// it) and says Pending after the line "Saving <what> to IndexedDB: not confirmed yet". The sync's
// answer comes as a log line: "Saved <what> in IndexedDB" when it is there, or, once per distinct
// failure, "Could not save <what> to IndexedDB: …". A sync that fails never counts as saved,
// and what failed is tried again by the next save. Each sync copies every changed file of the
// folder in one transaction, and IndexedDB commits them in the order they were started, so a
// file written before another is never behind it in IndexedDB.
//
// Loading happens before the stores exist: the page copies IndexedDB into the folder before the
// game starts. If that copy failed, the folder does not show what IndexedDB holds, and a sync
// would replace it with less; so every save then fails loudly and nothing is synced.

#include "platform/prefs_store.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace app::browser {

/// Called once when a sync has finished: "" when IndexedDB holds the folder, else why not.
using SyncDone = std::function<void(const std::string& error)>;
/// Starts copying the folder into IndexedDB; `done` may run before it returns, or later.
using SyncStep = std::function<void(SyncDone done)>;

class IndexedDbSync {
public:
    /// `what` names the file in log lines ("preferences", "the record"); `load_error` is why
    /// copying IndexedDB into the folder failed, "" when it worked (said here once).
    IndexedDbSync(std::string what, const std::string& load_error, SyncStep sync, platform::LogLineFn log);
    IndexedDbSync(const IndexedDbSync&) = delete;
    IndexedDbSync& operator=(const IndexedDbSync&) = delete;
    /// A sync still out finishes unheard.
    ~IndexedDbSync();

    /// Why saves must not sync (IndexedDB could not be read), said once per save as a failure;
    /// false when they may.
    bool refuse();
    /// The file now holds `bytes`: Saved when IndexedDB holds them already, else Pending with a
    /// sync out for them (or Failed when a sync that answered at once failed).
    platform::SaveOutcome after_write(std::string bytes);

    /// A sync is under way.
    bool syncing() const;
    /// What IndexedDB was last confirmed to hold (the file's bytes); nullopt before any.
    const std::optional<std::string>& confirmed() const;

private:
    struct Shared;
    static void launch(const std::shared_ptr<Shared>& shared);
    static void synced(const std::shared_ptr<Shared>& shared, unsigned ticket,
                       const std::string& bytes, const std::string& error);

    std::shared_ptr<Shared> shared_;
};

} // namespace app::browser
