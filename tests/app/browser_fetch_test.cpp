// The page's web client over a fake browser: each answer finishes its request as the native
// client would, the native client's URL rules and limits hold, a request given up is aborted on
// the next poll, and dropping the client aborts every fetch still out.

#include "app/net/fetch_web_client.hpp"
#include "app/net/curl_web_client.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using app::browser::FetchAnswer;
using app::browser::FetchTransport;
using app::browser::FetchWebClient;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

/// What the fake browser was asked; kept by the test, so it outlives the client.
struct Browser {
    // One call of start() as the client made it. The callback is kept with it, so a test can
    // answer whenever it likes, even after the client has gone.
    struct Fetch {
        std::uint64_t id;
        std::string url;
        std::chrono::milliseconds limit;
        FetchTransport::Answer answer;
    };
    std::vector<Fetch> fetches;
    std::vector<std::uint64_t> aborted;
    /// Answered inside start(), as a browser may for a URL it cannot even open.
    std::optional<FetchAnswer> answer_at_once;
    /// Answered inside abort(), as a browser may for a request it is told to end.
    bool answer_on_abort = false;
};

// The client owns its transport and destroys it, so this class keeps only a reference and writes
// everything into the test's Browser, which must live longer.
class FakeTransport final : public FetchTransport {
public:
    explicit FakeTransport(Browser& browser) : browser_(browser) {}
    std::uint64_t start(const std::string& url, std::chrono::milliseconds limit,
                        Answer answer) override {
        // Ids count from 1 in the order of the fetches, so fetch id is found at index id - 1;
        // abort() relies on this, and so do the expected lists of aborted ids.
        const std::uint64_t id = browser_.fetches.size() + 1;
        // The callback is copied into the record, not moved, because it may be called just below.
        browser_.fetches.push_back({id, url, limit, answer});
        // The answer then reaches the client before start() has returned the id, so the client
        // cannot count on knowing the id by the time it is answered.
        if (browser_.answer_at_once) {
            answer(*browser_.answer_at_once);
        }
        return id;
    }
    void abort(std::uint64_t id) override {
        browser_.aborted.push_back(id);
        if (browser_.answer_on_abort) {
            // Status 0 without a timeout is the same answer as a failed fetch, so a client still
            // listening would report that instead of "cancelled".
            browser_.fetches[static_cast<std::size_t>(id - 1)].answer({0, false, ""});
        }
    }

private:
    Browser& browser_;
};

std::unique_ptr<FetchWebClient> client(Browser& browser, std::chrono::milliseconds limit = 10s) {
    return std::make_unique<FetchWebClient>(std::make_unique<FakeTransport>(browser), limit);
}

constexpr const char* kUrl = "https://status.gremble-school.net/GrembleSchoolAndroid/config.php";

TEST(BrowserFetch, EachAnswerFinishesItsRequestAsTheNativeClientWould) {
    struct Row {
        const char* name;
        FetchAnswer answer;
        bool ok;
        long status;
        const char* text; // the body when ok, else a part of the error
    };
    // Exactly at the limit, which is still accepted; the next row adds one byte, 65537 in all, and
    // is refused although its status is 200.
    const std::string largest(app::kMaxBodyBytes, 'x');
    const Row rows[] = {
        {"a 200 with its body", {200, false, "1\r\n"}, true, 200, "1\r\n"},
        {"the largest body", {200, false, largest}, true, 200, ""},
        {"a byte too many", {200, false, largest + "x"}, false, 200, "response body too large (over 65536 bytes)"},
        {"an error status", {404, false, "<html>"}, false, 404, "HTTP status 404"},
        {"another 2xx is no 200", {204, false, ""}, false, 204, "HTTP status 204"},
        {"no answer, or no CORS headers", {0, false, ""}, false, 0, "CORS"},
        {"the time limit", {0, true, ""}, false, 0, "timed out after 10000 ms"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new browser for each row, so the row's fetch is at index 0.
        Browser browser;
        auto web = client(browser);
        const auto request = web->get(kUrl);
        ASSERT_EQ(browser.fetches.size(), 1u);
        EXPECT_FALSE(request->ready()) << "the browser has not answered";
        // The answer alone finishes the request: no poll() comes between this call and the checks.
        browser.fetches[0].answer(row.answer);
        ASSERT_TRUE(request->ready());
        EXPECT_EQ(request->response().ok, row.ok);
        EXPECT_EQ(request->response().status, row.status);
        if (row.ok) {
            // Compared with the body that was sent, not with row.text, which is why the
            // largest-body row can leave its text empty.
            EXPECT_EQ(request->response().body, row.answer.body);
        } else {
            EXPECT_THAT(request->response().error, HasSubstr(row.text));
            // A refused answer passes on no part of its body, as the 404 row with "<html>" shows.
            EXPECT_EQ(request->response().body, "");
        }
        // A finished request no longer counts as open, whether it succeeded or failed.
        EXPECT_EQ(web->open(), 0u);
    }
}

TEST(BrowserFetch, TheNativeClientsUrlRulesHoldBeforeAnyFetch) {
    struct Row {
        const char* url;
        const char* refusal; // nullptr: fetched
    };
    const Row rows[] = {
        {kUrl, nullptr},
        {"HTTPS://Status.Gremble-School.net/", nullptr},
        {"http://127.0.0.1:8080/status", nullptr},
        {"http://localhost/status", nullptr},
        {"http://[::1]:8080/status", nullptr},
        {"http://[::2]:8080/status", "plain http is allowed only to this machine"},
        {"http://status.gremble-school.net/", "plain http is allowed only to this machine"},
        {"http://127.0.0.1.gremble-school.net/", "plain http is allowed only to this machine"},
        {"http://localhost.gremble-school.net/", "plain http is allowed only to this machine"},
        {"ftp://status.gremble-school.net/", "scheme \"ftp\" is not allowed"},
        {"https://status.example.com/config.php", "status.example.com is a placeholder host"},
        {"https://example.org:8443/", "placeholder"},
        {"https://review.invalid/", "placeholder"},
        {"http://localhost.test/", "placeholder"},
        {"https://notexample.com/", nullptr},
        {"javascript://x", "scheme \"javascript\" is not allowed"},
        {"status.gremble-school.net/config.php", "no scheme"},
        {"https:///config.php", "no host"},
        {"https://user@status.gremble-school.net/", "user name"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        Browser browser;
        auto web = client(browser);
        const auto request = web->get(row.url);
        if (row.refusal == nullptr) {
            EXPECT_EQ(browser.fetches.size(), 1u);
            EXPECT_FALSE(request->ready());
        } else {
            // A refused URL never reaches the browser, yet get() still returns a request: it is
            // already finished and carries the reason, so callers handle it like any failed fetch.
            EXPECT_THAT(browser.fetches, IsEmpty());
            ASSERT_TRUE(request->ready());
            EXPECT_FALSE(request->response().ok);
            EXPECT_THAT(request->response().error, HasSubstr(row.refusal));
        }
    }
}

TEST(BrowserFetch, TheWholeRequestHasTheNativeClientsTimeLimit) {
    Browser browser;
    // Each client is a temporary that ends with its statement; the limits can still be read below
    // because the record belongs to browser.
    client(browser)->get(kUrl);
    client(browser, 250ms)->get(kUrl);
    ASSERT_EQ(browser.fetches.size(), 2u);
    // The default of 10s arrives at the transport as 10000 ms.
    EXPECT_EQ(browser.fetches[0].limit, 10000ms);
    EXPECT_EQ(browser.fetches[1].limit, 250ms);
}

TEST(BrowserFetch, ARequestGivenUpIsAbortedOnTheNextPoll) {
    Browser browser;
    auto web = client(browser);
    std::shared_ptr<platform::WebRequest> kept_for_a_look;
    {
        platform::WebRequestHandle handle(web->get(kUrl));
        // This keeps the request object for reading only. Holding it does not count as wanting the
        // answer; the handle's end is what gives the request up.
        kept_for_a_look = handle.request;
        const platform::WebRequestHandle other(web->get(kUrl));
        // A poll while both handles are alive must leave their fetches running.
        web->poll();
        EXPECT_THAT(browser.aborted, IsEmpty()) << "both are still wanted";
    }
    web->poll();
    // Locals are destroyed in reverse, so the second handle went first, yet the aborts are
    // expected in the order the fetches began.
    EXPECT_THAT(browser.aborted, ElementsAre(1u, 2u));
    EXPECT_EQ(web->open(), 0u);
    ASSERT_TRUE(kept_for_a_look->ready());
    EXPECT_EQ(kept_for_a_look->response().error, "cancelled");
    // The browser may still answer a fetch it was told to end: nobody listens any more.
    browser.fetches[0].answer({200, false, "1"});
    EXPECT_EQ(kept_for_a_look->response().error, "cancelled");
}

TEST(BrowserFetch, DroppingTheClientAbortsEveryFetchStillOut) {
    Browser browser;
    auto web = client(browser);
    const auto answered = web->get(kUrl);
    const auto first = web->get(kUrl);
    const auto second = web->get(kUrl);
    // Answered before the client goes, so fetch 1 is no longer out and only 2 and 3 may be
    // aborted.
    browser.fetches[0].answer({200, false, "1"});
    web.reset();
    EXPECT_THAT(browser.aborted, ElementsAre(2u, 3u));
    // Whoever still holds a request after the client has ended finds it finished, not waiting for
    // ever.
    for (const auto& request : {first, second}) {
        ASSERT_TRUE(request->ready());
        EXPECT_EQ(request->response().error, "cancelled");
    }
    // Dropping the client leaves an answer that has already arrived as it was.
    EXPECT_TRUE(answered->response().ok);
    browser.fetches[1].answer({200, false, "1"}); // a late answer finds no client
    EXPECT_EQ(first->response().error, "cancelled");

    Browser answering;
    // From here each abort() calls back into the client while it is being destroyed. The requests
    // must still end as "cancelled", not with the failed-fetch error that the callback's status 0
    // would give.
    answering.answer_on_abort = true;
    auto other = client(answering);
    const auto third = other->get(kUrl);
    const auto fourth = other->get(kUrl);
    other.reset(); // each abort answers at once, while the client ends
    EXPECT_EQ(third->response().error, "cancelled");
    EXPECT_EQ(fourth->response().error, "cancelled");
}

TEST(BrowserFetch, AnAnswerThatComesAtOnceStillFinishesItsRequest) {
    Browser browser;
    // The answer comes inside start(), so the request must be ready as soon as get() returns, and
    // the client must not go on counting it as open once the id arrives.
    browser.answer_at_once = FetchAnswer{0, false, ""};
    auto web = client(browser);
    const auto request = web->get(kUrl);
    ASSERT_TRUE(request->ready());
    EXPECT_THAT(request->response().error, HasSubstr("no answer"));
    EXPECT_EQ(web->open(), 0u);
}

} // namespace
