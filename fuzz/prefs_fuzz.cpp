// Fuzz target: the preferences file reader. Whatever bytes it is handed, it must not crash, and
// whatever it accepts must survive a write-back: formatting the values and reading them again
// gives the same values. Anything else means a saved file could read back differently.

#include "platform/prefs_store.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto values = platform::parse_prefs(bytes);
    if (!values) {
        return 0;
    }
    for (const auto& [key, value] : *values) {
        if (!platform::valid_pref_key(key)) {
            std::abort(); // accepted a key the store would refuse to write
        }
    }
    const auto again = platform::parse_prefs(platform::format_prefs(*values));
    if (!again || *again != *values) {
        std::abort();
    }
    return 0;
}
