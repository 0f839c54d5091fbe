// The real web client against tiny HTTP/1.1 servers of the test's own on 127.0.0.1 (plain, and
// TLS with a certificate authority made for the test run): the URL rules, bodies and their
// size limit, error statuses, redirects, certificate checks, time limits, cancellation, and a
// client that goes while its request is out.
//
// These tests run a real worker thread against real sockets, so they wait for a request by
// polling it in small steps up to a bound; nothing else sleeps. Every server listens on
// 127.0.0.1 only and stops itself (at the latest after kServerLifetime).

#include "app/curl_web_client.hpp"

#include "platform/web_request.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using app::CurlWebClient;
using app::CurlWebSettings;
using app::kMaxBodyBytes;
using platform::WebRequest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace std::chrono_literals;
using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kServerLifetime = 20s; // a server stops by itself after this, whatever happens
constexpr int kServerPollMs = 10;     // how often a server looks at its stop flag, milliseconds
constexpr auto kSocketTimeout = 2s;   // longest a server blocks in one read or write
constexpr std::size_t kMaxRequestBytes = 16 * 1024;

// ---------------------------------------------------------------------------------------------
// Waiting on a real worker
// ---------------------------------------------------------------------------------------------

/// Polls `request` in small steps until it is done or `limit` has passed; true when done.
bool wait_ready(const WebRequest& request, Clock::duration limit = 8s) {
    const auto deadline = Clock::now() + limit;
    while (!request.ready() && Clock::now() < deadline) {
        std::this_thread::sleep_for(2ms);
    }
    return request.ready();
}

/// Polls `done` in small steps for up to `limit`; true when it became true.
bool wait_until(const std::function<bool()>& done, Clock::duration limit = 5s) {
    const auto deadline = Clock::now() + limit;
    while (!done() && Clock::now() < deadline) {
        std::this_thread::sleep_for(2ms);
    }
    return done();
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---------------------------------------------------------------------------------------------
// Responses
// ---------------------------------------------------------------------------------------------

std::string reply(int status, std::string_view reason, std::string_view body,
                  std::string_view headers = {}) {
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
           std::string(headers) + "\r\n" + std::string(body);
}

std::string chunked(std::size_t bytes) {
    constexpr std::size_t kChunk = 4096;
    std::string out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    for (std::size_t sent = 0; sent < bytes;) {
        const std::size_t n = std::min(kChunk, bytes - sent);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        out += size;
        out.append(n, 'x');
        out += "\r\n";
        sent += n;
    }
    return out + "0\r\n\r\n";
}

std::string redirect(std::string_view location) {
    return reply(302, "Found", "", "Location: " + std::string(location) + "\r\n");
}

// ---------------------------------------------------------------------------------------------
// A certificate authority made for this run, and TLS server contexts signed by it
// ---------------------------------------------------------------------------------------------

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509* cert) const { X509_free(cert); }
};
struct ContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;
using TlsContext = std::unique_ptr<SSL_CTX, ContextFree>;

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    ASSERT_NE(extension, nullptr) << value;
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

/// A certificate for `key`, signed by `issuer` (nullptr: by itself) with `issuer_key`.
Cert make_certificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key,
                      long serial, const char* subject_alt_name) {
    Cert cert(X509_new());
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
    X509* signer = issuer != nullptr ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
    add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    if (subject_alt_name == nullptr) {
        add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        add_extension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
        add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        add_extension(cert.get(), signer, NID_subject_alt_name, subject_alt_name);
    }
    X509_sign(cert.get(), issuer_key, EVP_sha256());
    return cert;
}

class TestAuthority {
public:
    TestAuthority()
        : key_(EVP_EC_gen("P-256")),
          cert_(make_certificate(key_.get(), "Quillon Test Authority", nullptr, key_.get(), 1,
                                 nullptr)) {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, cert_.get());
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        pem_.assign(data, static_cast<std::size_t>(size));
        BIO_free(bio);
    }

    /// The authority's certificate, to trust in a client.
    const std::string& pem() const { return pem_; }

    /// A server context whose certificate this authority signed for `subject_alt_name`
    /// ("IP:127.0.0.1", "DNS:other.example.com").
    TlsContext server_for(const char* subject_alt_name) {
        const Key key(EVP_EC_gen("P-256"));
        const Cert cert = make_certificate(key.get(), "quillon test server", cert_.get(),
                                           key_.get(), ++serial_, subject_alt_name);
        TlsContext context(SSL_CTX_new(TLS_server_method()));
        SSL_CTX_use_certificate(context.get(), cert.get());
        SSL_CTX_use_PrivateKey(context.get(), key.get());
        return context;
    }

private:
    Key key_;
    Cert cert_;
    std::string pem_;
    long serial_ = 1;
};

// ---------------------------------------------------------------------------------------------
// The server
// ---------------------------------------------------------------------------------------------

/// The raw response to a request target; nullopt: keep the connection open and never answer.
using Route = std::function<std::optional<std::string>(const std::string& target)>;

/// An HTTP/1.1 server on 127.0.0.1 with an ephemeral port, one connection at a time, on its own
/// thread. TLS when given a context.
class TestServer {
public:
    explicit TestServer(Route route, SSL_CTX* tls = nullptr) : route_(std::move(route)), tls_(tls) {
        std::signal(SIGPIPE, SIG_IGN); // a client that hangs up must not end the test
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        const bool listening =
            listener_ >= 0 && bind(listener_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            listen(listener_, 16) == 0 &&
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        EXPECT_TRUE(listening) << "cannot listen on 127.0.0.1: errno " << errno;
        port_ = ntohs(address.sin_port);
        deadline_ = Clock::now() + kServerLifetime;
        if (listening) {
            thread_ = std::thread([this] { serve(); });
        }
    }
    ~TestServer() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        if (listener_ >= 0) {
            close(listener_);
        }
    }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    std::string url(std::string_view path) const {
        return std::string(tls_ != nullptr ? "https" : "http") + "://127.0.0.1:" +
               std::to_string(port_) + std::string(path);
    }
    int port() const { return port_; }
    /// The targets of the requests read so far, in order.
    std::vector<std::string> targets() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return targets_;
    }

private:
    /// One accepted connection, plain or TLS.
    struct Connection {
        int fd = -1;
        SSL* ssl = nullptr;

        long read(char* buffer, std::size_t size) const {
            if (ssl != nullptr) {
                return SSL_read(ssl, buffer, static_cast<int>(size));
            }
            return static_cast<long>(recv(fd, buffer, size, 0));
        }
        bool write_all(std::string_view data) const {
            while (!data.empty()) {
                const long n =
                    ssl != nullptr
                        ? SSL_write(ssl, data.data(), static_cast<int>(data.size()))
                        : static_cast<long>(send(fd, data.data(), data.size(), MSG_NOSIGNAL));
                if (n <= 0) {
                    return false; // the client hung up, as it may
                }
                data.remove_prefix(static_cast<std::size_t>(n));
            }
            return true;
        }
        bool buffered() const { return ssl != nullptr && SSL_pending(ssl) > 0; }
    };

    bool stopping() const { return stop_ || Clock::now() >= deadline_; }

    /// Waits until `fd` has something to read; false when the server stops first.
    bool wait_readable(int fd) const {
        while (!stopping()) {
            pollfd p{fd, POLLIN, 0};
            const int r = poll(&p, 1, kServerPollMs);
            if (r > 0) {
                return true;
            }
            if (r < 0 && errno != EINTR) {
                return false;
            }
        }
        return false;
    }

    void serve() {
        while (wait_readable(listener_)) {
            const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            const timeval limit{
                std::chrono::duration_cast<std::chrono::seconds>(kSocketTimeout).count(), 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            Connection connection{fd, nullptr};
            if (tls_ != nullptr) {
                connection.ssl = SSL_new(tls_);
                SSL_set_fd(connection.ssl, fd);
                if (SSL_accept(connection.ssl) == 1) {
                    handle(connection);
                    SSL_shutdown(connection.ssl);
                }
                SSL_free(connection.ssl);
                ERR_clear_error();
            } else {
                handle(connection);
            }
            close(fd);
        }
    }

    void handle(const Connection& connection) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < kMaxRequestBytes) {
            if (!connection.buffered() && !wait_readable(connection.fd)) {
                return;
            }
            const long n = connection.read(buffer, sizeof buffer);
            if (n <= 0) {
                return;
            }
            request.append(buffer, static_cast<std::size_t>(n));
        }
        const std::size_t start = request.find(' ') + 1;
        const std::string target = request.substr(start, request.find(' ', start) - start);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            targets_.push_back(target);
        }
        if (const std::optional<std::string> response = route_(target)) {
            connection.write_all(*response);
            return;
        }
        // Never answer: hold the connection until the client goes or the server stops.
        while (wait_readable(connection.fd) && connection.read(buffer, sizeof buffer) > 0) {
        }
    }

    Route route_;
    SSL_CTX* tls_;
    int listener_ = -1;
    int port_ = 0;
    Clock::time_point deadline_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> targets_;
    std::thread thread_;
};

std::optional<std::string> never_answer(const std::string&) { return std::nullopt; }

/// Fetches `url` with `settings` and waits for the outcome.
platform::WebResponse fetch(const std::string& url, CurlWebSettings settings = {}) {
    CurlWebClient client(std::move(settings));
    const std::shared_ptr<WebRequest> request = client.get(url);
    EXPECT_TRUE(wait_ready(*request)) << url;
    return request->ready() ? request->response() : platform::WebResponse{};
}

CurlWebSettings limits(std::chrono::milliseconds connect, std::chrono::milliseconds total) {
    CurlWebSettings settings;
    settings.connect_timeout = connect;
    settings.total_timeout = total;
    return settings;
}

CurlWebSettings trusting(const TestAuthority& authority) {
    CurlWebSettings settings;
    settings.extra_ca_pem = authority.pem();
    return settings;
}

// ---------------------------------------------------------------------------------------------
// The URL rules
// ---------------------------------------------------------------------------------------------

struct UrlCase {
    const char* name;
    std::string url;
    const char* refusal; // nullptr: allowed; else a part of the error text
};

const UrlCase kUrlCases[] = {
    {"https anywhere", "https://status.example.com/GrembleSchoolAndroid/config.php", nullptr},
    {"https in capitals", "HTTPS://status.example.com/x", nullptr},
    {"http to 127.0.0.1", "http://127.0.0.1:8080/x", nullptr},
    {"http anywhere in 127.0.0.0/8", "http://127.255.0.9/x", nullptr},
    {"http to [::1]", "http://[::1]:8080/x", nullptr},
    {"http to localhost", "http://localhost/x", nullptr},
    {"http to LOCALHOST", "http://LOCALHOST:9/x", nullptr},
    {"http to a public host", "http://example.com/x", "plain http is allowed only to this machine"},
    {"http to a private address", "http://10.0.0.1/x", "plain http"},
    {"http to 128.0.0.1", "http://128.0.0.1/x", "plain http"},
    {"a name that starts like loopback", "http://127.0.0.1.example.com/x", "plain http"},
    {"a name that starts with localhost", "http://localhost.example.com/x", "plain http"},
    {"loopback only as user name", "http://127.0.0.1@example.com/x", "plain http"},
    {"another IPv6 address", "http://[::2]/x", "plain http"},
    {"IPv4 loopback mapped into IPv6", "http://[::ffff:127.0.0.1]/x", "plain http"},
    {"ftp, even to this machine", "ftp://127.0.0.1/x", "scheme \"ftp\" is not allowed"},
    {"a file", "file:///etc/hosts", "scheme \"file\""},
    {"an unknown scheme", "quillon://status.example.com/x", "scheme \"quillon\""},
    {"no scheme", "status.example.com/x", "invalid URL"},
    {"empty", "", "invalid URL"},
    {"a NUL byte inside", "http://127.0.0.1\0.example.com/x"s, "invalid URL"},
};

TEST(CurlWebClientUrls, HttpsAnywhereAndPlainHttpOnlyToThisMachine) {
    for (const UrlCase& row : kUrlCases) {
        SCOPED_TRACE(row.name);
        const std::optional<std::string> refusal = app::url_refusal(row.url);
        if (row.refusal == nullptr) {
            EXPECT_EQ(refusal, std::nullopt);
        } else {
            ASSERT_TRUE(refusal.has_value());
            EXPECT_THAT(*refusal, HasSubstr(row.refusal));
        }
    }
}

TEST(CurlWebClientUrls, ARefusedUrlFailsAtOnceWithoutAWorker) {
    CurlWebClient client;
    for (const char* url : {"http://example.com/x", "ftp://127.0.0.1/x"}) {
        SCOPED_TRACE(url);
        const std::shared_ptr<WebRequest> request = client.get(url);
        ASSERT_TRUE(request->ready()) << "decided inside get(), before any connection";
        EXPECT_FALSE(request->response().ok);
        EXPECT_EQ(request->response().error, app::url_refusal(url).value_or(""));
    }
}

// ---------------------------------------------------------------------------------------------
// Bodies and statuses
// ---------------------------------------------------------------------------------------------

TEST(CurlWebClient, A200GivesItsBodyByteForByte) {
    const std::string body = "# status\r\n1\r\n\0tail\xff"s;
    TestServer server([&](const std::string&) { return reply(200, "OK", body); });
    const std::string port = std::to_string(server.port());
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        const platform::WebResponse response =
            fetch("http://" + host + ":" + port + "/GrembleSchoolAndroid/config.php");
        EXPECT_TRUE(response.ok) << response.error;
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body, body);
        EXPECT_EQ(response.error, "");
    }
    EXPECT_THAT(server.targets(),
                ElementsAre("/GrembleSchoolAndroid/config.php",
                            "/GrembleSchoolAndroid/config.php"));
}

struct StatusCase {
    const char* name;
    std::string response;
    long status;
};

TEST(CurlWebClient, AnyOtherStatusIsAnErrorNamingItAndItsBodyIsNotKept) {
    const StatusCase cases[] = {
        {"not found, with a page", reply(404, "Not Found", "1\n<html>missing</html>"), 404},
        {"server error", reply(500, "Internal Server Error", "1"), 500},
        {"no content", reply(204, "No Content", ""), 204},
        {"a redirect without a location", reply(302, "Found", "1"), 302},
        {"an error page larger than the body limit",
         reply(503, "Busy", std::string(kMaxBodyBytes * 2, 'x')), 503},
    };
    for (const StatusCase& row : cases) {
        SCOPED_TRACE(row.name);
        TestServer server([&](const std::string&) { return row.response; });
        const platform::WebResponse response = fetch(server.url("/status"));
        EXPECT_FALSE(response.ok);
        EXPECT_EQ(response.error, "HTTP status " + std::to_string(row.status));
        EXPECT_EQ(response.status, row.status);
        EXPECT_EQ(response.body, "");
    }
}

TEST(CurlWebClient, BodiesAreLimitedTo64KiBDeclaredOrChunked) {
    struct Case {
        const char* name;
        std::string response;
        bool ok;
    };
    const Case cases[] = {
        {"exactly the limit, declared", reply(200, "OK", std::string(kMaxBodyBytes, 'x')), true},
        {"exactly the limit, chunked", chunked(kMaxBodyBytes), true},
        {"one byte over, declared", reply(200, "OK", std::string(kMaxBodyBytes + 1, 'x')), false},
        {"one byte over, chunked", chunked(kMaxBodyBytes + 1), false},
        {"a megabyte, chunked", chunked(1024 * 1024), false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TestServer server([&](const std::string&) { return row.response; });
        const auto start = Clock::now();
        const platform::WebResponse response = fetch(server.url("/big"));
        EXPECT_EQ(response.ok, row.ok) << response.error;
        if (row.ok) {
            EXPECT_EQ(response.body.size(), kMaxBodyBytes);
        } else {
            EXPECT_THAT(response.error, HasSubstr("too large"));
            EXPECT_EQ(response.body, "");
            EXPECT_LT(seconds_since(start), 2.0) << "stops at the limit, not at the end";
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Redirects and certificates
// ---------------------------------------------------------------------------------------------

/// "/hop/N" redirects to "/hop/N-1"; "/hop/0" answers.
std::optional<std::string> hops(const std::string& target) {
    const int n = std::stoi(target.substr(std::string_view("/hop/").size()));
    return n == 0 ? reply(200, "OK", "arrived") : redirect("/hop/" + std::to_string(n - 1));
}

TEST(CurlWebClientRedirects, AtMostThreeAreFollowed) {
    TestAuthority authority;
    const TlsContext tls = authority.server_for("IP:127.0.0.1");
    struct Case {
        const char* name;
        int redirects;
        bool ok;
        std::vector<std::string> targets;
    };
    const Case cases[] = {
        {"three", 3, true, {"/hop/3", "/hop/2", "/hop/1", "/hop/0"}},
        {"a fourth is refused, not fetched", 4, false, {"/hop/4", "/hop/3", "/hop/2", "/hop/1"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TestServer server(hops, tls.get());
        const platform::WebResponse response =
            fetch(server.url("/hop/" + std::to_string(row.redirects)), trusting(authority));
        EXPECT_EQ(response.ok, row.ok) << response.error;
        if (row.ok) {
            EXPECT_EQ(response.body, "arrived");
        } else {
            EXPECT_THAT(response.error, HasSubstr("too many redirects"));
        }
        EXPECT_EQ(server.targets(), row.targets);
    }
}

TEST(CurlWebClientRedirects, OnlyToHttpsAndNeverFromPlainHttp) {
    TestAuthority authority;
    const TlsContext tls = authority.server_for("IP:127.0.0.1");
    TestServer plain_target([](const std::string&) { return reply(200, "OK", "1"); });
    TestServer tls_target([](const std::string&) { return reply(200, "OK", "1"); }, tls.get());
    struct Case {
        const char* name;
        SSL_CTX* from; // nullptr: from plain http
        std::string to;
        const TestServer* target;
    };
    const Case cases[] = {
        {"https down to http on this machine", tls.get(), plain_target.url("/ok"), &plain_target},
        {"plain http to plain http", nullptr, plain_target.url("/ok"), &plain_target},
        {"plain http up to https", nullptr, tls_target.url("/ok"), &tls_target},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TestServer origin([&](const std::string&) { return redirect(row.to); }, row.from);
        const platform::WebResponse response = fetch(origin.url("/start"), trusting(authority));
        EXPECT_FALSE(response.ok);
        EXPECT_THAT(response.error, HasSubstr("redirect refused"));
        EXPECT_THAT(origin.targets(), ElementsAre("/start"));
        EXPECT_THAT(row.target->targets(), IsEmpty()) << "the refused address is never asked";
    }
}

TEST(CurlWebClientTls, CertificatesAndHostNamesAreAlwaysChecked) {
    TestAuthority authority;
    struct Case {
        const char* name;
        const char* certificate_for;
        bool trust_test_authority;
        const char* error; // nullptr: succeeds
    };
    const Case cases[] = {
        {"signed by an authority the client does not know", "IP:127.0.0.1", false, "certificate"},
        {"made out to another host", "DNS:other.example.com", true, "127.0.0.1"},
        {"trusted and made out to this host", "IP:127.0.0.1", true, nullptr},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const TlsContext tls = authority.server_for(row.certificate_for);
        TestServer server([](const std::string&) { return reply(200, "OK", "1"); }, tls.get());
        CurlWebSettings settings;
        if (row.trust_test_authority) {
            settings.extra_ca_pem = authority.pem();
        }
        const platform::WebResponse response = fetch(server.url("/tls"), settings);
        if (row.error == nullptr) {
            EXPECT_TRUE(response.ok) << response.error;
            EXPECT_EQ(response.body, "1");
        } else {
            EXPECT_FALSE(response.ok);
            EXPECT_THAT(response.error, HasSubstr(row.error));
            EXPECT_THAT(server.targets(), IsEmpty()) << "no request goes to an unverified server";
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Time limits, cancellation, the client's end
// ---------------------------------------------------------------------------------------------

TEST(CurlWebClientLimits, DefaultsAreFiveSecondsToConnectAndTenInAll) {
    const CurlWebSettings defaults;
    EXPECT_EQ(defaults.connect_timeout, 5s);
    EXPECT_EQ(defaults.total_timeout, 10s);
    EXPECT_EQ(defaults.extra_ca_pem, "");
}

TEST(CurlWebClientLimits, ASilentServerRunsIntoTheConnectOrTheTotalLimit) {
    TestServer silent(never_answer);
    struct Case {
        const char* name;
        std::string url;
        CurlWebSettings settings;
        double at_least; // seconds
        double below;    // seconds
    };
    const Case cases[] = {
        {"no answer to the request: the total limit", silent.url("/slow"),
         limits(500ms, 1500ms), 1.5, 2.9},
        {"no answer to the TLS handshake: the connect limit",
         "https://127.0.0.1:" + std::to_string(silent.port()) + "/slow",
         limits(500ms, 3000ms), 0.5, 1.9},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const auto start = Clock::now();
        const platform::WebResponse response = fetch(row.url, row.settings);
        const double elapsed = seconds_since(start);
        EXPECT_FALSE(response.ok);
        EXPECT_THAT(response.error, HasSubstr("time")) << "timed out / timeout";
        EXPECT_GE(elapsed, row.at_least);
        EXPECT_LT(elapsed, row.below);
    }
}

TEST(CurlWebClient, CancellingMidRequestEndsItPromptly) {
    TestServer silent(never_answer);
    CurlWebClient client;
    const std::shared_ptr<WebRequest> request = client.get(silent.url("/slow"));
    ASSERT_TRUE(wait_until([&] { return !silent.targets().empty(); }))
        << "the request reaches the server";
    EXPECT_FALSE(request->ready());

    const auto start = Clock::now();
    request->cancel();
    ASSERT_TRUE(wait_ready(*request, 1s));
    EXPECT_LT(seconds_since(start), 0.5);
    EXPECT_FALSE(request->response().ok);
    EXPECT_EQ(request->response().error, "cancelled");
}

TEST(CurlWebClient, TheClientGoesWithoutWaitingAndItsRequestLivesOn) {
    TestServer silent(never_answer);
    auto client = std::make_unique<CurlWebClient>();
    const std::shared_ptr<WebRequest> request = client->get(silent.url("/slow"));
    ASSERT_TRUE(wait_until([&] { return !silent.targets().empty(); }));

    const auto start = Clock::now();
    client.reset();
    EXPECT_LT(seconds_since(start), 0.1) << "the destructor does not wait for workers";
    EXPECT_FALSE(request->ready()) << "the worker is still on it";

    request->cancel();
    ASSERT_TRUE(wait_ready(*request, 1s));
    EXPECT_EQ(request->response().error, "cancelled");
}

} // namespace
