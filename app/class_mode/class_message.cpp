/*
 * Turns the text of one phone message into a typed PupilMessage, or into a MessageRefused with the
 * reason, and puts pupils' names into a form to keep and a form to compare. FlatReader reads the
 * whole text into a map before a field is looked at, so a message broken near its end has no
 * effect. read_pupil_message() then picks read_join() or read_answer() by "type", and these check
 * the fields they need and ignore other keys. A join's name leaves here as it was sent:
 * clean_pupil_name() is a separate step, and name_clash_key() expects its result.
 */
#include "app/class_mode/class_message.hpp"

#include <utf8proc.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>

namespace class_mode {
namespace {

constexpr std::size_t kMaxKeyBytes = 32;    // our keys are short words
constexpr std::size_t kMaxFields = 16;      // a join has four
constexpr std::size_t kMaxStringBytes = 512; // a name of 16 code points is at most 64 bytes
constexpr long long kMaxInteger = 1'000'000; // no field of ours is larger

// A boolean is kept in integer as 1 or 0, and kind tells it from a number: "key":true does not
// pass as key 1, because field() compares the kind.
struct Value {
    enum class Kind { String, Integer, Boolean, Null } kind = Kind::Null;
    std::string text;
    long long integer = 0;
};

// A flat JSON object's reader over one message's bytes: a position and the first error.
class FlatReader {
public:
    // The text is viewed, not copied, so the message's bytes must outlive the reader.
    explicit FlatReader(std::string_view text) : text_(text) {}

    // Fields read before an error stay in the map, so its content counts only when this returns
    // true.
    bool read(std::map<std::string, Value>& fields) {
        skip_space();
        if (!take('{')) {
            return fail("not a JSON object");
        }
        skip_space();
        if (take('}')) {
            return finish();
        }
        for (;;) {
            skip_space();
            std::string key;
            if (!peek('"') || !read_string(key, kMaxKeyBytes)) {
                // read_string() may already have set a more exact reason, which is then passed on.
                return fail(error_.empty() ? "a key is not a string" : error_);
            }
            skip_space();
            if (!take(':')) {
                return fail("a key has no value");
            }
            skip_space();
            Value value;
            if (!read_value(value)) {
                return false;
            }
            // emplace leaves an existing key as it is and reports false, so a repeated key refuses
            // the message instead of one value quietly winning.
            if (!fields.emplace(std::move(key), std::move(value)).second) {
                return fail("a key is given twice");
            }
            // Tested after the insert: the 16th field passes and the 17th ends the reading, which
            // bounds the map.
            if (fields.size() > kMaxFields) {
                return fail("too many keys");
            }
            skip_space();
            // The loop asks for another key after a comma, so {"a":1,} is refused.
            if (take(',')) {
                continue;
            }
            if (take('}')) {
                return finish();
            }
            return fail("a value is not followed by , or }");
        }
    }

    const std::string& error() const { return error_; }

private:
    bool finish() {
        skip_space();
        return pos_ == text_.size() || fail("something follows the object");
    }
    // Keeps the first error, so an outer function can give its general reason without hiding the
    // exact one. The result is false so that a caller can return it directly.
    bool fail(std::string why) {
        if (error_.empty()) {
            error_ = std::move(why);
        }
        return false;
    }
    // False at the end of the text, so take() and the callers need no bounds check of their own.
    bool peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
    bool take(char c) {
        if (peek(c)) {
            ++pos_;
            return true;
        }
        return false;
    }
    // pos_ stays within the text's size, as substr requires; near the end substr gives a shorter
    // piece, which does not match. What follows the word is left to the caller: in "truex" the x
    // is refused by read() for want of a comma or a brace.
    bool take_word(std::string_view word) {
        if (text_.substr(pos_, word.size()) == word) {
            pos_ += word.size();
            return true;
        }
        return false;
    }
    void skip_space() {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
            ++pos_;
        }
    }

    bool read_value(Value& value) {
        if (peek('"')) {
            value.kind = Value::Kind::String;
            return read_string(value.text, kMaxStringBytes);
        }
        if (peek('{') || peek('[')) {
            return fail("a value is nested");
        }
        if (take_word("true") || take_word("false")) {
            value.kind = Value::Kind::Boolean;
            // Both words end in e, so the letter before it decides: u in "true", s in "false".
            value.integer = text_[pos_ - 1] == 'e' && text_[pos_ - 2] == 'u' ? 1 : 0;
            return true;
        }
        if (take_word("null")) {
            value.kind = Value::Kind::Null;
            return true;
        }
        value.kind = Value::Kind::Integer;
        return read_integer(value.integer);
    }

    // Integers only: a fraction or an exponent is refused, as is anything past kMaxInteger.
    bool read_integer(long long& out) {
        const bool negative = take('-');
        if (pos_ >= text_.size() || text_[pos_] < '0' || text_[pos_] > '9') {
            return fail("a value is not a string, integer, boolean or null");
        }
        if (text_[pos_] == '0' && pos_ + 1 < text_.size() && text_[pos_ + 1] >= '0' && text_[pos_ + 1] <= '9') {
            return fail("a number has a leading zero");
        }
        long long value = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            value = value * 10 + (text_[pos_] - '0');
            ++pos_;
            // Testing after each digit keeps value from overflowing however long the number is: it
            // is at most 1,000,000 before a step, so at most 10,000,009 after it.
            if (value > kMaxInteger) {
                return fail("a number is too large");
            }
        }
        if (peek('.') || peek('e') || peek('E')) {
            return fail("a number is not an integer");
        }
        out = negative ? -value : value;
        return true;
    }

    // Writes one code point in one to four bytes: U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 =
    // 0xA9. A surrogate must not come here; read_escape() joins a pair or refuses it first.
    static void append_utf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool read_hex4(std::uint32_t& out) {
        // One test covers all four digits, so the loop can index without its own.
        if (pos_ + 4 > text_.size()) {
            return fail("a \\u escape is cut short");
        }
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[pos_++];
            out <<= 4;
            if (c >= '0' && c <= '9') {
                out |= static_cast<std::uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                out |= static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                out |= static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                return fail("a \\u escape has a digit that is not hex");
            }
        }
        return true;
    }

    // Called with pos_ just past the backslash; appends the character the escape stands for.
    bool read_escape(std::string& out) {
        if (pos_ >= text_.size()) {
            return fail("a string is not closed");
        }
        const char c = text_[pos_++];
        switch (c) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: return fail("a string has an unknown escape");
        }
        std::uint32_t cp = 0;
        if (!read_hex4(cp)) {
            return false;
        }
        // The low half of a pair means nothing without a high half before it.
        if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return fail("a string has a lone surrogate");
        }
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t low = 0;
            if (!take_word("\\u") || !read_hex4(low) || low < 0xDC00 || low > 0xDFFF) {
                return fail("a string has a lone surrogate");
            }
            // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        // An escape can yield a control character, even a NUL, that the test on raw bytes does not
        // see; clean_pupil_name() refuses one inside a name.
        append_utf8(out, cp);
        return true;
    }

    // Appends to out, so callers pass an empty string, and they have already peeked the opening
    // quote. The length is counted in decoded bytes, not in the characters of the escapes.
    bool read_string(std::string& out, std::size_t max_bytes) {
        take('"');
        for (;;) {
            if (pos_ >= text_.size()) {
                return fail("a string is not closed");
            }
            const char c = text_[pos_++];
            if (c == '"') {
                break;
            }
            if (static_cast<unsigned char>(c) < 0x20) {
                return fail("a string has a raw control character");
            }
            if (c == '\\') {
                if (!read_escape(out)) {
                    return false;
                }
            } else {
                out += c;
            }
            // Tested after each step, and a step adds at most four bytes, so out stays close to
            // the limit even for an endless string.
            if (out.size() > max_bytes) {
                return fail("a string is too long");
            }
        }
        // Raw bytes were copied as they came: the whole must be UTF-8.
        if (utf8proc_decompose(reinterpret_cast<const utf8proc_uint8_t*>(out.data()),
                               static_cast<utf8proc_ssize_t>(out.size()), nullptr, 0, UTF8PROC_STABLE) < 0) {
            // With a null buffer of size 0 utf8proc just measures the result; a negative size is
            // its report of bytes that are not UTF-8.
            return fail("a string is not UTF-8");
        }
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::string error_;
};

// A missing key and a value of the wrong kind both give null. read_join() looks up the name and
// the token itself, because there the two cases differ.
const Value* field(const std::map<std::string, Value>& fields, const char* key, Value::Kind kind) {
    const auto it = fields.find(key);
    return it != fields.end() && it->second.kind == kind ? &it->second : nullptr;
}

// Capital hex digits are refused, so a token has a single spelling and can be compared as plain
// text.
bool is_token(std::string_view text) {
    if (text.size() != static_cast<std::size_t>(kTokenHexDigits)) {
        return false;
    }
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

PupilMessage read_join(const std::map<std::string, Value>& fields) {
    const Value* room = field(fields, "room", Value::Kind::String);
    if (!room) {
        return MessageRefused{"a join has no room code"};
    }
    JoinMessage join;
    join.room = room->text;
    const auto name_it = fields.find("name");
    if (name_it != fields.end()) {
        if (name_it->second.kind != Value::Kind::String) {
            return MessageRefused{"a join's name is not a string"};
        }
        join.name = name_it->second.text;
    }
    const auto token_it = fields.find("token");
    // A null token counts as none, so a phone may send the field with nothing to put in it; a null
    // name is refused above.
    if (token_it != fields.end() && token_it->second.kind != Value::Kind::Null) {
        if (token_it->second.kind != Value::Kind::String || !is_token(token_it->second.text)) {
            return MessageRefused{"a join's token is not 32 lowercase hex digits"};
        }
        join.token = token_it->second.text;
    }
    // This asks whether a name was sent, not whether it has content: "name":"" passes here, and
    // clean_pupil_name() gives nullopt for it.
    if (join.token.empty() && name_it == fields.end()) {
        return MessageRefused{"a join has neither a name nor a token"};
    }
    return join;
}

PupilMessage read_answer(const std::map<std::string, Value>& fields) {
    const Value* question = field(fields, "question", Value::Kind::Integer);
    const Value* key = field(fields, "key", Value::Kind::Integer);
    if (!question || !key) {
        return MessageRefused{"an answer needs an integer question and key"};
    }
    // The range tests come before the casts below, so narrowing to int loses nothing.
    if (question->integer < 1 || question->integer > kLastQuestion) {
        return MessageRefused{"an answer's question is not 1 to 7"};
    }
    if (key->integer < 1 || key->integer > kAnswerKeys) {
        return MessageRefused{"an answer's key is not 1 to 5"};
    }
    return AnswerMessage{.question = static_cast<int>(question->integer), .key = static_cast<int>(key->integer)};
}

// utf8proc's result as a std::string, freeing its buffer.
std::string mapped(std::string_view text, int options) {
    utf8proc_uint8_t* out = nullptr;
    const utf8proc_ssize_t size =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()), static_cast<utf8proc_ssize_t>(text.size()),
                     &out, static_cast<utf8proc_option_t>(options));
    // A failed mapping gives an empty string, which clean_pupil_name() then refuses for having no
    // code points.
    if (size < 0) {
        return {};
    }
    // utf8proc_map allocates with malloc; the owner frees the buffer even if making the string
    // throws.
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, &std::free);
    return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(size));
}

// The ZS category takes in the no-break and ideographic spaces. Tabs and line ends are control
// characters in Unicode, so they are named one by one.
bool is_space(utf8proc_int32_t cp) {
    const auto category = utf8proc_category(cp);
    return category == UTF8PROC_CATEGORY_ZS || cp == '\t' || cp == '\n' || cp == '\r' || cp == 0x0B || cp == 0x0C;
}

} // namespace

PupilMessage read_pupil_message(std::string_view text) {
    std::map<std::string, Value> fields;
    FlatReader reader(text);
    if (!reader.read(fields)) {
        return MessageRefused{reader.error()};
    }
    const Value* type = field(fields, "type", Value::Kind::String);
    if (!type) {
        return MessageRefused{"a message has no type"};
    }
    if (type->text == "join") {
        return read_join(fields);
    }
    if (type->text == "answer") {
        return read_answer(fields);
    }
    if (type->text == "ping") {
        return PingMessage{};
    }
    return MessageRefused{"a message's type is not join, answer or ping"};
}

// Decodes, trims, refuses what cannot be shown, composes and then counts; nullopt means the name
// is not to be used.
std::optional<std::string> clean_pupil_name(std::string_view name) {
    std::vector<utf8proc_int32_t> points;
    std::size_t pos = 0;
    while (pos < name.size()) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t used = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(name.data() + pos),
                                                       static_cast<utf8proc_ssize_t>(name.size() - pos), &cp);
        // A negative count is a malformed sequence; refusing zero as well keeps the loop from
        // standing still.
        if (used <= 0) {
            return std::nullopt;
        }
        points.push_back(cp);
        pos += static_cast<std::size_t>(used);
    }
    std::size_t first = 0;
    std::size_t last = points.size();
    // A name of nothing but spaces ends with first equal to last, so the result is empty and the
    // count below refuses it.
    while (first < last && is_space(points[first])) {
        ++first;
    }
    while (last > first && is_space(points[last - 1])) {
        --last;
    }
    std::string trimmed;
    for (std::size_t i = first; i < last; ++i) {
        // Trimming came first, so a tab at either end is dropped while one in the middle refuses
        // the whole name. CF holds the direction marks and also the zero-width joiner, so an emoji
        // built with a joiner is refused too.
        const auto category = utf8proc_category(points[i]);
        if (category == UTF8PROC_CATEGORY_CC || category == UTF8PROC_CATEGORY_CF || category == UTF8PROC_CATEGORY_ZL ||
            category == UTF8PROC_CATEGORY_ZP || category == UTF8PROC_CATEGORY_CS) {
            return std::nullopt;
        }
        // Four bytes are the longest UTF-8 form of a code point.
        utf8proc_uint8_t bytes[4];
        const auto n = utf8proc_encode_char(points[i], bytes);
        trimmed.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
    }
    // Composing gives one form to names typed in different ways: e followed by U+0301 becomes
    // U+00E9 and counts once.
    std::string nfc = mapped(trimmed, UTF8PROC_STABLE | UTF8PROC_COMPOSE);
    // Counted after composing, as the page counts what it shows.
    std::size_t count = 0;
    for (const char c : nfc) {
        // Bytes of the form 10xxxxxx continue a code point, so counting the others counts code
        // points: C3 A9 adds one.
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    if (count < 1 || count > static_cast<std::size_t>(kNameCodePoints)) {
        return std::nullopt;
    }
    return nfc;
}

// Case folding makes "ANA" and "Ana" give the same key, "ana". The key is for comparing names,
// while the cleaned name keeps the pupil's own capitals.
std::string name_clash_key(std::string_view clean_name) {
    return mapped(clean_name, UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD);
}

} // namespace class_mode
