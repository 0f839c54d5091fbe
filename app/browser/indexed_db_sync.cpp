#include "app/browser/indexed_db_sync.hpp"

#include <utility>

namespace app::browser {

/// What the owner and its syncs share: a sync's answer may come after the owner is gone.
struct IndexedDbSync::Shared {
    std::string what;
    SyncStep sync;
    platform::LogLineFn log;
    /// Why saves must not sync; empty when they may.
    std::string keep_reason;
    /// The file's bytes as the last save wrote them.
    std::string written;
    std::optional<std::string> confirmed;
    bool syncing = false;
    /// Which sync is out: an answer with another number is stale.
    unsigned ticket = 0;
    /// A save came while a sync was out: sync again when it ends.
    bool again = false;
    /// Why the last save or sync failed, logged once; empty after one that worked.
    std::string last_failure;

    void say(const std::string& line) const {
        if (log) {
            log(line);
        }
    }
    bool fail(const std::string& reason) {
        if (reason != last_failure) {
            say("Could not save " + what + " to IndexedDB: " + reason);
            last_failure = reason;
        }
        return false;
    }
};

IndexedDbSync::IndexedDbSync(std::string what, const std::string& load_error, SyncStep sync,
                             platform::LogLineFn log)
    : shared_(std::make_shared<Shared>()) {
    shared_->what = std::move(what);
    shared_->sync = std::move(sync);
    shared_->log = std::move(log);
    if (!load_error.empty()) {
        shared_->keep_reason = "IndexedDB could not be read at the start (" + load_error +
                               "), so what it holds is kept as it is";
        shared_->say("Could not load " + shared_->what + " from IndexedDB: " + load_error +
                     "; starting empty and keeping what it holds as it is");
    }
}

IndexedDbSync::~IndexedDbSync() = default;

bool IndexedDbSync::syncing() const { return shared_->syncing; }

const std::optional<std::string>& IndexedDbSync::confirmed() const { return shared_->confirmed; }

bool IndexedDbSync::refuse() {
    if (shared_->keep_reason.empty()) {
        return false;
    }
    shared_->fail(shared_->keep_reason);
    return true;
}

platform::SaveOutcome IndexedDbSync::after_write(std::string bytes) {
    using platform::SaveOutcome;
    Shared& shared = *shared_;
    shared.written = std::move(bytes);
    if (!shared.syncing && shared.confirmed == shared.written) {
        return SaveOutcome::Saved;
    }
    shared.say("Saving " + shared.what + " to IndexedDB: not confirmed yet");
    if (shared.syncing) {
        shared.again = true;
    } else {
        launch(shared_);
    }
    // A sync that answered at once may have confirmed these very bytes, or failed.
    if (!shared.syncing) {
        return shared.confirmed == shared.written ? SaveOutcome::Saved : SaveOutcome::Failed;
    }
    return SaveOutcome::Pending;
}

void IndexedDbSync::launch(const std::shared_ptr<Shared>& shared) {
    shared->syncing = true;
    shared->again = false;
    const unsigned ticket = ++shared->ticket;
    if (!shared->sync) {
        synced(shared, ticket, shared->written, "the page has no IndexedDB");
        return;
    }
    std::weak_ptr<Shared> weak = shared;
    shared->sync([weak, ticket, bytes = shared->written](const std::string& error) {
        if (const std::shared_ptr<Shared> alive = weak.lock()) {
            synced(alive, ticket, bytes, error);
        }
    });
}

void IndexedDbSync::synced(const std::shared_ptr<Shared>& shared, unsigned ticket,
                           const std::string& bytes, const std::string& error) {
    if (!shared->syncing || ticket != shared->ticket) {
        return; // a second answer to a sync says nothing new
    }
    shared->syncing = false;
    if (error.empty()) {
        shared->confirmed = bytes;
        shared->say(shared->last_failure.empty() ? "Saved " + shared->what + " in IndexedDB"
                                                 : "Saved " + shared->what + " in IndexedDB again");
        shared->last_failure.clear();
    } else {
        shared->fail(error);
    }
    // What a save wrote while this sync was out still has to get there.
    if (shared->again && shared->confirmed != shared->written) {
        launch(shared);
    }
    shared->again = false;
}

} // namespace app::browser
