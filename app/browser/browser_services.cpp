// The page's services as they stand: preferences in memory for the visit, no network, and
// nothing taken from the address.

#include "app/browser/browser_services.hpp"

namespace app::browser {

std::unique_ptr<platform::PrefsStore> make_prefs_store() {
    return std::make_unique<platform::MemoryPrefsStore>();
}

std::unique_ptr<platform::WebClient> make_web_client() {
    return std::make_unique<platform::OfflineWebClient>();
}

std::vector<std::string> arguments_from_query(std::string_view /*query*/, std::string& error) {
    error.clear();
    return {};
}

} // namespace app::browser
