#pragma once
// The real web client, on libcurl. Every GET runs on its own detached worker thread that holds
// shared references to the request and copies of everything else it needs, so the client can
// go (and the program end) while a request is still out: nothing ever waits for a worker.
//
// The client is strict on purpose, because what it fetches decides how the game behaves:
// https only, with certificate and host-name checks always on; plain http only to this machine
// (127.0.0.0/8, ::1, "localhost"), which is what tests use; redirects followed only to https and
// at most kMaxRedirects of them; a body of at most kMaxBodyBytes; an answer other than 200 is an
// error naming the status, and its body is never read. A URL that breaks the rules fails before
// any connection is made. Error texts are one short line.

#include "platform/web_request.hpp"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
};

/// Why `url` may not be fetched at all, as the error text of the request; nullopt when it may:
/// https to any host, or http to a loopback host (127.0.0.0/8, [::1], localhost).
std::optional<std::string> url_refusal(std::string_view url);

class CurlWebClient final : public platform::WebClient {
public:
    explicit CurlWebClient(CurlWebSettings settings = {});
    /// Returns at once; requests still running finish (or are cancelled) on their own.
    ~CurlWebClient() override = default;

    /// Checks `url`, then starts its GET on a worker thread. A refused URL, or a worker that
    /// cannot be started, gives a request that is already finished with the reason.
    std::shared_ptr<platform::WebRequest> get(const std::string& url) override;

private:
    std::shared_ptr<const CurlWebSettings> settings_;
};

} // namespace app
