// quillon in a page: the game with the window front end, drawn on the page's canvas. The page
// (app/web/) passes its query string as the one argument; the settings it carries are read as
// the command line's, and a bad one is shown on the page while the game starts with the
// defaults. The browser calls each frame in turn (its main loop), so the game's loop runs a
// frame a call and hands control back in between.
//
// What the page reads of the game comes through the quillon_* functions below, which the
// page's script wraps as window.quillon: frames presented, the journal's lines, the places the
// player can tap, and the page's own news (hidden, shown, closing). The page hands lessons the
// same way: the ones kept on the device are files in the lesson folder before main() runs, and
// one opened later is a file there that quillon_open_lesson checks and offers.

#include "app/browser/browser_services.hpp"
#include "app/browser/page_lessons.hpp"
#include "app/game/game_start.hpp"
#include "app/game/options.hpp"
#include "app/model/autoplay.hpp"
#include "app/model/frame_model.hpp"
#include "app/model/json_text.hpp"
#include "app/model/record.hpp"
#include "app/model/record_store.hpp"
#include "app/model/round_review.hpp"
#include "app/window/lesson_fit.hpp"
#include "app/window/window_frontend.hpp"
#include "platform/engine.hpp"
#include "quiz/quiz_base.hpp"
#include "scenes/scenes.hpp"

#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The C++ runtime's demangler, here only to spell a type's name in the line an uncaught
// exception leaves on the console, is a tenth of the rest of the runtime's code in the page: the
// page's own declines, and such a line names the type as the compiler wrote it.
extern "C" char* __cxa_demangle(const char*, char*, std::size_t*, int* status) {
    if (status != nullptr) {
        *status = -2; // not a name it can read
    }
    return nullptr;
}

namespace {

struct Page {
    platform::Engine engine; // first in, last out: everything below holds on to it
    app::Game game;
    window::WindowOptions window;
    std::unique_ptr<window::FrameLoop> loop;
    std::vector<std::string> journal;
    int rounds = 0;
    double round_ended_at = -1; ///< engine time of the last round's end the page has said
    bool pictured = false;
    std::string answer; ///< the text the last quillon_* call handed the page
    std::unique_ptr<app::browser::PageLessons> lessons;
};

Page* g_page = nullptr;

// The page's side of start-up (app/web/page.js): a message for the player, and the first
// picture, marked for the page's timing and for window.quillon.ready.
EM_JS(void, page_message, (const char* text), {
    if (Module.quillonMessage) {
        Module.quillonMessage(UTF8ToString(text));
    }
});
EM_JS(void, page_first_picture, (), {
    if (Module.quillonFirstPicture) {
        Module.quillonFirstPicture();
    }
});


/// The options the page's address gives, with the reason shown for any it leaves out.
app::Options page_options(const std::string& query) {
    std::string error;
    app::Options options = app::browser::options_from_query(query, error);
    if (!error.empty()) {
        page_message(error.c_str());
    }
    return options;
}

/// A run in a page: the preferences, the record and the player's choices in IndexedDB, the review status by fetch,
/// no settings file.
class PageServices final : public app::GameServices {
public:
    PageServices(platform::Engine& engine, app::browser::PageLessons& lessons)
        : engine_(engine), lessons_(lessons) {}
    app::SettingsResult settings() override { return {}; }
    game::LessonBanks lessons(const platform::LogLineFn& log) override {
        lessons_.read_folder(std::string(app::browser::kLessonFolder), log);
        return lessons_.banks();
    }
    std::unique_ptr<platform::PrefsStore> prefs(const platform::LogLineFn& log) override {
        return app::browser::make_prefs_store(log);
    }
    std::unique_ptr<app::RecordStore> record(const platform::LogLineFn& log) override {
        // The record in its own entry; one an earlier version kept in the preferences moves there.
        auto record = app::browser::make_record_store(log);
        app::migrate_record(engine_.prefs(), *record, log);
        return record;
    }
    std::unique_ptr<app::ChoicesStore> choices(const platform::LogLineFn& log) override {
        return app::browser::make_choices_store(log);
    }
    /// The page's files are in memory, and IndexedDB is synced without waiting: a save in a
    /// frame costs no disk.
    app::ChoicesKeeper::Writes choice_writes() const override { return app::ChoicesKeeper::Writes::Here; }
    std::unique_ptr<platform::WebClient> web_client(const scenes::GameSettings&,
                                                    const platform::LogLineFn&) override {
        return app::browser::make_web_client();
    }

private:
    platform::Engine& engine_;
    app::browser::PageLessons& lessons_;
};

/// The window's own measure of what fits, for the lessons' check; none without the font.
std::vector<app::TextFitter> window_fitters() {
    static window::LessonMeasure measure; // asked about every text of every lesson opened
    if (!measure.has_font()) {
        return {};
    }
    return {measure.fitter()};
}

void set_up(Page& page, const app::Options& options, int width, int height) {
    platform::Engine& engine = page.engine;
    // Before anything else: what the store says as it loads (a corrupt file moved aside,
    // IndexedDB unreadable) is in the page's journal too.
    engine.journal().subscribe([&page](const platform::Effect& e) {
        page.journal.push_back(platform::format_effect(e));
    });
    page.lessons = std::make_unique<app::browser::PageLessons>(window_fitters());
    PageServices services(engine, *page.lessons);
    page.game = app::start_game(engine, options, services);
    page.window = options.window;
    page.window.width = width;
    page.window.height = height;
    page.window.sounds = scenes::every_clip();
    page.window.audio = page.game.sound;
    page.window.watch = page.game.watch.get();
    page.window.record = page.game.record.get();
    page.window.choices = page.game.choices.get();
    page.window.keeper = page.game.keeper.get();
}

void after_frame(Page& page) {
    if (!page.pictured && page.loop->frames_presented() > 0) {
        page.pictured = true;
        page_first_picture();
    }
    // Each round's line, as the game ended it, in the frame it did.
    const app::FrameModel& model = page.loop->model();
    if (const auto& end = model.moments.round_end; end && end->at != page.round_ended_at) {
        page.round_ended_at = end->at;
        const app::RoundSummary summary{++page.rounds, model.quiz, end->score,
                                        static_cast<int>(game::kQuestionsPerRound) - end->score, end->won};
        std::printf("%s\n", app::format_summary(summary).c_str());
    }
}

#ifdef QUILLON_WEB_ASYNCIFY
EM_ASYNC_JS(void, next_animation_frame, (), {
    await new Promise(function(resolve) { requestAnimationFrame(resolve); });
});
#else
void page_frame() {
    Page& page = *g_page;
    if (!page.loop->frame()) {
        emscripten_cancel_main_loop();
        page.loop->close();
        page_message("The game has ended. Reload the page to play again.");
        return;
    }
    after_frame(page);
}
#endif

} // namespace

extern "C" {

/// Frames presented so far.
EMSCRIPTEN_KEEPALIVE double quillon_frames() {
    return g_page != nullptr && g_page->loop ? static_cast<double>(g_page->loop->frames_presented()) : 0.0;
}

/// The journal's lines so far, one a line.
EMSCRIPTEN_KEEPALIVE const char* quillon_journal() {
    if (g_page == nullptr) {
        return "";
    }
    g_page->answer.clear();
    for (const std::string& line : g_page->journal) {
        g_page->answer += line;
        g_page->answer += '\n';
    }
    return g_page->answer.c_str();
}

/// What the player can tap now, as a JSON array of {name, x, y, w, h} in CSS pixels.
EMSCRIPTEN_KEEPALIVE const char* quillon_targets() {
    if (g_page == nullptr || !g_page->loop) {
        return "[]";
    }
    std::string& out = g_page->answer;
    out = "[";
    for (const window::TapTarget& t : g_page->loop->targets()) {
        char numbers[160];
        std::snprintf(numbers, sizeof numbers, ",\"x\":%.1f,\"y\":%.1f,\"w\":%.1f,\"h\":%.1f}",
                      static_cast<double>(t.x), static_cast<double>(t.y), static_cast<double>(t.width),
                      static_cast<double>(t.height));
        out += (out.size() > 1 ? ",{\"name\":" : "{\"name\":") + app::json_quoted(t.name) + numbers;
    }
    out += "]";
    return out.c_str();
}

/// Checks the lesson file at `path` (in the lesson folder) and, when it is good, offers it in the
/// lesson list: the classroom, if it is the scene on show, is built again with the list grown.
/// Answers {"title", "questions", "problems"} as JSON.
EMSCRIPTEN_KEEPALIVE const char* quillon_open_lesson(const char* path) {
    if (g_page == nullptr || !g_page->lessons) {
        return "{\"title\":\"\",\"questions\":0,\"problems\":[\"the game has not started\"]}";
    }
    Page& page = *g_page;
    const app::browser::OpenedLesson opened = page.lessons->open(path);
    if (opened.problems.empty() && page.engine.current_scene() == scenes::kClassroom) {
        page.engine.load_scene(scenes::kClassroom);
    }
    page.answer = app::browser::opened_json(opened);
    return page.answer.c_str();
}

/// The page was hidden (1) or shown again (0).
EMSCRIPTEN_KEEPALIVE void quillon_set_hidden(int hidden) {
    if (g_page != nullptr && g_page->loop) {
        g_page->loop->set_hidden(hidden != 0);
    }
}

/// The viewport is now this size, in CSS pixels (the screen's density may have changed too).
EMSCRIPTEN_KEEPALIVE void quillon_resize(int width, int height) {
    if (g_page != nullptr && g_page->loop) {
        g_page->loop->resize(width, height);
    }
}

/// The page is going away: what the game set is saved.
EMSCRIPTEN_KEEPALIVE void quillon_save() {
    if (g_page != nullptr) {
        g_page->engine.save_prefs();
        if (g_page->game.keeper) {
            g_page->game.keeper->flush(); // a choice made in the last second, too
        }
    }
}

} // extern "C"

int main(int argc, char** argv) {
    const std::string query = argc > 1 ? argv[1] : "";
    const int width = EM_ASM_INT({ return Math.max(64, window.innerWidth | 0); });
    const int height = EM_ASM_INT({ return Math.max(64, window.innerHeight | 0); });
    g_page = new Page; // lives as long as the page
    Page& page = *g_page;
    try {
        set_up(page, page_options(query), width, height);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillon: %s\n", e.what());
        page_message(e.what());
        return 2;
    }
    page.loop = std::make_unique<window::FrameLoop>(page.engine, page.window);
    if (!page.loop->open()) {
        page_message("This browser cannot show the game (no WebGL).");
        return page.loop->close();
    }
#ifdef QUILLON_WEB_ASYNCIFY
    while (page.loop->frame()) {
        after_frame(page);
        next_animation_frame();
    }
    return page.loop->close();
#else
    // The browser calls page_frame once per display refresh from here on; main returns and
    // the page keeps running.
    emscripten_set_main_loop(page_frame, 0, 0);
    return 0;
#endif
}
