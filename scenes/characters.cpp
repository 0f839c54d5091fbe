#include "scenes/characters.hpp"

#include "scenes/audio_synth.hpp"
#include "scenes/loudness.hpp"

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
    normalise_loudness(samples, SoundKind::Music, kRate);
    return make_clip(std::move(name), std::move(samples), kRate);
}

/// A scream is made at kBrightRate, so its breath and rasp reach up to kBrightTop: it is cut
/// or padded to the samples of its `seconds` and rolled off above that.
ClipPtr scream_clip(std::string name, double seconds, Samples samples) {
    fit(samples, clip_frames(seconds, kBrightRate));
    filter(samples, Filter::LowPass, kBrightTop, 0.7, kBrightRate);
    fade(samples, kScreamFadeIn, kScreamFadeOut, kBrightRate);
    normalise_loudness(samples, SoundKind::Scream, kBrightRate);
    return make_clip(std::move(name), std::move(samples), kBrightRate);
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
                       "   ##\\############//##  ",
                       "  ##(+@@+)####(+@@+)##  ",
                       "  ###-++-######-++-###  ",
                       "  ####################  ",
                       "  ##VxVxVxVxVxVxVxVx##  ",
                       "  ##xxxxxxxxxxxxxxxx##  ",
                       "  ##AxAxAxAxAxAxAxAx##  ",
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
                    {'@', {255, 40, 30, 255}},   // glaring eyes behind the lenses
                    {'+', {150, 0, 10, 255}},    // their bloodshot rims
                    {'\\', {10, 5, 25, 255}},  // brows knitted in a scowl
                    {'/', {10, 5, 25, 255}},
                    {'x', {60, 0, 10, 255}},     // the gaping throat
                    {'V', {245, 240, 215, 255}}, // fangs, top and bottom
                    {'A', {245, 240, 215, 255}},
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

/// A shriek that climbs from "ah" to "ee": a throat torn rough (its pitch jitters, its level
/// shakes, a growl an octave under it), breath and rasp through the same mouth, pushed into
/// saturation at the top.
ClipPtr ida_scream() {
    constexpr double kLength = 1.8; // seconds
    const Contour pitch = with_vibrato(
        Contour{{0.0, 420.0}, {0.12, 900.0}, {0.5, 1250.0}, {1.2, 1150.0}, {1.8, 700.0}}, 7.0,
        0.03, kLength);
    const Roughness torn{0.045, 0.3, 0.35, 45.0, 301};
    Samples source = rough_voice(pitch, kLength, torn, kBrightRate);
    Samples rasp = noise(kLength, 302, kBrightRate);
    overlay(source, rasp, 0, 0.5f);
    const Contour f1{{0.0, 800.0}, {0.6, 950.0}, {1.8, 600.0}};
    const Contour f2{{0.0, 1300.0}, {0.5, 2400.0}, {1.8, 2100.0}};
    const Contour f3{{0.0, 2700.0}, {0.5, 3300.0}, {1.2, 3000.0}, {1.8, 2800.0}};
    Samples ah = source;
    filter(ah, Filter::BandPass, f1, 4.0, kBrightRate);
    Samples ee = source;
    filter(ee, Filter::BandPass, f2, 6.0, kBrightRate);
    Samples top = source;
    filter(top, Filter::BandPass, f3, 7.0, kBrightRate);
    Samples breath = noise(kLength, 303, kBrightRate);
    filter(breath, Filter::HighPass, 2500.0, 0.7, kBrightRate);
    Samples out = ah;
    overlay(out, ee, 0, 0.8f);
    overlay(out, top, 0, 0.45f);
    overlay(out, breath, 0, 0.12f);
    normalise(out, 1.0f);
    saturate(out, 2.5);
    apply_adsr(out, {0.03, 0.2, 0.8f, 0.5}, kBrightRate);
    return scream_clip("ida-scream", kLength, std::move(out));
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
                       " %%%%%\\ ++++ /%%%%%%% ",
                       " %%%%% +O****O+ %%%%% ",
                       " %%%%%% +OOOO+ %%%%%% ",
                       " %%%%%%%%%%%%%%%%%%%% ",
                       " %%% <VxVxVxVxVx> %%% ",
                       " %%% <xxxxxxxxxx> %%% ",
                       " %%% <AxAxAxAxAx> %%% ",
                       "  ==================  ",
                       "  #~~~~~~~~~~~~~~~~#  ",
                       "  ##################  ",
                       "   ================   ",
                       "    ##############    ",
                   },
                   {{'|', {120, 80, 40, 255}},   // the handle
                    {'%', {170, 170, 160, 255}}, // grey mop strings
                    {'O', {245, 240, 220, 255}}, // the one eye
                    {'*', {255, 30, 20, 255}},   // its burning pupil
                    {'+', {170, 0, 15, 255}},    // the bloodshot rim
                    {'\\', {40, 40, 40, 255}},  // the mop's scowl
                    {'/', {40, 40, 40, 255}},
                    {'x', {50, 0, 10, 255}},     // the gaping maw
                    {'<', {150, 20, 30, 255}},   // lips
                    {'>', {150, 20, 30, 255}},
                    {'V', {245, 240, 215, 255}}, // fangs, top and bottom
                    {'A', {245, 240, 215, 255}},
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

/// A gargling roar from the bottom of the bucket, and the splash as it lunges: a huge rough
/// throat with a growl under it, gargled by a flutter, its mouth wide open.
ClipPtr mopwick_scream() {
    constexpr double kLength = 2.0; // seconds
    const Contour pitch{{0.0, 210.0}, {0.3, 190.0}, {2.0, 95.0}};
    const Roughness gargled{0.06, 0.35, 0.6, 30.0, 321};
    Samples throat = rough_voice(pitch, kLength, gargled, kBrightRate);
    Samples wet = noise(kLength, 322, kBrightRate);
    overlay(throat, wet, 0, 0.3f);
    apply_contour(throat, flutter(14.0, 0.4, kLength), kBrightRate);
    Samples f1 = throat;
    filter(f1, Filter::BandPass, Contour{{0.0, 700.0}, {2.0, 500.0}}, 3.0, kBrightRate);
    Samples f2 = throat;
    filter(f2, Filter::BandPass, Contour{{0.0, 1200.0}, {1.0, 1000.0}, {2.0, 850.0}}, 5.0, kBrightRate);
    Samples f3 = throat;
    filter(f3, Filter::BandPass, Contour{{0.0, 2600.0}, {1.0, 2300.0}, {2.0, 2100.0}}, 6.0, kBrightRate);
    Samples splash = noise(0.6, 323, kBrightRate);
    filter(splash, Filter::HighPass, 1500.0, 0.7, kBrightRate);
    apply_decay(splash, 0.15, kBrightRate);
    Samples out = f1;
    overlay(out, f2, 0, 0.8f);
    overlay(out, f3, 0, 0.4f);
    normalise(out, 1.0f);
    overlay(out, splash, sample_count(1.3, kBrightRate), 0.4f);
    saturate(out, 3.0);
    apply_adsr(out, {0.05, 0.3, 0.85f, 0.4}, kBrightRate);
    return scream_clip("mopwick-scream", kLength, std::move(out));
}

// ---- Gristlepot: the canteen's stew, which has been simmering since the school opened ---------

SpritePtr gristlepot_picture() {
    return picture("gristlepot",
                   {
                       "     o    O    o    /   ",
                       "  O    o    o    O /    ",
                       "   ~~~~~~~~~~~~~~~~/~   ",
                       "  (~+@@+~~~~~~+@@+/~~)  ",
                       "  (~~++~~~~~~~~++~~~~)  ",
                       "  (~VxVxVxVxVxVxVx~~~)  ",
                       "  (~xxxxxxxxxxxxxx~~~)  ",
                       "  (~AxAxAxAxAxAxAx~~~)  ",
                       " [|==================|] ",
                       "  |##################|  ",
                       "  |##################|  ",
                       "   \\################/   ",
                       "    '--------------'    ",
                       "     ^^  ^^  ^^  ^^     ",
                   },
                   {{'o', {190, 220, 120, 255}},  // bubbles
                    {'O', {190, 220, 120, 255}},
                    {'~', {120, 130, 30, 255}},   // stew
                    {'@', {255, 40, 20, 255}},    // eyes glaring out of the stew
                    {'+', {160, 0, 10, 255}},     // bloodshot rims
                    {'x', {45, 0, 8, 255}},       // the gaping maw
                    {'V', {245, 240, 215, 255}},  // fangs, top and bottom
                    {'A', {245, 240, 215, 255}},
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

/// The lid flies off: a clang, a rush of steam and a screech that boils over: a throat, not a
/// whistle, bubbling (its level shakes fast), jittering and growling, going from "ee" to "ah".
ClipPtr gristlepot_scream() {
    constexpr double kLength = 2.2; // seconds
    Samples clang = tone(Wave::Sine, 523.0, kLength, kBrightRate);
    overlay(clang, tone(Wave::Sine, 1319.0, kLength, kBrightRate), 0, 0.6f);
    overlay(clang, tone(Wave::Sine, 2093.0, kLength, kBrightRate), 0, 0.4f);
    apply_decay(clang, 0.12, kBrightRate);
    Samples steam = noise(kLength, 331, kBrightRate);
    filter(steam, Filter::HighPass, 3000.0, 0.7, kBrightRate);
    apply_contour(steam, Contour{{0.0, 0.2}, {0.3, 1.0}, {1.4, 0.6}, {2.2, 0.0}}, kBrightRate);
    const Contour pitch = with_vibrato(Contour{{0.0, 250.0}, {0.6, 900.0}, {1.6, 1100.0},
                                               {2.2, 700.0}},
                                       9.0, 0.04, kLength);
    const Roughness boiling{0.05, 0.4, 0.4, 55.0, 332};
    Samples throat = rough_voice(pitch, kLength, boiling, kBrightRate);
    Samples gurgle = noise(kLength, 333, kBrightRate);
    overlay(throat, gurgle, 0, 0.45f);
    Samples f1 = throat;
    filter(f1, Filter::BandPass, Contour{{0.0, 400.0}, {0.8, 700.0}, {2.2, 850.0}}, 4.0, kBrightRate);
    Samples f2 = throat;
    filter(f2, Filter::BandPass, Contour{{0.0, 2300.0}, {0.8, 1800.0}, {2.2, 1300.0}}, 6.0, kBrightRate);
    Samples f3 = throat;
    filter(f3, Filter::BandPass, Contour{{0.0, 3100.0}, {1.0, 2800.0}, {2.2, 2600.0}}, 7.0, kBrightRate);
    Samples screech = f1;
    overlay(screech, f2, 0, 0.9f);
    overlay(screech, f3, 0, 0.4f);
    normalise(screech, 1.0f);
    saturate(screech, 2.5);
    apply_contour(screech, Contour{{0.0, 0.0}, {0.15, 0.0}, {0.4, 1.0}, {2.2, 0.7}}, kBrightRate);
    Samples out = screech;
    overlay(out, clang, 0, 0.35f);
    overlay(out, steam, 0, 0.2f);
    apply_adsr(out, {0.003, 0.2, 0.9f, 0.5}, kBrightRate);
    return scream_clip("gristlepot-scream", kLength, std::move(out));
}

/// A music box's hello: four bell notes up a major chord, the last one left to ring.
ClipPtr gentle_chime_now() {
    constexpr double kBpm = 120.0; // 3 beats: kGentleChimeLength
    const std::vector<Note> notes = {{"C6", 0.5}, {"E6", 0.5}, {"G6", 0.5}, {"C7", 1.5}};
    constexpr Voice kBell{Wave::Sine, {0.004, 0.25, 0.35f, 0.4}, 0.95, 1.0f, 0, 0.3};
    constexpr Voice kShimmer{Wave::Triangle, {0.002, 0.1, 0.1f, 0.2}, 0.6, 1.0f, 12, 0.0};
    Samples out = sequence(notes, kBell, kBpm, kRate);
    const Samples shimmer = sequence(notes, kShimmer, kBpm, kRate);
    overlay(out, shimmer, 0, 0.15f);
    fit(out, clip_frames(kGentleChimeLength, kRate));
    fade(out, kScreamFadeIn, kScreamFadeOut, kRate);
    normalise_loudness(out, SoundKind::Stinger, kRate);
    return make_clip("gentle-chime", std::move(out), kRate);
}

} // namespace

SpritePtr waving_hand() {
    static const SpritePtr hand = picture("waving-hand",
                                          {
                                              " o o o   ",
                                              " o o o o ",
                                              " o o o o ",
                                              " ooooooo ",
                                              "oooooooo ",
                                              " ooooooo ",
                                              "  ooooo  ",
                                              "  ooooo  ",
                                              "   sss   ",
                                          },
                                          {{'o', {250, 214, 160, 255}},  // an open palm
                                           {'s', {120, 170, 90, 255}}}); // a sleeve
    return hand;
}

ClipPtr gentle_chime() {
    static const ClipPtr chime = on_demand_clip("gentle-chime", kGentleChimeLength, gentle_chime_now);
    return chime;
}

std::vector<CharacterAssets> build_characters() {
    std::vector<CharacterAssets> out;
    // Each clip's length stands beside its synthesis; the samples are made when a player of
    // sound first asks for them, never here.
    const auto later = [](std::string name, double seconds, ClipPtr (*make)(),
                          int rate = kRate) {
        return on_demand_clip(std::move(name), seconds, make, rate);
    };
    out.push_back({"Inkwell Ida", "The librarian. She was spilled, not born.", ida_picture(),
                   later("ida-tune", 10.0, ida_tune), later("ida-scream", 1.8, ida_scream, kBrightRate)});
    out.push_back({"Mopwick", "It mops the halls at night. Nobody holds the handle.",
                   mopwick_picture(), later("mopwick-tune", 10.0, mopwick_tune),
                   later("mopwick-scream", 2.0, mopwick_scream, kBrightRate)});
    out.push_back({"Gristlepot", "Today's special. It has been today's special for years.",
                   gristlepot_picture(), later("gristlepot-tune", 16 * 60.0 / 112.0, gristlepot_tune),
                   later("gristlepot-scream", 2.2, gristlepot_scream, kBrightRate)});
    return out;
}

const std::vector<CharacterAssets>& characters() {
    static const std::vector<CharacterAssets> set = build_characters();
    return set;
}

} // namespace scenes
