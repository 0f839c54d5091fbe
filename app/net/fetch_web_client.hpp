#pragma once
// The page's web client: the review status over the browser's own requests, with no threads.
// The browser runs a fetch in the background and answers on the main thread, between frames;
// the answer finishes its request there, so a sequence waiting on it wakes on the next frame,
// as with the native client. The rules are the native client's where a page can keep them:
// https, or plain http to this machine only; a 200 with a body of at most kMaxBodyBytes; any
// other status an error naming it; one time limit on the whole request (a page cannot time
// the connection apart). The browser follows redirects itself and asks the host for leave to
// read its answer: a host that sends no CORS headers looks, to the page, like no answer at all.
//
// A request given up (its last handle dropped) is aborted on the client's next poll(); the
// page polls every kCancelPollMs. Dropping the client aborts every fetch still out, and each
// of their requests finishes as "cancelled".

#include "platform/web_request.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace app::browser {

/// How often the page looks for requests given up.
inline constexpr std::chrono::milliseconds kCancelPollMs{20};

/// What the browser said about one fetch.
struct FetchAnswer {
    unsigned status = 0;    ///< HTTP status; 0 when no answer came (network, CORS, timeout)
    bool timed_out = false; ///< the time limit ended it
    std::string body;
};

/// The browser's side of a fetch, behind a seam so that the client's bookkeeping runs anywhere.
class FetchTransport {
public:
    using Answer = std::function<void(FetchAnswer)>;
    virtual ~FetchTransport() = default;
    /// Starts a GET of `url` and returns its id (never 0); `answer` is called once, later, on
    /// the main thread, unless the fetch is aborted first.
    virtual std::uint64_t start(const std::string& url, std::chrono::milliseconds limit,
                                Answer answer) = 0;
    /// Ends fetch `id` now; its answer never comes.
    virtual void abort(std::uint64_t id) = 0;
};

/// Why the page may not fetch `url`, as the request's error text; nullopt when it may.
std::optional<std::string> page_url_refusal(std::string_view url);

class FetchWebClient final : public platform::WebClient {
public:
    /// `limit` is the time allowed for a whole request, as the native client's total limit.
    explicit FetchWebClient(std::unique_ptr<FetchTransport> transport,
                            std::chrono::milliseconds limit = std::chrono::milliseconds{10000});
    /// Aborts every fetch still out; their requests finish as "cancelled".
    ~FetchWebClient() override;
    FetchWebClient(const FetchWebClient&) = delete;
    FetchWebClient& operator=(const FetchWebClient&) = delete;

    /// Checks `url` and starts its fetch; a refused one gives a request already finished.
    std::shared_ptr<platform::WebRequest> get(const std::string& url) override;
    /// Aborts the fetches whose requests were given up; each finishes as "cancelled".
    void poll();
    /// Fetches still out.
    std::size_t open() const { return open_.size(); }

private:
    void answered(std::uint64_t id, FetchAnswer answer);

    std::unique_ptr<FetchTransport> transport_;
    std::chrono::milliseconds limit_;
    std::map<std::uint64_t, std::shared_ptr<platform::WebRequest>> open_;
    /// Answers reach the client through this; it goes with the client.
    std::shared_ptr<FetchWebClient*> self_;
};

} // namespace app::browser
