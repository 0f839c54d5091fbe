// Reading the review-status file: where lines are cut, which are dropped, which one is the
// status, and what counts as "not in review". Byte-exact throughout: nothing is trimmed.

#include "screens/review_status.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

using game::not_in_review;
using game::review_status_line;
using namespace std::string_literals;

struct LineCase {
    const char* name;
    std::string body;
    std::optional<std::string> status;
};

const LineCase kLineCases[] = {
    // Separators: CR and LF each cut by themselves.
    {"a single line", "1", "1"},
    {"line feed after it", "1\n", "1"},
    {"CR LF after it", "1\r\n", "1"},
    {"a lone CR ends a line", "0\r1", "0"},
    {"a lone CR before the line", "\r1", "1"},
    {"LF CR is two separators as well", "\n\r1\n\r", "1"},
    {"the empty piece inside CR LF is dropped, not taken as the status", "\r\n1", "1"},
    {"blank lines before", "\n\n\r\n\r\n1\n", "1"},
    // Nothing is trimmed.
    {"a space before stays", " 1", " 1"},
    {"a space after stays", "1 \r\n", "1 "},
    {"a line of spaces is a status", "   \n1", "   "},
    {"a tab is no separator", "\t1", "\t1"},
    // Comments: only the very first characters count.
    {"hash comment", "# status follows\n1", "1"},
    {"slash comment", "// status follows\r\n1", "1"},
    {"comments of every kind, blanks between", "#\n//\r\n\r\n# x\r//y\n0", "0"},
    {"a bare hash", "#\n1", "1"},
    {"a hash with nothing after the value", "#1", std::nullopt},
    {"a space before the hash makes a status", " # not a comment\n1", " # not a comment"},
    {"one slash is no comment", "/1\n1", "/1"},
    {"a slash after the first character is no comment", "1//x", "1//x"},
    // The first remaining line wins, whatever follows.
    {"lines after the status are ignored", "1\n0\nin review", "1"},
    {"a later 1 does not count", "0\n1", "0"},
    // No status.
    {"empty body", "", std::nullopt},
    {"only separators", "\r\n\n\r\r", std::nullopt},
    {"only comments and blanks", "# a\r\n\r\n// b\n#\n", std::nullopt},
    // Any bytes are read as they are.
    {"a NUL byte is part of the line", "\0"s "1\n", "\0"s "1"},
    {"bytes above 127 are part of the line", "\xff\xfe\n1", "\xff\xfe"},
};

TEST(ReviewStatusLine, FindsTheFirstLineThatIsNeitherEmptyNorAComment) {
    for (const LineCase& row : kLineCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(review_status_line(row.body), row.status);
    }
}

TEST(ReviewStatusLine, LongBodiesOfSeparatorsAndComments) {
    std::string body;
    for (int i = 0; i < 100000; ++i) {
        body += i % 2 == 0 ? "\r\n" : "#\n";
    }
    EXPECT_EQ(review_status_line(body), std::nullopt);
    EXPECT_EQ(review_status_line(body + "1"), "1");
}

struct StatusCase {
    const char* name;
    std::string line;
    bool not_in_review;
};

const StatusCase kStatusCases[] = {
    {"exactly one", "1", true},
    {"zero", "0", false},
    {"space before", " 1", false},
    {"space after", "1 ", false},
    {"leading zero", "01", false},
    {"a number starting with one", "10", false},
    {"a word", "one", false},
    {"a NUL after it", "1\0"s, false},
    {"fullwidth digit one", "\xef\xbc\x91", false},
    {"empty", "", false},
};

TEST(NotInReview, OnlyTheSingleDigitOne) {
    for (const StatusCase& row : kStatusCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(not_in_review(row.line), row.not_in_review);
    }
}

} // namespace
