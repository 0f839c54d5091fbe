#include "app/net/curl_web_client.hpp"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <thread>
#include <utility>
#include <variant>

namespace app {

namespace {

constexpr long kHttpOk = 200;
/// How long a worker waits on the network before it looks at the cancel flag again.
constexpr int kCancelPollMs = 20; // milliseconds

const char* const kCancelled = "cancelled";

/// A URL that passed the rules, as curl itself parsed and will fetch it.
struct CheckedUrl {
    std::string url;    // curl's normalised form of the URL
    std::string scheme; // "https", or "http" for a loopback host
    bool loopback = false;
};

/// Makes `text` one short line: line breaks and tabs become spaces, trailing spaces go.
std::string one_line(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string too_large() {
    return "response body too large (over " + std::to_string(kMaxBodyBytes) + " bytes)";
}

std::string status_error(long status) { return "HTTP status " + std::to_string(status); }

platform::WebResponse failure(std::string error, long status = 0) {
    return {false, status, {}, one_line(std::move(error))};
}

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlFree {
    void operator()(char* text) const { curl_free(text); }
};

/// One part of a parsed URL, empty when it has none.
std::string url_part(CURLU* url, CURLUPart part) {
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, 0) != CURLUE_OK || raw == nullptr) {
        return {};
    }
    const std::unique_ptr<char, CurlFree> owned(raw);
    return std::string(raw);
}

/// 127.0.0.0/8, [::1] or localhost, as the host part of a parsed URL.
bool is_loopback_host(const std::string& host) {
    if (lower(host) == "localhost") {
        return true;
    }
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        in6_addr v6{};
        const std::string inner = host.substr(1, host.size() - 2);
        return inet_pton(AF_INET6, inner.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
    }
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) != 1) {
        return false;
    }
    return (ntohl(v4.s_addr) >> 24) == 127;
}

/// Parses `text` with curl's own URL parser, so that what is checked is what gets fetched.
std::variant<CheckedUrl, std::string> check_url(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) {
        return std::string("invalid URL: it contains a NUL byte");
    }
    const std::unique_ptr<CURLU, UrlFree> url(curl_url());
    if (!url) {
        return std::string("invalid URL: out of memory");
    }
    const std::string copy(text);
    const CURLUcode rc =
        curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME);
    if (rc != CURLUE_OK) {
        return one_line("invalid URL: " + std::string(curl_url_strerror(rc)));
    }
    CheckedUrl checked;
    checked.scheme = lower(url_part(url.get(), CURLUPART_SCHEME));
    checked.loopback = is_loopback_host(url_part(url.get(), CURLUPART_HOST));
    if (checked.scheme == "http" && !checked.loopback) {
        return std::string(
            "refused: plain http is allowed only to this machine (loopback); use https");
    }
    if (checked.scheme != "https" && checked.scheme != "http") {
        return one_line("refused: scheme \"" + checked.scheme + "\" is not allowed; use https");
    }
    checked.url = url_part(url.get(), CURLUPART_URL);
    if (checked.url.empty()) {
        return std::string("invalid URL: it cannot be rebuilt");
    }
    return checked;
}

/// libcurl's global state, taken by each client for its lifetime: the first one in sets it up,
/// the last one out cleans it up, after its workers are gone.
std::mutex g_curl_global_mutex;
int g_curl_global_users = 0;

bool acquire_curl_global() {
    const std::lock_guard<std::mutex> lock(g_curl_global_mutex);
    if (g_curl_global_users == 0 && curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        return false;
    }
    ++g_curl_global_users;
    return true;
}

void release_curl_global() {
    const std::lock_guard<std::mutex> lock(g_curl_global_mutex);
    if (--g_curl_global_users == 0) {
        curl_global_cleanup();
    }
}

// ---------------------------------------------------------------------------------------------
// One transfer, on its worker thread
// ---------------------------------------------------------------------------------------------

/// One transfer: its easy handle inside a multi handle of its own, and everything libcurl is
/// handed to call back with (the callbacks' data, the error buffer), kept together. libcurl may
/// call back until the easy handle is out of the multi handle, and does when a transfer still
/// going is taken away (it winds the transfer down and reports its progress one last time), so
/// none of what it points at may go before the handle does.
struct Transfer {
    CURLM* multi = curl_multi_init();
    CURL* easy = curl_easy_init();
    bool added = false;
    /// The worker's request, which outlives the easy handle: set before the transfer starts.
    const platform::WebRequest* request = nullptr;
    std::string body;
    std::string reason; // why a callback stopped the transfer, when one did
    /// The current response's header ended (its blank line came): libcurl's "out of memory"
    /// before that is a header line longer than it takes.
    bool header_ended = false;
    char error_buffer[CURL_ERROR_SIZE] = {};

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        release_easy();
        if (multi != nullptr) {
            curl_multi_cleanup(multi);
        }
    }
    /// Ends the transfer and closes its connection; the multi handle stays, to be woken.
    void release_easy() {
        if (added) {
            curl_multi_remove_handle(multi, easy);
            added = false;
        }
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
            easy = nullptr;
        }
    }
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status != kHttpOk) {
        transfer.reason = status_error(status); // an error page is never read
        return 0;
    }
    // Checked here and not only through the declared size: a chunked body declares none.
    if (bytes > kMaxBodyBytes - transfer.body.size()) {
        transfer.reason = too_large();
        return 0;
    }
    transfer.body.append(data, bytes);
    return bytes;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        transfer.header_ended = false; // a redirect's (or a 100 Continue's) next response
    } else if (line == "\r\n" || line == "\n") {
        transfer.header_ended = true;
    }
    return size * count;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->request->cancelled() ? 1 : 0;
}

/// Sets options, remembering the first one libcurl refused: a request never runs without one
/// of its limits.
class Options {
public:
    explicit Options(CURL* easy) : easy_(easy) {}
    template <class T> void set(CURLoption option, T value, const char* name) {
        if (failed_ == nullptr && curl_easy_setopt(easy_, option, value) != CURLE_OK) {
            failed_ = name;
        }
    }
    const char* failed() const { return failed_; }

private:
    CURL* easy_;
    const char* failed_ = nullptr;
};

void set_options(Options& o, const CheckedUrl& url, const CurlWebSettings& settings,
                 Transfer& transfer) {
    o.set(CURLOPT_ERRORBUFFER, transfer.error_buffer, "CURLOPT_ERRORBUFFER");
    o.set(CURLOPT_URL, url.url.c_str(), "CURLOPT_URL");
    o.set(CURLOPT_HTTPGET, 1L, "CURLOPT_HTTPGET");
    // Only the scheme that passed the check, and redirects only to https.
#if LIBCURL_VERSION_NUM >= 0x075500 // 7.85.0
    o.set(CURLOPT_PROTOCOLS_STR, url.scheme.c_str(), "CURLOPT_PROTOCOLS_STR");
    o.set(CURLOPT_REDIR_PROTOCOLS_STR, "https", "CURLOPT_REDIR_PROTOCOLS_STR");
#else
    o.set(CURLOPT_PROTOCOLS, url.scheme == "https" ? long{CURLPROTO_HTTPS} : long{CURLPROTO_HTTP},
          "CURLOPT_PROTOCOLS");
    o.set(CURLOPT_REDIR_PROTOCOLS, long{CURLPROTO_HTTPS}, "CURLOPT_REDIR_PROTOCOLS");
#endif
    o.set(CURLOPT_FOLLOWLOCATION, 1L, "CURLOPT_FOLLOWLOCATION");
    o.set(CURLOPT_MAXREDIRS, kMaxRedirects, "CURLOPT_MAXREDIRS");
    o.set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count()),
          "CURLOPT_CONNECTTIMEOUT_MS");
    o.set(CURLOPT_TIMEOUT_MS, static_cast<long>(settings.total_timeout.count()),
          "CURLOPT_TIMEOUT_MS");
    // The body limit lives in on_body alone: it holds for chunked bodies too, and it comes after
    // the status check (CURLOPT_MAXFILESIZE would call a large error page "too large").
    o.set(CURLOPT_WRITEFUNCTION, &on_body, "CURLOPT_WRITEFUNCTION");
    o.set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer), "CURLOPT_WRITEDATA");
    o.set(CURLOPT_HEADERFUNCTION, &on_header, "CURLOPT_HEADERFUNCTION");
    o.set(CURLOPT_HEADERDATA, static_cast<void*>(&transfer), "CURLOPT_HEADERDATA");
    o.set(CURLOPT_NOPROGRESS, 0L, "CURLOPT_NOPROGRESS");
    o.set(CURLOPT_XFERINFOFUNCTION, &on_progress, "CURLOPT_XFERINFOFUNCTION");
    o.set(CURLOPT_XFERINFODATA, static_cast<void*>(&transfer), "CURLOPT_XFERINFODATA");
    // Worker threads must not get signals from libcurl's timeouts.
    o.set(CURLOPT_NOSIGNAL, 1L, "CURLOPT_NOSIGNAL");
    // libcurl's defaults, stated so that nobody turns them off here.
    o.set(CURLOPT_SSL_VERIFYPEER, 1L, "CURLOPT_SSL_VERIFYPEER");
    o.set(CURLOPT_SSL_VERIFYHOST, 2L, "CURLOPT_SSL_VERIFYHOST");
    if (!settings.ca_file.empty()) {
        o.set(CURLOPT_CAINFO, settings.ca_file.c_str(), "CURLOPT_CAINFO");
    }
    if (!settings.extra_ca_pem.empty()) {
        curl_blob blob{const_cast<char*>(settings.extra_ca_pem.data()),
                       settings.extra_ca_pem.size(), CURL_BLOB_COPY};
        o.set(CURLOPT_CAINFO_BLOB, &blob, "CURLOPT_CAINFO_BLOB");
    }
    if (url.loopback) {
        o.set(CURLOPT_PROXY, "", "CURLOPT_PROXY"); // this machine is never reached through a proxy
    }
    o.set(CURLOPT_USERAGENT, "quillon", "CURLOPT_USERAGENT");
}

/// The error text of a transfer that libcurl ended with `result`.
std::string error_text(CURLcode result, const Transfer& transfer, const CheckedUrl& url) {
    if (!transfer.reason.empty()) {
        return transfer.reason;
    }
    switch (result) {
    case CURLE_ABORTED_BY_CALLBACK: return kCancelled;
    case CURLE_TOO_MANY_REDIRECTS:
        return "too many redirects (more than " + std::to_string(kMaxRedirects) + ")";
    case CURLE_OUT_OF_MEMORY:
        // What libcurl answers to a header line past its fixed limit, with nothing in the
        // error buffer.
        if (!transfer.header_ended) {
            return "the response has a header line longer than libcurl takes (" +
                   std::to_string(CURL_MAX_HTTP_HEADER / 1024) + " KiB)";
        }
        break;
    default: break;
    }
    std::string text =
        transfer.error_buffer[0] != '\0' ? std::string(transfer.error_buffer)
                                          : curl_easy_strerror(result);
    long redirects = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_REDIRECT_COUNT, &redirects);
    if (result == CURLE_UNSUPPORTED_PROTOCOL && redirects > 0) {
        // Refused by the protocol lists: a redirect leaves only to https, and plain http (this
        // machine only) may not leave at all.
        text = url.scheme == "https" ? "redirect refused: only https is followed (" + text + ")"
                                     : "redirect refused: plain http follows no redirect";
    }
    return text;
}

/// Runs `transfer` for `request`. A way out that leaves the transfer going (a cancel seen here
/// first) leaves it to the caller's release_easy(), with all it needs still in `transfer`.
platform::WebResponse fetch(Transfer& transfer, const platform::WebRequest& request,
                            const CheckedUrl& url, const CurlWebSettings& settings) {
    if (request.cancelled()) {
        return failure(kCancelled);
    }
    if (transfer.multi == nullptr || transfer.easy == nullptr) {
        return failure("could not start a transfer");
    }
    transfer.request = &request;
    Options options(transfer.easy);
    set_options(options, url, settings, transfer);
    if (options.failed() != nullptr) {
        return failure(std::string("could not set ") + options.failed() + " on this libcurl");
    }
    if (curl_multi_add_handle(transfer.multi, transfer.easy) != CURLM_OK) {
        return failure("could not start a transfer");
    }
    transfer.added = true;

    // Our own loop rather than curl_easy_perform, whose waits last up to a second: the cancel
    // flag is looked at every kCancelPollMs while nothing moves, and at once when the client
    // wakes the multi handle on its way out.
    int running = 0;
    CURLMcode code = curl_multi_perform(transfer.multi, &running);
    while (code == CURLM_OK && running > 0) {
        if (request.cancelled()) {
            return failure(kCancelled);
        }
        code = curl_multi_poll(transfer.multi, nullptr, 0, kCancelPollMs, nullptr);
        if (code == CURLM_OK) {
            code = curl_multi_perform(transfer.multi, &running);
        }
    }
    if (code != CURLM_OK) {
        return failure(curl_multi_strerror(code));
    }
    CURLcode result = CURLE_OK;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(transfer.multi, &queued)) {
        if (message->msg == CURLMSG_DONE) {
            result = message->data.result;
        }
    }
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    if (result != CURLE_OK) {
        return failure(error_text(result, transfer, url), status);
    }
    if (status != kHttpOk) {
        return failure(status_error(status), status);
    }
    return {true, status, std::move(transfer.body), {}};
}

} // namespace

std::optional<std::string> url_refusal(std::string_view url) {
    auto checked = check_url(url);
    if (auto* reason = std::get_if<std::string>(&checked)) {
        return std::move(*reason);
    }
    return std::nullopt;
}

/// One GET on its own thread. The transfer belongs to the worker and outlives the thread: the
/// client wakes its multi handle from outside to stop it, then joins, then frees it.
struct CurlWebClient::Worker {
    std::mutex mutex; // guards `request` between the worker's end and stop()
    std::shared_ptr<platform::WebRequest> request; // declared first: goes after the transfer
    Transfer transfer;
    std::atomic<bool> finished{false};
    std::thread thread;

    void run(const CheckedUrl& url, const std::shared_ptr<const CurlWebSettings>& settings) {
        platform::WebResponse response = fetch(transfer, *request, url, *settings);
        // The connection closes now, not when the client next looks, and the request is the
        // game's alone again once it reads as done.
        transfer.release_easy();
        const std::lock_guard<std::mutex> lock(mutex);
        request->finish(std::move(response));
        request.reset();
        finished.store(true, std::memory_order_release);
    }
    void stop() {
        const std::lock_guard<std::mutex> lock(mutex);
        if (request) {
            request->cancel();
        }
        if (transfer.multi != nullptr) {
            curl_multi_wakeup(transfer.multi);
        }
    }
};

CurlWebClient::CurlWebClient(CurlWebSettings settings)
    : settings_(std::make_shared<const CurlWebSettings>(std::move(settings))),
      curl_ready_(acquire_curl_global()) {}

CurlWebClient::~CurlWebClient() {
    // Every request still out is cancelled and its worker joined before libcurl's global state
    // goes: nothing of libcurl (or of its TLS library) runs once the client is gone.
    for (const std::unique_ptr<Worker>& worker : workers_) {
        worker->stop();
    }
    for (const std::unique_ptr<Worker>& worker : workers_) {
        if (worker->thread.joinable()) {
            worker->thread.join();
        }
    }
    workers_.clear();
    if (curl_ready_) {
        release_curl_global();
    }
}

void CurlWebClient::reap_finished() {
    std::erase_if(workers_, [](const std::unique_ptr<Worker>& worker) {
        if (!worker->finished.load(std::memory_order_acquire)) {
            return false;
        }
        worker->thread.join();
        return true;
    });
}

std::shared_ptr<platform::WebRequest> CurlWebClient::get(const std::string& url) {
    reap_finished();
    auto request = std::make_shared<platform::WebRequest>(url);
    auto checked = check_url(url);
    if (auto* reason = std::get_if<std::string>(&checked)) {
        request->finish(failure(std::move(*reason)));
        return request;
    }
    if (!curl_ready_) {
        request->finish(failure("libcurl could not be initialised"));
        return request;
    }
    auto worker = std::make_unique<Worker>();
    worker->request = request;
    try {
        workers_.reserve(workers_.size() + 1); // so that pushing the started worker cannot throw
        Worker* w = worker.get();
        w->thread = std::thread([w, url = std::get<CheckedUrl>(std::move(checked)),
                                 settings = settings_] { w->run(url, settings); });
    } catch (const std::exception&) {
        request->finish(failure("could not start a worker thread"));
        return request;
    }
    workers_.push_back(std::move(worker));
    return request;
}

} // namespace app
