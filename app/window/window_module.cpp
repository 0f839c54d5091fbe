// quillon-window.so: the window front end as a module the game (quillon.so) loads for window runs.

#include "app/launcher/module_entries.hpp"
#include "app/game/options.hpp"
#include "app/window/lesson_fit.hpp"

extern "C" const char* quillon_module_version() { return app::kVersion; }

extern "C" int quillon_window_run(platform::Engine& engine, const window::WindowOptions& options) {
    return window::run(engine, options);
}

extern "C" bool quillon_window_text_fitter(app::TextFitter& fitter) {
    // Kept for the rest of the run: the check asks it about every text of every lesson.
    static window::LessonMeasure measure;
    if (!measure.has_font()) {
        return false;
    }
    fitter = measure.fitter();
    return true;
}
