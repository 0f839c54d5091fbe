// The review-status check of Show: one request per creation, its outcome in the log and in
// In_Review, resumption only in a later frame, and the end of the check (and of its request)
// with its scene. The web is a fake that answers when the test says so.

#include "tests/platform/probe.hpp"

#include "platform/engine.hpp"
#include "platform/journal.hpp"
#include "platform/web_request.hpp"
#include "screens/show.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using game::Show;
using platform::EffectKind;
using platform::Engine;
using platform::WebRequest;
using platform::WebResponse;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using platform::kFrame; // seconds per test frame
// Indices under which the fixture registers its two scenes. The second one creates no Show, so
// loading it ends a running check without starting another.
constexpr int kShowScene = 0;
constexpr int kOtherScene = 1;

// Read before any test runs: In_Review's value at program start.
const bool kInReviewAtProgramStart = Show::In_Review;

// A successful answer: status 200 and empty error text, so a test supplies only the body.
WebResponse found(std::string body) { return {true, 200, std::move(body), {}}; }
// An unsuccessful answer. Status 0 stands for a request that got no HTTP response at all. The body
// is empty unless given; the 404 row passes "1", which would clear the flag if a failed answer's
// body were read.
WebResponse failed(long status, std::string error, std::string body = {}) {
    return {false, status, std::move(body), std::move(error)};
}

/// Records every request and answers one only when the test calls answer().
class FakeWeb final : public platform::WebClient {
public:
    // The list keeps the same shared request that the caller receives, so a test can finish it
    // later or ask whether it was cancelled. `answer_at_once` is copied into the request and stays
    // set, so it would answer later requests too.
    std::shared_ptr<WebRequest> get(const std::string& url) override {
        auto request = std::make_shared<WebRequest>(url);
        requests.push_back(request);
        if (answer_at_once) {
            request->finish(*answer_at_once);
        }
        return request;
    }

    /// Finishes the latest request with `response`.
    void answer(WebResponse response) { requests.back()->finish(std::move(response)); }

    // Empty until the first get(), so answer() needs a request to have been made: back() on an
    // empty vector is undefined behaviour.
    std::vector<std::shared_ptr<WebRequest>> requests; // every request, in the order made
    std::optional<WebResponse> answer_at_once;          // when set, get() finishes at once
};

// Runs Show in a real engine against the fake web. A test loads a scene, which makes the request,
// then answers it and ticks, and finally reads the log and the static flag.
class ShowCheck : public ::testing::Test {
protected:
    ShowCheck() {
        auto fake = std::make_unique<FakeWeb>();
        // Taken before the move below, which hands ownership to the engine and leaves `fake` null.
        web = fake.get();
        s.engine.set_web_client(std::move(fake));
        // The builder captures `this`, so `scheme` and `host` are read when the scene loads and
        // not here. A test may change them up to its load() call.
        s.engine.register_scene(kShowScene, "with Show", [this](Engine& e) {
            e.create_object("ReviewStatus").add_component<Show>(scheme, host);
        });
        s.engine.register_scene(kOtherScene, "without Show",
                                [](Engine& e) { e.create_object("Empty"); });
        // The flag is static and outlives each fixture; without this reset a test would start with
        // whatever the previous one left.
        Show::In_Review = true;
    }

    /// Requests `index` and runs the frame in which it takes effect.
    void load(int index) {
        s.engine.load_scene(index);
        s.engine.tick(kFrame);
    }

    // Declared before `s`, so these strings are destroyed after the engine whose scene builder
    // refers to them.
    std::string scheme = "https";
    std::string host = "status.example.com";
    quillon_test::Scene s;
    FakeWeb* web = nullptr; // owned by the engine
};

// Checks the copy and not the flag itself, which the fixture overwrites: a direct read would
// depend on which tests had already run.
TEST(ShowFlag, InReviewAtProgramStart) { EXPECT_TRUE(kInReviewAtProgramStart); }

TEST_F(ShowCheck, CreationMakesOneRequestAndTheAnswerIsLoggedInOrder) {
    load(kShowScene);
    ASSERT_EQ(web->requests.size(), 1u);
    EXPECT_EQ(web->requests[0]->url(),
              "https://status.example.com/GrembleSchoolAndroid/config.php");
    s.engine.run_for(1.0);
    EXPECT_THAT(s.log_lines(), IsEmpty()) << "nothing is logged before the answer";

    web->answer(found("1\r\n"));
    s.engine.tick(kFrame);
    // The body is logged whole, line break included, although the status taken from it is just
    // "1".
    EXPECT_THAT(s.log_lines(), ElementsAre("Found ... ==>1\r\n<==", "not in review"));
    EXPECT_FALSE(Show::In_Review);

    s.engine.run_for(5.0);
    EXPECT_EQ(web->requests.size(), 1u) << "no retry and no refresh";
    EXPECT_THAT(s.journal.of(EffectKind::WebRequested),
                ElementsAre("web https://status.example.com/GrembleSchoolAndroid/config.php"));
    EXPECT_EQ(s.log_lines().size(), 2u);
}

TEST_F(ShowCheck, AddressIsSchemeAndHostFromTheSettingsAndTheFixedPath) {
    scheme = "http";
    host = "127.0.0.1:8080";
    load(kShowScene);
    ASSERT_EQ(web->requests.size(), 1u);
    EXPECT_EQ(web->requests[0]->url(), "http://127.0.0.1:8080/GrembleSchoolAndroid/config.php");
}

TEST_F(ShowCheck, AnAnswerAlreadyThereIsReadOnlyInTheNextFrame) {
    // Must be set before load(), because the request is made during the load frame.
    web->answer_at_once = found("1");
    load(kShowScene);
    const double load_time = s.engine.time();
    EXPECT_THAT(s.log_lines(), IsEmpty());
    EXPECT_TRUE(Show::In_Review);

    s.engine.tick(kFrame);
    const double next_time = s.engine.time();
    // Kind and engine time of each request and log line, in journal order. Other effects are left
    // out so that they cannot disturb the comparison.
    std::vector<std::pair<EffectKind, double>> order;
    for (const platform::Effect& e : s.journal.effects()) {
        if (e.kind == EffectKind::WebRequested || e.kind == EffectKind::LogLine) {
            order.emplace_back(e.kind, e.time);
        }
    }
    // Exact comparison of the times is sound here, since both sides come from the engine's own
    // clock. Equal times on the two log lines show that they belong to one frame.
    EXPECT_THAT(order, ElementsAre(std::pair{EffectKind::WebRequested, load_time},
                                   std::pair{EffectKind::LogLine, next_time},
                                   std::pair{EffectKind::LogLine, next_time}));
    EXPECT_FALSE(Show::In_Review);
}

// What each answer does to In_Review and the log. nullopt: the flag keeps whatever it had; each
// row runs from both starting values so that "set" and "kept" cannot be confused.
struct AnswerCase {
    const char* name;
    WebResponse response;
    std::optional<bool> in_review;
    // The exact lines expected: the body and a verdict when a status was found, the body alone
    // when there was none, the error alone when the request failed.
    std::vector<std::string> log;
};

// In "0\r\n1" the status is "0", so the flag becomes true despite the later 1. In "#1\n\n//1\r\n"
// both ones sit in comments, so no status remains and the flag is kept.
const AnswerCase kAnswerCases[] = {
    {"a single 1", found("1"), false, {"Found ... ==>1<==", "not in review"}},
    {"1 and LF", found("1\n"), false, {"Found ... ==>1\n<==", "not in review"}},
    {"1 and CR LF", found("1\r\n"), false, {"Found ... ==>1\r\n<==", "not in review"}},
    {"comments and blanks before the 1",
     found("# review flag\r\n// 1 = live\r\n\r\n\n1\r\n"),
     false,
     {"Found ... ==># review flag\r\n// 1 = live\r\n\r\n\n1\r\n<==", "not in review"}},
    {"lines after the status are ignored", found("1\n0\nreview"), false,
     {"Found ... ==>1\n0\nreview<==", "not in review"}},
    {"space before the 1", found(" 1"), true, {"Found ... ==> 1<==", "in review"}},
    {"space after the 1", found("1 \n"), true, {"Found ... ==>1 \n<==", "in review"}},
    {"a 0", found("0"), true, {"Found ... ==>0<==", "in review"}},
    {"a word", found("live\r\n"), true, {"Found ... ==>live\r\n<==", "in review"}},
    {"a 1 after the status line", found("0\r\n1"), true, {"Found ... ==>0\r\n1<==", "in review"}},
    {"empty body", found(""), std::nullopt, {"Found ... ==><=="}},
    {"only comments and blank lines", found("#1\n\n//1\r\n"), std::nullopt,
     {"Found ... ==>#1\n\n//1\r\n<=="}},
    {"an error status, its page unread", failed(404, "HTTP status 404", "1"), std::nullopt,
     {"Error .. HTTP status 404"}},
    {"no network", failed(0, "Could not connect to server"), std::nullopt,
     {"Error .. Could not connect to server"}},
    {"a 200 whose body broke the limit", failed(200, "response body too large (over 65536 bytes)"),
     std::nullopt, {"Error .. response body too large (over 65536 bytes)"}},
};

TEST_F(ShowCheck, EachAnswerSetsTheFlagAndLogsAsItSays) {
    for (const AnswerCase& row : kAnswerCases) {
        for (const bool before : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (before ? ", flag was true" : ", flag was false"));
            Show::In_Review = before;
            // The rows share one engine, so the previous row's lines must go before the log is
            // compared.
            s.journal.clear();
            // Loading the scene again creates a fresh Show and so a fresh request, which is the
            // one answer() finishes.
            load(kShowScene);
            web->answer(row.response);
            s.engine.run_for(0.5);

            // For a nullopt row this expects the starting value, so a check that always wrote true
            // would fail on the pass that starts from false.
            EXPECT_EQ(Show::In_Review, row.in_review.value_or(before));
            EXPECT_THAT(s.log_lines(), ElementsAreArray(row.log));
        }
    }
}

TEST_F(ShowCheck, LeavingTheSceneBeforeTheAnswerEndsTheCheckAndCancelsItsRequest) {
    Show::In_Review = true;
    load(kShowScene);
    ASSERT_EQ(web->requests.size(), 1u);
    const std::shared_ptr<WebRequest> request = web->requests[0];
    EXPECT_FALSE(request->cancelled());

    load(kOtherScene);
    EXPECT_TRUE(request->cancelled());

    // The body is "1" because it would turn the flag false if it were read; any other status would
    // leave it true and prove nothing.
    web->answer(found("1")); // a late answer goes unread
    s.engine.run_for(1.0);
    EXPECT_THAT(s.log_lines(), IsEmpty());
    EXPECT_TRUE(Show::In_Review);
    EXPECT_EQ(web->requests.size(), 1u);
}

TEST_F(ShowCheck, LoadingTheSceneAgainMakesANewRequestWhoseResultReplacesTheOld) {
    load(kShowScene);
    web->answer(found("1"));
    s.engine.tick(kFrame);
    ASSERT_FALSE(Show::In_Review);

    load(kOtherScene);
    EXPECT_FALSE(Show::In_Review) << "the flag is kept across scene loads";
    load(kShowScene);
    ASSERT_EQ(web->requests.size(), 2u);
    EXPECT_NE(web->requests[1], web->requests[0]);
    EXPECT_FALSE(web->requests[1]->ready()) << "the old answer is not reused";

    // The opposite of the first answer, so the flag has to change back to true for the new result
    // to show.
    web->answer(found("0"));
    s.engine.tick(kFrame);
    EXPECT_TRUE(Show::In_Review);
    // The journal is not cleared between the loads, so it holds both checks in order.
    EXPECT_THAT(s.log_lines(),
                ElementsAre("Found ... ==>1<==", "not in review",
                            "Found ... ==>0<==", "in review"));
}

} // namespace
