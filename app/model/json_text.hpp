#pragma once
// A text as a JSON string literal: what the record's --stats --json, the page's lesson replies,
// a class's messages and its results file all write. Header only, so the class server's module
// and the page take it without linking anything more.

#include <string>
#include <string_view>

namespace app {

/// `text` with its quotes, `"` and `\` escaped, newline, return and tab as \n \r \t, and every
/// other control character (and DEL) as \u00XX. UTF-8 stands as it is, as JSON allows.
inline std::string json_quoted(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                out += "\\u00";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    return out + '"';
}

} // namespace app
