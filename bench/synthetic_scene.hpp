#pragma once
// A made-up classroom in the middle of a round, for measuring the frame loop rather than the
// game: rows of fidgeting pupils (some seated under others), a quarter of them animated with an
// idle clip whose events fire twice a second and a startle state their own frame hooks trigger,
// some with a looping murmur or a squeak, and every one with a timed sequence that waits and
// resumes on its own rhythm. The frame-tick benchmark and the steady-state allocation test both
// build it, so the number the benchmark reports is for the world the test proves allocation-free.
//
// Nothing in it reads a clock or draws from anything but the engine's seeded random source, so
// two engines fed the same deltas do exactly the same work. A bookkeeping object tallies what
// the pupils did, so a caller can check that the frames it measured really resumed sequences,
// fired clip events and set triggers.

#include <cstdint>

namespace platform {
class Engine;
} // namespace platform

namespace bench {

/// Build index the synthetic scene registers under.
inline constexpr int kSyntheticSceneIndex = 0;
/// Pupils in the scene unless the caller asks for another number.
inline constexpr int kDefaultPupils = 200;
/// The frame delta the game runs at.
inline constexpr double kFrameDelta = 1.0 / 60.0; // seconds
/// Engine time after the load by which every sequence has resumed many times, every idle clip
/// has wrapped and every startle has run: from then on each frame is like the next.
inline constexpr double kWarmUpSeconds = 10.0; // seconds

/// What the pupils have done since the scene was built; every count only grows.
struct SceneActivity {
    std::uint64_t frame_hooks = 0;
    std::uint64_t physics_steps = 0;   ///< physics-step hooks run
    std::uint64_t resumes = 0;         ///< timed-sequence resumes
    std::uint64_t blinks = 0;          ///< idle-clip events delivered
    std::uint64_t startles_set = 0;    ///< startle triggers set by frame hooks
    std::uint64_t startle_events = 0;  ///< startle-clip events delivered: transitions that ran
    std::uint64_t squeaks_played = 0;  ///< one-shot sounds started from sequences
};

/// Registers the synthetic scene with `pupils` pupils (plus one bookkeeping object) under
/// kSyntheticSceneIndex and requests its load; the load takes effect at the next tick, with the
/// created, enabled and first-frame hooks as for any scene. `pupils` must be at least 1.
void build_synthetic_scene(platform::Engine& engine, int pupils = kDefaultPupils);

/// The tally of the synthetic scene on screen, or nullptr while it is not loaded.
const SceneActivity* synthetic_scene_activity(const platform::Engine& engine);

} // namespace bench
