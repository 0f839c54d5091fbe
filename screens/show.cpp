#include "screens/show.hpp"

#include "platform/engine.hpp"
#include "platform/web_request.hpp"
#include "screens/review_status.hpp"

namespace game {

std::string Show::review_address() const {
    return review_scheme + "://" + review_host + kReviewStatusPath;
}

void Show::on_created() { start(Check()); }

platform::TimedSequence Show::Check() {
    // The handle lives in this sequence: when the scene goes before the answer, the sequence
    // ends and the handle cancels the request.
    const platform::WebRequestHandle request = engine().web_get(review_address());
    co_await *request;

    const platform::WebResponse& response = request->response();
    if (!response.ok) {
        engine().log("Error .. " + response.error);
        co_return;
    }
    engine().log("Found ... ==>" + response.body + "<==");
    longStringFromFile = response.body;

    const std::optional<std::string> status = review_status_line(longStringFromFile);
    if (!status) {
        co_return;
    }
    if (not_in_review(*status)) {
        In_Review = false;
        engine().log("not in review");
    } else {
        engine().log("in review");
        In_Review = true;
    }
}

} // namespace game
