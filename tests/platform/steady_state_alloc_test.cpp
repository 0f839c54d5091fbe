// A frame of a settled scene must not touch the heap: the game runs for minutes on a phone, and
// an allocation a frame is both a stutter waiting to happen and a sign that something grows.
// This binary replaces every form of the global operator new with one that counts while a
// window is open, builds the same synthetic classroom the frame-tick benchmark measures, lets
// it settle, and counts over ten seconds of frames in which sequences resume, idle clips fire
// their events and frame hooks set startle triggers.
//
// When the count is not zero the test prints the stack of the first allocation in the window.
// Frames printed as `(+0x…)` resolve with `addr2line -Cfe steady_state_alloc_test 0x…`; or run
// the test under gdb with `break count_allocation`, which is only called inside a window.
//
// The replacement lives in this binary only; nothing else in the project may define it.

#include "bench/synthetic_scene.hpp"

#include "platform/engine.hpp"
#include "platform/journal.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define QUILLON_HAVE_BACKTRACE 1
#endif

// ---------------------------------------------------------------------------------------------
// The counting allocator
// ---------------------------------------------------------------------------------------------

namespace {

constexpr int kMaxStackFrames = 48;

std::atomic<bool> g_counting{false};
std::atomic<std::size_t> g_allocations{0};
// Where the first counted allocation came from; written once per window, by the allocator.
[[maybe_unused]] void* g_first_stack[kMaxStackFrames]; // unused where there is no backtrace()
int g_first_stack_depth = 0;
std::size_t g_first_size = 0;

// Kept out of line as the place for a breakpoint that stops only inside a window.
[[gnu::noinline]] void count_allocation(std::size_t size) {
    if (g_allocations.fetch_add(1, std::memory_order_relaxed) == 0) {
        g_first_size = size;
#ifdef QUILLON_HAVE_BACKTRACE
        g_first_stack_depth = backtrace(g_first_stack, kMaxStackFrames);
#endif
    }
}

void* allocate(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) {
        count_allocation(size);
    }
    return std::malloc(size == 0 ? 1 : size);
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
    if (g_counting.load(std::memory_order_relaxed)) {
        count_allocation(size);
    }
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a whole number of alignments.
    const std::size_t rounded = (size == 0 ? align : (size + align - 1) / align * align);
    return std::aligned_alloc(align, rounded);
}

void* allocate_or_throw(std::size_t size) {
    if (void* p = allocate(size)) {
        return p;
    }
    throw std::bad_alloc();
}

void* allocate_aligned_or_throw(std::size_t size, std::align_val_t alignment) {
    if (void* p = allocate_aligned(size, alignment)) {
        return p;
    }
    throw std::bad_alloc();
}

/// Counts the allocations made while it lives.
class AllocationWindow {
public:
    AllocationWindow() {
        g_allocations.store(0, std::memory_order_relaxed);
        g_first_stack_depth = 0;
        g_first_size = 0;
        g_counting.store(true, std::memory_order_relaxed);
    }
    ~AllocationWindow() { close(); }
    AllocationWindow(const AllocationWindow&) = delete;
    AllocationWindow& operator=(const AllocationWindow&) = delete;

    /// Stops counting; returns the allocations made since the window opened.
    std::size_t close() {
        g_counting.store(false, std::memory_order_relaxed);
        return g_allocations.load(std::memory_order_relaxed);
    }
};

void print_first_allocation() {
    std::fprintf(stderr, "first allocation in the window: %zu bytes, from\n", g_first_size);
#ifdef QUILLON_HAVE_BACKTRACE
    backtrace_symbols_fd(g_first_stack, g_first_stack_depth, 2); // writes without allocating
#else
    std::fprintf(stderr, "  (no backtrace on this platform: break on count_allocation)\n");
#endif
}

} // namespace

void* operator new(std::size_t size) { return allocate_or_throw(size); }
void* operator new[](std::size_t size) { return allocate_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate_aligned_or_throw(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate_aligned_or_throw(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
    return allocate_aligned(size, alignment);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {

// ---------------------------------------------------------------------------------------------
// The counter itself: a form of new it missed would let a real allocation through unseen.
// ---------------------------------------------------------------------------------------------

// Where the allocated pointers go, so the compiler cannot drop a new/delete pair as unused.
void* volatile g_escape = nullptr;

template <class T> T* escape(T* p) {
    g_escape = p;
    return p;
}

struct alignas(64) CacheLine {
    char bytes[64];
};

struct NewForm {
    const char* name;
    void (*allocate_and_free)();
};

constexpr NewForm kNewForms[] = {
    {"new", [] { delete escape(new int(7)); }},
    {"new[]", [] { delete[] escape(new int[7]); }},
    {"nothrow new", [] { delete escape(new (std::nothrow) int(7)); }},
    {"nothrow new[]", [] { delete[] escape(new (std::nothrow) int[7]); }},
    {"aligned new", [] { delete escape(new CacheLine); }},
    {"aligned new[]", [] { delete[] escape(new CacheLine[3]); }},
    {"aligned nothrow new", [] { delete escape(new (std::nothrow) CacheLine); }},
    {"aligned nothrow new[]", [] { delete[] escape(new (std::nothrow) CacheLine[3]); }},
    {"operator new called directly", [] { ::operator delete(escape(::operator new(24)), 24); }},
    {"container growth",
     [] {
         std::vector<int> v;
         v.push_back(1);
         escape(v.data());
     }},
};

TEST(AllocationCounter, SeesEveryFormOfNew) {
    for (const NewForm& form : kNewForms) {
        SCOPED_TRACE(form.name);
        AllocationWindow window;
        form.allocate_and_free();
        EXPECT_EQ(window.close(), 1u);
    }
}

TEST(AllocationCounter, AlignedNewHonoursTheAlignment) {
    auto line = std::make_unique<CacheLine>();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(line.get()) % alignof(CacheLine), 0u);
}

// ---------------------------------------------------------------------------------------------
// The settled classroom
// ---------------------------------------------------------------------------------------------

// Long enough for every fidget wait, fright period and idle loop to come round several times.
constexpr double kMeasuredSeconds = 10.0; // seconds of engine time, 600 frames

class SettledClassroom : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef QUILLON_HAVE_BACKTRACE
        void* frames[1];
        backtrace(frames, 1); // its first call loads the unwinder, which allocates
#endif
        engine_.set_log_sink(std::make_unique<platform::NullLogSink>());
        bench::build_synthetic_scene(engine_);
        engine_.run_for(bench::kWarmUpSeconds, bench::kFrameDelta);
        activity_ = bench::synthetic_scene_activity(engine_);
        ASSERT_NE(activity_, nullptr) << "the synthetic scene did not load";
        before_ = *activity_;
    }

    /// Runs the measured frames inside a counting window; returns what they allocated.
    std::size_t allocations_over_measured_frames() {
        AllocationWindow window;
        engine_.run_for(kMeasuredSeconds, bench::kFrameDelta);
        return window.close();
    }

    /// Fails unless the measured frames did each kind of work the scene has: a count of zero
    /// over frames that did nothing would prove nothing.
    void expect_measured_frames_did_the_work() const {
        const bench::SceneActivity& after = *activity_;
        EXPECT_GT(after.resumes, before_.resumes) << "no timed sequence resumed";
        EXPECT_GT(after.blinks, before_.blinks) << "no idle-clip event fired";
        EXPECT_GT(after.startles_set, before_.startles_set) << "no trigger was set";
        EXPECT_GT(after.startle_events, before_.startle_events) << "no startle transition ran";
        EXPECT_GT(after.squeaks_played, before_.squeaks_played) << "no sound was started";
        EXPECT_GT(after.physics_steps, before_.physics_steps) << "no physics step ran";
    }

    platform::Engine engine_;
    const bench::SceneActivity* activity_ = nullptr;
    bench::SceneActivity before_;
};

TEST_F(SettledClassroom, FramesAllocateNothingWhenNobodyListensToTheJournal) {
    const std::size_t allocations = allocations_over_measured_frames();
    if (allocations != 0) {
        print_first_allocation();
    }
    EXPECT_EQ(allocations, 0u) << "a settled frame allocated; the first stack is printed above";
    expect_measured_frames_did_the_work();
}

// The same frames with a recorder listening build an Effect (two strings) for each trigger and
// sound and keep it: the counter has to see that, or a zero above means nothing.
TEST_F(SettledClassroom, FramesAllocateWhenARecorderKeepsTheJournal) {
    platform::JournalRecorder recorder(engine_.journal());
    const std::size_t allocations = allocations_over_measured_frames();
    EXPECT_GT(allocations, 0u);
    EXPECT_FALSE(recorder.of(platform::EffectKind::TriggerSet).empty());
    EXPECT_FALSE(recorder.of(platform::EffectKind::SoundPlayed).empty());
    expect_measured_frames_did_the_work();
}

} // namespace

// Front ends look objects up by name every frame they draw: a look-up must not allocate, found
// or not, deep in the tree or not there at all.
TEST_F(SettledClassroom, LookingObjectsUpAllocatesNothing) {
    std::size_t hits = 0;
    AllocationWindow window;
    for (int i = 0; i < 100; ++i) {
        hits += engine_.find("no such object anywhere in this scene") == nullptr ? 0u : 1u;
        hits += engine_.find_with_tag("MainCamera") == nullptr ? 0u : 1u;
        hits += engine_.main_camera() == nullptr ? 0u : 1u;
    }
    const std::size_t allocations = window.close();
    if (allocations != 0) {
        print_first_allocation();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(hits, 0u); // the synthetic scene has no cameras: every look-up walks the whole tree
}
