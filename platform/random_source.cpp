/*
 * Draws numbers from a seeded generator or from a script with predictable answers. Seeded draws
 * share one state, so an extra draw changes those after it, and repeating a run needs the same
 * calls in the same order. In the script, only integer draws move the cursor and log their bounds.
 */
#include "platform/random_source.hpp"

#include <algorithm>

namespace platform {

namespace {

std::uint64_t splitmix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// k must stay within 1 to 63: at 0 the right shift would be by 64, which is undefined.
std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

} // namespace

SeededRandom::SeededRandom(std::uint64_t seed) { this->seed(seed); }

void SeededRandom::seed(std::uint64_t seed) {
    std::uint64_t x = seed;
    // x advances between words, so the four differ, even for seed 0. An all-zero state would make
    // next() return 0 forever.
    for (auto& s : state_) {
        s = splitmix64(x);
    }
}

// xoshiro256** : small, fast and fully specified, so a seed means the same run everywhere.
std::uint64_t SeededRandom::next() {
    const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
}

int SeededRandom::range(int a, int b) {
    if (b <= a) {
        return a;
    }
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
    // Rejection sampling keeps every value exactly equally likely.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t r = next();
    // With span 10 the six highest values are redrawn, as they would favour remainders 0 to 5.
    while (r >= limit) {
        r = next();
    }
    return static_cast<int>(static_cast<std::int64_t>(a) + static_cast<std::int64_t>(r % span));
}

float SeededRandom::range(float a, float b) {
    // 24 random bits over [0, 2^24] inclusive, so both ends can come out.
    const auto bits = static_cast<std::uint32_t>(next() >> 40);
    const float t = static_cast<float>(bits) / static_cast<float>((1u << 24) - 1u);
    return a + (b - a) * std::min(t, 1.0f);
}

Vec3 SeededRandom::inside_unit_sphere() {
    for (;;) {
        // Braces evaluate left to right, so x, y and z take their draws in a fixed order.
        const Vec3 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
        if (dot(p, p) <= 1.0f) {
            return p;
        }
    }
}

int ScriptedRandom::range(int a, int b) {
    asked_.emplace_back(a, b);
    if (b <= a) {
        return a;
    }
    switch (mode_) {
    case Mode::LowerBound: return a;
    case Mode::UpperBoundMinusOne: return b - 1;
    case Mode::Sequence: {
        if (values_.empty()) {
            return a;
        }
        // Values {7, -1} asked for range(0, 5) give 4, 0, then 4 again.
        const int v = values_[next_ % values_.size()];
        ++next_;
        return std::clamp(v, a, b - 1);
    }
    }
    return a;
}

float ScriptedRandom::range(float a, float b) {
    return mode_ == Mode::UpperBoundMinusOne ? b : a;
}

Vec3 ScriptedRandom::inside_unit_sphere() {
    return mode_ == Mode::UpperBoundMinusOne ? Vec3{0.0f, 1.0f, 0.0f} : Vec3{1.0f, 0.0f, 0.0f};
}

} // namespace platform
