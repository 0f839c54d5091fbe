#include "scenes/classroom_sounds.hpp"

#include "scenes/audio_synth.hpp"
#include "scenes/loudness.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scenes {

namespace {

constexpr int kRate = kSynthRate;

/// Fades at the edges of one-shot clips, against clicks. Loops get none: their seam is clean.
constexpr double kEdgeFadeIn = 0.002;  // seconds
constexpr double kEdgeFadeOut = 0.01;  // seconds

ClipPtr one_shot(std::string name, Samples samples, SoundKind kind = SoundKind::Effect) {
    fade(samples, kEdgeFadeIn, kEdgeFadeOut, kRate);
    normalise_loudness(samples, kind, kRate);
    return make_clip(std::move(name), std::move(samples), kRate);
}

ClipPtr loop(std::string name, Samples samples) {
    normalise_loudness(samples, SoundKind::Music, kRate);
    return make_clip(std::move(name), std::move(samples), kRate);
}

/// Finishes a clip made at kBrightRate that lasts `seconds` as its clip says: cut or padded to
/// its samples, and rolled off above kBrightTop.
Samples bright(Samples samples, double seconds) {
    fit(samples, clip_frames(seconds, kBrightRate));
    filter(samples, Filter::LowPass, kBrightTop, 0.7, kBrightRate);
    return samples;
}

ClipPtr bright_one_shot(std::string name, double seconds, Samples samples, SoundKind kind) {
    samples = bright(std::move(samples), seconds);
    fade(samples, kEdgeFadeIn, kEdgeFadeOut, kBrightRate);
    normalise_loudness(samples, kind, kBrightRate);
    return make_clip(std::move(name), std::move(samples), kBrightRate);
}

/// A loop with cymbals in it, made at kBrightRate.
ClipPtr bright_loop(std::string name, double seconds, Samples samples) {
    samples = bright(std::move(samples), seconds);
    normalise_loudness(samples, SoundKind::Music, kBrightRate);
    return make_clip(std::move(name), std::move(samples), kBrightRate);
}

std::string numbered(std::string_view stem, std::size_t index) {
    return std::string(stem) + "-" + std::to_string(index + 1);
}

/// Sums layers that are still to be normalised: unlike mix(), no limiting on the way.
Samples sum(std::initializer_list<std::pair<std::span<const float>, float>> layers) {
    std::size_t longest = 0;
    for (const auto& [layer, gain] : layers) {
        longest = std::max(longest, layer.size());
    }
    Samples out(longest, 0.0f);
    for (const auto& [layer, gain] : layers) {
        overlay(out, layer, 0, gain);
    }
    return out;
}

double semitones(double count) { return std::exp2(count / 12.0); }

// ---- drums -------------------------------------------------------------------------------------

Samples kick(int rate) {
    Samples s = glide(Wave::Sine, 150.0, 45.0, 0.18, rate);
    apply_decay(s, 0.07, rate);
    fade(s, 0.0, 0.02, rate);
    return s;
}

Samples snare(std::uint32_t seed, int rate) {
    Samples rattle = noise(0.15, seed, rate);
    filter(rattle, Filter::HighPass, 1800.0, 0.7, rate);
    apply_decay(rattle, 0.035, rate);
    Samples body = tone(Wave::Triangle, 190.0, 0.15, rate);
    apply_decay(body, 0.03, rate);
    Samples s = sum({{rattle, 0.8f}, {body, 0.6f}});
    fade(s, 0.0, 0.02, rate);
    return s;
}

Samples hat(std::uint32_t seed, int rate) {
    Samples s = noise(0.05, seed, rate);
    filter(s, Filter::HighPass, 7000.0, 0.7, rate);
    apply_decay(s, 0.01, rate);
    fade(s, 0.0, 0.01, rate);
    return s;
}

/// A woodblock "tick" (or, lower, "tock"), the classroom clock in the quiz music.
Samples tick(double frequency_hz, int rate) {
    Samples s = tone(Wave::Sine, frequency_hz, 0.04, rate);
    apply_decay(s, 0.007, rate);
    fade(s, 0.0, 0.01, rate);
    return s;
}

Samples crash(std::uint32_t seed, double seconds, int rate) {
    Samples s = noise(seconds, seed, rate);
    filter(s, Filter::HighPass, 4500.0, 0.7, rate);
    apply_decay(s, seconds / 3.0, rate);
    return s;
}

/// Adds `hit * gain` to `track` on every 'x' of `steps`, cycled, one step every `step_seconds`.
/// Tails running past the end wrap to the start, as heard when the track loops.
void play_steps(Samples& track, std::string_view steps, double step_seconds,
                std::span<const float> hit, float gain, int rate) {
    for (std::size_t i = 0; !steps.empty(); ++i) {
        const std::size_t at = sample_count(static_cast<double>(i) * step_seconds, rate);
        if (at >= track.size()) {
            break;
        }
        if (steps[i % steps.size()] == 'x') {
            overlay(track, hit, at, gain, Overflow::Wrap);
        }
    }
}

// ---- tunes -------------------------------------------------------------------------------------

using Chord = std::array<std::string_view, 3>;

/// One line of a chord accompaniment: tone `tone_index` of each chord, played in `rhythm` (an
/// "x" plays, "-" rests), one rhythm bar per chord.
std::vector<Note> comp(std::span<const Chord> chords, std::size_t tone_index,
                       std::span<const Note> rhythm) {
    std::vector<Note> line;
    for (const Chord& chord : chords) {
        for (const Note& step : rhythm) {
            line.push_back({step.pitch == "x" ? chord[tone_index] : "-", step.beats});
        }
    }
    return line;
}

/// `steps` notes of `beats` each, cycling through `pattern`.
std::vector<Note> cycled(std::span<const std::string_view> pattern, std::size_t steps,
                         double beats) {
    std::vector<Note> line;
    for (std::size_t i = 0; i < steps; ++i) {
        line.push_back({pattern[i % pattern.size()], beats});
    }
    return line;
}

/// Eighth notes jumping between each root and its octave, `eighths` of them per root.
std::vector<Note> bouncing_bass(std::span<const std::string_view> low,
                                std::span<const std::string_view> high, int eighths) {
    std::vector<Note> line;
    for (std::size_t c = 0; c < low.size(); ++c) {
        for (int e = 0; e < eighths; ++e) {
            line.push_back({e % 2 == 0 ? low[c] : high[c], 0.5});
        }
    }
    return line;
}

/// How long a note of the looping tunes rings into the next one.
constexpr double kRing = 0.15; // seconds

constexpr Voice kLead{Wave::Square, {0.005, 0.08, 0.5f, 0.04}, 0.85, 1.0f, 0, kRing};
constexpr Voice kBass{Wave::Triangle, {0.005, 0.1, 0.7f, 0.03}, 0.75, 1.0f, 0, kRing};
constexpr Voice kStab{Wave::Square, {0.003, 0.05, 0.3f, 0.03}, 0.6, 1.0f, 0, kRing};

ClipPtr start_music() {
    constexpr double kBpm = 120.0; // 16 beats: 8 s
    const std::vector<Note> melody = {
        {"E5", .5}, {"G5", .5}, {"C6", .5}, {"G5", .5}, {"E5", .5}, {"G5", .5}, {"C6", 1},
        {"D5", .5}, {"G5", .5}, {"B5", .5}, {"G5", .5}, {"D6", 1},  {"B5", 1},
        {"C6", .5}, {"B5", .5}, {"A5", .5}, {"E5", .5}, {"A5", 1},  {"C6", 1},
        {"F5", .5}, {"A5", .5}, {"C6", .5}, {"A5", .5}, {"G5", .5}, {"F5", .5}, {"E5", .5},
        {"D5", .5},
    };
    // Half a bar per chord: C | G | Am | F G.
    const Chord chords[] = {{"C4", "E4", "G4"}, {"C4", "E4", "G4"}, {"B3", "D4", "G4"},
                            {"B3", "D4", "G4"}, {"C4", "E4", "A4"}, {"C4", "E4", "A4"},
                            {"C4", "F4", "A4"}, {"B3", "D4", "G4"}};
    const std::string_view low[] = {"C3", "C3", "G2", "G2", "A2", "A2", "F2", "G2"};
    const std::string_view high[] = {"C4", "C4", "G3", "G3", "A3", "A3", "F3", "G3"};
    const Note offbeats[] = {{"-", .5}, {"x", .5}, {"-", .5}, {"x", .5}};
    const Samples lead = sequence(melody, kLead, kBpm, kBrightRate);
    const Samples bass = sequence(bouncing_bass(low, high, 4), kBass, kBpm, kBrightRate);
    const Samples stab0 = sequence(comp(chords, 0, offbeats), kStab, kBpm, kBrightRate);
    const Samples stab1 = sequence(comp(chords, 1, offbeats), kStab, kBpm, kBrightRate);
    const Samples stab2 = sequence(comp(chords, 2, offbeats), kStab, kBpm, kBrightRate);
    Samples out = sum({{lead, 0.35f}, {bass, 0.45f}, {stab0, 0.08f}, {stab1, 0.08f},
                       {stab2, 0.08f}});
    const double eighth = 30.0 / kBpm;
    play_steps(out, "x...x...", eighth, kick(kBrightRate), 0.55f, kBrightRate);
    play_steps(out, "..x...x.", eighth, snare(11, kBrightRate), 0.3f, kBrightRate);
    play_steps(out, ".x.x.x.x", eighth, hat(12, kBrightRate), 0.15f, kBrightRate);
    return bright_loop("start-music", 16 * 60.0 / kBpm, std::move(out));
}

ClipPtr school_music() {
    constexpr double kBpm = 90.0; // four bars of 3/4: 8 s
    const std::vector<Note> melody = {
        {"A4", 1},   {"C5", 1},    {"F5", 1},              // F
        {"F5", 1.5}, {"E5", .5},   {"D5", 1},              // Dm
        {"D5", 1},   {"C5", .5},   {"Bb4", .5}, {"D5", 1}, // Bb
        {"C5", 1.5}, {"Bb4", .5},  {"G4", 1},              // C
    };
    const Chord chords[] = {{"F3", "A3", "C4"}, {"D3", "F3", "A3"}, {"D3", "F3", "Bb3"},
                            {"E3", "G3", "C4"}};
    const Note pah_pah[] = {{"-", 1}, {"x", 1}, {"x", 1}};
    const std::vector<Note> roots = {{"F2", 1.5}, {"-", 1.5}, {"D2", 1.5},  {"-", 1.5},
                                     {"Bb1", 1.5}, {"-", 1.5}, {"C2", 1.5}, {"-", 1.5}};
    constexpr Voice kSoftLead{Wave::Triangle, {0.03, 0.2, 0.6f, 0.12}, 0.95, 1.0f, 0, kRing};
    constexpr Voice kSoftBass{Wave::Sine, {0.01, 0.3, 0.5f, 0.2}, 1.0, 1.0f, 0, kRing};
    constexpr Voice kSoftComp{Wave::Triangle, {0.02, 0.15, 0.4f, 0.1}, 0.7, 1.0f, 0, kRing};
    const Samples lead = sequence(melody, kSoftLead, kBpm, kRate);
    const Samples bass = sequence(roots, kSoftBass, kBpm, kRate);
    const Samples comp0 = sequence(comp(chords, 1, pah_pah), kSoftComp, kBpm, kRate);
    const Samples comp1 = sequence(comp(chords, 2, pah_pah), kSoftComp, kBpm, kRate);
    return loop("school-music",
                sum({{lead, 0.5f}, {bass, 0.5f}, {comp0, 0.15f}, {comp1, 0.15f}}));
}

ClipPtr quiz_music() {
    constexpr double kBpm = 180.0; // 24 beats: 8 s
    const std::vector<Note> melody = {
        {"A4", .5}, {"-", .5}, {"C5", .5}, {"-", .5}, {"B4", .5}, {"-", .5}, {"A4", .5},
        {"G#4", .5},
        {"A4", .5}, {"-", .5}, {"E5", .5}, {"-", .5}, {"D#5", .5}, {"E5", .5}, {"-", 1},
        {"D5", .5}, {"-", .5}, {"F5", .5}, {"-", .5}, {"E5", .5}, {"-", .5}, {"D5", .5},
        {"C#5", .5},
        {"D5", .5}, {"-", .5}, {"A5", .5}, {"-", .5}, {"G#5", .5}, {"A5", .5}, {"-", 1},
        {"E5", .5}, {"F5", .5}, {"E5", .5}, {"D#5", .5}, {"E5", .5}, {"-", .5}, {"B4", .5},
        {"-", .5},
        {"C5", .5}, {"D5", .5}, {"C5", .5}, {"B4", .5}, {"G#4", 1}, {"-", 1},
    };
    const std::vector<Note> bass = {
        {"A2", 1}, {"E3", 1}, {"A2", 1}, {"E3", 1}, {"A2", 1}, {"E3", 1}, {"A2", 1}, {"E3", 1},
        {"D3", 1}, {"A3", 1}, {"D3", 1}, {"A3", 1}, {"D3", 1}, {"A3", 1}, {"D3", 1}, {"A3", 1},
        {"E3", 1}, {"B3", 1}, {"E3", 1}, {"B3", 1}, {"E3", 1}, {"F3", 1}, {"F#3", 1}, {"G#3", 1},
    };
    constexpr Voice kPluck{Wave::Square, {0.002, 0.06, 0.25f, 0.03}, 0.55, 1.0f, 0, kRing};
    constexpr Voice kSneakBass{Wave::Saw, {0.003, 0.08, 0.4f, 0.04}, 0.5, 1.0f, 0, kRing};
    const Samples lead = sequence(melody, kPluck, kBpm, kRate);
    Samples low = sequence(bass, kSneakBass, kBpm, kRate);
    filter(low, Filter::LowPass, 900.0, 0.9, kRate);
    Samples out = sum({{lead, 0.3f}, {low, 0.55f}});
    const double beat = 60.0 / kBpm;
    play_steps(out, "x.x.", beat, tick(1800.0, kRate), 0.25f, kRate);
    play_steps(out, ".x.x", beat, tick(1300.0, kRate), 0.25f, kRate);
    play_steps(out, "x...", beat, kick(kRate), 0.35f, kRate);
    return loop("quiz-music", std::move(out));
}

/// The length of every dance loop, a whole number of its beats.
constexpr double kDanceLength = 3.0; // seconds

/// The teacher's dance loops: one shape, told apart by tempo, key, riff and groove.
struct DanceLoop {
    double bpm;
    int beats;
    int steps_per_beat;
    int transpose; // semitones from C
    Wave lead;
    std::array<std::string_view, 8> riff;
    std::array<std::string_view, 4> bass;
    std::string_view kick;  // per step, cycled
    std::string_view snare; // per step, cycled
    std::string_view hat;   // per step, cycled
};

constexpr DanceLoop kDanceLoops[] = {
    // Disco, four on the floor.
    {160, 8, 2, 0, Wave::Square, {"C5", "E5", "G5", "E5", "A5", "G5", "E5", "D5"},
     {"C3", "C4", "C3", "C4"}, "x.", "..x.", ".x"},
    // Polka, oom-pah.
    {120, 6, 2, 5, Wave::Square, {"G4", "C5", "E5", "C5", "G4", "C5", "D5", "E5"},
     {"C3", "G2", "C3", "G2"}, "x.", ".x", "xx"},
    // Lopsided five, bluesy.
    {100, 5, 2, 2, Wave::Saw, {"C5", "-", "D#5", "E5", "-", "G5", "A5", "G5"},
     {"C3", "C3", "G2", "A#2"}, "x...", "..x.", "x.x."},
    // Seven to the bar, skipping.
    {140, 7, 2, -3, Wave::Triangle, {"E5", "D5", "C5", "D5", "E5", "E5", "E5", "-"},
     {"C3", "E3", "G3", "E3"}, "x.", "...x", ".x"},
    // Slow funk in sixteenths.
    {80, 4, 4, 7, Wave::Square, {"C5", "C5", "-", "A#4", "-", "C5", "-", "G4"},
     {"C2", "-", "C3", "A#2"}, "x..x..x.", "....x...", "xxxx"},
    // Galop, flat out.
    {200, 10, 2, -2, Wave::Square, {"C5", "G4", "E5", "G4", "C6", "G4", "E5", "G4"},
     {"C3", "G3", "C3", "G3"}, "x.", "..x.", ".x"},
};

ClipPtr dance_loop(std::size_t index) {
    const DanceLoop& d = kDanceLoops[index];
    const std::size_t steps = static_cast<std::size_t>(d.beats * d.steps_per_beat);
    const double beats_per_step = 1.0 / d.steps_per_beat;
    const Voice lead_voice{d.lead, {0.003, 0.06, 0.45f, 0.03}, 0.7, 1.0f, d.transpose, kRing};
    const Voice bass_voice{Wave::Triangle, {0.003, 0.08, 0.6f, 0.03}, 0.8, 1.0f, d.transpose, kRing};
    const Samples lead = sequence(cycled(d.riff, steps, beats_per_step), lead_voice, d.bpm, kBrightRate);
    const Samples bass = sequence(cycled(d.bass, steps, beats_per_step), bass_voice, d.bpm, kBrightRate);
    Samples out = sum({{lead, 0.3f}, {bass, 0.45f}});
    const double step_seconds = 60.0 / d.bpm * beats_per_step;
    const auto seed = static_cast<std::uint32_t>(100 + 2 * index);
    play_steps(out, d.kick, step_seconds, kick(kBrightRate), 0.6f, kBrightRate);
    play_steps(out, d.snare, step_seconds, snare(seed, kBrightRate), 0.3f, kBrightRate);
    play_steps(out, d.hat, step_seconds, hat(seed + 1, kBrightRate), 0.15f, kBrightRate);
    return bright_loop(numbered("dab", index), kDanceLength, std::move(out));
}

ClipPtr final_win() {
    constexpr double kBpm = 120.0; // 5 beats: 2.5 s
    constexpr double kThird = 1.0 / 3.0;
    const std::vector<Note> top = {{"G4", kThird}, {"C5", kThird}, {"E5", kThird},
                                   {"G5", .75},    {"E5", .25},    {"C6", 3}};
    const std::vector<Note> middle = {{"E4", kThird}, {"G4", kThird}, {"C5", kThird},
                                      {"E5", .75},    {"C5", .25},    {"G5", 3}};
    const std::vector<Note> bottom = {{"C3", 1}, {"G2", 1}, {"C3", 3}};
    constexpr Voice kBrass{Wave::Saw, {0.02, 0.1, 0.8f, 0.4}, 0.95, 1.0f, 0};
    Samples brass = sum({{sequence(top, kBrass, kBpm, kBrightRate), 0.5f},
                         {sequence(middle, kBrass, kBpm, kBrightRate), 0.35f}});
    // The brass opens up as the top note lands, then mellows.
    const Contour brightness{{0.0, 1800.0}, {1.0, 1800.0}, {1.2, 3500.0}, {2.5, 1500.0}};
    filter(brass, Filter::LowPass, brightness, 0.8, kBrightRate);
    const Samples bass = sequence(bottom, {Wave::Triangle, {0.01, 0.1, 0.8f, 0.3}, 0.95, 1.0f, 0},
                                  kBpm, kBrightRate);
    const std::size_t n = bass.size();
    Samples drums(n, 0.0f);
    const Samples roll_hit = snare(21, kBrightRate);
    for (int i = 0; i < 8; ++i) { // a sixteenth-note roll into the landing
        overlay(drums, roll_hit, sample_count(i * 0.125, kBrightRate),
                0.3f + 0.05f * static_cast<float>(i));
    }
    const std::size_t landing = sample_count(1.0, kBrightRate);
    overlay(drums, kick(kBrightRate), 0, 0.8f);
    overlay(drums, kick(kBrightRate), landing, 1.0f);
    overlay(drums, crash(22, 1.5, kBrightRate), landing, 0.6f);
    return bright_one_shot("final-win", 5 * 60.0 / kBpm, sum({{brass, 1.0f}, {bass, 0.5f}, {drums, 0.5f}}),
                           SoundKind::Stinger);
}

// ---- little effects ----------------------------------------------------------------------------

ClipPtr ui_start() {
    Samples blip = glide(Wave::Square, 900.0, 1500.0, 0.15, kRate);
    filter(blip, Filter::LowPass, 4000.0, 0.7, kRate);
    apply_decay(blip, 0.03, kRate);
    Samples click = noise(0.15, 31, kRate);
    apply_decay(click, 0.002, kRate);
    return one_shot("ui-start", sum({{blip, 0.8f}, {click, 0.3f}}));
}

ClipPtr ui_menu() {
    Samples blip = glide(Wave::Triangle, 660.0, 520.0, 0.15, kRate);
    apply_decay(blip, 0.04, kRate);
    Samples click = noise(0.15, 32, kRate);
    filter(click, Filter::BandPass, 2500.0, 2.0, kRate);
    apply_decay(click, 0.003, kRate);
    return one_shot("ui-menu", sum({{blip, 0.9f}, {click, 0.4f}}));
}

/// A struck bell: inharmonic partials, the higher dying faster.
Samples bell(double frequency_hz, double seconds) {
    constexpr double kRatios[] = {1.0, 2.76, 5.40};
    constexpr float kLevels[] = {1.0f, 0.4f, 0.2f};
    constexpr double kDecays[] = {0.22, 0.1, 0.05}; // seconds
    Samples out(sample_count(seconds, kRate), 0.0f);
    for (std::size_t i = 0; i < 3; ++i) {
        Samples partial = tone(Wave::Sine, frequency_hz * kRatios[i], seconds, kRate);
        apply_decay(partial, kDecays[i], kRate);
        overlay(out, partial, 0, kLevels[i]);
    }
    return out;
}

ClipPtr show_answers() {
    constexpr double kLength = 0.5; // seconds
    Samples out(sample_count(kLength, kRate), 0.0f);
    overlay(out, bell(note_frequency("G5"), kLength), 0);
    overlay(out, bell(note_frequency("D6"), kLength - 0.1), sample_count(0.1, kRate));
    return one_shot("show-answers", std::move(out));
}

ClipPtr problem(std::size_t index) {
    // "da-da-DAA?": ends on the sixth, which does not settle, a whole tone higher each question.
    constexpr double kBpm = 150.0; // 2 beats: 0.8 s
    const int transpose = 2 * static_cast<int>(index);
    const Voice plain{Wave::Triangle, {0.005, 0.05, 0.7f, 0.06}, 0.9, 1.0f, transpose};
    const Voice sparkle{Wave::Sine, {0.005, 0.1, 0.4f, 0.1}, 0.9, 1.0f, transpose};
    const Samples motif = sequence({{"C5", .5}, {"E5", .5}, {"A5", 1}}, plain, kBpm, kRate);
    const Samples shine = sequence({{"-", 1}, {"A6", 1}}, sparkle, kBpm, kRate);
    return one_shot(numbered("problem", index), sum({{motif, 1.0f}, {shine, 0.25f}}), SoundKind::Stinger);
}

/// What tells the seven stingers apart.
struct Stinger {
    std::string_view root;  // the low "dun"
    double cluster;         // semitones between the two eerie high tones
    double theremin_from;   // Hz
    double theremin_to;     // Hz
    float wind;             // level of the wind
};

constexpr Stinger kStingers[] = {
    {"D2", 6, 880, 660, 0.5f},  {"C#2", 1, 700, 990, 0.3f}, {"F2", 11, 1200, 600, 0.6f},
    {"E2", 6, 520, 780, 0.4f},  {"G2", 1, 990, 740, 0.7f},  {"A1", 13, 660, 440, 0.5f},
    {"Bb1", 6, 1100, 1480, 0.6f},
};

/// A frequency contour with vibrato: a glide from `from` to `to` wobbling by `depth` (a ratio)
/// `rate_hz` times a second.
Contour wobbling_glide(double from, double to, double seconds, double rate_hz, double depth) {
    std::vector<Contour::Point> points;
    const double step = 0.25 / rate_hz; // a point at every peak and zero of the wobble
    for (int i = 0; i * step <= seconds; ++i) {
        const double t = i * step;
        const double base = from * std::pow(to / from, t / seconds);
        const double wobble = (i % 4 == 1) ? 1.0 + depth : (i % 4 == 3) ? 1.0 - depth : 1.0;
        points.push_back({t, base * wobble});
    }
    return Contour(std::move(points));
}

ClipPtr cinematic(std::size_t index) {
    constexpr double kLength = 1.5; // seconds
    const Stinger& s = kStingers[index];
    const double root = note_frequency(s.root);
    // The hit: a low saw cluster closing down, a drum under it and a noise transient.
    Samples hit = sum({{tone(Wave::Saw, root, kLength, kRate), 1.0f},
                       {tone(Wave::Saw, root * semitones(7), kLength, kRate), 0.7f},
                       {tone(Wave::Saw, root * semitones(6.1), kLength, kRate), 0.6f}});
    filter(hit, Filter::LowPass, Contour{{0.0, 2500.0}, {1.0, 250.0}}, 1.2, kRate);
    apply_decay(hit, 0.45, kRate);
    Samples boom = glide(Wave::Sine, root, root * 0.5, kLength, kRate);
    apply_decay(boom, 0.3, kRate);
    Samples smack = noise(kLength, static_cast<std::uint32_t>(40 + index), kRate);
    filter(smack, Filter::LowPass, 3000.0, 0.7, kRate);
    apply_decay(smack, 0.02, kRate);
    // The eerie part: two close high tones and a wobbling glide, swelling in after the hit.
    const double high = root * 16.0;
    Samples eerie = sum({{tone(Wave::Sine, high, kLength, kRate), 0.5f},
                         {tone(Wave::Sine, high * semitones(s.cluster), kLength, kRate), 0.5f},
                         {tone_along(Wave::Sine,
                                     wobbling_glide(s.theremin_from, s.theremin_to, kLength, 6.0,
                                                    0.02),
                                     kLength, kRate),
                          0.7f}});
    apply_contour(eerie, Contour{{0.0, 0.0}, {0.25, 0.0}, {0.7, 1.0}, {1.5, 0.0}}, kRate);
    Samples wind = noise(kLength, static_cast<std::uint32_t>(50 + index), kRate);
    filter(wind, Filter::BandPass, Contour{{0.0, 400.0}, {0.8, 1300.0}, {1.5, 600.0}}, 4.0, kRate);
    apply_contour(wind, Contour{{0.0, 0.2}, {0.6, 1.0}, {1.5, 0.0}}, kRate);
    return one_shot(numbered("cinematic", index), sum({{hit, 0.5f},
                                                      {boom, 0.6f},
                                                      {smack, 0.4f},
                                                      {eerie, 0.25f},
                                                      {wind, s.wind}}),
                    SoundKind::Stinger);
}

ClipPtr wrong_answer() {
    constexpr double kLength = 0.6; // seconds
    Samples buzz = sum({{tone(Wave::Saw, 110.0, kLength, kRate), 1.0f},
                        {tone(Wave::Saw, 116.5, kLength, kRate), 1.0f},
                        {tone(Wave::Square, 55.0, kLength, kRate), 0.5f}});
    filter(buzz, Filter::LowPass, 1500.0, 0.8, kRate);
    apply_adsr(buzz, {0.01, 0.05, 0.85f, 0.08}, kRate);
    return one_shot("wrong-answer", std::move(buzz));
}

ClipPtr ruler_slap() {
    constexpr double kLength = 0.25; // seconds
    Samples crack = noise(kLength, 61, kBrightRate);
    filter(crack, Filter::HighPass, 1200.0, 0.7, kBrightRate);
    apply_decay(crack, 0.018, kBrightRate);
    Samples thump = noise(kLength, 62, kBrightRate);
    filter(thump, Filter::LowPass, 600.0, 0.7, kBrightRate);
    apply_decay(thump, 0.05, kBrightRate);
    Samples body = tone(Wave::Sine, 240.0, kLength, kBrightRate);
    apply_decay(body, 0.03, kBrightRate);
    // The crack is a single spike; rounding it off lets the slap be as loud as the other effects
    // within their peak.
    Samples slap = sum({{crack, 1.0f}, {thump, 0.6f}, {body, 0.4f}});
    normalise(slap, 1.0f);
    saturate(slap, 2.5);
    return bright_one_shot("ruler-slap", kLength, std::move(slap), SoundKind::Effect);
}

ClipPtr ruler_hit() {
    constexpr double kLength = 0.2; // seconds
    Samples knock(sample_count(kLength, kRate), 0.0f);
    constexpr double kPartials[] = {330.0, 871.0, 1530.0}; // Hz, a wooden plank's
    constexpr double kDecays[] = {0.05, 0.025, 0.012};     // seconds
    for (std::size_t i = 0; i < 3; ++i) {
        Samples partial = tone(Wave::Sine, kPartials[i], kLength, kRate);
        apply_decay(partial, kDecays[i], kRate);
        overlay(knock, partial, 0, 1.0f / static_cast<float>(i + 1));
    }
    Samples click = noise(kLength, 63, kRate);
    filter(click, Filter::BandPass, 3000.0, 1.5, kRate);
    apply_decay(click, 0.003, kRate);
    return one_shot("ruler-hit", sum({{knock, 1.0f}, {click, 0.6f}}));
}

ClipPtr sweep() {
    constexpr double kLength = 0.8; // seconds
    Samples swish = noise(kLength, 71, kRate);
    filter(swish, Filter::BandPass, Contour{{0.0, 700.0}, {0.4, 3200.0}, {0.8, 1500.0}}, 1.2,
           kRate);
    apply_contour(swish, Contour{{0.0, 0.0}, {0.35, 1.0}, {0.8, 0.0}}, kRate);
    Samples bristles = noise(kLength, 72, kRate);
    filter(bristles, Filter::HighPass, 6000.0, 0.7, kRate);
    apply_contour(bristles, Contour{{0.0, 0.0}, {0.3, 0.5}, {0.5, 0.2}, {0.8, 0.0}}, kRate);
    return one_shot("sweep", sum({{swish, 1.0f}, {bristles, 0.3f}}));
}

ClipPtr ball_throw() {
    constexpr double kLength = 0.5; // seconds
    Samples air = noise(kLength, 81, kRate);
    filter(air, Filter::BandPass, Contour{{0.0, 300.0}, {0.35, 2200.0}, {0.5, 1200.0}}, 2.0,
           kRate);
    const Contour swell{{0.0, 0.0}, {0.3, 1.0}, {0.5, 0.0}};
    apply_contour(air, swell, kRate);
    Samples whistle = glide(Wave::Sine, 350.0, 1100.0, kLength, kRate);
    apply_contour(whistle, swell, kRate);
    return one_shot("throw", sum({{air, 1.0f}, {whistle, 0.2f}}));
}

ClipPtr fail() {
    // A sad trombone: four notes down by semitones, the last one wobbling; each note a "wah".
    constexpr double kLength = 0.8; // seconds
    constexpr double kStarts[] = {0.0, 0.15, 0.3, 0.45, kLength}; // seconds
    constexpr std::string_view kNotes[] = {"D4", "C#4", "C4", "B3"};
    constexpr double kGlide = 0.015; // seconds from one note to the next
    std::vector<Contour::Point> pitch;
    std::vector<Contour::Point> mouth;
    std::vector<Contour::Point> level;
    for (std::size_t i = 0; i < 4; ++i) {
        const double start = kStarts[i];
        const double end = kStarts[i + 1];
        const double hz = note_frequency(kNotes[i]);
        pitch.push_back({start + kGlide, hz});
        pitch.push_back({end, hz});
        mouth.push_back({start, 350.0});
        mouth.push_back({start + 0.6 * (end - start), 1600.0});
        mouth.push_back({end, 500.0});
        level.push_back({start, 0.2});
        level.push_back({start + 0.02, 1.0});
        level.push_back({end - 0.02, 0.8});
    }
    level.push_back({kLength, 0.0});
    // The wobble of the last note rides on top of its pitch.
    Contour last = wobbling_glide(note_frequency("B3"), note_frequency("Bb3"),
                                  kLength - kStarts[3], 7.0, 0.025);
    pitch.pop_back();
    for (const Contour::Point& p : last.points()) {
        pitch.push_back({kStarts[3] + kGlide + p.seconds, p.value});
    }
    Samples horn = tone_along(Wave::Saw, Contour(std::move(pitch)), kLength, kRate);
    filter(horn, Filter::LowPass, Contour(std::move(mouth)), 2.5, kRate);
    apply_contour(horn, Contour(std::move(level)), kRate);
    return one_shot("fail", std::move(horn), SoundKind::Stinger);
}

// ---- voices ------------------------------------------------------------------------------------

/// One moment of a spoken-ish line; the voice moves linearly from frame to frame.
struct Frame {
    double seconds;
    double pitch;  // Hz of the buzz
    double f1;     // Hz, first formant: how open the mouth is
    double f2;     // Hz, second formant: front or back of the mouth
    double voiced; // level of the buzz
    double breath; // level of the breath ("h")
};

/// A consonant's burst: a short high noise that is not shaped by the mouth.
struct Burst {
    double seconds; // when it starts
    double length;  // seconds
    double centre;  // Hz
    float level;
};

Contour track_of(std::span<const Frame> frames, double Frame::*field) {
    std::vector<Contour::Point> points;
    points.reserve(frames.size());
    for (const Frame& f : frames) {
        points.push_back({f.seconds, f.*field});
    }
    return Contour(std::move(points));
}

/// A speaking throat's roughness: a little jitter and shimmer and a trace of growl, which is
/// what the ear takes for a person rather than a reed.
constexpr double kSpeechJitter = 0.015;  // of the pitch
constexpr double kSpeechShimmer = 0.12;  // of the level
constexpr double kSpeechGrowl = 0.12;    // level of the subharmonic
/// Breath always rides under the buzz, shaped by the mouth like the buzz is.
constexpr double kAspiration = 0.12; // of the voiced level

/// The throat: a rough buzz and a breath following the frames, before the mouth shapes them.
Samples throat(std::span<const Frame> frames, double length, std::uint32_t seed) {
    const Roughness rough{kSpeechJitter, kSpeechShimmer, kSpeechGrowl, 35.0, seed + 17};
    Samples buzz = rough_voice(track_of(frames, &Frame::pitch), length, rough, kRate);
    const Contour voiced = track_of(frames, &Frame::voiced);
    apply_contour(buzz, voiced, kRate);
    Samples air = noise(length, seed, kRate);
    apply_contour(air, track_of(frames, &Frame::breath), kRate);
    Samples aspiration = noise(length, seed + 3, kRate);
    apply_contour(aspiration, voiced, kRate);
    overlay(buzz, air, 0, 0.5f);
    overlay(buzz, aspiration, 0, static_cast<float>(kAspiration));
    return buzz;
}

/// The third formant follows the second (a front vowel lifts both), so the top of the voice
/// moves as the words do.
Contour third_formant(const Contour& f2) {
    std::vector<Contour::Point> points;
    for (const Contour::Point& p : f2.points()) {
        points.push_back({p.seconds, 2500.0 + 0.35 * (p.value - 1200.0)});
    }
    return Contour(std::move(points));
}

/// The mouth: three formants, parallel resonators, all moving.
Samples mouth(const Samples& source, const Contour& f1, const Contour& f2) {
    Samples out = source;
    Samples second = source;
    Samples third = source;
    filter(out, Filter::BandPass, f1, 5.0, kRate);
    filter(second, Filter::BandPass, f2, 8.0, kRate);
    filter(third, Filter::BandPass, third_formant(f2), 9.0, kRate);
    overlay(out, second, 0, 0.6f);
    overlay(out, third, 0, 0.3f);
    return out;
}

void add_bursts(Samples& line, std::span<const Burst> bursts, std::uint32_t seed) {
    for (std::size_t i = 0; i < bursts.size(); ++i) {
        const Burst& b = bursts[i];
        Samples hiss = noise(b.length, seed + static_cast<std::uint32_t>(i), kRate);
        filter(hiss, Filter::BandPass, b.centre, 1.5, kRate);
        fade(hiss, b.length * 0.2, b.length * 0.6, kRate);
        overlay(line, hiss, sample_count(b.seconds, kRate), b.level);
    }
}

/// A spoken-ish line: the frames through throat and mouth, with the bursts on top.
Samples speak(std::span<const Frame> frames, std::span<const Burst> bursts, double length,
              std::uint32_t seed) {
    Samples line = mouth(throat(frames, length, seed), track_of(frames, &Frame::f1),
                         track_of(frames, &Frame::f2));
    add_bursts(line, bursts, seed + 1);
    return line;
}

ClipPtr praise(std::size_t index) {
    constexpr double kLength = 1.2; // seconds
    // "well done": rising to the stressed "done", then falling through its "n".
    constexpr Frame kWellDone[] = {
        {0.00, 150, 300, 700, 0.0, 0.0},  {0.04, 155, 300, 700, 0.6, 0.0},
        {0.14, 175, 550, 1800, 1.0, 0.0}, {0.30, 170, 450, 1000, 0.8, 0.0},
        {0.38, 165, 400, 900, 0.0, 0.0},  {0.45, 195, 600, 1200, 1.0, 0.0},
        {0.80, 140, 600, 1150, 0.9, 0.0}, {0.95, 120, 280, 1100, 0.5, 0.0},
        {1.10, 110, 250, 1100, 0.0, 0.0},
    };
    constexpr Burst kWellDoneBursts[] = {{0.41, 0.025, 3000, 0.3f}};
    // "very good".
    constexpr Frame kVeryGood[] = {
        {0.00, 160, 300, 1500, 0.0, 0.0}, {0.05, 170, 350, 1600, 0.7, 0.1},
        {0.15, 185, 550, 1800, 1.0, 0.0}, {0.25, 175, 450, 1300, 0.8, 0.0},
        {0.35, 165, 300, 2200, 0.8, 0.0}, {0.42, 160, 300, 2200, 0.0, 0.0},
        {0.50, 205, 400, 1000, 1.0, 0.0}, {0.85, 130, 350, 900, 0.9, 0.0},
        {0.95, 120, 300, 900, 0.0, 0.0},
    };
    constexpr Burst kVeryGoodBursts[] = {{0.46, 0.03, 1500, 0.3f}, {0.98, 0.02, 2800, 0.15f}};
    // "ex-cel-lent".
    constexpr Frame kExcellent[] = {
        {0.00, 170, 550, 1800, 0.0, 0.0}, {0.04, 185, 550, 1850, 1.0, 0.0},
        {0.16, 175, 500, 1700, 0.0, 0.0}, {0.28, 195, 550, 1800, 0.9, 0.0},
        {0.42, 175, 450, 1000, 0.7, 0.0}, {0.50, 165, 550, 1750, 0.9, 0.0},
        {0.70, 140, 450, 1600, 0.7, 0.0}, {0.76, 130, 300, 1400, 0.4, 0.0},
        {0.82, 125, 300, 1400, 0.0, 0.0},
    };
    constexpr Burst kExcellentBursts[] = {{0.16, 0.03, 2500, 0.3f},
                                          {0.18, 0.09, 5000, 0.35f},
                                          {0.86, 0.02, 3500, 0.2f}};
    Samples line;
    if (index == 0) {
        line = speak(kWellDone, kWellDoneBursts, kLength, 91);
    } else if (index == 1) {
        line = speak(kVeryGood, kVeryGoodBursts, kLength, 93);
    } else {
        line = speak(kExcellent, kExcellentBursts, kLength, 95);
    }
    return one_shot(numbered("praise", index), std::move(line), SoundKind::Voice);
}

ClipPtr comment(std::size_t index) {
    constexpr double kLength = 1.0; // seconds
    // "hmm… mm": two nasal grumbles, the second falling lower.
    constexpr Frame kHmm[] = {
        {0.00, 100, 250, 1000, 0.0, 0.0}, {0.05, 105, 250, 1000, 0.8, 0.0},
        {0.35, 95, 250, 950, 0.7, 0.0},   {0.42, 90, 250, 950, 0.15, 0.0},
        {0.50, 112, 260, 1000, 0.9, 0.0}, {0.85, 78, 250, 950, 0.6, 0.0},
        {0.95, 75, 250, 900, 0.0, 0.0},
    };
    // "tsk, tsk… ugh".
    constexpr Frame kUgh[] = {
        {0.00, 120, 600, 1100, 0.0, 0.0}, {0.35, 120, 600, 1100, 0.0, 0.2},
        {0.40, 115, 650, 1150, 1.0, 0.1}, {0.75, 85, 600, 1100, 0.7, 0.0},
        {0.90, 80, 550, 1000, 0.0, 0.0},
    };
    constexpr Burst kTsk[] = {{0.02, 0.03, 5000, 0.5f}, {0.16, 0.03, 5000, 0.5f}};
    Samples line = index == 0 ? speak(kHmm, {}, kLength, 101) : speak(kUgh, kTsk, kLength, 103);
    return one_shot(numbered("comment", index), std::move(line), SoundKind::Voice);
}

/// The class laughing: three children going "ha-ha-ha", each a little apart in pitch and pace.
ClipPtr laugh(std::size_t index) {
    constexpr double kLength = 1.5; // seconds
    const double base = index == 0 ? 330.0 : 210.0; // Hz: the first laugh is the higher one
    constexpr double kPitch[] = {1.0, 1.13, 0.88};
    constexpr double kStart[] = {0.0, 0.06, 0.12};  // seconds
    constexpr double kPeriod[] = {0.2, 0.22, 0.18}; // seconds per "ha"
    // Every child says the same "a", so their throats share one mouth (the formant columns of
    // their frames go unused).
    constexpr double kOpenA = 800.0;   // Hz, first formant of "a"
    constexpr double kFrontA = 1230.0; // Hz, second formant of "a"
    Samples throats(sample_count(kLength, kRate), 0.0f);
    for (std::size_t kid = 0; kid < 3; ++kid) {
        std::vector<Frame> frames;
        frames.push_back({0.0, base, kOpenA, kFrontA, 0.0, 0.0});
        for (int ha = 0;; ++ha) {
            const double t = kStart[kid] + ha * kPeriod[kid];
            if (t + kPeriod[kid] > kLength) {
                break;
            }
            const double f0 = base * kPitch[kid] * (1.0 - 0.04 * ha); // each "ha" a bit lower
            const double fading = std::max(0.3, 1.0 - 0.1 * ha);
            const auto at = [&](double offset, double pitch, double voiced, double breath) {
                frames.push_back({t + offset, pitch, kOpenA, kFrontA, voiced, breath});
            };
            at(0.0, f0 * 1.1, 0.0, 0.0);
            at(0.03, f0 * 1.1, 0.0, 0.5 * fading);                // "h"
            at(0.05, f0, fading, 0.05);                           // "a"
            at(0.5 * kPeriod[kid], f0 * 0.9, 0.6 * fading, 0.0);
            at(0.75 * kPeriod[kid], f0 * 0.85, 0.0, 0.0);
        }
        const auto seed = static_cast<std::uint32_t>(110 + 10 * index + 3 * kid);
        overlay(throats, throat(frames, kLength, seed), 0,
                1.0f / (1.0f + 0.3f * static_cast<float>(kid)));
    }
    return one_shot(numbered("laugh", index), mouth(throats, kOpenA, kFrontA), SoundKind::Voice);
}

} // namespace

std::vector<ClipPtr> ClassroomSounds::all() const {
    std::vector<ClipPtr> clips = {start_music, school_music, quiz_music,
                                  ui_start,    ui_menu,      show_answers};
    clips.insert(clips.end(), problem.begin(), problem.end());
    clips.insert(clips.end(), cinematic.begin(), cinematic.end());
    clips.push_back(wrong_answer);
    clips.insert(clips.end(), laugh.begin(), laugh.end());
    clips.insert(clips.end(), dab.begin(), dab.end());
    clips.insert(clips.end(), praise.begin(), praise.end());
    clips.insert(clips.end(), {final_win, ruler_slap, sweep, ball_throw, ruler_hit, fail});
    clips.insert(clips.end(), comment.begin(), comment.end());
    return clips;
}

ClassroomSounds build_classroom_sounds() {
    // Each clip's length stands beside its synthesis; the samples are made when a player of
    // sound first asks for them, never here.
    const auto later = [](std::string name, double seconds, ClipPtr (*make)()) {
        return on_demand_clip(std::move(name), seconds, make, kRate);
    };
    const auto later_nth = [](std::string_view stem, std::size_t index, double seconds,
                              ClipPtr (*make)(std::size_t), int rate = kRate) {
        return on_demand_clip(numbered(stem, index), seconds, [make, index] { return make(index); },
                              rate);
    };
    const auto later_bright = [](std::string name, double seconds, ClipPtr (*make)()) {
        return on_demand_clip(std::move(name), seconds, make, kBrightRate);
    };
    ClassroomSounds s;
    s.start_music = later_bright("start-music", 8.0, start_music);
    s.school_music = later("school-music", 8.0, school_music);
    s.quiz_music = later("quiz-music", 8.0, quiz_music);
    s.ui_start = later("ui-start", 0.15, ui_start);
    s.ui_menu = later("ui-menu", 0.15, ui_menu);
    s.show_answers = later("show-answers", 0.5, show_answers);
    for (std::size_t i = 0; i < s.problem.size(); ++i) {
        s.problem[i] = later_nth("problem", i, 0.8, problem);
        s.cinematic[i] = later_nth("cinematic", i, 1.5, cinematic);
    }
    s.wrong_answer = later("wrong-answer", 0.6, wrong_answer);
    for (std::size_t i = 0; i < s.laugh.size(); ++i) {
        s.laugh[i] = later_nth("laugh", i, 1.5, laugh);
        s.comment[i] = later_nth("comment", i, 1.0, comment);
    }
    for (std::size_t i = 0; i < s.dab.size(); ++i) {
        s.dab[i] = later_nth("dab", i, kDanceLength, dance_loop, kBrightRate);
    }
    for (std::size_t i = 0; i < s.praise.size(); ++i) {
        s.praise[i] = later_nth("praise", i, 1.2, praise);
    }
    s.final_win = later_bright("final-win", 2.5, final_win);
    s.ruler_slap = later_bright("ruler-slap", 0.25, ruler_slap);
    s.sweep = later("sweep", 0.8, sweep);
    s.ball_throw = later("throw", 0.5, ball_throw);
    s.ruler_hit = later("ruler-hit", 0.2, ruler_hit);
    s.fail = later("fail", 0.8, fail);
    return s;
}

const ClassroomSounds& classroom_sounds() {
    static const ClassroomSounds sounds = build_classroom_sounds();
    return sounds;
}

} // namespace scenes
