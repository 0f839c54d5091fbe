// quillon-terminal.so: the terminal front end as a module the game (quillon.so) loads for terminal
// runs: its screen model, the text widths it lays out with, and the ncurses loop.

#include "app/launcher/module_entries.hpp"
#include "app/game/options.hpp"
#include "app/terminal/screen_model.hpp"
#include "scenes/classroom_scene.hpp"

extern "C" const char* quillon_module_version() { return app::kVersion; }

extern "C" int quillon_terminal_run(platform::Engine& engine,
                                    const terminal::TerminalOptions& options) {
    return terminal::run(engine, options);
}

extern "C" void quillon_terminal_text_fitter(app::TextFitter& fitter) {
    fitter.where = "the terminal at " + std::to_string(terminal::kMinCols) + "×" +
                   std::to_string(terminal::kMinRows);
    fitter.question_fits = [](std::string_view text) {
        return terminal::panel_text_fits(std::string(text), scenes::kQuestionTextRect);
    };
    fitter.answer_fits = [](std::string_view text) { return terminal::answer_fits(std::string(text)); };
    // The terminal draws what its font has; the window's check names what DejaVu lacks.
    fitter.missing_glyph = nullptr;
}
