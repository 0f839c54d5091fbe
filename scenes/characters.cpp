#include "scenes/characters.hpp"

#include "scenes/audio_synth.hpp"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>

namespace scenes {

namespace {

using platform::Color;

constexpr int kRate = kSynthRate;
/// Peaks the clips are normalised to: the tunes sit well under the screams.
constexpr float kTunePeak = 0.6f;   // of full scale
constexpr float kScreamPeak = 0.95f; // of full scale
/// Fades at the edges of a scream, against clicks.
constexpr double kScreamFadeIn = 0.002; // seconds
constexpr double kScreamFadeOut = 0.08; // seconds

// ---- helpers -----------------------------------------------------------------------------------

SpritePtr picture(std::string name, std::vector<std::string> art,
                  std::vector<std::pair<char, Color>> palette) {
    auto s = std::make_shared<platform::Sprite>();
    s->name = std::move(name);
    s->art = std::move(art);
    s->palette = std::move(palette);
    return s;
}

ClipPtr tune_clip(std::string name, Samples samples) {
    normalise(samples, kTunePeak);
    return make_clip(std::move(name), std::move(samples), kRate);
}

ClipPtr scream_clip(std::string name, Samples samples) {
    fade(samples, kScreamFadeIn, kScreamFadeOut, kRate);
    normalise(samples, kScreamPeak);
    return make_clip(std::move(name), std::move(samples), kRate);
}

double beats_to_seconds(double beats, double bpm) { return beats * 60.0 / bpm; }

/// Adds `hit` at each beat position of `beats`, tails wrapping round as the loop is heard.
void hits_at(Samples& track, std::initializer_list<double> beats, double bpm,
             std::span<const float> hit, float gain) {
    for (const double beat : beats) {
        overlay(track, hit, sample_count(beats_to_seconds(beat, bpm), kRate), gain,
                Overflow::Wrap);
    }
}

/// `base` with a vibrato of `depth` (a fraction of the frequency) at `rate_hz`.
Contour with_vibrato(const Contour& base, double rate_hz, double depth, double seconds) {
    std::vector<Contour::Point> points;
    const double step = 1.0 / (rate_hz * 4.0);
    for (int i = 0; static_cast<double>(i) * step <= seconds; ++i) {
        const double t = static_cast<double>(i) * step;
        const double swing = (i % 4 == 1) ? 1.0 + depth : (i % 4 == 3) ? 1.0 - depth : 1.0;
        points.push_back({t, base.at(t) * swing});
    }
    return Contour(std::move(points));
}

/// A gain that flutters between 1 and `low` at `rate_hz`: a gargle, a tremble.
Contour flutter(double rate_hz, double low, double seconds) {
    std::vector<Contour::Point> points;
    const double half = 0.5 / rate_hz;
    for (int i = 0; static_cast<double>(i) * half <= seconds; ++i) {
        points.push_back({static_cast<double>(i) * half, i % 2 == 0 ? 1.0 : low});
    }
    return Contour(std::move(points));
}

// ---- Inkwell Ida: the school librarian, made of spilled ink ------------------------------------

SpritePtr ida_picture() {
    return picture("inkwell-ida",
                   {
                       "         ~~~~~~         ",
                       "      ~##########~      ",
                       "    ~##############~    ",
                       "   ##################   ",
                       "  ###(@@@)####(@@@)###  ",
                       "  ####---######---####  ",
                       "  ####################  ",
                       "  ###WWWWWWWWWWWWWW###  ",
                       "  ####VVVVVVVVVVVV####  ",
                       "   ##################   ",
                       "   #:####:####:####:#   ",
                       "   #: ##:  ##  :## :#   ",
                       "    :  :   ::   :  :    ",
                       "    .  .   ..   .  .    ",
                   },
                   {{'~', {70, 90, 200, 255}},   // the sheen on wet ink
                    {'#', {28, 18, 64, 255}},    // ink
                    {'(', {200, 160, 60, 255}},  // brass spectacles
                    {')', {200, 160, 60, 255}},
                    {'-', {200, 160, 60, 255}},
                    {'@', {235, 25, 35, 255}},   // eyes behind the lenses
                    {'W', {240, 235, 210, 255}}, // teeth
                    {'V', {240, 235, 210, 255}},
                    {':', {48, 36, 120, 255}},   // drips
                    {'.', {48, 36, 120, 255}}});
}

/// A music box in A minor, a waltz of eight bars with a late ghost of itself.
ClipPtr ida_tune() {
    constexpr double kBpm = 144.0; // 24 beats: 10 s
    const std::vector<Note> melody = {
        {"A5", 1}, {"C6", 1}, {"E6", 1},  {"D6", 1.5}, {"C6", .5}, {"B5", 1},
        {"C6", 1}, {"A5", 1}, {"E5", 1},  {"G#5", 2},  {"-", 1},
        {"A5", 1}, {"C6", 1}, {"E6", 1},  {"F6", 1.5}, {"E6", .5}, {"D6", 1},
        {"C6", 1}, {"B5", 1}, {"G#5", 1}, {"A5", 2},   {"-", 1},
    };
    const std::vector<Note> drone = {{"A3", 3}, {"F3", 3}, {"A3", 3}, {"E3", 3},
                                     {"A3", 3}, {"D3", 3}, {"E3", 3}, {"A3", 3}};
    constexpr Voice kMusicBox{Wave::Sine, {0.002, 0.3, 0.12f, 0.05}, 0.95, 1.0f, 0};
    constexpr Voice kTine{Wave::Triangle, {0.001, 0.08, 0.0f, 0.02}, 0.5, 1.0f, 12};
    constexpr Voice kDrone{Wave::Sine, {0.2, 0.5, 0.6f, 0.3}, 1.0, 1.0f, 0};
    Samples out = sequence(melody, kMusicBox, kBpm, kRate);
    overlay(out, sequence(melody, kTine, kBpm, kRate), 0, 0.25f);
    overlay(out, sequence(drone, kDrone, kBpm, kRate), 0, 0.45f);
    const Samples dry = out;
    overlay(out, dry, sample_count(beats_to_seconds(0.75, kBpm), kRate), 0.3f, Overflow::Wrap);
    return tune_clip("ida-tune", std::move(out));
}

/// A shriek that climbs from "ah" to "ee", with ink-spatter breath.
ClipPtr ida_scream() {
    constexpr double kLength = 1.8; // seconds
    const Contour pitch = with_vibrato(
        Contour{{0.0, 420.0}, {0.12, 900.0}, {0.5, 1250.0}, {1.2, 1150.0}, {1.8, 700.0}}, 7.0,
        0.03, kLength);
    const Samples throat = tone_along(Wave::Saw, pitch, kLength, kRate);
    Samples ah = throat;
    filter(ah, Filter::BandPass, Contour{{0.0, 800.0}, {0.6, 1000.0}, {1.8, 700.0}}, 4.0, kRate);
    Samples ee = throat;
    filter(ee, Filter::BandPass, Contour{{0.0, 1200.0}, {0.5, 2600.0}, {1.8, 2200.0}}, 6.0,
           kRate);
    Samples breath = noise(kLength, 301, kRate);
    filter(breath, Filter::HighPass, 2500.0, 0.7, kRate);
    Samples out = ah;
    overlay(out, ee, 0, 0.8f);
    overlay(out, breath, 0, 0.15f);
    apply_adsr(out, {0.03, 0.2, 0.8f, 0.5}, kRate);
    return scream_clip("ida-scream", std::move(out));
}

// ---- Mopwick: the caretaker's mop, come alive in its bucket ------------------------------------

SpritePtr mopwick_picture() {
    return picture("mopwick",
                   {
                       "          ||          ",
                       "          ||          ",
                       "       %%%%%%%%       ",
                       "    %%%%%%%%%%%%%%    ",
                       "  %%%%%%%%%%%%%%%%%%  ",
                       " %%%%%%  OOOO  %%%%%% ",
                       " %%%%%  OO**OO  %%%%% ",
                       " %%%%%%  OOOO  %%%%%% ",
                       " %%%%%%%%%%%%%%%%%%%% ",
                       " %%%% <vvvvvvvv> %%%% ",
                       " %%%%%%%%%%%%%%%%%%%% ",
                       " %% %%% %%%%%% %%% %% ",
                       "  ==================  ",
                       "  #~~~~~~~~~~~~~~~~#  ",
                       "  ##################  ",
                       "   ================   ",
                       "    ##############    ",
                   },
                   {{'|', {120, 80, 40, 255}},   // the handle
                    {'%', {170, 170, 160, 255}}, // grey mop strings
                    {'O', {245, 240, 220, 255}}, // the one eye
                    {'*', {250, 210, 0, 255}},   // its yellow pupil
                    {'<', {150, 20, 30, 255}},   // lips
                    {'>', {150, 20, 30, 255}},
                    {'v', {240, 235, 210, 255}}, // teeth
                    {'=', {150, 160, 175, 255}}, // the bucket's bands
                    {'#', {95, 105, 120, 255}},  // tin
                    {'~', {90, 110, 40, 255}}});  // murky water
}

/// A slow swung shuffle in E minor, with the bucket sloshing on two and four.
ClipPtr mopwick_tune() {
    constexpr double kBpm = 96.0; // 16 beats: 10 s
    constexpr double kLong = 2.0 / 3.0; // beats: the long half of a swung pair
    constexpr double kShort = 1.0 / 3.0;
    const std::vector<Note> bass = {
        {"E2", kLong}, {"-", kShort}, {"E2", kLong}, {"G2", kShort},
        {"A2", kLong}, {"-", kShort}, {"B2", kLong}, {"G2", kShort},
        {"E2", kLong}, {"-", kShort}, {"E2", kLong}, {"G2", kShort},
        {"A2", kLong}, {"-", kShort}, {"B2", kLong}, {"G2", kShort},
        {"A2", kLong}, {"-", kShort}, {"A2", kLong}, {"C3", kShort},
        {"D3", kLong}, {"-", kShort}, {"C3", kLong}, {"A2", kShort},
        {"B2", kLong}, {"-", kShort}, {"B2", kLong}, {"D3", kShort},
        {"F#2", kLong}, {"-", kShort}, {"B2", kLong}, {"A2", kShort},
    };
    const std::vector<Note> melody = {
        {"B4", 1},   {"-", 1},  {"G4", kLong}, {"A4", kShort}, {"B4", 1},
        {"D5", 1.5}, {"B4", .5}, {"-", 2},
        {"A4", 1},   {"C5", 1}, {"B4", kLong}, {"A4", kShort}, {"G4", 1},
        {"F#4", 2},  {"-", 2},
    };
    constexpr Voice kBassVoice{Wave::Saw, {0.005, 0.1, 0.5f, 0.05}, 0.8, 1.0f, 0};
    constexpr Voice kWhistle{Wave::Square, {0.02, 0.1, 0.6f, 0.1}, 0.7, 1.0f, 0};
    Samples low = sequence(bass, kBassVoice, kBpm, kRate);
    filter(low, Filter::LowPass, 700.0, 0.9, kRate);
    Samples lead = sequence(melody, kWhistle, kBpm, kRate);
    filter(lead, Filter::LowPass, 2500.0, 0.7, kRate);
    Samples out = low;
    overlay(out, lead, 0, 0.35f);
    Samples slosh = noise(0.25, 311, kRate);
    filter(slosh, Filter::BandPass, Contour{{0.0, 900.0}, {0.25, 350.0}}, 2.0, kRate);
    apply_decay(slosh, 0.07, kRate);
    hits_at(out, {1, 3, 5, 7, 9, 11, 13, 15}, kBpm, slosh, 0.6f);
    return tune_clip("mopwick-tune", std::move(out));
}

/// A gargling roar from the bottom of the bucket, and the splash as it lunges.
ClipPtr mopwick_scream() {
    constexpr double kLength = 2.0; // seconds
    Samples roar = tone_along(Wave::Saw, Contour{{0.0, 160.0}, {0.3, 140.0}, {2.0, 70.0}},
                              kLength, kRate);
    filter(roar, Filter::LowPass, Contour{{0.0, 1800.0}, {2.0, 450.0}}, 1.5, kRate);
    apply_contour(roar, flutter(14.0, 0.35, kLength), kRate);
    Samples gurgle = noise(kLength, 321, kRate);
    filter(gurgle, Filter::BandPass, Contour{{0.0, 500.0}, {1.0, 300.0}, {2.0, 400.0}}, 3.0,
           kRate);
    apply_contour(gurgle, flutter(9.0, 0.1, kLength), kRate);
    Samples splash = noise(0.6, 322, kRate);
    filter(splash, Filter::HighPass, 1500.0, 0.7, kRate);
    apply_decay(splash, 0.15, kRate);
    Samples out = roar;
    overlay(out, gurgle, 0, 0.7f);
    overlay(out, splash, sample_count(1.3, kRate), 0.8f);
    apply_adsr(out, {0.05, 0.3, 0.85f, 0.4}, kRate);
    return scream_clip("mopwick-scream", std::move(out));
}

// ---- Gristlepot: the canteen's stew, which has been simmering since the school opened ---------

SpritePtr gristlepot_picture() {
    return picture("gristlepot",
                   {
                       "     o    O    o    /   ",
                       "  O    o    o    O /    ",
                       "   ~~~~~~~~~~~~~~~~/~   ",
                       "  (~~@@~~~~~~~~@@~/~~)  ",
                       "  (~~~~~~~~~~~~~~~~~~)  ",
                       "  (~~~VVVVVVVVVVVV~~~)  ",
                       " [|==================|] ",
                       "  |##################|  ",
                       "  |##################|  ",
                       "  |##################|  ",
                       "   \\################/   ",
                       "    '--------------'    ",
                       "     ^^  ^^  ^^  ^^     ",
                   },
                   {{'o', {190, 220, 120, 255}},  // bubbles
                    {'O', {190, 220, 120, 255}},
                    {'~', {120, 130, 30, 255}},   // stew
                    {'@', {255, 230, 0, 255}},    // eyes in the stew
                    {'V', {235, 225, 190, 255}},  // teeth
                    {'(', {120, 130, 30, 255}},
                    {')', {120, 130, 30, 255}},
                    {'/', {180, 185, 195, 255}},  // the ladle and the pot's steel
                    {'\\', {180, 185, 195, 255}},
                    {'[', {60, 60, 65, 255}},     // handles
                    {']', {60, 60, 65, 255}},
                    {'|', {60, 60, 65, 255}},
                    {'=', {180, 185, 195, 255}},
                    {'#', {45, 45, 52, 255}},     // cast iron
                    {'\'', {180, 185, 195, 255}},
                    {'-', {180, 185, 195, 255}},
                    {'^', {255, 120, 0, 255}}});  // the flame under it
}

/// A lumbering oom-pah in D minor, with bubbles coming up through it.
ClipPtr gristlepot_tune() {
    constexpr double kBpm = 112.0; // 16 beats: about 8.6 s
    const std::vector<Note> melody = {
        {"D4", .5},  {"E4", .5}, {"F4", .5}, {"D4", .5},  {"A4", 1},  {"-", 1},
        {"Bb4", .5}, {"A4", .5}, {"G4", .5}, {"Bb4", .5}, {"A4", 1},  {"F4", 1},
        {"G4", .5},  {"F4", .5}, {"E4", .5}, {"G4", .5},  {"F4", .5}, {"E4", .5}, {"D4", 1},
        {"C#4", 1},  {"E4", 1},  {"D4", 1.5}, {"-", .5},
    };
    const std::vector<Note> tuba = {
        {"D2", 1},  {"A2", 1}, {"D2", 1}, {"A2", 1}, {"Bb1", 1}, {"F2", 1}, {"Bb1", 1}, {"F2", 1},
        {"G1", 1},  {"D2", 1}, {"A1", 1}, {"E2", 1}, {"A1", 1},  {"E2", 1}, {"D2", 1},  {"A1", 1},
    };
    constexpr Voice kBassoon{Wave::Saw, {0.02, 0.1, 0.6f, 0.06}, 0.85, 1.0f, 0};
    constexpr Voice kTuba{Wave::Triangle, {0.01, 0.15, 0.5f, 0.05}, 0.6, 1.0f, 0};
    Samples lead = sequence(melody, kBassoon, kBpm, kRate);
    filter(lead, Filter::LowPass, 1200.0, 1.1, kRate);
    Samples out = sequence(tuba, kTuba, kBpm, kRate);
    overlay(out, lead, 0, 0.5f);
    Samples bloop = glide(Wave::Sine, 280.0, 900.0, 0.09, kRate);
    apply_decay(bloop, 0.04, kRate);
    hits_at(out, {0.75, 2.25, 3.5, 5.25, 6.75, 9.5, 11.25, 13.75, 14.5}, kBpm, bloop, 0.35f);
    return tune_clip("gristlepot-tune", std::move(out));
}

/// The lid flies off: a clang, a rush of steam and a screech that boils over.
ClipPtr gristlepot_scream() {
    constexpr double kLength = 2.2; // seconds
    Samples clang = tone(Wave::Sine, 523.0, kLength, kRate);
    overlay(clang, tone(Wave::Sine, 1319.0, kLength, kRate), 0, 0.6f);
    overlay(clang, tone(Wave::Sine, 2093.0, kLength, kRate), 0, 0.4f);
    apply_decay(clang, 0.12, kRate);
    Samples steam = noise(kLength, 331, kRate);
    filter(steam, Filter::HighPass, 3000.0, 0.7, kRate);
    apply_contour(steam, Contour{{0.0, 0.2}, {0.3, 1.0}, {1.4, 0.6}, {2.2, 0.0}}, kRate);
    const Contour pitch = with_vibrato(Contour{{0.0, 250.0}, {0.6, 1100.0}, {1.6, 1400.0},
                                               {2.2, 900.0}},
                                       9.0, 0.05, kLength);
    Samples screech = tone_along(Wave::Square, pitch, kLength, kRate);
    filter(screech, Filter::BandPass, Contour{{0.0, 700.0}, {0.8, 2000.0}, {2.2, 1500.0}}, 3.0,
           kRate);
    apply_contour(screech, Contour{{0.0, 0.0}, {0.15, 0.0}, {0.4, 1.0}, {2.2, 0.7}}, kRate);
    Samples out = screech;
    overlay(out, clang, 0, 0.5f);
    overlay(out, steam, 0, 0.3f);
    apply_adsr(out, {0.003, 0.2, 0.9f, 0.5}, kRate);
    return scream_clip("gristlepot-scream", std::move(out));
}

} // namespace

std::vector<CharacterAssets> build_characters() {
    std::vector<CharacterAssets> out;
    // Each clip's length stands beside its synthesis; the samples are made when a player of
    // sound first asks for them, never here.
    const auto later = [](std::string name, double seconds, ClipPtr (*make)()) {
        return on_demand_clip(std::move(name), seconds, make, kRate);
    };
    out.push_back({"Inkwell Ida", "The librarian. She was spilled, not born.", ida_picture(),
                   later("ida-tune", 10.0, ida_tune), later("ida-scream", 1.8, ida_scream)});
    out.push_back({"Mopwick", "It mops the halls at night. Nobody holds the handle.",
                   mopwick_picture(), later("mopwick-tune", 10.0, mopwick_tune),
                   later("mopwick-scream", 2.0, mopwick_scream)});
    out.push_back({"Gristlepot", "Today's special. It has been today's special for years.",
                   gristlepot_picture(), later("gristlepot-tune", 16 * 60.0 / 112.0, gristlepot_tune),
                   later("gristlepot-scream", 2.2, gristlepot_scream)});
    return out;
}

const std::vector<CharacterAssets>& characters() {
    static const std::vector<CharacterAssets> set = build_characters();
    return set;
}

} // namespace scenes
