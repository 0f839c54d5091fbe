#pragma once
// The remote review status. Each time its object is created, `Show` fetches the review-status
// file from the game's server once and publishes what it says in the class-wide `In_Review`.
// The flag starts true and changes only when a fetch finds a status line, so a failed fetch, an
// empty file or a scene change before the answer (which ends `Check` and cancels its request)
// all leave the game counted as in review as it was.

#include "platform/component.hpp"
#include "platform/timed_sequence.hpp"

#include <string>
#include <utility>

namespace game {

class Show final : public platform::Component {
public:
    /// The game is in review: true from program start, then the result of the last check that
    /// found a status line. Read by anyone, written only by Show.
    inline static bool In_Review = true;

    /// Path of the review-status file on the game's server.
    static constexpr const char* kReviewStatusPath = "/GrembleSchoolAndroid/config.php";

    Show() = default;
    /// `scheme` ("https") and `host` (with an optional ":port") come from the game's settings.
    Show(std::string scheme, std::string host)
        : review_scheme(std::move(scheme)), review_host(std::move(host)) {}

    /// Scheme and host of the review-status address; set by the scene before the object starts.
    std::string review_scheme = "https";
    std::string review_host;

    /// scheme + "://" + host + the review-status path.
    std::string review_address() const;

protected:
    void on_created() override;

private:
    /// One check: GET the review-status file, log the outcome, update In_Review.
    platform::TimedSequence Check();

    std::string longStringFromFile; // the body of this object's last successful fetch
};

} // namespace game
