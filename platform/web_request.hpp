#pragma once
// Web requests for the game's timed sequences. A GET runs in the background (a worker thread in
// the real client); its result is handed over through the request object, which a sequence
// awaits like a wait: `co_await *request;` resumes it, on the main thread and in a frame, once
// the request is done. Dropping the last reference to a request cancels it, so a sequence that
// ends with its scene takes its request with it, and nothing ever waits for one at exit.

#include "platform/timed_sequence.hpp"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

struct WebResponse {
    bool ok = false;   ///< a 200 with its whole body
    long status = 0;   ///< HTTP status, 0 when none came
    std::string body;  ///< the body (text) when ok
    std::string error; ///< short, single-line description when not ok
};

/// One request, shared by the client's worker and the sequence that waits for it.
class WebRequest final : public WaitCondition {
public:
    explicit WebRequest(std::string url) : url_(std::move(url)) {}

    const std::string& url() const { return url_; }
    /// Done (successfully or not). Safe on any thread.
    bool ready() const override { return done_.load(std::memory_order_acquire); }
    /// The outcome; only once ready().
    const WebResponse& response() const { return response_; }

    /// Called once by the client, from any thread, when the request has finished.
    void finish(WebResponse response) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            response_ = std::move(response);
        }
        done_.store(true, std::memory_order_release);
    }
    /// Asks the client to give up; the request may still finish (its result then goes unread).
    void cancel() { cancelled_.store(true, std::memory_order_release); }
    bool cancelled() const { return cancelled_.load(std::memory_order_acquire); }

private:
    std::string url_;
    std::atomic<bool> done_{false};
    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;
    WebResponse response_;
};

/// Cancels its request when the last holder lets go (the sequence's frame, at its end).
struct WebRequestHandle {
    std::shared_ptr<WebRequest> request;

    WebRequestHandle() = default;
    explicit WebRequestHandle(std::shared_ptr<WebRequest> r) : request(std::move(r)) {}
    WebRequestHandle(WebRequestHandle&&) = default;
    WebRequestHandle& operator=(WebRequestHandle&&) = default;
    WebRequestHandle(const WebRequestHandle&) = delete;
    WebRequestHandle& operator=(const WebRequestHandle&) = delete;
    ~WebRequestHandle() {
        if (request && !request->ready()) {
            request->cancel();
        }
    }
    WebRequest& operator*() const { return *request; }
    WebRequest* operator->() const { return request.get(); }
};

class WebClient {
public:
    virtual ~WebClient() = default;
    /// Starts a GET of `url` and returns at once.
    virtual std::shared_ptr<WebRequest> get(const std::string& url) = 0;
};

/// The client of a machine without network: every request fails at once.
class OfflineWebClient final : public WebClient {
public:
    std::shared_ptr<WebRequest> get(const std::string& url) override {
        auto r = std::make_shared<WebRequest>(url);
        r->finish({false, 0, {}, "no network: this run has no web client"});
        return r;
    }
};

} // namespace platform
