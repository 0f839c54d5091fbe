#pragma once
// The one shared random source of the program. The game draws from it for the quizzes, the
// bubbles, the praise lines, the comments and the camera shake; seeding it once at start makes
// a whole run, journal included, repeat exactly. Tests script it instead: "always the lower
// bound", "always the upper bound minus one", or a fixed sequence.

#include "platform/math.hpp"

#include <cstdint>
#include <vector>

namespace platform {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    /// Uniform integer in [a, b): b excluded; a when b <= a.
    virtual int range(int a, int b) = 0;
    /// Uniform float in [a, b], both ends included.
    virtual float range(float a, float b) = 0;
    /// A point inside the unit sphere (length <= 1).
    virtual Vec3 inside_unit_sphere() = 0;
};

/// A seedable generator whose draws are the same on every platform and standard library.
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(std::uint64_t seed = 0);
    void seed(std::uint64_t seed);
    int range(int a, int b) override;
    float range(float a, float b) override;
    Vec3 inside_unit_sphere() override;

private:
    std::uint64_t next();
    std::uint64_t state_[4];
};

/// A source that answers by rule, for tests.
class ScriptedRandom final : public RandomSource {
public:
    enum class Mode { LowerBound, UpperBoundMinusOne, Sequence };

    static ScriptedRandom lower_bound() { return ScriptedRandom(Mode::LowerBound, {}); }
    static ScriptedRandom upper_bound_minus_one() {
        return ScriptedRandom(Mode::UpperBoundMinusOne, {});
    }
    /// Integer draws return these values in turn (clamped into the asked range), then repeat.
    static ScriptedRandom sequence(std::vector<int> values) {
        return ScriptedRandom(Mode::Sequence, std::move(values));
    }

    int range(int a, int b) override;
    float range(float a, float b) override;
    Vec3 inside_unit_sphere() override;

    /// Every integer range asked for, as (a, b) pairs, in order.
    const std::vector<std::pair<int, int>>& int_ranges() const { return asked_; }

private:
    ScriptedRandom(Mode mode, std::vector<int> values) : mode_(mode), values_(std::move(values)) {}

    Mode mode_;
    std::vector<int> values_;
    std::size_t next_ = 0;
    std::vector<std::pair<int, int>> asked_;
};

} // namespace platform
