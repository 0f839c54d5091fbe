/*
 * Picks accelerated drawing as soon as one listed extension exactly equals one of the three names
 * in kDirect, and software otherwise, so an empty list gives software too.
 */
#include "app/window/renderer_choice.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace window {

RendererChoice renderer_for_x_display(const std::vector<std::string>& extensions) {
    constexpr std::array<std::string_view, 3> kDirect{"DRI3", "DRI2", "NV-GLX"};
    const bool direct = std::any_of(extensions.begin(), extensions.end(), [&](const std::string& e) {
        return std::find(kDirect.begin(), kDirect.end(), e) != kDirect.end();
    });
    return direct ? RendererChoice::Accelerated : RendererChoice::Software;
}

} // namespace window
