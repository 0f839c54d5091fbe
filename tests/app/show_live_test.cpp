// Show's review-status check end to end: the real web client, on its worker thread, against a
// server of the test's own on 127.0.0.1 (loopback_server.hpp), in a scene the engine runs frame
// by frame. Each server behaviour must end in the log lines and the In_Review that Show promises,
// within the client's short time limits, and leaving the scene (or the engine going) while the
// server is silent must end the request at once, with nothing logged.
//
// Real time passes here only because a real socket and worker are involved: the engine ticks a
// fixed frame, with a millisecond's sleep between frames, until the expected lines arrive or a
// bound of a few seconds passes. Each case prints its wall time.

#include "app/net/curl_web_client.hpp"
#include "tests/app/loopback_server.hpp"

#include "platform/engine.hpp"
#include "platform/services.hpp"
#include "platform/web_request.hpp"
#include "screens/show.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using app::CurlWebClient;
using app::CurlWebSettings;
using game::Show;
using platform::Engine;
using platform::WebRequest;
using quillon_test::Clock;
using quillon_test::never_answer;
using quillon_test::redirect;
using quillon_test::reply;
using quillon_test::Route;
using quillon_test::seconds_since;
using quillon_test::TestAuthority;
using quillon_test::TestServer;
using quillon_test::TlsContext;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Matcher;
using ::testing::StartsWith;
using namespace std::chrono_literals;

using platform::kFrame; // seconds per test frame
constexpr int kShowScene = 0;
constexpr int kOtherScene = 1;

constexpr auto kConnectLimit = 1000ms; // the client's limits in this file: short on purpose
constexpr auto kTotalLimit = 2000ms;
constexpr double kTotalLimitSeconds = 2.0;
constexpr auto kCaseLimit = 4s; // longest a case waits for its log lines
constexpr auto kSettle = 50ms;  // ticking on after them, for any line that should not come
constexpr double kQuick = 0.8;  // seconds: an answer that needs no time limit comes before this
constexpr double kPrompt = 0.2; // seconds: destroying an engine with a request out

constexpr std::size_t kHugeBody = 100u * 1024u * 1024u; // bytes the endless server offers at most
constexpr std::size_t kHugeBodyPiece = 64u * 1024u;
constexpr long kMemoryGrowthLimitKib = 20 * 1024;

// ---------------------------------------------------------------------------------------------
// The scene
// ---------------------------------------------------------------------------------------------

/// Log lines into a vector the test owns.
class CapturingLog final : public platform::LogSink {
public:
    explicit CapturingLog(std::vector<std::string>& lines) : lines_(&lines) {}
    void write(std::string_view line) override { lines_->emplace_back(line); }

private:
    std::vector<std::string>* lines_;
};

/// The real client, keeping every request it started for the test to look at afterwards.
class WatchedClient final : public platform::WebClient {
public:
    WatchedClient(CurlWebSettings settings, std::vector<std::shared_ptr<WebRequest>>& requests)
        : client_(std::move(settings)), requests_(&requests) {}
    std::shared_ptr<WebRequest> get(const std::string& url) override {
        std::shared_ptr<WebRequest> request = client_.get(url);
        requests_->push_back(request);
        return request;
    }

private:
    CurlWebClient client_;
    std::vector<std::shared_ptr<WebRequest>>* requests_;
};

/// An engine with the real client and a scene whose one object has Show, pointed at
/// `scheme`://`host`; and a scene without it.
class LiveScene {
public:
    LiveScene(std::string scheme, std::string host, CurlWebSettings settings)
        : engine(std::make_unique<Engine>()) {
        engine->set_log_sink(std::make_unique<CapturingLog>(lines));
        engine->set_web_client(std::make_unique<WatchedClient>(std::move(settings), requests));
        engine->register_scene(kShowScene, "with Show", [scheme, host](Engine& e) {
            e.create_object("ReviewStatus").add_component<Show>(scheme, host);
        });
        engine->register_scene(kOtherScene, "without Show",
                               [](Engine& e) { e.create_object("Empty"); });
    }

    /// Requests `index` and runs the frame in which it takes effect.
    void load(int index) {
        engine->load_scene(index);
        engine->tick(kFrame);
    }

    /// Ticks a frame, then sleeps a millisecond, until `done` or `limit`; true when done.
    bool tick_until(const std::function<bool()>& done, Clock::duration limit,
                    const std::function<void()>& each_frame = {}) {
        const auto deadline = Clock::now() + limit;
        while (!done() && Clock::now() < deadline) {
            engine->tick(kFrame);
            if (each_frame) {
                each_frame();
            }
            std::this_thread::sleep_for(1ms);
        }
        return done();
    }
    void tick_for(Clock::duration duration) {
        tick_until([] { return false; }, duration);
    }

    /// Whether the one request is done and nobody but this test holds it: neither Show's check
    /// nor the client's worker.
    bool request_let_go() const {
        return requests.size() == 1 && requests[0]->ready() && requests[0].use_count() == 1;
    }

    // The log and the requests outlive the engine, which points at them.
    std::vector<std::string> lines;
    std::vector<std::shared_ptr<WebRequest>> requests;
    std::unique_ptr<Engine> engine;
};

CurlWebSettings short_limits(const TestAuthority& authority) {
    CurlWebSettings settings;
    settings.connect_timeout = kConnectLimit;
    settings.total_timeout = kTotalLimit;
    settings.extra_ca_pem = authority.pem(); // for the one case whose server speaks TLS
    return settings;
}

std::string host_of(const TestServer& server) {
    return "127.0.0.1:" + std::to_string(server.port());
}

// ---------------------------------------------------------------------------------------------
// What a case serves
// ---------------------------------------------------------------------------------------------

/// A port on 127.0.0.1 that is bound but not listening, so that a connection to it is refused.
/// Held while the object lives, so that nothing else takes the port meanwhile.
class RefusingPort {
public:
    RefusingPort() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        const bool bound =
            fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        EXPECT_TRUE(bound) << "cannot bind on 127.0.0.1";
        port_ = ntohs(address.sin_port);
    }
    ~RefusingPort() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

/// The address Show is given and what is behind it.
struct Site {
    std::string scheme = "http";
    std::string host;                                 // with its port
    std::vector<std::unique_ptr<TestServer>> servers; // the first is the one Show asks
    std::unique_ptr<RefusingPort> refusing;
};

Site serving(std::unique_ptr<TestServer> server, std::string scheme = "http") {
    Site site;
    site.scheme = std::move(scheme);
    site.host = host_of(*server);
    site.servers.push_back(std::move(server));
    return site;
}
/// Answers every request with a 200 and `body`.
Route ok_with(std::string body) {
    return [body = std::move(body)](const std::string&) { return reply(200, "OK", body); };
}

Site answering(Route route) { return serving(std::make_unique<TestServer>(std::move(route))); }
Site writing(TestServer::Responder respond) {
    return serving(std::make_unique<TestServer>(std::move(respond)));
}

/// A server (TLS when `tls` is set) whose answer sends the client to plain http on another host,
/// "localhost" rather than 127.0.0.1, where a second server would say "not in review".
Site redirecting_to_plain_http(SSL_CTX* tls) {
    auto elsewhere = std::make_unique<TestServer>(ok_with("1"));
    const std::string location = "http://localhost:" + std::to_string(elsewhere->port()) +
                                 Show::kReviewStatusPath;
    Site site = serving(
        std::make_unique<TestServer>([location](const std::string&) { return redirect(location); },
                                     tls),
        tls != nullptr ? "https" : "http");
    site.servers.push_back(std::move(elsewhere));
    return site;
}

Matcher<std::string> error_with(const char* part) {
    return AllOf(StartsWith("Error .. "), HasSubstr(part));
}

/// The resident set of this process in KiB, from /proc/self/status; -1 when it cannot be read.
long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

/// `line` with its line breaks shown, for the printed table.
std::string with_breaks_written(const std::string& line) {
    std::string out;
    for (const char c : line) {
        out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The cases
// ---------------------------------------------------------------------------------------------

class ShowLive : public ::testing::Test {
protected:
    ShowLive() { Show::In_Review = true; }
    ~ShowLive() override { Show::In_Review = true; }

    TestAuthority authority;
    TlsContext tls = authority.server_for("IP:127.0.0.1");
};

struct LiveCase {
    const char* name;
    std::function<Site()> serve;
    std::vector<Matcher<std::string>> log;
    std::optional<bool> in_review; // nullopt: the flag keeps the value it had
    double at_least = 0;           // seconds from the load to the last line
    double below = kQuick;         // seconds
    bool from_both_flags = true;   // false: only from false (cases that take the time limit)
    std::function<void(const Site&)> then = {}; // what the servers saw, when it matters
    bool watch_memory = false;
};

TEST_F(ShowLive, EachServerBehaviourEndsInItsLogLinesAndFlag) {
    std::atomic<std::size_t> streamed{0}; // bytes of the endless body the server got out

    const auto drip = [](const std::string&, const TestServer::Connection& out) {
        if (!out.write_all("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n")) {
            return;
        }
        for (int i = 0; i < 100 && out.write_all("1") && out.pause(300ms); ++i) {
        }
    };
    const auto endless = [&streamed](const std::string&, const TestServer::Connection& out) {
        if (!out.write_all(quillon_test::kChunkedHead)) {
            return;
        }
        const std::string piece = quillon_test::chunk(kHugeBodyPiece);
        for (std::size_t sent = 0; sent < kHugeBody; sent += kHugeBodyPiece) {
            if (!out.write_all(piece)) {
                return; // the client hung up
            }
            streamed += kHugeBodyPiece;
        }
        out.write_all("0\r\n\r\n");
    };
    const auto truncated = [](const std::string&, const TestServer::Connection& out) {
        out.write_all("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n" +
                      std::string(10, '1'));
    };
    const auto asked_once = [](const Site& site) {
        EXPECT_THAT(site.servers[0]->targets(), ElementsAre(Show::kReviewStatusPath));
    };
    const auto saw_the_client_go = [](const Site& site) {
        EXPECT_TRUE(quillon_test::wait_until([&] { return !site.servers[0]->hangups().empty(); },
                                             500ms))
            << "the client closes the connection at its limit";
    };
    const auto never_sent_elsewhere = [](const Site& site) {
        EXPECT_THAT(site.servers[0]->targets(), ElementsAre(Show::kReviewStatusPath));
        EXPECT_THAT(site.servers[1]->targets(), IsEmpty()) << "the redirect is not followed";
    };

    const LiveCase cases[] = {
        {"200 \"1\"", [] { return answering(ok_with("1")); },
         {"Found ... ==>1<==", "not in review"}, false, 0, kQuick, true, asked_once},
        {"200 \"0\"", [] { return answering(ok_with("0")); },
         {"Found ... ==>0<==", "in review"}, true},
        {"200 empty", [] { return answering(ok_with("")); },
         {"Found ... ==><=="}, std::nullopt},
        {"404 with body \"1\"",
         [] { return answering([](const std::string&) { return reply(404, "Not Found", "1"); }); },
         {"Error .. HTTP status 404"}, std::nullopt},
        {"500 with body \"1\"",
         [] {
             return answering(
                 [](const std::string&) { return reply(500, "Internal Server Error", "1"); });
         },
         {"Error .. HTTP status 500"}, std::nullopt},
        {"connection refused",
         [] {
             Site site;
             site.refusing = std::make_unique<RefusingPort>();
             site.host = "127.0.0.1:" + std::to_string(site.refusing->port());
             return site;
         },
         {error_with("connect")}, std::nullopt},
        {"accepts, never answers", [] { return answering(never_answer); },
         {error_with("timed out")}, std::nullopt, kTotalLimitSeconds - 0.1,
         kTotalLimitSeconds + 0.5, false, saw_the_client_go},
        {"slow drip, a byte every 300 ms", [&] { return writing(drip); },
         {error_with("timed out")}, std::nullopt, kTotalLimitSeconds - 0.1,
         kTotalLimitSeconds + 0.5, false, saw_the_client_go},
        {"302 to itself",
         [] { return answering([](const std::string& target) { return redirect(target); }); },
         {error_with("redirect refused")}, std::nullopt, 0, kQuick, true, asked_once},
        {"302 from http to plain http elsewhere", [] { return redirecting_to_plain_http(nullptr); },
         {error_with("redirect refused")}, std::nullopt, 0, kQuick, true, never_sent_elsewhere},
        {"302 from https to plain http elsewhere",
         [&] { return redirecting_to_plain_http(tls.get()); },
         {error_with("redirect refused: only https is followed")}, std::nullopt, 0, kQuick, true,
         never_sent_elsewhere},
        {"100 MB chunked body", [&] { return writing(endless); }, {error_with("too large")},
         std::nullopt, 0, kQuick, true,
         [&streamed](const Site&) {
             EXPECT_LT(streamed.load(), kHugeBody) << "the client hangs up long before the end";
         },
         true},
        {"Content-Length 100, 10 bytes sent, closed", [&] { return writing(truncated); },
         {error_with("transfer closed")}, std::nullopt},
    };

    std::ostringstream table;
    table << std::boolalpha << "\n  case | In_Review before -> after | log lines | wall time\n";
    for (const LiveCase& row : cases) {
        const std::vector<bool> starts =
            row.from_both_flags ? std::vector<bool>{true, false} : std::vector<bool>{false};
        for (const bool before : starts) {
            SCOPED_TRACE(std::string(row.name) + (before ? ", flag was true" : ", flag was false"));
            streamed = 0;
            const Site site = row.serve();
            Show::In_Review = before;
            LiveScene live(site.scheme, site.host, short_limits(authority));

            const long rss_before = resident_kib();
            long rss_peak = rss_before;
            const auto sample = [&] {
                if (row.watch_memory) {
                    rss_peak = std::max(rss_peak, resident_kib());
                }
            };
            const auto start = Clock::now();
            live.load(kShowScene);
            const bool arrived = live.tick_until(
                [&] { return live.lines.size() >= row.log.size(); }, kCaseLimit, sample);
            const double seconds = seconds_since(start);
            live.tick_for(kSettle);
            const long rss_after = resident_kib();

            EXPECT_TRUE(arrived) << "no outcome within " << kCaseLimit.count() << " s";
            EXPECT_THAT(live.lines, ElementsAreArray(row.log));
            EXPECT_EQ(Show::In_Review, row.in_review.value_or(before));
            EXPECT_GE(seconds, row.at_least);
            EXPECT_LT(seconds, row.below);
            ASSERT_EQ(live.requests.size(), 1u) << "one request per creation, no retry";
            EXPECT_TRUE(live.requests[0]->ready());
            if (!live.requests[0]->response().ok) {
                EXPECT_EQ(live.requests[0]->response().body, "") << "a failed answer keeps no body";
            }
            if (row.then) {
                row.then(site);
            }

            table << "  " << row.name << " | " << before << " -> " << Show::In_Review << " |";
            for (const std::string& line : live.lines) {
                table << " [" << with_breaks_written(line) << "]";
            }
            table << " | " << std::fixed << std::setprecision(0) << seconds * 1000.0 << " ms";
            if (row.watch_memory) {
                EXPECT_GE(rss_before, 0) << "/proc/self/status has no VmRSS";
                EXPECT_LT(rss_peak - rss_before, kMemoryGrowthLimitKib);
                EXPECT_LT(rss_after - rss_before, kMemoryGrowthLimitKib);
                table << " | VmRSS " << rss_before << " KiB, peak +" << rss_peak - rss_before
                      << " KiB, after +" << rss_after - rss_before << " KiB; server got out "
                      << streamed.load() / 1024 << " KiB";
            }
            table << "\n";
        }
    }
    std::cout << table.str() << std::flush;
}

TEST_F(ShowLive, LeavingTheSceneWhileTheServerIsSilentCancelsTheRequestAtOnce) {
    TestServer silent(never_answer);
    Show::In_Review = false;
    LiveScene live("http", host_of(silent), short_limits(authority));
    live.load(kShowScene);
    ASSERT_TRUE(live.tick_until([&] { return !silent.targets().empty(); }, 1s))
        << "the request reaches the server";
    ASSERT_THAT(silent.hangups(), IsEmpty());

    live.load(kOtherScene);
    const auto left = Clock::now();
    ASSERT_TRUE(live.tick_until(
        [&] { return !silent.hangups().empty() && live.request_let_go(); }, 1s))
        << "the worker ends and closes its connection";
    const double closed_after =
        std::chrono::duration<double>(silent.hangups().front() - left).count();
    EXPECT_LT(closed_after, 1.0);
    EXPECT_EQ(live.requests[0]->response().error, "cancelled");

    live.tick_for(100ms);
    EXPECT_THAT(live.lines, IsEmpty()) << "a cancelled check logs nothing";
    EXPECT_FALSE(Show::In_Review);
    EXPECT_EQ(live.requests.size(), 1u);

    const auto destroying = Clock::now();
    live.engine.reset();
    const double destroyed_in = seconds_since(destroying);
    EXPECT_LT(destroyed_in, kPrompt);
    std::cout << "  scene change with the server silent: connection closed "
              << std::setprecision(0) << std::fixed << closed_after * 1000.0
              << " ms after the load; engine destroyed in " << destroyed_in * 1000.0 << " ms\n";
}

TEST_F(ShowLive, DestroyingTheEngineWhileTheServerIsSilentReturnsAtOnceAndEndsTheRequest) {
    TestServer silent(never_answer);
    LiveScene live("http", host_of(silent), short_limits(authority));
    live.load(kShowScene);
    ASSERT_TRUE(live.tick_until([&] { return !silent.targets().empty(); }, 1s))
        << "the request reaches the server";

    const auto destroying = Clock::now();
    live.engine.reset();
    const double destroyed_in = seconds_since(destroying);
    EXPECT_LT(destroyed_in, kPrompt) << "nothing waits for the worker";

    ASSERT_TRUE(quillon_test::wait_until(
        [&] { return !silent.hangups().empty() && live.request_let_go(); }, 1s))
        << "the worker ends and closes its connection";
    const double closed_after =
        std::chrono::duration<double>(silent.hangups().front() - destroying).count();
    EXPECT_LT(closed_after, 1.0);
    EXPECT_EQ(live.requests[0]->response().error, "cancelled");
    EXPECT_THAT(live.lines, IsEmpty());
    EXPECT_TRUE(Show::In_Review);
    std::cout << "  engine destroyed with the server silent: in " << std::setprecision(0)
              << std::fixed << destroyed_in * 1000.0 << " ms; connection closed "
              << closed_after * 1000.0 << " ms after\n";
}

} // namespace
