#pragma once
// Reading a clip at the device's rate between its own samples. Linear interpolation leaves
// mirror images of everything the clip holds above its own half rate (a square wave's
// harmonics at 22 kHz reflected up to 24 kHz); a windowed-sinc filter removes them. The
// filter is a table of short kernels, one per fraction of a sample (polyphase), so a read is
// one dot product of `taps()` samples, the two neighbouring phases blended for fractions in
// between. The table depends only on the two rates: the mixer builds one per pair on the main
// thread, and its own thread only reads it.

#include <cstddef>
#include <span>
#include <vector>

namespace window {

/// Modified Bessel function of the first kind, order 0, for Kaiser windows (its series
/// converges fast for the shapes used here).
double bessel_i0(double x);

class Resampler {
public:
    /// Taps of the kernel when reading a clip at or below the device's rate.
    static constexpr int kTaps = 32;
    /// Phases of the table, per sample of the clip.
    static constexpr int kPhases = 256;

    /// A kernel for clips at `source_rate` heard at `device_rate` (both positive). Below the
    /// device's rate the cutoff sits just under the clip's half rate; above it, under the
    /// device's, with the kernel widened to match.
    Resampler(int source_rate, int device_rate);

    int source_rate() const { return source_rate_; }
    int device_rate() const { return device_rate_; }
    /// Samples of the clip one read looks at: from index - (taps/2 - 1) to index + taps/2.
    int taps() const { return taps_; }

    /// The clip's value at `index + fraction` (0 <= fraction < 1), from `window`, the `taps()`
    /// samples starting at index - (taps/2 - 1).
    float read(const float* window, double fraction) const;

private:
    int source_rate_;
    int device_rate_;
    int taps_;
    std::vector<float> table_; ///< (kPhases + 1) rows of taps_ coefficients
};

} // namespace window
