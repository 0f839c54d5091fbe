// Reading the command line's decimal values: std::from_chars of a double in fixed form. The
// browser build has its own (cmake/web/include/charconv), the native build the library's; the
// same cases run against both, so the browser's reads what the library reads (infinities and
// NaNs included: the range checks of the values turn those away, not the reading).

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace {

struct Case {
    const char* text;
    std::errc ec;
    std::size_t used; ///< characters read
    double value;     ///< when read
};

TEST(FromCharsFixed, ReadsThePlainDecimalPrefixAndNothingElse) {
    const std::string huge = "1" + std::string(400, '0');
    const Case cases[] = {
        {"0.5", std::errc{}, 3, 0.5},
        {"1", std::errc{}, 1, 1.0},
        {"-1.25", std::errc{}, 5, -1.25},
        {".5", std::errc{}, 2, 0.5},
        {"5.", std::errc{}, 2, 5.0},
        {"007.50", std::errc{}, 6, 7.5},
        {"1e5", std::errc{}, 1, 1.0},      // fixed: no exponent, the '1' alone
        {"1.2.3", std::errc{}, 3, 1.2},    // one point
        {"0.8 ", std::errc{}, 3, 0.8},
        {"", std::errc::invalid_argument, 0, 0},
        {".", std::errc::invalid_argument, 0, 0},
        {"-", std::errc::invalid_argument, 0, 0},
        {"+1", std::errc::invalid_argument, 0, 0},
        {"inf", std::errc{}, 3, HUGE_VAL},
        {"-Infinity", std::errc{}, 9, -HUGE_VAL},
        {"INFX", std::errc{}, 3, HUGE_VAL},
        {"nan", std::errc{}, 3, NAN},
        {"nan(box)!", std::errc{}, 8, NAN},
        {"nan(", std::errc{}, 3, NAN},
        {"in", std::errc::invalid_argument, 0, 0},
        {" 1", std::errc::invalid_argument, 0, 0},
        {huge.c_str(), std::errc::result_out_of_range, huge.size(), 0},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        double value = -99.0;
        const auto [end, ec] =
            std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
        EXPECT_EQ(ec, c.ec) << '"' << text << '"';
        if (c.ec == std::errc::invalid_argument) {
            EXPECT_EQ(end, text.data()) << '"' << text << '"';
        } else {
            EXPECT_EQ(static_cast<std::size_t>(end - text.data()), c.used) << '"' << text << '"';
        }
        if (c.ec == std::errc{} && std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(value)) << '"' << text << '"';
        } else if (c.ec == std::errc{}) {
            EXPECT_EQ(value, c.value) << '"' << text << '"';
        } else {
            EXPECT_EQ(value, -99.0) << "left alone for \"" << text << "\"";
        }
    }
}

} // namespace
