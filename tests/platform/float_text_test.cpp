// The game writes floats into its log with std::to_chars (shortest text that reads back as the
// same float). The browser build's libc++ lacks the float overload and gets it from a shim; this
// table holds both builds to the standard's text, so a log reads the same wherever it was made.

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

namespace {

std::string text(float value) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    EXPECT_EQ(ec, std::errc{});
    return std::string(buf, end);
}

TEST(FloatText, IsTheShortestTextInFixedOrScientificFormWhicheverIsShorter) {
    const struct {
        float value;
        const char* expected;
    } cases[] = {
        {6.51f, "6.51"},
        {0.1f, "0.1"},
        {-2.5f, "-2.5"},
        {100.0f, "100"},                // fixed on a tie or when shorter
        {1200.0f, "1200"},
        {123456.0f, "123456"},
        {1234567.0f, "1234567"},
        {1e6f, "1e+06"},                // scientific when shorter
        {1e10f, "1e+10"},
        {0.0001f, "1e-04"},
        {0.001f, "0.001"},
        {1.5e-5f, "1.5e-05"},
        {3.4028235e38f, "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {16777216.0f, "16777216"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(text(c.value), c.expected);
    }
}

TEST(FloatText, EveryTextReadsBackAsTheSameFloat) {
    // A spread of magnitudes, each nudged off round numbers.
    for (float value = 1e-30f; value < 1e30f; value *= 7.3f) {
        const std::string t = text(value);
        EXPECT_EQ(std::strtof(t.c_str(), nullptr), value) << t;
    }
}

TEST(FloatText, ABufferTooSmallIsAnErrorAndWritesNothingPastIt) {
    char buf[4] = {'x', 'x', 'x', 'x'};
    const auto [end, ec] = std::to_chars(buf, buf + 3, 6.51f);
    EXPECT_EQ(ec, std::errc::value_too_large);
    EXPECT_EQ(end, buf + 3);
    EXPECT_EQ(buf[3], 'x');
}

} // namespace
