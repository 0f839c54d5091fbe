// quillon-review.so: the review-status client, the libcurl web client as a module, loaded only
// by runs whose settings name a real review host.

#include "app/launcher/module_entries.hpp"
#include "app/game/options.hpp"

extern "C" const char* quillon_module_version() { return app::kVersion; }

extern "C" platform::WebClient* quillon_review_client_new(const app::CurlWebSettings& settings) {
    return new app::CurlWebClient(settings);
}
