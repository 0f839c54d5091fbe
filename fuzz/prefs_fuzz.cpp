// Fuzz target: the preferences file reader. Whatever bytes it is handed, it must not crash, and
// whatever it reads (whole, or with lines left out) must survive a write-back: formatting the
// values and reading them again gives the same values, with no line left out. Anything else
// means a saved file could read back differently, or a file the game wrote would cost a copy.

#include "platform/prefs_store.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto reading = platform::read_prefs_text(bytes);
    if (!reading) {
        return 0;
    }
    for (const auto& [key, value] : reading->values) {
        if (!platform::valid_pref_key(key)) {
            std::abort(); // read a key the store would refuse to write
        }
    }
    for (const auto& line : reading->dropped) {
        if (line.number == 0 || line.reason.empty() || line.text.find('\n') != std::string_view::npos) {
            std::abort(); // a left-out line the log could not name
        }
    }
    if (platform::parse_prefs(bytes) != reading->values) {
        std::abort();
    }
    const auto again = platform::read_prefs_text(platform::format_prefs(reading->values));
    if (!again || again->values != reading->values || !again->dropped.empty()) {
        std::abort();
    }
    return 0;
}
