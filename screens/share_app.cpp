/*
 * Offers the share action by name through `operations()` and builds its message anew on each call.
 */
#include "screens/share_app.hpp"

#include "platform/engine.hpp"

namespace game {

std::span<const platform::Operation> ShareApp::operations() const {
    using platform::op;
    // Static, because the returned span does not own the array.
    static constexpr platform::Operation kOps[] = {op<&ShareApp::Share_App>("Share_App")};
    return kOps;
}

void ShareApp::Share_App() {
    engine().share(kShareSubject, std::string(kShareSentence) + std::string("\n") + store_link);
}

} // namespace game
