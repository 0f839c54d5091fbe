#pragma once
// What a pupil's phone may say, read from the text of one WebSocket message. The reader is the
// first thing a stranger's bytes meet, so it takes one flat JSON object of strings, integers,
// booleans and nulls, nothing nested, and turns it into one of three typed messages or a refusal
// that says what was wrong. Anything it cannot vouch for (bad escapes, lone surrogates, numbers
// with fractions or out of range, repeated keys, a key too long) is refused, never guessed at.
// Keys it does not know are passed over, so a newer page still talks to an older host.

#include "app/model/json_text.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace class_mode {

/// {"type":"join","room":"1234","name":"Ana"} or with "token" (both may come: a token the host
/// no longer knows falls back to the name).
struct JoinMessage {
    std::string room;
    std::string name;  ///< as sent; clean_pupil_name() says whether it may be used
    std::string token; ///< "" or 32 lowercase hex digits
};
/// {"type":"answer","question":3,"key":2}
struct AnswerMessage {
    int question = 0; ///< 1 to 7
    int key = 0;      ///< 1 to 5
};
/// {"type":"ping"}
struct PingMessage {};
/// Not a message a phone may send; `reason` is for the log and the close frame.
struct MessageRefused {
    std::string reason;
};

using PupilMessage = std::variant<JoinMessage, AnswerMessage, PingMessage, MessageRefused>;

inline constexpr int kLastQuestion = 7;    ///< a lesson's round has seven questions
inline constexpr int kAnswerKeys = 5;      ///< answers are keyed 1 to 5
inline constexpr int kNameCodePoints = 16; ///< the longest name, after trimming
inline constexpr int kTokenHexDigits = 32; ///< 128 random bits

/// Reads one message's text (any bytes: it need not be UTF-8).
PupilMessage read_pupil_message(std::string_view text);

/// The name a pupil asked for, trimmed of white space at both ends and in NFC, if it is valid
/// UTF-8 of 1 to 16 code points with no control or format character (Unicode Cc, Cf) nor a line
/// or paragraph separator; otherwise nothing.
std::optional<std::string> clean_pupil_name(std::string_view name);

/// The key two names clash on: case-folded NFC, so "Ana" and "ANA" are one name in a room.
std::string name_clash_key(std::string_view clean_name);

/// The messages the host sends quote their texts so (a pupil's name goes back to their phone
/// this way).
using app::json_quoted;

} // namespace class_mode
