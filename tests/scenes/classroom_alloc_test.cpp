// A steady frame of the real classroom must not touch the heap, counted where every allocation
// passes: this binary defines malloc, calloc, realloc, free and the aligned forms itself (the
// C library's own versions do the work), so operator new, Bullet's btAlignedAlloc and anything a
// library does are all seen. The scene is the classroom mid-round with its physics: the ball
// has been thrown through the window, the knocked-out panes lie in the yard inside the ball's
// landing volume, so every physics step tests triggers against bodies, and question 4 waits.
//
// When the count is not zero the test prints the stack of the first allocation in the window;
// frames printed as `(+0x…)` resolve with `addr2line -Cfe classroom_alloc_test 0x…`, or run it
// under gdb with `break count_allocation`, which is only called inside a window.
//
// The sanitizers bring their own malloc, so under them the count is skipped.

#include "platform/bullet_world.hpp"
#include "reactions/window_ball.hpp"
#include "tests/scenes/classroom_fixture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUILLON_OWN_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                       \
    __has_feature(memory_sanitizer)
#define QUILLON_OWN_MALLOC 0
#endif
#endif
#if !defined(QUILLON_OWN_MALLOC) && defined(__GLIBC__)
#define QUILLON_OWN_MALLOC 1
#elif !defined(QUILLON_OWN_MALLOC)
#define QUILLON_OWN_MALLOC 0
#endif

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define QUILLON_HAVE_BACKTRACE 1
#endif

namespace {

constexpr int kMaxStackFrames = 48;

std::atomic<bool> g_counting{false};
std::atomic<std::size_t> g_allocations{0};
std::atomic<std::size_t> g_bytes{0};
[[maybe_unused]] void* g_first_stack[kMaxStackFrames]; // unused where there is no backtrace()
int g_first_stack_depth = 0;
std::size_t g_first_size = 0;
thread_local bool t_inside = false; // the backtrace below may allocate: never count that

// Unused where the C library's malloc cannot be wrapped (sanitizers, the browser build).
[[gnu::noinline, maybe_unused]] void count_allocation(std::size_t size) {
    if (!g_counting.load(std::memory_order_relaxed) || t_inside) {
        return;
    }
    t_inside = true;
    g_bytes.fetch_add(size, std::memory_order_relaxed);
    if (g_allocations.fetch_add(1, std::memory_order_relaxed) == 0) {
        g_first_size = size;
#ifdef QUILLON_HAVE_BACKTRACE
        g_first_stack_depth = backtrace(g_first_stack, kMaxStackFrames);
#endif
    }
    t_inside = false;
}

} // namespace

#if QUILLON_OWN_MALLOC
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);
void* __libc_memalign(std::size_t alignment, std::size_t size);

void* malloc(std::size_t size) noexcept {
    count_allocation(size);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    count_allocation(count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
    count_allocation(size);
    return __libc_realloc(p, size);
}
void free(void* p) noexcept { __libc_free(p); }
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    count_allocation(size);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    count_allocation(size);
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    count_allocation(size);
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) {
        return ENOMEM;
    }
    *out = p;
    return 0;
}
}
#endif

namespace {

/// Counts the allocations made while it lives.
class AllocationWindow {
public:
    AllocationWindow() {
        g_allocations.store(0, std::memory_order_relaxed);
        g_bytes.store(0, std::memory_order_relaxed);
        g_first_stack_depth = 0;
        g_first_size = 0;
        g_counting.store(true, std::memory_order_relaxed);
    }
    ~AllocationWindow() { close(); }
    AllocationWindow(const AllocationWindow&) = delete;
    AllocationWindow& operator=(const AllocationWindow&) = delete;

    std::size_t close() {
        g_counting.store(false, std::memory_order_relaxed);
        return g_allocations.load(std::memory_order_relaxed);
    }
};

void print_first_allocation() {
    std::fprintf(stderr, "first allocation in the window: %zu bytes (%zu in all), from\n",
                 g_first_size, g_bytes.load());
#ifdef QUILLON_HAVE_BACKTRACE
    backtrace_symbols_fd(g_first_stack, g_first_stack_depth, 2);
#endif
}

void* volatile g_escape = nullptr;

/// Keeps `p` where the compiler must assume it is read, so an allocation is never dropped.
template <class T> T* escape(T* p) {
    g_escape = p;
    return p;
}

TEST(MallocCounter, SeesMallocCallocReallocNewAndTheAlignedForms) {
    if (!QUILLON_OWN_MALLOC) {
        GTEST_SKIP() << "no C library malloc to wrap here (the sanitizers bring their own; the browser has none)";
    }
    struct Form {
        const char* name;
        void (*run)();
    };
    const Form forms[] = {
        {"malloc", [] { std::free(escape(std::malloc(24))); }},
        {"calloc", [] { std::free(escape(std::calloc(3, 8))); }},
        {"realloc", [] { std::free(escape(std::realloc(nullptr, 24))); }},
        {"aligned_alloc", [] { std::free(escape(std::aligned_alloc(64, 128))); }},
        {"new", [] { delete escape(new int(7)); }},
        {"vector growth",
         [] {
             std::vector<int> v;
             v.push_back(1);
             escape(v.data());
         }},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        AllocationWindow window;
        form.run();
        EXPECT_EQ(window.close(), 1u);
    }
}

constexpr double kSettleSeconds = 12.0;   // panes come to rest, the reaction ends
constexpr double kMeasuredSeconds = 10.0; // 600 frames with a physics step in most of them

TEST(SteadyClassroom, AFrameMidRoundWithPhysicsAndTriggerTestsAllocatesNothing) {
    if (!QUILLON_OWN_MALLOC) {
        GTEST_SKIP() << "no C library malloc to wrap here (the sanitizers bring their own; the browser has none)";
    }
#ifdef QUILLON_HAVE_BACKTRACE
    void* frames[1];
    backtrace(frames, 1); // its first call loads the unwinder, which allocates
#endif
    classroom_test::Classroom c;
    c.engine.set_physics(std::make_unique<platform::BulletWorld>());
    c.load();
    c.choose();
    for (int q = 1; q <= 2; ++q) {
        c.answer(q, true);
        c.skip();
    }
    c.reveal(3);
    c.tap(c.bubble(3, false)); // a wrong third answer: the throw gag
    auto& ball = c.component<game::WindowBall>("Ball");
    ASSERT_TRUE(c.run_until([&] { return ball.Go; }, "the throw", 2.0));
    ASSERT_TRUE(c.run_until([&] { return !ball.Go; }, "the landing", 5.0));
    // Where the panes come down depends on the throw; one is laid in the landing volume (where
    // the yard is) so a resting body keeps a trigger test running whatever the throw did.
    c.object("Window4").set_world_position({10.5f, 0.5f, 12.0f});
    c.run_for(kSettleSeconds);
    c.skip();
    c.reveal(4);
    c.run_for(kSettleSeconds);
    // The landing volume's box (scenes/classroom_scene.cpp): a pane resting inside it keeps a
    // trigger test running every step.
    const auto in_landing = [](platform::Vec3 p) {
        return p.x > 7.5f && p.x < 13.5f && p.y > -1.5f && p.y < 4.5f && p.z > 10.0f && p.z < 14.0f;
    };
    int panes_in_the_landing = 0;
    for (const char* name : {"Window1", "Window2", "Window3", "Window4"}) {
        panes_in_the_landing += in_landing(c.object(name).world_position()) ? 1 : 0;
    }
    ASSERT_GT(panes_in_the_landing, 0) << "no pane rests in the landing volume: the frames would "
                                          "test no trigger against a body";

    // The fixture's recorder keeps an effect (two strings) for anything the game does: steady
    // frames do nothing the journal hears of, so it stays empty and allocates nothing.
    c.journal.clear();
    AllocationWindow window;
    c.run_for(kMeasuredSeconds);
    const std::size_t allocations = window.close();
    if (allocations != 0) {
        print_first_allocation();
    }
    EXPECT_EQ(allocations, 0u) << "steady classroom frames allocated; the first stack is above";
    EXPECT_TRUE(c.journal.effects().empty())
        << "the measured frames were not steady: " << c.journal.transcript();
}

} // namespace
