#pragma once
// How loud each sound is, by the part it plays. A clip is not normalised to a peak (a click and a
// chord with the same peak differ by ten decibels to the ear) but to a loudness for its kind,
// measured as the ear weighs it (integrated loudness, EBU R128, by libebur128): screams loudest,
// then stingers, then effects and voices, music lowest, so the score sits under what happens.
// A clip too spiky to reach its target within the peak cap stops at the cap instead.
//
// normalise_loudness() is a step on a finished buffer: call it wherever a sound's synthesis
// ends, before make_clip().

#include <limits>
#include <span>
#include <vector>

namespace scenes {

/// The part a sound plays in the mix.
enum class SoundKind {
    Music,   ///< loops under everything: menus, quiz, dances, character tunes
    Stinger, ///< musical punctuation: question motifs, cinematic hits, fanfare, sad trombone
    Effect,  ///< clicks, slaps, swishes, the buzzer
    Voice,   ///< the teacher's lines, the class laughing
    Scream,  ///< the jump scare's climax
};

/// Integrated loudness a clip of each kind is set to, in LUFS.
double loudness_target(SoundKind kind);
/// No clip's true peak goes above this once normalised.
inline constexpr double kClipPeakCap = -1.0; // dBTP

/// What the meter reads.
struct Loudness {
    double lufs = -std::numeric_limits<double>::infinity();///< integrated loudness; -inf for silence
    double true_peak = -std::numeric_limits<double>::infinity(); ///< dBTP (4x oversampled peak); -inf for silence
};

/// Shortest stretch integrated loudness is defined over: one gating block.
inline constexpr double kLoudnessBlock = 0.4; // seconds

/// Measures interleaved `samples` of `channels` channels at `rate`. A sound shorter than one
/// gating block is measured as if followed by silence up to the block: its loudness as one
/// event. Throws std::runtime_error when the meter cannot be set up (no memory, a bad rate).
Loudness measure_loudness(std::span<const float> samples, int rate, int channels = 1);

/// Scales mono `samples` at `rate` to the target of `kind`, or less when the true peak would
/// pass kClipPeakCap. Non-finite samples become silence first; a silent buffer stays silent.
/// Returns the gain applied, in dB.
double normalise_loudness(std::vector<float>& samples, SoundKind kind, int rate);

} // namespace scenes
