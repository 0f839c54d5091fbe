#pragma once
// The classroom's own echo: a small room that music and voices are heard in, so a note rings
// on for a moment after it ends and the sound never falls from a tune to dead digital silence
// between two notes. Made the textbook way: a short pre-delay, parallel feedback combs (each
// delay a different wall-to-wall distance, each with a soft low-pass in its loop, so the highs
// die before the lows as they do off painted walls) and two all-passes that smear the combs'
// echoes into a wash.
//
// The comb gains are set from the room's decay time (the time to fall 60 dB), so the tail is
// that long whatever the rate. Its wet output, for a steady noise in, is about as loud as what
// goes in; the mixer chooses how much of each voice it sends. Everything is allocated when the
// rate is set; process() allocates nothing. Values too small to hear are flushed to zero, so a
// room left ringing on silence comes to rest instead of crawling through denormal numbers.

#include <array>
#include <cstddef>
#include <vector>

namespace window {

struct RoomSettings {
    double decay = 0.7;      ///< seconds for the tail to fall 60 dB
    double pre_delay = 0.012; ///< seconds from the sound to its first echo
    double damping_hz = 5000; ///< where the walls start to soak up the highs
};

class RoomReverb {
public:
    explicit RoomReverb(int rate = 48000, RoomSettings settings = {});

    /// Forgets the tail and takes a new rate.
    void reset(int rate);
    /// Takes one sample of what is sent into the room, gives one sample of the room's echo.
    float process(float x);

private:
    struct Line {
        std::vector<float> buffer;
        std::size_t at = 0;
        float feedback = 0;
        float low = 0; ///< the damping low-pass's state
    };
    static constexpr std::size_t kCombs = 6;
    static constexpr std::size_t kAllPasses = 2;

    RoomSettings settings_;
    float damping_ = 0; ///< one-pole coefficient of the walls' low-pass
    Line pre_;
    std::array<Line, kCombs> combs_;
    std::array<Line, kAllPasses> all_passes_;
};

} // namespace window
