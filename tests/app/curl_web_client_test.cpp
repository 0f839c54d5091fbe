// The real web client against tiny HTTP/1.1 servers of the test's own on 127.0.0.1 (plain, and
// TLS with a certificate authority made for the test run; see loopback_server.hpp): the URL
// rules, bodies and their size limit, error statuses, redirects, certificate checks, time
// limits, cancellation, and a client that goes while its request is out.
//
// These tests run a real worker thread against real sockets, so they wait for a request by
// polling it in small steps up to a bound; nothing else sleeps.
//
// This binary puts a curl_multi_perform of its own in front of libcurl's (see "A cancel between
// libcurl's steps" below): it passes every call through, and holds a worker only when a test
// asks it to.

#include "app/net/curl_web_client.hpp"
#include "tests/app/loopback_server.hpp"

#include "platform/web_request.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Holding a worker between libcurl's steps
// ---------------------------------------------------------------------------------------------

namespace {

/// What the test binary's curl_multi_perform does beyond passing the call on.
struct StepHold {
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false; ///< hold the next step that leaves a transfer running
    bool held = false;  ///< a worker is held just after such a step
    bool go_on = false; ///< the held worker may go on
};
StepHold g_step_hold;

} // namespace

/// libcurl's own, passed through; when a test has armed the hold, the first step after that
/// which leaves the transfer running keeps its worker right there, on its way back to the
/// client's loop, until the test lets it go on (or 5 s pass).
extern "C" CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    using Perform = CURLMcode (*)(CURLM*, int*);
    static const auto real = reinterpret_cast<Perform>(::dlsym(RTLD_NEXT, "curl_multi_perform"));
    if (real == nullptr) {
        std::fputs("curl_web_client_test: libcurl's curl_multi_perform not found\n", stderr);
        std::abort();
    }
    const CURLMcode code = real(multi, running);
    std::unique_lock<std::mutex> lock(g_step_hold.mutex);
    if (g_step_hold.armed && code == CURLM_OK && *running > 0) {
        g_step_hold.armed = false;
        g_step_hold.held = true;
        g_step_hold.changed.notify_all();
        g_step_hold.changed.wait_for(lock, std::chrono::seconds(5),
                                     [] { return g_step_hold.go_on; });
        g_step_hold.held = false;
    }
    return code;
}

namespace {

using app::CurlWebClient;
using app::CurlWebSettings;
using app::kMaxBodyBytes;
using platform::WebRequest;
using quillon_test::chunked;
using quillon_test::Clock;
using quillon_test::never_answer;
using quillon_test::redirect;
using quillon_test::reply;
using quillon_test::seconds_since;
using quillon_test::TestAuthority;
using quillon_test::TestServer;
using quillon_test::TlsContext;
using quillon_test::wait_until;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace std::chrono_literals;
using namespace std::string_literals;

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

// libcurl takes a response header line of up to CURL_MAX_HTTP_HEADER (100 KiB) and ends the
// transfer with "Out of memory" past it: the error says what the server did.
TEST(CurlWebClient, AHeaderTooLongForLibcurlIsReportedAsSuch) {
    const std::string long_header = "X-Padding: " + std::string(200 * 1024, 'a') + "\r\n";
    struct Case {
        const char* name;
        std::string response;
    };
    const Case cases[] = {
        {"one 200 KiB header", reply(200, "OK", "1", long_header)},
        {"a 200 KiB status line", "HTTP/1.1 200 " + std::string(200 * 1024, 'K') + "\r\n\r\n1"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TestServer server([&](const std::string&) { return row.response; });
        const platform::WebResponse response = fetch(server.url("/status"));
        EXPECT_FALSE(response.ok);
        EXPECT_EQ(response.error, "the response has a header line longer than libcurl takes (100 KiB)");
        EXPECT_EQ(response.body, "");
    }
    // Up to the limit, a long header is just a header.
    TestServer fine([&](const std::string&) {
        return reply(200, "OK", "1", "X-Padding: " + std::string(90 * 1024, 'a') + "\r\n");
    });
    const platform::WebResponse response = fetch(fine.url("/status"));
    EXPECT_TRUE(response.ok) << response.error;
    EXPECT_EQ(response.body, "1");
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
        // libcurl keeps its clock in whole milliseconds and may fire a limit a fraction of
        // one early.
        EXPECT_GE(elapsed, row.at_least - 0.005);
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

TEST(CurlWebClient, TheClientGoesByCancellingEveryRequestAndJoiningItsWorkers) {
    TestServer silent(never_answer);
    TestAuthority authority;
    const TlsContext tls = authority.server_for("IP:127.0.0.1");
    TestServer silent_tls(never_answer, tls.get());
    CurlWebSettings settings;
    settings.extra_ca_pem = authority.pem();
    auto client = std::make_unique<CurlWebClient>(settings);
    const std::shared_ptr<WebRequest> plain = client->get(silent.url("/slow"));
    const std::shared_ptr<WebRequest> secure = client->get(silent_tls.url("/slow"));
    ASSERT_TRUE(wait_until([&] { return silent.targets().size() + silent_tls.targets().size() == 2; }))
        << "both requests reach their hung servers";

    const auto start = Clock::now();
    client.reset();
    EXPECT_LT(seconds_since(start), 0.5) << "a hung server does not hold up the way out";
    for (const auto& request : {plain, secure}) {
        ASSERT_TRUE(request->ready()) << "finished before the client is gone";
        EXPECT_EQ(request->response().error, "cancelled");
    }
}

// ---------------------------------------------------------------------------------------------
// A cancel between libcurl's steps
// ---------------------------------------------------------------------------------------------

// The worker looks at the cancel flag between libcurl's steps, so a cancel can reach it after
// libcurl's own progress callback last looked: the worker then takes away a transfer that
// libcurl still has going, and libcurl winds it down by calling back into the client (its
// progress callback, its error buffer). Whatever those point at must still be there. On a
// machine this comes once in a few thousand quick exits (the game drops its request as it
// ends); holding the worker just after a step makes it come every time. What went wrong here
// was a crash inside libcurl's clean-up, so the cases run in a child process that must exit 0.

void cancel_between_steps() {
    TestAuthority authority;
    const TlsContext tls = authority.server_for("IP:127.0.0.1");
    TestServer silent(never_answer);
    TestServer silent_tls(never_answer, tls.get());
    struct Case {
        const char* name;
        const TestServer& server;
        bool after_the_request; // held once the server has the request, else on the first step
    };
    const Case cases[] = {
        {"https, still connecting", silent_tls, false},
        {"https, waiting for the answer", silent_tls, true},
        {"http, still connecting", silent, false},
        {"http, waiting for the answer", silent, true},
    };
    for (const Case& row : cases) {
        std::fprintf(stderr, "case: %s\n", row.name); // a crash names its case
        SCOPED_TRACE(row.name);
        const std::size_t asked_before = row.server.targets().size();
        CurlWebClient client(trusting(authority));
        {
            const std::lock_guard<std::mutex> lock(g_step_hold.mutex);
            g_step_hold.armed = !row.after_the_request;
            g_step_hold.go_on = false;
        }
        const std::shared_ptr<WebRequest> request = client.get(row.server.url("/slow"));
        if (row.after_the_request) {
            ASSERT_TRUE(wait_until([&] { return row.server.targets().size() > asked_before; }))
                << "the request reaches the server";
            const std::lock_guard<std::mutex> lock(g_step_hold.mutex);
            g_step_hold.armed = true;
        }
        {
            std::unique_lock<std::mutex> lock(g_step_hold.mutex);
            ASSERT_TRUE(g_step_hold.changed.wait_for(lock, 5s, [] { return g_step_hold.held; }))
                << "a step left the transfer running";
        }
        const auto start = Clock::now();
        request->cancel();
        {
            const std::lock_guard<std::mutex> lock(g_step_hold.mutex);
            g_step_hold.go_on = true;
        }
        g_step_hold.changed.notify_all();
        ASSERT_TRUE(wait_ready(*request, 1s));
        EXPECT_LT(seconds_since(start), 0.5);
        EXPECT_FALSE(request->response().ok);
        EXPECT_EQ(request->response().error, "cancelled");
    }
}

TEST(CurlWebClientCancel, ACancelBetweenLibcurlsStepsLeavesItNothingGoneToCallBackInto) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the child runs worker and server threads
    EXPECT_EXIT(
        {
            cancel_between_steps();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
