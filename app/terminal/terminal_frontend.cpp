#include "app/terminal/terminal_frontend.hpp"

#include "app/class_mode/big_screen_class.hpp"
#include "app/model/captions.hpp"
#include "app/model/choices_file.hpp"
#include "app/terminal/class_screen.hpp"
#include "app/model/record.hpp"
#include "app/model/record_store.hpp"
#include "app/terminal/controls.hpp"
#include "app/terminal/scene_reading.hpp"
#include "app/terminal/screen_model.hpp"
#include "platform/frame_pacer.hpp"
#include "platform/journal.hpp"
#include "platform/services.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <ctime>
#include <fstream>
#include <langinfo.h>
#include <clocale>
#include <array>
#include <map>
#include <optional>
#include <stdexcept>
#include <memory>
#include <termios.h>
#include <thread>
#include <unistd.h>

// Functions rather than curses's macros: its clear(), erase() and move() would otherwise rewrite
// every member of that name in this file.
#define NCURSES_NOMACROS 1
// curses.h declares wget_wch, which read_key needs for characters beyond ASCII, only when this is
// set, so it must stand before the include.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace terminal {

namespace {

// Sections: restoring the terminal · log lines · painting · keys · figures · the host.

constexpr int kEscape = 27;
// Too long a wait makes Esc feel slow; too short a one can split an arrow key's sequence into Esc
// and stray letters on a slow connection.
constexpr int kEscapeDelay = 25; // milliseconds curses waits to tell Esc from an arrow key
// A window closes on the first frame at or past this length, so its real span is slightly longer
// and is measured rather than assumed.
constexpr std::chrono::seconds kStatsWindow{10}; // the idle figures cover this much of the run

// ---------------------------------------------------------------------------------------------
// [SECTION] restoring the terminal
// ---------------------------------------------------------------------------------------------

// What a signal handler may touch: plain data prepared before the game starts.
volatile std::sig_atomic_t g_stop_signal = 0;
// -1 means no session is open, and restore_terminal_now() then does nothing. Session sets it
// before touching the terminal and clears it on every way out.
int g_tty_fd = -1;
// The bytes are looked up while the session opens, because a signal handler may not call curses.
// They are not null-terminated: only g_reset_length says where they end.
char g_reset[512];
std::size_t g_reset_length = 0;
// The terminal modes from before curses changed them, meaningful only while g_have_modes is true.
struct termios g_saved_modes;
bool g_have_modes = false;

// These end the process: the handler restores the terminal and lets the signal take its course.
// The stop signals below only ask the loop to finish.
constexpr std::array<int, 5> kCrashSignals{SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr std::array<int, 3> kStopSignals{SIGINT, SIGTERM, SIGHUP};

/// Async-signal-safe: write(2) and tcsetattr(3) only.
void restore_terminal_now() {
    if (g_tty_fd < 0) {
        return;
    }
    // write(2) may accept only part of the bytes, so the loop carries on from where it stopped. An
    // error ends it, and the modes are still put back below.
    std::size_t done = 0;
    while (done < g_reset_length) {
        const ssize_t n = ::write(g_tty_fd, g_reset + done, g_reset_length - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (g_have_modes) {
        ::tcsetattr(g_tty_fd, TCSANOW, &g_saved_modes);
    }
}

extern "C" void on_crash_signal(int sig) {
    restore_terminal_now();
    // The handler was reset on entry (SA_RESETHAND): the signal, raised again, does what it
    // would have done, once this handler returns.
    ::raise(sig);
}

// The first signal is only recorded; the loop sees it at the next frame boundary and unwinds
// normally, so destructors run and preferences are saved. A second one, of the same kind or
// another, gives up on that, which gets the player out of a frame that hangs.
extern "C" void on_stop_signal(int sig) {
    if (g_stop_signal != 0) {
        // A second Ctrl-C while the first is being handled: leave at once.
        restore_terminal_now();
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        // The signal raised above is blocked while its own handler runs, so it is delivered, with
        // its default action, on this return.
        return;
    }
    g_stop_signal = sig;
}

// Adds one terminfo string to g_reset. It needs an open curses terminal, since tigetstr reads the
// current one, and call order is the order in which the bytes are later sent.
void append_capability(const char* name) {
    // tigetstr's cast of -1 is its documented "not a string capability" answer.
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) { // NOLINT(performance-no-int-to-ptr)
        return;
    }
    const std::size_t n = std::strlen(s);
    // A string that does not fit is left out whole, as half an escape sequence would be printed as
    // text. With 500 bytes held, 11 more fit and 12 do not.
    if (g_reset_length + n < sizeof g_reset) {
        std::memcpy(g_reset + g_reset_length, s, n);
        g_reset_length += n;
    }
}

/// Handlers in, and the old ones back out when the session ends.
class SignalGuard {
public:
    SignalGuard() {
        struct sigaction crash {};
        crash.sa_handler = on_crash_signal;
        sigemptyset(&crash.sa_mask);
        crash.sa_flags = static_cast<int>(SA_RESETHAND);
        for (std::size_t k = 0; k < kCrashSignals.size(); ++k) {
            sigaction(kCrashSignals[k], &crash, &old_crash_[k]);
        }
        struct sigaction stop {};
        // No SA_RESETHAND here, unlike the crash handlers: this one has to stay installed to
        // notice a second signal.
        stop.sa_handler = on_stop_signal;
        sigemptyset(&stop.sa_mask);
        for (std::size_t k = 0; k < kStopSignals.size(); ++k) {
            sigaction(kStopSignals[k], &stop, &old_stop_[k]);
        }
    }
    ~SignalGuard() {
        for (std::size_t k = 0; k < kCrashSignals.size(); ++k) {
            sigaction(kCrashSignals[k], &old_crash_[k], nullptr);
        }
        for (std::size_t k = 0; k < kStopSignals.size(); ++k) {
            sigaction(kStopSignals[k], &old_stop_[k], nullptr);
        }
    }
    // A copy would put the old handlers back twice, the first time while the session is still
    // running.
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

private:
    // Indexed like kCrashSignals and kStopSignals, so each signal gets back exactly the action it
    // had.
    std::array<struct sigaction, kCrashSignals.size()> old_crash_{};
    std::array<struct sigaction, kStopSignals.size()> old_stop_{};
};

/// One curses session on the controlling terminal: open in the constructor, closed (endwin) in
/// the destructor, whatever ends the loop.
class CursesSession {
public:
    /// On `device`, or on standard input and output when it is "".
    CursesSession(const std::string& device, bool want_color) {
        // The game draws on the terminal even when standard output is redirected (--trace > f).
        std::FILE* out = stdout;
        std::FILE* in = stdin;
        if (!device.empty()) {
            tty_ = std::fopen(device.c_str(), "r+");
            if (tty_ == nullptr) {
                throw std::runtime_error("cannot open the terminal " + device + ": " +
                                         std::strerror(errno));
            }
        } else if (::isatty(STDOUT_FILENO) == 0 || ::isatty(STDIN_FILENO) == 0) {
            tty_ = std::fopen("/dev/tty", "r+");
            if (tty_ == nullptr) {
                throw std::runtime_error("there is no terminal to play in: use --frontend headless");
            }
        }
        if (tty_ != nullptr) {
            out = tty_;
            in = tty_;
        }
        g_tty_fd = ::fileno(out);
        g_have_modes = ::tcgetattr(::fileno(in), &g_saved_modes) == 0;
        screen_ = newterm(nullptr, out, in);
        if (screen_ == nullptr) {
            g_tty_fd = -1;
            if (tty_ != nullptr) {
                std::fclose(tty_);
            }
            const char* term = std::getenv("TERM");
            throw std::runtime_error(std::string("the terminal type \"") + (term ? term : "") +
                                     "\" is unknown to curses: set TERM, or use --frontend headless");
        }
        set_term(screen_);
        cbreak();
        noecho();
        nonl();
        keypad(stdscr, TRUE);
        nodelay(stdscr, TRUE);
        intrflush(stdscr, FALSE);
        leaveok(stdscr, TRUE);
        set_escdelay(kEscapeDelay);
        curs_set(0);
        color_ = want_color && has_colors();
        if (color_) {
            start_color();
            default_colours_ = use_default_colors() == OK;
        }
        g_reset_length = 0;
        for (const char* cap : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
            append_capability(cap);
        }
    }

    ~CursesSession() {
        endwin();
        delscreen(screen_);
        g_tty_fd = -1;
        if (tty_ != nullptr) {
            std::fclose(tty_);
        }
    }
    CursesSession(const CursesSession&) = delete;
    CursesSession& operator=(const CursesSession&) = delete;

    bool color() const { return color_; }
    bool default_colours() const { return default_colours_; }

private:
    SCREEN* screen_ = nullptr;
    std::FILE* tty_ = nullptr;
    bool color_ = false;
    bool default_colours_ = false;
};

// ---------------------------------------------------------------------------------------------
// [SECTION] log lines
// ---------------------------------------------------------------------------------------------

/// Log lines go to standard error only when it is not the terminal being drawn on.
class OffScreenLogSink final : public platform::LogSink {
public:
    // Decided once, at construction. While standard error is a terminal the lines are dropped,
    // since they would scroll or overwrite the picture.
    OffScreenLogSink() : to_stderr_(::isatty(STDERR_FILENO) == 0) {}
    void write(std::string_view line) override {
        if (to_stderr_) {
            // Control characters are escaped so that a line stays one line, with its newline added
            // here.
            const std::string escaped = platform::escape_controls(line);
            std::fwrite(escaped.data(), 1, escaped.size(), stderr);
            std::fputc('\n', stderr);
        }
    }

private:
    bool to_stderr_;
};

// ---------------------------------------------------------------------------------------------
// [SECTION] painting
// ---------------------------------------------------------------------------------------------

short curses_colour(Colour c, bool default_colours, bool background) {
    switch (c) {
    case Colour::Black: return COLOR_BLACK;
    case Colour::Red: return COLOR_RED;
    case Colour::Green: return COLOR_GREEN;
    case Colour::Yellow: return COLOR_YELLOW;
    case Colour::Blue: return COLOR_BLUE;
    case Colour::Magenta: return COLOR_MAGENTA;
    case Colour::Cyan: return COLOR_CYAN;
    case Colour::White: return COLOR_WHITE;
    case Colour::Default: break;
    }
    // Only Colour::Default gets this far. The fallback depends on the side: black behind, white in
    // front.
    if (default_colours) {
        return -1;
    }
    return background ? COLOR_BLACK : COLOR_WHITE;
}

/// Paints grids, sending only the cells that changed since the last one.
class Screen {
public:
    explicit Screen(const CursesSession& session) : session_(session) {}

    void paint(Grid g, bool everything) {
        if (everything || shown_.cols() != g.cols() || shown_.rows() != g.rows()) {
            werase(stdscr);
            clearok(stdscr, TRUE);
            shown_ = Grid(0, 0);
        }
        const bool all = shown_.cols() != g.cols();
        for (int y = 0; y < g.rows(); ++y) {
            for (int x = 0; x < g.cols(); ++x) {
                const Cell& c = g.at(x, y);
                if (c.glyph.empty() || (!all && c == shown_.at(x, y))) {
                    continue;
                }
                wattrset(stdscr, static_cast<int>(attributes(c.style)));
                mvwaddstr(stdscr, y, x, c.glyph.c_str());
            }
        }
        place_cursor(g.cursor());
        wrefresh(stdscr);
        shown_ = std::move(g);
    }

private:
    /// The cursor on the focused control (or the caption to read), shown, so that a screen
    /// reader and a magnifier follow it; with nothing to point at, hidden and left alone.
    void place_cursor(std::optional<Grid::Place> at) {
        leaveok(stdscr, at ? FALSE : TRUE);
        if (at) {
            wmove(stdscr, at->y, at->x);
        }
        const int visibility = at ? 1 : 0;
        if (visibility != cursor_visibility_) {
            curs_set(visibility); // -1 where the terminal cannot: the place still counts
            cursor_visibility_ = visibility;
        }
    }

    attr_t attributes(Style s) {
        attr_t a = A_NORMAL;
        if ((s.attrs & kBold) != 0) {
            a |= A_BOLD;
        }
        if ((s.attrs & kDim) != 0) {
            a |= A_DIM;
        }
        if ((s.attrs & kReverse) != 0) {
            a |= A_REVERSE;
        }
        if ((s.attrs & kUnderline) != 0) {
            a |= A_UNDERLINE;
        }
        // Default on default needs no pair: it stays on pair 0, and so does everything in a
        // session without colour.
        if (session_.color() && (s.fg != Colour::Default || s.bg != Colour::Default)) {
            a |= static_cast<attr_t>(COLOR_PAIR(pair(s.fg, s.bg)));
        }
        return a;
    }

    // Gives out curses pair numbers on first use and remembers them, so init_pair runs once for
    // each combination of colours. Needs start_color() to have run, which attributes() ensures by
    // asking session_.color() first.
    short pair(Colour fg, Colour bg) {
        const auto key = std::make_pair(fg, bg);
        if (auto it = pairs_.find(key); it != pairs_.end()) {
            return it->second;
        }
        // COLOR_PAIRS counts pair 0 too: with 64, the numbers 1 to 63 can be given out.
        // Combinations met earlier keep their colours after that.
        if (next_pair_ >= COLOR_PAIRS) {
            return 0; // out of pairs: the terminal's own colours
        }
        const short n = next_pair_++;
        init_pair(n, curses_colour(fg, session_.default_colours(), false),
                  curses_colour(bg, session_.default_colours(), true));
        pairs_[key] = n;
        return n;
    }

    const CursesSession& session_;
    Grid shown_{0, 0};
    int cursor_visibility_ = 0; ///< as the session left it
    std::map<std::pair<Colour, Colour>, short> pairs_;
    // Starts at 1 because curses reserves pair 0 for the terminal's default.
    short next_pair_ = 1;
};

// ---------------------------------------------------------------------------------------------
// [SECTION] keys
// ---------------------------------------------------------------------------------------------

/// The next key waiting, without waiting for one.
std::optional<Key> read_key() {
    wint_t ch = 0;
    const int r = wget_wch(stdscr, &ch);
    if (r == ERR) {
        return std::nullopt;
    }
    using K = Key::Kind;
    // Key codes and characters overlap in value, so the return value has to be tested first: in
    // ncurses KEY_UP is 259, which as a character is ă.
    if (r == KEY_CODE_YES) {
        switch (ch) {
        case KEY_UP: return Key::of(K::Up);
        case KEY_DOWN: return Key::of(K::Down);
        case KEY_LEFT: return Key::of(K::Left);
        case KEY_RIGHT: return Key::of(K::Right);
        case KEY_BTAB: return Key::of(K::BackTab);
        case KEY_ENTER: return Key::of(K::Enter);
        case KEY_RESIZE: return Key::of(K::Resize);
        default: return Key::of(K::Other);
        }
    }
    switch (ch) {
    case kEscape: return Key::of(K::Escape);
    case '\t': return Key::of(K::Tab);
    case '\r':
    case '\n': return Key::of(K::Enter);
    default: return Key::of(static_cast<char32_t>(ch));
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] figures
// ---------------------------------------------------------------------------------------------

double process_cpu_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// Frame rate and CPU over the last full window of the run (and the lowest rate of any full
/// window), and the time to the first screen: the figures QUILLON_FRAME_STATS asks for.
class Figures {
public:
    using Clock = std::chrono::steady_clock;
    explicit Figures(Clock::time_point start) : start_(start), window_start_(start) {}

    // Call once per painted frame. `frame_seconds` is the work alone, without the pacing sleep,
    // while `now` gives real time, so a slow frame shows up even when the rate holds.
    void frame_done(Clock::time_point now, double frame_seconds) {
        if (!first_screen_) {
            first_screen_ = std::chrono::duration<double>(now - start_).count();
        }
        ++frames_;
        slowest_ = std::max(slowest_, frame_seconds);
        run_slowest_ = std::max(run_slowest_, frame_seconds);
        ++run_frames_;
        // For example, 600 frames in 10.02 s close a window at 59.9 fps. The counters then restart
        // from this instant, so windows follow each other without gaps; the run_ totals are left
        // alone.
        if (now - window_start_ >= kStatsWindow) {
            const double seconds = std::chrono::duration<double>(now - window_start_).count();
            const double cpu = process_cpu_seconds();
            last_ = Window{frames_, seconds, cpu - window_cpu_, slowest_};
            const double fps = static_cast<double>(frames_) / seconds;
            lowest_fps_ = lowest_fps_ ? std::min(*lowest_fps_, fps) : fps;
            window_start_ = now;
            window_cpu_ = cpu;
            frames_ = 0;
            slowest_ = 0;
        }
    }

    void write(const std::string& path, Clock::time_point now) const {
        std::ofstream out(path);
        Window w = last_;
        // No window has closed yet. In a longer run the unfinished window at the end is left out
        // of these figures, though run_fps and longest_frame_ms still cover it.
        if (w.frames == 0) { // a run shorter than one window: what there is
            w = Window{frames_, std::chrono::duration<double>(now - window_start_).count(),
                       process_cpu_seconds() - window_cpu_, slowest_};
        }
        // The divisions are guarded because a run can end before its first frame. With 0.3 s of
        // CPU over 600 frames in 10 s, the lines below give 3 percent and 0.5 ms per frame.
        const double fps = w.seconds > 0 ? static_cast<double>(w.frames) / w.seconds : 0;
        out << "first_screen_ms " << first_screen_.value_or(0) * 1000 << '\n'
            << "frames " << w.frames << '\n'
            << "seconds " << w.seconds << '\n'
            << "fps " << fps << '\n'
            << "cpu_percent " << (w.seconds > 0 ? 100 * w.cpu / w.seconds : 0) << '\n'
            << "cpu_ms_per_frame " << (w.frames > 0 ? 1000 * w.cpu / static_cast<double>(w.frames) : 0)
            << '\n'
            << "slowest_frame_ms " << w.slowest * 1000 << '\n'
            << "lowest_window_fps " << lowest_fps_.value_or(fps) << '\n'
            << "longest_frame_ms " << run_slowest_ * 1000 << '\n'
            << "run_fps "
            << static_cast<double>(run_frames_) / std::chrono::duration<double>(now - start_).count()
            << '\n';
    }

private:
    struct Window {
        long frames = 0;
        double seconds = 0, cpu = 0, slowest = 0;
    };
    Clock::time_point start_;
    Clock::time_point window_start_;
    // Read at construction, so CPU time spent before that is not charged to the first window.
    double window_cpu_ = process_cpu_seconds();
    long frames_ = 0;
    long run_frames_ = 0;
    double run_slowest_ = 0; ///< the longest frame of the whole run, scene loads included
    double slowest_ = 0;
    std::optional<double> lowest_fps_; // of the full windows so far
    std::optional<double> first_screen_;
    Window last_;
};

// Reads the locale in force, so it says something useful only after setlocale has been called.
bool utf8_locale() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr &&
           (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] the host
// ---------------------------------------------------------------------------------------------

namespace {

class SteadyLoopClock final : public LoopClock {
public:
    Clock::time_point now() override { return Clock::now(); }
    void wait_until(Clock::time_point deadline) override { std::this_thread::sleep_until(deadline); }
};

double seconds_between(LoopClock::Clock::time_point from, LoopClock::Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

/// What the host holds: the game's side from construction, the terminal's from start() to
/// stop(). Members are destroyed in reverse: the screen, then curses, then the signal handlers.
struct TerminalHost::State {
    using Clock = LoopClock::Clock;

    State(platform::Engine& e, TerminalOptions o)
        : engine(e), options(std::move(o)), clock(options.clock != nullptr ? *options.clock : steady),
          feed(engine.journal(), captions), models(engine, options.watch), router(engine) {
        models.set_review(router.review_state());
        models.set_choices(options.choices);
    }

    platform::Engine& engine;
    TerminalOptions options;
    SteadyLoopClock steady;
    LoopClock& clock;
    app::Captions captions;
    app::CaptionFeed feed;
    app::FrameModelBuilder models;
    app::InputRouter router;
    KeyboardPlayer player;
    std::vector<std::string> record;
    class_mode::QrCache class_qr; ///< the class's join address as a QR code, made once
    std::string teach_notice;     ///< why the last "Teach a class" could not start one

    /// "Teach a class" is on show: the main menu, a way to start one, no class running yet.
    bool teach_offered() const {
        return options.teach_class && models.model().moments.menu &&
               !(options.class_view && options.class_view() != nullptr);
    }
    std::uint64_t record_loads = ~std::uint64_t{0};
    Clock::time_point started{};
    std::optional<platform::FramePacer> pacer;
    std::optional<Figures> figures;
    std::optional<SignalGuard> signals;
    std::optional<CursesSession> session;
    std::optional<Screen> screen;
    bool everything = true; ///< the next paint sends every cell
    bool quit = false;
    bool stopped = false;
    std::string failure;

    bool playing() const { return screen && !quit && g_stop_signal == 0 && failure.empty(); }

    /// A command for the router, against the model of the frame on show.
    void give(const app::Command& command) {
        const app::InputRouter::Result result = router.give(command, models.model());
        if (result == app::InputRouter::Result::Quit) {
            quit = true;
        } else if (result == app::InputRouter::Result::Taken && options.class_control &&
                   (command.kind == app::Command::Kind::ClassEndWait ||
                    command.kind == app::Command::Kind::ClassEnd)) {
            options.class_control(command);
        }
    }

    bool held() const { return too_small_for_the_game(getmaxx(stdscr), getmaxy(stdscr)); }

    /// The keys waiting, against the controls on show before the tick; whether the game is held.
    bool take_keys() {
        const std::vector<Control> controls = visible_controls(models.model());
        bool hold = held();
        while (const std::optional<Key> key = read_key()) {
            if (key->kind == Key::Kind::Resize) {
                hold = held();
                everything = true;
            }
            if (key->kind == Key::Kind::Char && (key->ch == U't' || key->ch == U'T') && teach_offered()) {
                teach_notice = options.teach_class();
                continue;
            }
            if (key->kind == Key::Kind::Char && (key->ch == U'w' || key->ch == U'x') && options.class_view &&
                options.class_view() != nullptr) {
                give(app::Command::of(key->ch == U'w' ? app::Command::Kind::ClassEndWait
                                                      : app::Command::Kind::ClassEnd));
                continue;
            }
            const KeyAction action = player.handle(*key, controls, hold);
            if (action.command) {
                give(*action.command);
            }
        }
        return hold;
    }

    /// The screen as the frame left the world.
    void paint() {
        const app::FrameModel& model = models.model();
        const std::vector<Control> on_show = visible_controls(model);
        player.observe(on_show);
        if (model.scene_loads != record_loads) {
            // The record changes only at a round's end, never on the menu: read it once per
            // scene.
            record_loads = model.scene_loads;
            record = app::menu_lines(options.record != nullptr ? options.record->record()
                                                               : app::empty_record());
        }
        ScreenState state{getmaxx(stdscr), getmaxy(stdscr), session->color(),
                          player.focus(on_show), player.asking_to_quit()};
        if (model.moments.review_open && options.watch != nullptr) {
            state.review = options.watch->last_round();
        }
        state.record = &record;
        state.music = tune_heard(model);
        state.scene = model.scene_name;
        Grid grid = render(model, captions, state);
        if (const class_mode::ClassView* view = options.class_view ? options.class_view() : nullptr) {
            draw_class_screen(grid, *view, class_qr.of(view->join_address), state.color);
        } else if (teach_offered()) {
            draw_teach_offer(grid, teach_notice, state.color);
        }
        screen->paint(std::move(grid), everything);
        everything = false;
    }

    void one_frame() {
        const double dt = pacer->begin_frame(clock.now());
        const Clock::time_point work_start = clock.now();
        if (!take_keys()) {
            if (router.restarting_lesson()) {
                router.frame(models.model());
            }
            engine.tick(dt); // a terminal too small for the game holds it
        }
        if (options.keeper != nullptr) {
            options.keeper->frame(engine.time());
        }
        if (captions.take_new_sounds() > 0 && options.bell) {
            beep();
        }
        paint();
        const Clock::time_point done = clock.now();
        figures->frame_done(done, seconds_between(work_start, done));
        clock.wait_until(pacer->next_deadline(done));
    }
};

TerminalHost::TerminalHost(platform::Engine& engine, TerminalOptions options)
    : state_(std::make_unique<State>(engine, std::move(options))) {}

TerminalHost::~TerminalHost() = default;

bool TerminalHost::start() {
    State& s = *state_;
    s.started = s.clock.now();
    std::setlocale(LC_ALL, "");
    if (!utf8_locale()) {
        std::setlocale(LC_CTYPE, "C.UTF-8"); // the screen is UTF-8 whatever the locale says
    }
    if (s.options.quiet_log) {
        s.engine.set_log_sink(std::make_unique<OffScreenLogSink>());
    }
    s.pacer.emplace(s.started);
    s.figures.emplace(s.started);
    g_stop_signal = 0;
    s.signals.emplace();
    try {
        s.session.emplace(s.options.device, s.options.color);
        s.screen.emplace(*s.session);
        s.one_frame();
    } catch (const std::exception& e) {
        s.failure = e.what();
    }
    return s.session.has_value() && s.failure.empty();
}

void TerminalHost::event(const app::Command& command) {
    if (state_->playing()) {
        state_->give(command);
    }
}

bool TerminalHost::frame() {
    State& s = *state_;
    if (!s.playing()) {
        return false;
    }
    try {
        s.one_frame();
    } catch (const std::exception& e) {
        s.failure = e.what();
    }
    return s.playing();
}

int TerminalHost::stop() {
    State& s = *state_;
    if (s.stopped) {
        return s.failure.empty() ? 0 : 2;
    }
    s.stopped = true;
    s.screen.reset();
    s.session.reset(); // the terminal given back before anything else is said
    const int stop_signal = static_cast<int>(g_stop_signal);
    s.signals.reset();
    s.engine.save_prefs(); // a quit, a Ctrl-C and a SIGTERM all keep what the game set
    if (!s.options.stats_file.empty() && s.figures) {
        s.figures->write(s.options.stats_file, s.clock.now());
    }
    if (!s.failure.empty()) {
        std::fprintf(stderr, "quillon: %s\n", s.failure.c_str());
        return 2;
    }
    if (stop_signal != 0) {
        std::signal(stop_signal, SIG_DFL);
        std::raise(stop_signal);
    }
    return 0;
}

const app::FrameModel& TerminalHost::model() const { return state_->models.model(); }

int run(platform::Engine& engine, const TerminalOptions& options) {
    TerminalHost host(engine, options);
    class_mode::WithClass sources(options.class_source, options.source);
    return app::run_host(host, options.class_source != nullptr ? &sources : options.source);
}

} // namespace terminal
