// The page's services as the browser gives them: preferences and the record in IndexedDB (a
// folder of the page's memory that prefs_load.js mirrors from IndexedDB before main() runs, and
// copies back with each save), and the review status over the browser's fetch. Outside emscripten (the
// native tests of the rest of app/browser/) the two have stand-ins: memory and no network.

#include "app/browser/browser_services.hpp"

#ifdef __EMSCRIPTEN__

#include "app/net/fetch_web_client.hpp"
#include "app/browser/synced_choices_store.hpp"
#include "app/browser/synced_prefs_store.hpp"
#include "app/browser/synced_record_store.hpp"

#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/fetch.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace app::browser {

namespace {

/// The folder prefs_load.js mounts on IndexedDB, and the preferences file in it.
constexpr const char* kPrefsFile = "/quillon-data/preferences";
/// The record beside them: IndexedDB keeps each file of the folder as an entry of its own.
constexpr const char* kRecordFile = "/quillon-data/record.toml";
/// And the player's choices, in an entry of their own.
constexpr const char* kChoicesFile = "/quillon-data/choices.toml";
/// Longest message of a failed load or sync kept, in bytes.
constexpr int kMessageBytes = 256;
/// How long IndexedDB has to answer a sync: some of its failures end a sync without a word.
constexpr double kSyncLimitMs = 10000;

// ---- IndexedDB --------------------------------------------------------------------------

EM_JS(int, page_prefs_load_error, (char* out, int size), {
    var text = Module['quillonPrefsMounted']
                   ? (Module['quillonPrefsLoadError'] || "")
                   : (Module['quillonPrefsUnmounted'] || 'the page did not mount its IndexedDB folder');
    stringToUTF8(text, out, size);
    return text.length;
});

EM_JS(void, page_sync_files, (int ticket), {
    try {
        FS.syncfs(false, function(error) {
            Module['quillonSyncError'] = error ? String((error && error.message) || error || 'failed') : "";
            _quillon_files_synced(ticket);
        });
    } catch (error) {
        Module['quillonSyncError'] = String((error && error.message) || error);
        _quillon_files_synced(ticket);
    }
});

EM_JS(void, page_sync_error, (char* out, int size), {
    stringToUTF8(Module['quillonSyncError'] || "", out, size);
});

/// The syncs still out, by ticket: IndexedDB answers through quillon_files_synced.
std::map<int, SyncDone>& syncs_out() {
    static std::map<int, SyncDone> syncs;
    return syncs;
}

/// Ends sync `ticket` as failed if IndexedDB has not answered it; a later answer is not heard.
void sync_overdue(void* ticket) {
    const auto found = syncs_out().find(static_cast<int>(reinterpret_cast<std::intptr_t>(ticket)));
    if (found == syncs_out().end()) {
        return;
    }
    SyncDone done = std::move(found->second);
    syncs_out().erase(found);
    done("IndexedDB did not answer within " + std::to_string(static_cast<int>(kSyncLimitMs / 1000)) +
         " s");
}

void sync_files(SyncDone done) {
    static int next_ticket = 0;
    const int ticket = ++next_ticket;
    syncs_out().emplace(ticket, std::move(done));
    emscripten_set_timeout(&sync_overdue, kSyncLimitMs,
                           reinterpret_cast<void*>(static_cast<std::intptr_t>(ticket)));
    page_sync_files(ticket);
}

std::string prefs_load_error() {
    char text[kMessageBytes] = {};
    page_prefs_load_error(text, kMessageBytes);
    return text;
}

// ---- fetch ------------------------------------------------------------------------------

// emscripten_fetch_close forgets a fetch but lets its request run on, and the request's
// answer would then write into the freed fetch: an abort ends the request itself first.
EM_JS(void, page_abort_fetch, (unsigned id), {
    var request = Fetch.xhrs[id - 1];
    if (request) {
        request.abort();
    }
});

class BrowserFetchTransport final : public FetchTransport {
public:
    std::uint64_t start(const std::string& url, std::chrono::milliseconds limit,
                        Answer answer) override {
        const std::uint64_t id = ++next_id_;
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, "GET");
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.timeoutMSecs = static_cast<unsigned>(limit.count());
        attr.userData = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
        attr.onsuccess = &BrowserFetchTransport::finished;
        attr.onerror = &BrowserFetchTransport::finished;
        open().emplace(id, Open{std::move(answer), nullptr, emscripten_get_now(), limit});
        emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
        if (const auto found = open().find(id); found != open().end()) {
            found->second.fetch = fetch; // not answered at once
        }
        return id;
    }

    void abort(std::uint64_t id) override {
        const auto found = open().find(id);
        if (found == open().end()) {
            return;
        }
        emscripten_fetch_t* fetch = found->second.fetch;
        open().erase(found); // first: closing calls onerror, which must find nothing
        if (fetch != nullptr) {
            page_abort_fetch(fetch->id);
            emscripten_fetch_close(fetch);
        }
    }

private:
    struct Open {
        Answer answer;
        emscripten_fetch_t* fetch;
        double started; // ms, emscripten_get_now
        std::chrono::milliseconds limit;
    };
    /// Every transport's fetches: the browser's callbacks carry only an id.
    static std::map<std::uint64_t, Open>& open() {
        static std::map<std::uint64_t, Open> fetches;
        return fetches;
    }

    static void finished(emscripten_fetch_t* fetch) {
        const auto id = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(fetch->userData));
        const auto found = open().find(id);
        if (found == open().end()) {
            return; // aborted: whoever aborted it closes it
        }
        Open done = std::move(found->second);
        open().erase(found);
        FetchAnswer answer;
        answer.status = fetch->status;
        // The browser tells a timeout from a lost connection by nothing but the time it took.
        constexpr double kTimeoutShare = 0.95;
        answer.timed_out = fetch->status == 0 &&
                           emscripten_get_now() - done.started >=
                               kTimeoutShare * static_cast<double>(done.limit.count());
        if (fetch->status == 200 && fetch->data != nullptr) {
            answer.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
        }
        emscripten_fetch_close(fetch);
        done.answer(std::move(answer));
    }

    static inline std::uint64_t next_id_ = 0;
};

/// The fetch client with its poll: every kCancelPollMs it aborts the fetches given up.
class PageWebClient final : public platform::WebClient {
public:
    PageWebClient()
        : client_(std::make_unique<BrowserFetchTransport>()),
          interval_(emscripten_set_interval(&PageWebClient::poll, static_cast<double>(kCancelPollMs.count()),
                                            &client_)) {}
    ~PageWebClient() override { emscripten_clear_interval(interval_); }
    PageWebClient(const PageWebClient&) = delete;
    PageWebClient& operator=(const PageWebClient&) = delete;

    std::shared_ptr<platform::WebRequest> get(const std::string& url) override {
        return client_.get(url);
    }

private:
    static void poll(void* client) { static_cast<FetchWebClient*>(client)->poll(); }

    FetchWebClient client_;
    long interval_;
};

} // namespace

std::unique_ptr<platform::PrefsStore> make_prefs_store(platform::LogLineFn log) {
    return std::make_unique<SyncedPrefsStore>(kPrefsFile, prefs_load_error(), &sync_files,
                                              std::move(log));
}

std::unique_ptr<RecordStore> make_record_store(platform::LogLineFn log) {
    return std::make_unique<SyncedRecordStore>(kRecordFile, prefs_load_error(), &sync_files,
                                               std::move(log));
}

std::unique_ptr<ChoicesStore> make_choices_store(platform::LogLineFn log) {
    return std::make_unique<SyncedChoicesStore>(kChoicesFile, prefs_load_error(), &sync_files, std::move(log));
}

std::unique_ptr<platform::WebClient> make_web_client() { return std::make_unique<PageWebClient>(); }

} // namespace app::browser

extern "C" {

/// IndexedDB's answer to sync `ticket` (page_sync_files); its error is in quillonSyncError.
EMSCRIPTEN_KEEPALIVE void quillon_files_synced(int ticket) {
    auto& syncs = app::browser::syncs_out();
    const auto found = syncs.find(ticket);
    if (found == syncs.end()) {
        return;
    }
    app::browser::SyncDone done = std::move(found->second);
    syncs.erase(found);
    char error[app::browser::kMessageBytes] = {};
    app::browser::page_sync_error(error, app::browser::kMessageBytes);
    done(error);
}

} // extern "C"

#else // not in a page

namespace app::browser {

std::unique_ptr<platform::PrefsStore> make_prefs_store(platform::LogLineFn log) {
    return std::make_unique<platform::MemoryPrefsStore>(platform::PrefsMap{}, std::move(log));
}

std::unique_ptr<RecordStore> make_record_store(platform::LogLineFn) {
    return std::make_unique<MemoryRecordStore>();
}

std::unique_ptr<ChoicesStore> make_choices_store(platform::LogLineFn) { return nullptr; }

std::unique_ptr<platform::WebClient> make_web_client() {
    return std::make_unique<platform::OfflineWebClient>();
}

} // namespace app::browser

#endif
