/*
 * Builds a class in a local bundle and moves it into running_ once the server, the results file
 * and the round all exist, so a failed start leaves nothing behind and may be tried again. From
 * then on view(), control() and poll() act on that one round; while running_ is empty they give
 * null or do nothing. finish() takes the bundle out, stops the server and writes the CSV beside
 * the results file.
 */
#include "app/class_mode/big_screen_class.hpp"

#include "app/class_mode/class_host.hpp"

#include <ctime>
#include <fstream>

namespace class_mode {

// Members go in reverse order, so the round, whose callback points at the results, is destroyed
// before them and before the server it was given.
struct ScreenClass::Running {
    std::unique_ptr<ClassServer> server;
    std::optional<ResultsFile> results;
    std::optional<ClassRound> round;
};

ScreenClass::ScreenClass(platform::Engine& engine, ScreenClassOptions options)
    : engine_(engine), options_(std::move(options)) {}

ScreenClass::~ScreenClass() { finish(nullptr); }

std::string ScreenClass::start() {
    if (running_) {
        return "";
    }
    auto run = std::make_unique<Running>();
    ClassServerOptions server = options_.server;
    std::string error;
    try {
        server.room_code = draw_room_code();
    } catch (const std::exception& e) {
        return e.what();
    }
    run->server = start_class_server(server, error);
    if (!run->server) {
        return error;
    }
    const std::vector<std::string> addresses = run->server->addresses();
    const std::string join = addresses.empty() ? std::string() : addresses.front();
    try {
        run->results.emplace(options_.folder / results_file_name(std::time(nullptr), server.room_code),
                             ClassStart{server.room_code, options_.seed, options_.quiz_name,
                                        options_.answer_time});
    } catch (const std::exception& e) {
        // The server is already running here, so this way out has to stop it too.
        run->server->stop();
        return e.what();
    }
    // Stays good after the move below: the unique_ptr changes hands, but the Running it owns keeps
    // its address.
    ResultsFile* results = &*run->results;
    run->round.emplace(*run->server, engine_.random(),
                       ClassRoundOptions{.answer_time = options_.answer_time,
                                         .join_address = join,
                                         .room_code = server.room_code},
                       [results](std::uint64_t frame, const ClassEvent& e) { results->taken(frame, e); });
    running_ = std::move(run);
    return "";
}

const ClassView* ScreenClass::view() const { return running_ ? &running_->round->view() : nullptr; }

void ScreenClass::control(const app::Command& command) {
    if (running_) {
        running_->round->teacher(command);
    }
}

bool ScreenClass::poll(app::Host& host) {
    if (running_) {
        running_->round->frame(host.model(), [&host](const app::Command& c) { host.event(c); });
    }
    return true;
}

int ScreenClass::finish(std::FILE* out) {
    if (!running_) {
        return 0;
    }
    // Emptying running_ first makes a later call, such as the destructor's, return 0 at the top.
    const std::unique_ptr<Running> run = std::move(running_);
    run->server->stop();
    run->results->finish();
    std::filesystem::path csv = run->results->path();
    csv.replace_extension(".csv");
    std::ofstream file(csv, std::ios::binary | std::ios::trunc);
    file << class_csv(*run->round);
    // Flushing before the test lets a late write error, such as a full disk, reach the exit
    // status.
    const bool written = static_cast<bool>(file.flush());
    if (out != nullptr) {
        if (!written) {
            std::fprintf(stderr, "quillon: cannot write %s\n", csv.c_str());
        }
        std::fprintf(out, "csv %s\nresults %s\n", csv.c_str(), run->results->path().c_str());
        std::fflush(out);
    }
    return written ? 0 : 1;
}

} // namespace class_mode
