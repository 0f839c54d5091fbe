/*
 * Checks the step between a phone's text and the class's own types: reading a message, cleaning a
 * pupil's name, making the key by which two names clash, and writing a JSON string. Each test
 * calls plain functions with no server and no shared state, so they can run in any order. A bad
 * message comes back as a MessageRefused with a reason, so the tests ask which alternative is held
 * before they take it out. The last test ties the two directions together by reading back what
 * json_string wrote.
 */
#include "app/class_mode/class_message.hpp"

#include <gtest/gtest.h>

namespace class_mode {
namespace {

TEST(ClassMessage, ReadsTheThreeMessagesAPhoneSends) {
    const auto join = read_pupil_message(R"({"type":"join","room":"1234","name":"Ana"})");
    // The text after << is evaluated only on failure. If the message were then neither a join nor
    // a refusal, std::get would throw, and the test would still fail.
    ASSERT_TRUE(std::holds_alternative<JoinMessage>(join)) << std::get<MessageRefused>(join).reason;
    EXPECT_EQ(std::get<JoinMessage>(join).room, "1234");
    EXPECT_EQ(std::get<JoinMessage>(join).name, "Ana");
    // A token left out reads as an empty string; the join still stands because it has a name. With
    // neither it is refused, as a row further down shows.
    EXPECT_EQ(std::get<JoinMessage>(join).token, "");

    // A token can take the place of a name. The type comes after other members, there is white
    // space around and between them, and the unknown "v" holds null: the reader must not count on
    // order or refuse members it does not know.
    const auto again = read_pupil_message(
        " {\"token\" : \"0123456789abcdef0123456789abcdef\",\n\"room\":\"1234\", \"type\":\"join\", \"v\":null} ");
    ASSERT_TRUE(std::holds_alternative<JoinMessage>(again));
    EXPECT_EQ(std::get<JoinMessage>(again).token, "0123456789abcdef0123456789abcdef");

    // Question 7 and key 5 are the highest taken: the table of refusals has 8 and 6.
    const auto answer = read_pupil_message(R"({"type":"answer","question":7,"key":5,"extra":true})");
    ASSERT_TRUE(std::holds_alternative<AnswerMessage>(answer));
    EXPECT_EQ(std::get<AnswerMessage>(answer).question, 7);
    EXPECT_EQ(std::get<AnswerMessage>(answer).key, 5);

    EXPECT_TRUE(std::holds_alternative<PingMessage>(read_pupil_message(R"({"type":"ping"})")));
}

TEST(ClassMessage, EscapesAreDecodedToUtf8) {
    const auto join = read_pupil_message(R"({"type":"join","room":"1","name":"\u00e9\ud83d\ude00\"\\\/\t"})");
    ASSERT_TRUE(std::holds_alternative<JoinMessage>(join)) << std::get<MessageRefused>(join).reason;
    EXPECT_EQ(std::get<JoinMessage>(join).name, "\xc3\xa9\xf0\x9f\x98\x80\"\\/\t");
}

TEST(ClassMessage, RefusesWhatNoPhoneShouldSend) {
    struct Row {
        const char* name;
        // A std::string, not a pointer, because some rows are joined at run time and the temporary
        // would be gone before the loop read it.
        std::string text;
    };
    // Numbers must be plain digits: 2.0 and 2e0 equal 2 and are still refused. The key of 40
    // letters stands in an otherwise good ping, where an unknown member would be ignored, so its
    // length alone is what gets it refused.
    const Row rows[] = {
        {"empty", ""},
        {"not an object", R"(["join"])"},
        {"a bare string", R"("join")"},
        {"unclosed object", R"({"type":"ping")"},
        {"trailing bytes", R"({"type":"ping"} {})"},
        {"trailing comma", R"({"type":"ping",})"},
        {"no type", R"({"room":"1234"})"},
        {"type not a string", R"({"type":1})"},
        {"unknown type", R"({"type":"start"})"},
        {"nested object", R"({"type":"answer","question":{"n":1},"key":2})"},
        {"nested array", R"({"type":"answer","question":[1],"key":2})"},
        {"repeated key", R"({"type":"ping","type":"answer"})"},
        {"answer key zero", R"({"type":"answer","question":3,"key":0})"},
        {"answer key six", R"({"type":"answer","question":3,"key":6})"},
        {"answer question eight", R"({"type":"answer","question":8,"key":2})"},
        {"answer question negative", R"({"type":"answer","question":-1,"key":2})"},
        {"answer key as a string", R"({"type":"answer","question":3,"key":"2"})"},
        {"answer key with a fraction", R"({"type":"answer","question":3,"key":2.0})"},
        {"answer key with an exponent", R"({"type":"answer","question":3,"key":2e0})"},
        {"answer key huge", R"({"type":"answer","question":3,"key":99999999999999999999999})"},
        {"answer key leading zero", R"({"type":"answer","question":3,"key":02})"},
        {"answer without question", R"({"type":"answer","key":2})"},
        {"join without room", R"({"type":"join","name":"Ana"})"},
        {"join room a number", R"({"type":"join","room":1234,"name":"Ana"})"},
        {"join without name or token", R"({"type":"join","room":"1234"})"},
        {"join name a number", R"({"type":"join","room":"1234","name":7})"},
        {"join token too short", R"({"type":"join","room":"1234","token":"abc"})"},
        {"join token in capitals", R"({"type":"join","room":"1234","token":"0123456789ABCDEF0123456789ABCDEF"})"},
        {"raw control character in a string", "{\"type\":\"join\",\"room\":\"1\",\"name\":\"a\x01\"}"},
        {"bad escape", R"({"type":"join","room":"1","name":"\q"})"},
        {"short unicode escape", R"({"type":"join","room":"1","name":"\u12"})"},
        {"lone high surrogate", R"({"type":"join","room":"1","name":"\ud83dx"})"},
        {"lone low surrogate", R"({"type":"join","room":"1","name":"\ude00"})"},
        {"not UTF-8", "{\"type\":\"join\",\"room\":\"1\",\"name\":\"\xff\xfe\"}"},
        {"overlong UTF-8", "{\"type\":\"join\",\"room\":\"1\",\"name\":\"\xc0\xaf\"}"},
        {"a key too long", "{\"" + std::string(40, 'k') + "\":1,\"type\":\"ping\"}"},
        {"a string too long", "{\"type\":\"join\",\"room\":\"1\",\"name\":\"" + std::string(600, 'a') + "\"}"},
        {"unclosed string", R"({"type":"join","room":"1","name":"Ana)"},
        {"bare word", R"({"type":ping})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto message = read_pupil_message(row.text);
        // An ASSERT ends the whole test at the first row let through, since std::get below would
        // throw on it; the rows after it are then not tried.
        ASSERT_TRUE(std::holds_alternative<MessageRefused>(message));
        EXPECT_FALSE(std::get<MessageRefused>(message).reason.empty());
    }
}

TEST(ClassMessage, NamesAreTrimmedComposedAndCheckedForLengthAndControls) {
    struct Row {
        const char* name;
        std::string sent;
        // The name after cleaning, or nullopt when it must be refused.
        std::optional<std::string> kept;
    };
    // Length is counted in code points after trimming: sixteen emoji are 64 bytes and pass,
    // seventeen letters are 17 bytes and do not. Composing turns e and its accent (three bytes)
    // into one letter of two. The override row splits its literal because a hex escape takes every
    // hex digit that follows, and the "a" of "anA" is one.
    const Row rows[] = {
        {"plain", "Ana", "Ana"},
        {"spaces and tabs trimmed", " \t Ana Maria \u3000", "Ana Maria"},
        {"composed to NFC", "Jose\xcc\x81", "Jos\xc3\xa9"},
        {"sixteen code points", std::string(16, 'x'), std::string(16, 'x')},
        {"seventeen code points", std::string(17, 'x'), std::nullopt},
        {"sixteen four-byte code points", [] { std::string s; for (int i = 0; i < 16; ++i) s += "\xf0\x9f\x98\x80"; return s; }(),
         [] { std::string s; for (int i = 0; i < 16; ++i) s += "\xf0\x9f\x98\x80"; return s; }()},
        {"empty", "", std::nullopt},
        {"only spaces", "   ", std::nullopt},
        {"a bell (Cc)", "A\x07na", std::nullopt},
        {"a newline inside (Cc)", "A\nna", std::nullopt},
        {"DEL (Cc)", "Ana\x7f", std::nullopt},
        {"zero-width space (Cf)", "A\xe2\x80\x8bna", std::nullopt},
        {"right-to-left override (Cf)", "\xe2\x80\xae" "anA", std::nullopt},
        {"line separator", "A\xe2\x80\xa8na", std::nullopt},
        {"not UTF-8", "A\xffna", std::nullopt},
        {"markup is only text", "<b>Bo</b>", "<b>Bo</b>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(clean_pupil_name(row.sent), row.kept);
    }
}

TEST(ClassMessage, NamesClashWhateverTheirCase) {
    EXPECT_EQ(name_clash_key("Ana"), name_clash_key("ANA"));
    // É against é: the folding has to reach past ASCII, in both directions at once.
    EXPECT_EQ(name_clash_key("\xc3\x89lise"), name_clash_key("\xc3\xa9LISE"));
    EXPECT_NE(name_clash_key("Ana"), name_clash_key("Ana 2"));
}

TEST(ClassMessage, JsonStringsEscapeQuotesBackslashesAndControls) {
    EXPECT_EQ(json_string("Ana"), "\"Ana\"");
    // DEL is escaped as well, though JSON itself would allow it raw.
    EXPECT_EQ(json_string("a\"b\\c\nd\x01\x7f"), "\"a\\\"b\\\\c\\nd\\u0001\\u007f\"");
    // What we write, we read back as it was.
    const std::string name = "\"</script>\\ \xc3\xa9";
    // json_string brings its own quotes, so none are added around it here.
    const auto back = read_pupil_message("{\"type\":\"join\",\"room\":\"1\",\"name\":" + json_string(name) + "}");
    ASSERT_TRUE(std::holds_alternative<JoinMessage>(back));
    EXPECT_EQ(std::get<JoinMessage>(back).name, name);
}

} // namespace
} // namespace class_mode
