// The shared random source: a seed repeats a run exactly, integer ranges exclude their upper
// bound, float ranges stay inside theirs, sphere points stay inside the sphere, and the scripted
// source answers by its rule for the tests of the game.

#include "platform/random_source.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <vector>

namespace {

using platform::ScriptedRandom;
using platform::SeededRandom;
using platform::Vec3;
using ::testing::ElementsAre;

/// A mixed run of draws, as a game round makes them.
std::vector<double> draws(SeededRandom& r) {
    std::vector<double> out;
    for (int i = 0; i < 50; ++i) {
        out.push_back(r.range(0, 7));
        out.push_back(r.range(-3.0f, 3.0f));
        const Vec3 p = r.inside_unit_sphere();
        out.push_back(p.x + 10 * p.y + 100 * p.z);
    }
    return out;
}

TEST(SeededRandom, SameSeedSameSequence) {
    SeededRandom a(1234);
    SeededRandom b(1234);
    SeededRandom other(1235);
    const std::vector<double> first = draws(a);
    EXPECT_EQ(first, draws(b));
    EXPECT_NE(first, draws(other));
    a.seed(1234); // reseeding starts the run over
    EXPECT_EQ(draws(a), first);
}

TEST(SeededRandom, DrawsAreTheSameOnEveryPlatform) {
    // Pinned values: a change here changes every seeded transcript of the game.
    SeededRandom r(7);
    std::vector<int> got;
    for (int i = 0; i < 8; ++i) {
        got.push_back(r.range(0, 100));
    }
    EXPECT_THAT(got, ElementsAre(94, 74, 38, 64, 64, 21, 16, 96));
}

struct IntRangeCase {
    const char* name;
    int a, b;
};

TEST(SeededRandom, IntegerRangeNeverReturnsItsUpperBound) {
    const IntRangeCase kCases[] = {
        {"a few values", 0, 3},
        {"negative bounds", -5, -2},
        {"two values", 10, 12},
        {"the widest range", INT_MIN, INT_MAX},
    };
    for (const IntRangeCase& row : kCases) {
        SCOPED_TRACE(row.name);
        SeededRandom r(99);
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int v = r.range(row.a, row.b);
            ASSERT_GE(v, row.a);
            ASSERT_LT(v, row.b);
            seen.insert(v);
        }
        if (static_cast<long long>(row.b) - row.a <= 10) {
            // Every value of a small range comes up, the last one included.
            EXPECT_EQ(seen.size(), static_cast<std::size_t>(row.b - row.a));
        }
    }
}

TEST(SeededRandom, EmptyOrBackwardsIntegerRangeGivesItsLowerBound) {
    SeededRandom r(5);
    EXPECT_EQ(r.range(4, 4), 4);
    EXPECT_EQ(r.range(9, 2), 9);
    EXPECT_EQ(r.range(-1, -1), -1);
}

TEST(SeededRandom, FloatRangeStaysInsideBothEnds) {
    const struct {
        const char* name;
        float a, b;
    } kCases[] = {{"unit", 0.0f, 1.0f},
                  {"shake", -0.2f, 0.2f},
                  {"a point", 2.5f, 2.5f},
                  {"tiny", 1.0f, 1.0001f}};
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        SeededRandom r(3);
        float low = row.b;
        float high = row.a;
        for (int i = 0; i < 5000; ++i) {
            const float v = r.range(row.a, row.b);
            ASSERT_GE(v, row.a);
            ASSERT_LE(v, row.b);
            low = std::min(low, v);
            high = std::max(high, v);
        }
        // Spread over the range, not stuck at one end.
        EXPECT_LE(low, row.a + (row.b - row.a) * 0.01f);
        EXPECT_GE(high, row.b - (row.b - row.a) * 0.01f);
    }
}

TEST(SeededRandom, InsideUnitSpherePointsHaveLengthAtMostOne) {
    SeededRandom r(11);
    Vec3 sum{};
    float longest = 0;
    for (int i = 0; i < 5000; ++i) {
        const Vec3 p = r.inside_unit_sphere();
        ASSERT_LE(platform::length(p), 1.0f + 1e-6f);
        longest = std::max(longest, platform::length(p));
        sum = sum + p;
    }
    EXPECT_GT(longest, 0.9f);                                // fills the sphere…
    EXPECT_LT(platform::length(sum * (1.0f / 5000)), 0.05f); // …around its centre
}

TEST(ScriptedRandom, AnswersByItsRule) {
    struct Case {
        const char* name;
        ScriptedRandom source;
        std::vector<int> ints; // range(0, 10), range(5, 8), range(3, 3), range(0, 10)
        float real;            // range(-1.0f, 2.0f)
    };
    Case cases[] = {
        {"lower bound", ScriptedRandom::lower_bound(), {0, 5, 3, 0}, -1.0f},
        {"upper bound minus one", ScriptedRandom::upper_bound_minus_one(), {9, 7, 3, 9}, 2.0f},
        {"sequence, clamped into each range, then repeating",
         ScriptedRandom::sequence({4, 42, 6}),
         {4, 7, 3, 6},
         -1.0f},
        {"empty sequence gives the lower bound", ScriptedRandom::sequence({}), {0, 5, 3, 0}, -1.0f},
    };
    for (Case& row : cases) {
        SCOPED_TRACE(row.name);
        ScriptedRandom& r = row.source;
        EXPECT_EQ(r.range(0, 10), row.ints[0]);
        EXPECT_EQ(r.range(5, 8), row.ints[1]);
        EXPECT_EQ(r.range(3, 3), row.ints[2]);
        EXPECT_EQ(r.range(0, 10), row.ints[3]);
        EXPECT_EQ(r.range(-1.0f, 2.0f), row.real);
        EXPECT_LE(platform::length(r.inside_unit_sphere()), 1.0f);
        EXPECT_THAT(r.int_ranges(), ElementsAre(std::pair{0, 10}, std::pair{5, 8}, std::pair{3, 3},
                                                std::pair{0, 10}));
    }
}

TEST(ScriptedRandom, SequenceRepeatsFromItsStart) {
    ScriptedRandom r = ScriptedRandom::sequence({2, 0, 1});
    std::vector<int> got;
    for (int i = 0; i < 7; ++i) {
        got.push_back(r.range(0, 3));
    }
    EXPECT_THAT(got, ElementsAre(2, 0, 1, 2, 0, 1, 2));
}

} // namespace
