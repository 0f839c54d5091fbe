#pragma once
// The game's sounds are made here from arithmetic, not loaded: plain float buffers built from
// oscillators, seeded noise, envelopes, filters and a tiny note sequencer. Nothing limits the
// level while a sound is put together; a finished clip's level is settled once, at the end, by
// normalise_loudness() (loudness.hpp), to the loudness of its kind under a peak cap, and
// make_clip() guarantees every sample lies in [-1, 1]. The one exception is mix(), which scales
// a sum that would clip down as a whole (it never clamps), so two loud layers keep their shape.

#include "platform/audio_source.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace scenes {

using Samples = std::vector<float>;

/// The rate of most clips: plenty for chiptune-ish tunes and voices, and half the memory of CD.
inline constexpr int kSynthRate = 22050; // samples per second

/// The rate of the clips whose brightness matters (screams, cymbals, the slap's crack): twice
/// kSynthRate, so they carry content up to kBrightTop. A clip made at it has exactly twice the
/// samples it had at kSynthRate, and so exactly the same length.
inline constexpr int kBrightRate = 2 * kSynthRate; // samples per second
/// The bright clips are rolled off above this: the air of a sound, and nothing higher.
inline constexpr double kBrightTop = 16000.0; // Hz

/// Samples in `seconds` at `rate`, rounded to the nearest; 0 for non-positive durations.
std::size_t sample_count(double seconds, int rate);
/// Samples of a clip at `rate` that lasts what `seconds` rounds to at kSynthRate, when `rate` is
/// a whole multiple of it: a clip keeps the length the engine reports for it, to the last bit,
/// whatever rate it is made at. At any other rate, sample_count(seconds, rate).
std::size_t clip_frames(double seconds, int rate);
/// Cuts `samples` to `frames`, or pads them with silence: a synthesis at a higher rate rounds
/// its own lengths, and may come out a sample off its clip's.
void fit(Samples& samples, std::size_t frames);

// ---- oscillators and noise --------------------------------------------------------------------

/// Square and saw are band-limited (polyBLEP), so high notes stay clean at 22 kHz. Every wave
/// starts at phase 0: sine and triangle at 0 rising, saw at -1, square at +1.
enum class Wave { Sine, Square, Triangle, Saw };

/// A value that moves over time: breakpoints (seconds, value) in ascending time, linear between
/// them and held flat before the first and after the last. A plain number is a constant contour.
class Contour {
public:
    struct Point {
        double seconds;
        double value;
    };

    Contour(double constant); // implicit: a constant reads best as a bare number
    Contour(std::initializer_list<Point> points);
    explicit Contour(std::vector<Point> points);

    double at(double seconds) const;
    const std::vector<Point>& points() const { return points_; }

private:
    std::vector<Point> points_;
};

/// A steady tone at `frequency_hz`, full scale.
Samples tone(Wave wave, double frequency_hz, double seconds, int rate = kSynthRate);
/// A tone whose frequency follows `frequency_hz` (Hz over seconds), phase-continuous.
Samples tone_along(Wave wave, const Contour& frequency_hz, double seconds, int rate = kSynthRate);
/// A pitch glide from `from_hz` to `to_hz`, exponential: equal musical steps per second, so the
/// middle of the glide sounds at the geometric mean of the ends.
Samples glide(Wave wave, double from_hz, double to_hz, double seconds, int rate = kSynthRate);
/// White noise in [-1, 1). The same seed gives the same noise on every platform.
Samples noise(double seconds, std::uint32_t seed, int rate = kSynthRate);

/// What makes a voice sound like a throat and not an oscillator. All of it moves at random, from
/// the seed, a few dozen times a second: fast enough to roughen, too fast to hear as a tune.
struct Roughness {
    double jitter = 0.0;      ///< pitch wander, a fraction of the frequency (0.02: 2 %)
    double shimmer = 0.0;     ///< level wander, a fraction of the level
    double subharmonic = 0.0; ///< level of a second buzz an octave down (a growl), 0…1
    double rate_hz = 40.0;    ///< how often the wander takes a new value
    std::uint32_t seed = 1;
};

/// A glottal buzz (band-limited saw) following `frequency_hz`, made rough: its pitch jitters, its
/// level shimmers and, below it, a subharmonic growls. Peaks near full scale; to be shaped by a
/// mouth (formant filters) like any throat.
Samples rough_voice(const Contour& frequency_hz, double seconds, const Roughness& roughness,
                    int rate = kSynthRate);

/// Soft saturation: tanh(drive x) / tanh(drive). Rounds the peaks of a scream so it is louder at
/// the same peak, and adds the hoarse edge of a throat pushed too far. Drive > 0.
void saturate(Samples& samples, double drive);

// ---- envelopes ---------------------------------------------------------------------------------

/// Attack up to 1, decay to `sustain`, hold, and a release that ends at the buffer's last sample.
/// Times are seconds; a buffer shorter than the sum sees the stages overlap (release wins).
struct Adsr {
    double attack = 0.005; // seconds
    double decay = 0.05;   // seconds
    float sustain = 0.7f;  // level, 0…1
    double release = 0.05; // seconds
};

void apply_adsr(Samples& samples, const Adsr& envelope, int rate = kSynthRate);
/// Multiplies by exp(-t / time_constant): down to 37 % after one time constant, 5 % after three.
void apply_decay(Samples& samples, double time_constant, int rate = kSynthRate);
/// Multiplies by a gain that follows `gain` (levels over seconds).
void apply_contour(Samples& samples, const Contour& gain, int rate = kSynthRate);
/// Linear fades over the first `in` and last `out` seconds, against clicks at a clip's edges.
void fade(Samples& samples, double in, double out, int rate = kSynthRate);

// ---- filters -----------------------------------------------------------------------------------

/// State-variable filter (zero-delay form: stable at any cutoff below half the rate). Band-pass
/// has unity gain at its centre, so it is a formant as well as a swish.
enum class Filter { LowPass, BandPass, HighPass };

/// Filters in place; the cutoff (or centre) may move over the buffer. `q` about 0.7 is flat,
/// higher rings.
void filter(Samples& samples, Filter kind, const Contour& cutoff_hz, double q,
            int rate = kSynthRate);

// ---- combining ---------------------------------------------------------------------------------

/// What overlay() does with the part of `src` that runs past the end of `dst`.
enum class Overflow {
    Cut,  ///< dropped
    Wrap, ///< added from the start of `dst` again, as the tail of a looped sound is heard
};

/// Adds `src * gain` into `dst` from sample `at`. Never grows `dst`; does not limit.
void overlay(Samples& dst, std::span<const float> src, std::size_t at, float gain = 1.0f,
             Overflow overflow = Overflow::Cut);
/// Sum of the layers, as long as the longest. When the sum would go past full scale the whole
/// result is scaled down until its peak is exactly full scale (normalised, never clamped), so the
/// shape of the mix is kept; a quiet mix is returned as summed, not boosted.
Samples mix(std::initializer_list<std::span<const float>> layers);
/// The parts one after another.
Samples concat(std::initializer_list<std::span<const float>> parts);
void scale(Samples& samples, float gain);
/// Scales so the peak magnitude is `peak` (0…1), turning non-finite samples into silence first;
/// afterwards every |sample| <= peak, guaranteed. A silent buffer stays silent.
void normalise(Samples& samples, float peak = 1.0f);
/// Largest |sample|; 0 for an empty buffer.
float peak_of(std::span<const float> samples);
/// Root mean square level; 0 for an empty buffer.
double rms_of(std::span<const float> samples);

// ---- notes -------------------------------------------------------------------------------------

/// Frequency of a note name: letter A–G, optional '#' or 'b', octave 0–9 ("A4" = 440 Hz,
/// "Bb3", "F#5"). Throws std::invalid_argument for anything else.
double note_frequency(std::string_view name);

/// One note of a tune: a pitch name, or "-" for a rest, and its length in beats.
struct Note {
    std::string_view pitch;
    double beats;
};

/// How the sequencer plays its notes.
struct Voice {
    Wave wave = Wave::Square;
    Adsr envelope{};   ///< applied to the sounding part of each note
    double gate = 0.9; ///< fraction of each note's slot that sounds (the rest is silence)
    float gain = 1.0f;
    int transpose = 0; ///< semitones added to every pitch
    /// Seconds each note rings on past its gate: its release is drawn out by this much, into the
    /// next note's slot, so a tune's notes run into each other instead of stopping dead.
    double ring = 0.0;
};

/// Plays the notes in order at `bpm`. The result is exactly the total beats long; each note starts
/// at the sample its beat position rounds to (so nothing drifts) and, without a ring, falls silent
/// before its slot ends, so a tune of whole beats loops without a click. A ring that runs past
/// the end of the tune is heard from its start again, as it is when the tune loops.
Samples sequence(const std::vector<Note>& notes, const Voice& voice, double bpm,
                 int rate = kSynthRate);

// ---- clips -------------------------------------------------------------------------------------

/// Wraps finished samples as a clip whose length is samples.size() / sample_rate. It is the last
/// guard of the clip's range, not its mixer: non-finite samples become 0 and the rest are clamped
/// to [-1, 1] (call normalise() first to keep the shape). Throws std::invalid_argument for a
/// non-positive rate.
std::shared_ptr<const platform::AudioClip> make_clip(std::string name, std::vector<float> samples,
                                                     int sample_rate = kSynthRate);

/// A clip `seconds` long (clip_frames(seconds, sample_rate) samples) whose samples `synthesize`
/// makes the first time a player needs them; until then it costs nothing but its name. The
/// synthesis must make exactly that many samples (the clip's tests hold every clip to it).
std::shared_ptr<const platform::AudioClip>
on_demand_clip(std::string name, double seconds,
               std::function<std::shared_ptr<const platform::AudioClip>()> synthesize,
               int sample_rate = kSynthRate);

} // namespace scenes
