// Fuzz target: the settings reader. On any text it must not crash, and every value it lets
// through, from the file or its default, must pass the check of its kind: a value the game puts
// into a link, a share text or a web address never skips validation.

#include "app/game/settings_file.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const app::SettingsResult r = app::parse_settings(text);
    const scenes::GameSettings& s = r.settings;
    const bool scheme_ok =
        s.review_scheme == "https" || (s.review_scheme == "http" && app::loopback_host(s.review_host));
    if (!app::valid_ad_game_id(s.ad_game_id) || !app::valid_rate_app_id(s.rate_app_id) ||
        !app::valid_host(s.review_host) || !app::valid_store_link(s.store_link) || !scheme_ok) {
        std::abort();
    }
    return 0;
}
