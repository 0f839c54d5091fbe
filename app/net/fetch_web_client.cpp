/*
 * Fetches URLs through a transport that answers by callback, and turns each outcome into one
 * finished request. get() refuses bad URLs before the transport sees them, then files the request
 * in open_ under its fetch id. An answer comes back through answered(), which takes the entry out
 * and picks the response; poll() and the destructor end the entries that get no answer. Whichever
 * removes an entry finishes its request, so open_ holds just the fetches still out.
 */
#include "app/net/fetch_web_client.hpp"

#include "app/net/curl_web_client.hpp" // the limits the native client keeps

#include <algorithm>
#include <cctype>
#include <utility>

namespace app::browser {

namespace {

constexpr unsigned kHttpOk = 200;
const char* const kCancelled = "cancelled";

// The status stays 0 unless the caller has an HTTP status to report, so refusals, cancellations
// and timeouts carry none.
platform::WebResponse failure(std::string error, long status = 0) {
    return {false, status, {}, std::move(error)};
}

std::string lower(std::string_view text) {
    std::string out(text);
    // The unsigned char parameter matters: std::tolower is undefined for the negative values a
    // plain char may hold, as with non-ASCII bytes in a URL.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

/// localhost, 127.0.0.0/8 or [::1], without its port.
bool loopback(std::string_view host) {
    if (host.starts_with("[")) {
        const std::size_t end = host.find(']');
        return end != std::string_view::npos && host.substr(0, end + 1) == "[::1]" &&
               (end + 1 == host.size() || host[end + 1] == ':');
    }
    host = host.substr(0, host.find(':'));
    if (host == "localhost") {
        return true;
    }
    if (!host.starts_with("127.")) {
        return false;
    }
    int dots = 0;
    for (const char c : host) {
        if (c == '.') {
            ++dots;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return dots == 3;
}

/// A host of a domain reserved for examples (the settings file's placeholder_host): it can
/// never answer, so the page does not send a lookup off the machine for it.
bool placeholder(std::string_view host) {
    // Cuts the port, so example.com:8080 is compared as example.com. A bracketed IPv6 host stays
    // whole, because its last colon may belong to the address.
    host = host.substr(0, host.rfind(':') == std::string_view::npos || host.starts_with('[')
                              ? host.size()
                              : host.rfind(':'));
    for (const std::string_view domain :
         {"example.com", "example.net", "example.org", "example", "invalid", "test"}) {
        // The added dot limits the suffix match to true subdomains: api.example.com matches,
        // myexample.com does not.
        if (host == domain || host.ends_with("." + std::string(domain))) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<std::string> page_url_refusal(std::string_view url) {
    const std::size_t colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0) {
        return std::string("invalid URL: it has no scheme");
    }
    const std::string scheme = lower(url.substr(0, colon));
    const std::string_view rest = url.substr(colon + 3);
    const std::string host = lower(rest.substr(0, rest.find_first_of("/?#")));
    if (host.empty()) {
        return std::string("invalid URL: it has no host");
    }
    if (host.find('@') != std::string::npos) {
        return std::string("refused: a URL with a user name is not fetched");
    }
    if (placeholder(host)) {
        return "no network: " + host + " is a placeholder host, which cannot answer";
    }
    if (scheme == "https") {
        return std::nullopt;
    }
    if (scheme == "http") {
        if (loopback(host)) {
            return std::nullopt;
        }
        return std::string(
            "refused: plain http is allowed only to this machine (loopback); use https");
    }
    return "refused: scheme \"" + scheme + "\" is not allowed; use https";
}

FetchWebClient::FetchWebClient(std::unique_ptr<FetchTransport> transport,
                               std::chrono::milliseconds limit)
    : transport_(std::move(transport)), limit_(limit),
      self_(std::make_shared<FetchWebClient*>(this)) {}

// Clearing the shared pointer comes first, so a callback run during abort() returns early instead
// of changing open_ while this loop walks it.
FetchWebClient::~FetchWebClient() {
    *self_ = nullptr; // an answer that still comes finds no client
    for (auto& [id, request] : open_) {
        transport_->abort(id);
        request->finish(failure(kCancelled));
    }
}

std::shared_ptr<platform::WebRequest> FetchWebClient::get(const std::string& url) {
    // Requests given up since the last poll are ended before a new fetch starts.
    poll();
    auto request = std::make_shared<platform::WebRequest>(url);
    if (std::optional<std::string> refusal = page_url_refusal(url)) {
        request->finish(failure(std::move(*refusal)));
        return request;
    }
    // The id is known once start() returns; an answer that comes sooner waits for it.
    struct Cell {
        // 0 means that start() has not returned yet; the transport never hands out 0 as an id.
        std::uint64_t id = 0;
        std::optional<FetchAnswer> early;
    };
    const auto cell = std::make_shared<Cell>();
    std::weak_ptr<FetchWebClient*> self = self_;
    // The callback holds the client weakly and through a pointer that can be cleared, so it
    // neither keeps the client alive nor touches one that is gone. The cell is shared because the
    // callback can outlive this call.
    const std::uint64_t id = transport_->start(url, limit_, [self, cell](FetchAnswer answer) {
        const std::shared_ptr<FetchWebClient*> client = self.lock();
        if (!client || *client == nullptr) {
            return;
        }
        if (cell->id == 0) {
            cell->early = std::move(answer);
        } else {
            (*client)->answered(cell->id, std::move(answer));
        }
    });
    cell->id = id;
    open_.emplace(id, request);
    // Replayed only after the entry is in open_, since answered() drops an answer whose id it
    // cannot find.
    if (cell->early) {
        answered(id, std::move(*cell->early));
    }
    return request;
}

void FetchWebClient::poll() {
    for (auto it = open_.begin(); it != open_.end();) {
        if (it->second->cancelled()) {
            transport_->abort(it->first);
            it->second->finish(failure(kCancelled));
            it = open_.erase(it);
        } else {
            ++it;
        }
    }
}

// The entry leaves open_ before finish() is called, so a second answer for the same id finds
// nothing and the request is finished once.
void FetchWebClient::answered(std::uint64_t id, FetchAnswer answer) {
    const auto found = open_.find(id);
    if (found == open_.end()) {
        return; // aborted, or answered before
    }
    const std::shared_ptr<platform::WebRequest> request = std::move(found->second);
    open_.erase(found);
    const long status = static_cast<long>(answer.status);
    // Tested before the status, because a timeout also has status 0 and would otherwise be
    // reported as a host out of reach.
    if (answer.timed_out) {
        request->finish(failure("timed out after " + std::to_string(limit_.count()) + " ms"));
    } else if (answer.status == 0) {
        request->finish(failure("no answer: the host is out of reach, or it sends no CORS "
                                "headers that let this page read it"));
    } else if (answer.status != kHttpOk) {
        request->finish(failure("HTTP status " + std::to_string(answer.status), status));
    } else if (answer.body.size() > kMaxBodyBytes) {
        request->finish(failure("response body too large (over " +
                                    std::to_string(kMaxBodyBytes) + " bytes)",
                                status));
    } else {
        request->finish({true, status, std::move(answer.body), {}});
    }
}

} // namespace app::browser
