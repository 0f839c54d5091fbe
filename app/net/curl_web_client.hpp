#pragma once
// The real web client, on libcurl. Every GET runs on its own worker thread, owned by the client.
// The client goes in order: it cancels every request still out, wakes its transfer, joins its
// worker (within a few hundredths of a second, however silent the server), and only then
// lets go of libcurl's global state, so nothing of libcurl runs while the program ends.
//
// The client is strict on purpose, because what it fetches decides how the game behaves:
// https only, with certificate and host-name checks always on; plain http only to this machine
// (127.0.0.0/8, ::1, "localhost"), which is what tests use; redirects followed only to https and
// at most kMaxRedirects of them; a body of at most kMaxBodyBytes; an answer other than 200 is an
// error naming the status, and its body is never read. A URL that breaks the rules fails before
// any connection is made. Error texts are one short line that says what happened: a header line
// past libcurl's fixed limit (100 KiB) is named as such, not as libcurl's "Out of memory".

#include "platform/web_request.hpp"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

/// Largest response body accepted; a longer one, declared or chunked, fails the request.
inline constexpr std::size_t kMaxBodyBytes = 64 * 1024; // bytes
/// Most redirects followed for one request.
inline constexpr long kMaxRedirects = 3;

struct CurlWebSettings {
    /// Limit on name lookup, TCP connect and TLS handshake together.
    std::chrono::milliseconds connect_timeout{5000};
    /// Limit on the whole request, redirects included.
    std::chrono::milliseconds total_timeout{10000};
    /// Certificate authorities (PEM) trusted besides the system's, for tests against a local TLS
    /// server. Empty: the system's store only. Verification itself is never turned off.
    std::string extra_ca_pem;
    /// A PEM file of certificate authorities to trust in place of the system's bundle; empty:
    /// the bundle. The game takes it from SSL_CERT_FILE, as other programs on OpenSSL do.
    std::string ca_file;
};

/// Why `url` may not be fetched at all, as the error text of the request; nullopt when it may:
/// https to any host, or http to a loopback host (127.0.0.0/8, [::1], localhost).
std::optional<std::string> url_refusal(std::string_view url);

class CurlWebClient final : public platform::WebClient {
public:
    explicit CurlWebClient(CurlWebSettings settings = {});
    /// Cancels every request still out (each finishes as "cancelled") and joins its worker.
    ~CurlWebClient() override;
    CurlWebClient(const CurlWebClient&) = delete;
    CurlWebClient& operator=(const CurlWebClient&) = delete;

    /// Checks `url`, then starts its GET on a worker thread. A refused URL, or a worker that
    /// cannot be started, gives a request that is already finished with the reason.
    std::shared_ptr<platform::WebRequest> get(const std::string& url) override;

private:
    struct Worker;
    /// Joins the workers whose request has finished.
    void reap_finished();

    std::shared_ptr<const CurlWebSettings> settings_;
    bool curl_ready_; ///< libcurl's global state is set up, and this client holds it
    std::vector<std::unique_ptr<Worker>> workers_;
};

} // namespace app
