#pragma once
// Tiny HTTP/1.1 servers of a test's own on 127.0.0.1 (plain, and TLS with a certificate
// authority made for the test run), for the tests that run the real web client against real
// sockets. Every server listens on 127.0.0.1 only, on an ephemeral port, serves one connection
// at a time on its own thread and stops itself (at the latest after kServerLifetime).
//
// A server either answers each request with a whole raw response (a Route), or writes its
// answer bit by bit through the connection (a Responder: slow bodies, endless bodies, bodies cut
// short). Either way it notes the moment it sees a client hang up on a connection it was holding
// or writing to, so a test can tell when the client gave up.

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quillon_test {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

/// A server stops by itself after this, whatever happens.
inline constexpr auto kServerLifetime = 20s;
/// How often a server looks at its stop flag, milliseconds.
inline constexpr int kServerPollMs = 10;
inline constexpr auto kSocketTimeout = 2s; // longest a server blocks in one read or write
inline constexpr std::size_t kMaxRequestBytes = 16 * 1024;

// ---------------------------------------------------------------------------------------------
// Waiting on a real worker
// ---------------------------------------------------------------------------------------------

/// Polls `done` in small steps for up to `limit`; true when it became true.
inline bool wait_until(const std::function<bool()>& done, Clock::duration limit = 5s) {
    const auto deadline = Clock::now() + limit;
    while (!done() && Clock::now() < deadline) {
        std::this_thread::sleep_for(2ms);
    }
    return done();
}

inline double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---------------------------------------------------------------------------------------------
// Responses
// ---------------------------------------------------------------------------------------------

inline std::string reply(int status, std::string_view reason, std::string_view body,
                         std::string_view headers = {}) {
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
           std::string(headers) + "\r\n" + std::string(body);
}

/// The head of a chunked 200, to be followed by chunk() pieces.
inline constexpr std::string_view kChunkedHead =
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";

/// One chunk of `bytes` bytes of 'x'.
inline std::string chunk(std::size_t bytes) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", bytes);
    std::string out = size;
    out.append(bytes, 'x');
    return out + "\r\n";
}

inline std::string chunked(std::size_t bytes) {
    constexpr std::size_t kChunk = 4096;
    std::string out(kChunkedHead);
    for (std::size_t sent = 0; sent < bytes;) {
        const std::size_t n = std::min(kChunk, bytes - sent);
        out += chunk(n);
        sent += n;
    }
    return out + "0\r\n\r\n";
}

inline std::string redirect(std::string_view location) {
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

inline void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    ASSERT_NE(extension, nullptr) << value;
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

/// A certificate for `key`, signed by `issuer` (nullptr: by itself) with `issuer_key`.
inline Cert make_certificate(EVP_PKEY* key, const char* common_name, X509* issuer,
                             EVP_PKEY* issuer_key, long serial, const char* subject_alt_name) {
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
    class Connection;
    /// Writes the answer to a request target through its connection, which closes on return.
    using Responder = std::function<void(const std::string& target, const Connection& out)>;

    /// One accepted connection, plain or TLS.
    class Connection {
    public:
        Connection(TestServer& server, int fd, SSL* ssl) : server_(&server), fd_(fd), ssl_(ssl) {}

        long read(char* buffer, std::size_t size) const {
            if (ssl_ != nullptr) {
                return SSL_read(ssl_, buffer, static_cast<int>(size));
            }
            return static_cast<long>(recv(fd_, buffer, size, 0));
        }
        /// Writes all of `data`; false (and a hang-up noted) when the client is gone.
        bool write_all(std::string_view data) const {
            while (!data.empty()) {
                const long n =
                    ssl_ != nullptr
                        ? SSL_write(ssl_, data.data(), static_cast<int>(data.size()))
                        : static_cast<long>(send(fd_, data.data(), data.size(), MSG_NOSIGNAL));
                if (n <= 0) {
                    server_->note_hangup(); // the client hung up, as it may
                    return false;
                }
                data.remove_prefix(static_cast<std::size_t>(n));
            }
            return true;
        }
        /// Waits `duration` with the connection open; false when the client hung up first (noted)
        /// or the server is stopping.
        bool pause(Clock::duration duration) const {
            const auto until = Clock::now() + duration;
            char buffer[4096];
            while (Clock::now() < until) {
                if (server_->stopping()) {
                    return false;
                }
                if (!buffered()) {
                    pollfd p{fd_, POLLIN, 0};
                    const int r = poll(&p, 1, kServerPollMs);
                    if (r == 0 || (r < 0 && errno == EINTR)) {
                        continue;
                    }
                    if (r < 0) {
                        return false;
                    }
                }
                if (read(buffer, sizeof buffer) <= 0) {
                    server_->note_hangup();
                    return false;
                }
            }
            return true;
        }
        /// Keeps the connection open, never answering, until the client goes or the server stops.
        void hold() const {
            while (pause(1s)) {
            }
        }
        bool buffered() const { return ssl_ != nullptr && SSL_pending(ssl_) > 0; }
        int fd() const { return fd_; }

    private:
        TestServer* server_;
        int fd_;
        SSL* ssl_;
    };

    explicit TestServer(Route route, SSL_CTX* tls = nullptr)
        : TestServer(
              [route = std::move(route)](const std::string& target, const Connection& out) {
                  if (const std::optional<std::string> response = route(target)) {
                      out.write_all(*response);
                  } else {
                      out.hold();
                  }
              },
              tls) {}

    explicit TestServer(Responder respond, SSL_CTX* tls = nullptr)
        : respond_(std::move(respond)), tls_(tls) {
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
    /// When the server saw a client hang up on a connection it was holding or writing to.
    std::vector<Clock::time_point> hangups() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return hangups_;
    }

private:
    bool stopping() const { return stop_ || Clock::now() >= deadline_; }

    void note_hangup() {
        const std::lock_guard<std::mutex> lock(mutex_);
        hangups_.push_back(Clock::now());
    }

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
            if (tls_ != nullptr) {
                SSL* ssl = SSL_new(tls_);
                SSL_set_fd(ssl, fd);
                if (SSL_accept(ssl) == 1) {
                    handle(Connection(*this, fd, ssl));
                    SSL_shutdown(ssl);
                }
                SSL_free(ssl);
                ERR_clear_error();
            } else {
                handle(Connection(*this, fd, nullptr));
            }
            close(fd);
        }
    }

    void handle(const Connection& connection) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < kMaxRequestBytes) {
            if (!connection.buffered() && !wait_readable(connection.fd())) {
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
        respond_(target, connection);
    }

    Responder respond_;
    SSL_CTX* tls_;
    int listener_ = -1;
    int port_ = 0;
    Clock::time_point deadline_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> targets_;
    std::vector<Clock::time_point> hangups_;
    std::thread thread_;
};

inline std::optional<std::string> never_answer(const std::string&) { return std::nullopt; }

} // namespace quillon_test
