/*
 * Plays a class round with a coroutine in the teacher's place. Each poll() lets the round handle
 * the frame first and then steps the script, which waits on the host's model and on the round, and
 * throws TeacherStuck when a limited wait runs out. host_class() records the pupils' events in a
 * results file as it goes; replay_class() feeds such events back through the same ClassSource by
 * frame number. Both make their CSV from the round once the host's run has ended.
 */
#include "app/class_mode/class_host.hpp"

#include "app/class_mode/results_file.hpp"
#include "scenes/lesson_list_panel.hpp"
#include "scenes/scene_names.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <thread>

namespace class_mode {

namespace {

namespace names = scenes::names;

constexpr double kStepLimit = 60.0; // seconds of game time a teacher's step may take
constexpr double kNoLimit = 0.0;    // the lobby waits as long as the class takes to come

} // namespace

ClassSource::ClassSource(platform::Engine& engine, ClassRound& round, TeacherOptions options)
    : engine_(engine), round_(round), options_(options) {
    // The coroutine holds this, so the source has to stay where it was built for as long as the
    // script lives.
    script_ = teach();
}

// teach() sets the two flags around its own waits; the open question is read from the round.
bool ClassSource::pupils_waiting() const {
    return lobby_ || reacting_ || round_.view().phase == ClassView::Phase::Question;
}

bool ClassSource::poll(app::Host& host) {
    host_ = &host;
    // The round goes first, so an answer or a round's end it handles in this frame is seen by the
    // script in the same frame. host_ is set before both because press() works through it.
    round_.frame(host.model(), [&host](const app::Command& c) { host.event(c); });
    return script_.step();
}

// Tests done() before suspending, so a condition that already holds costs no frame. The limit
// counts engine time, not wall time, and kNoLimit (0) turns the deadline off rather than making it
// now. The arguments are taken by value so that the coroutine's frame owns them across
// suspensions.
template <class Pred>
app::FrameScript ClassSource::wait_until(Pred done, std::string what, double limit) {
    const double deadline = engine_.time() + limit;
    while (!done()) {
        if (limit > kNoLimit && engine_.time() > deadline) {
            throw TeacherStuck("class: gave up waiting for " + what);
        }
        co_await app::next_frame();
    }
}

// Waits for the piece to be fully shown before looking it up as a button. The lambda may hold name
// by reference, since this coroutine's frame keeps it alive while the inner wait is suspended.
app::FrameScript ClassSource::press(std::string name) {
    co_await wait_until([this, &name] { return host_->model().fully_shown(name); }, name,
                        kStepLimit);
    const platform::UiPiece* piece = host_->model().button_named(name);
    if (piece == nullptr) {
        throw TeacherStuck("class: " + name + " is on show but is no button");
    }
    host_->event(app::Command::press(*const_cast<platform::GameObject*>(piece->object),
                                     app::Command::Source::Computer));
    co_await app::next_frame(); // the press is delivered in the next frame's input phase
}

app::FrameScript ClassSource::teach() {
    co_await wait_until(
        [this] { return static_cast<int>(round_.view().names.size()) >= options_.start_when; },
        "the class", kNoLimit);
    // With lobby_ off and no question open, a paced host stops sleeping, so the menu presses go by
    // at full speed.
    lobby_ = false;
    co_await press(std::string(names::kStartButton));
    switch (options_.quiz) {
    case app::QuizChoice::Capitals: co_await press(std::string(names::kCapitalsButton)); break;
    case app::QuizChoice::Countries: co_await press(std::string(names::kCountriesButton)); break;
    case app::QuizChoice::Lesson:
        co_await press(std::string(names::kMoreLessonsButton));
        co_await press(names::lesson_row(0));
        break;
    default: co_await press(std::string(names::kMathButton)); break;
    }
    for (int q = 1; q <= kQuestions && !round_.over(); ++q) {
        co_await press(names::go_button(q));
        // The pupils' time, then the tap for them: the wait is the class's, not the scene's.
        co_await wait_until([this, q] { return round_.tapped(q) || round_.over(); },
                            "the class's answer to question " + std::to_string(q), kNoLimit);
        // Measured from the frame in which the tap was seen. The 1e-9 keeps a rounding error in
        // the time from costing one more frame: at 1/60 s each, 2.5 s are 150 frames.
        const double until = engine_.time() + options_.watch_reaction;
        reacting_ = true;
        co_await wait_until([this, until] { return engine_.time() + 1e-9 >= until; }, "the reaction",
                            kStepLimit);
        reacting_ = false;
        // Nothing is skipped after the last question; the script goes on to wait for the round's
        // end.
        if (q < kQuestions) {
            co_await press(std::string(names::kSkipButton));
        }
    }
    co_await wait_until([this] { return round_.over(); }, "the round's end", kStepLimit);
}

bool PacedHeadlessHost::start() {
    next_ = std::chrono::steady_clock::now();
    return inner_.start();
}

bool PacedHeadlessHost::frame() {
    if (!paced_()) {
        // Left at its old value, next_ would lie far behind after a fast stretch, and the paced
        // frames that follow would rush by without sleeping until it caught up.
        next_ = std::chrono::steady_clock::now(); // the clock starts again from here
        return inner_.frame();
    }
    // Frames of the engine's step, each at its time on the wall clock; a host that falls
    // behind (a busy laptop) catches up rather than slowing the pupils' seconds.
    next_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(platform::kFrame));
    // Returns at once for a time already past, which is how a late host catches up.
    std::this_thread::sleep_until(next_);
    return inner_.frame();
}

int host_class(platform::Engine& engine, ClassServer& server, const HeadlessClass& options,
               std::FILE* out) {
    const std::vector<std::string> addresses = server.addresses();
    const std::string join = addresses.empty() ? std::string() : addresses.front();
    std::fprintf(out, "join %s room %s\n", join.c_str(), options.room_code.c_str());
    for (std::size_t i = 1; i < addresses.size(); ++i) {
        std::fprintf(out, "also %s\n", addresses[i].c_str());
    }
    std::fflush(out);
    std::optional<ResultsFile> results;
    try {
        // The optional lets the constructor's exception be caught here while the results outlive
        // the try block.
        results.emplace(options.folder / results_file_name(std::time(nullptr), options.room_code),
                        ClassStart{options.room_code, options.seed, options.quiz_name,
                                   options.answer_time, options.teacher.start_when});
    } catch (const std::exception& e) {
        server.stop();
        std::fprintf(stderr, "quillon: %s\n", e.what());
        return 2;
    }
    // The callback refers to results and the source to the round, so the order of these
    // declarations keeps each alive for the one that uses it.
    ClassRound round(server, engine.random(),
                     {.answer_time = options.answer_time, .join_address = join,
                      .room_code = options.room_code},
                     [&results](std::uint64_t frame, const ClassEvent& e) { results->taken(frame, e); });
    ClassSource source(engine, round, options.teacher);
    int status = 0;
    try {
        if (options.paced) {
            PacedHeadlessHost host(engine, [&source] { return source.pupils_waiting(); });
            app::run_host(host, &source);
        } else {
            app::HeadlessHost host(engine);
            app::run_host(host, &source);
        }
    } catch (const TeacherStuck& e) {
        // Being stuck does not return here: what the pupils did so far still goes into the results
        // file and the CSV.
        std::fprintf(stderr, "quillon: %s\n", e.what());
        status = 1;
    }
    server.stop();
    results->finish();
    std::filesystem::path csv = results->path();
    csv.replace_extension(".csv");
    {
        // The inner block closes the CSV before its path is printed, so a reader of out finds it
        // complete.
        std::ofstream file(csv, std::ios::binary | std::ios::trunc);
        file << class_csv(round);
        if (!file.flush()) {
            std::fprintf(stderr, "quillon: cannot write %s\n", csv.c_str());
            status = status == 0 ? 1 : status;
        }
    }
    std::fprintf(out, "csv %s\nresults %s\n", csv.c_str(), results->path().c_str());
    std::fflush(out);
    return status;
}

int replay_class(platform::Engine& engine, const ReadResults& results, app::QuizChoice quiz,
                 std::FILE* out) {
    app::HeadlessHost host(engine);
    // The frame is asked of the host at each call, so recorded events can be matched to the frame
    // now being played.
    ReplayLink link(results.events, [&host] { return host.model().frame; });
    ClassRound round(link, engine.random(),
                     {.answer_time = results.start.answer_time, .join_address = "",
                      .room_code = results.start.room});
    // The recorded start_when makes the script wait for as many pupils as the teacher did in the
    // class.
    ClassSource source(engine, round, {.quiz = quiz, .start_when = results.start.start_when});
    int status = 0;
    try {
        app::run_host(host, &source);
    } catch (const TeacherStuck& e) {
        std::fprintf(stderr, "quillon: %s\n", e.what());
        status = 1;
    }
    const std::string csv = class_csv(round);
    std::fwrite(csv.data(), 1, csv.size(), out);
    std::fflush(out);
    return status;
}

std::string room_code_of(std::uint32_t random_bits) {
    char code[8];
    // The remainder keeps the last four decimal digits and the padding restores leading zeros:
    // 70042 gives 42, written "0042".
    std::snprintf(code, sizeof code, "%04u", random_bits % 10000U);
    return code;
}

std::string draw_room_code() {
    std::uint32_t bits = 0;
    while (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) {
        // A signal can interrupt getrandom, so EINTR tries again; another error throws, which
        // ScreenClass::start() turns into its message.
        if (errno != EINTR) {
            throw std::runtime_error("class: no random bytes for the room code");
        }
    }
    return room_code_of(bits);
}

} // namespace class_mode
