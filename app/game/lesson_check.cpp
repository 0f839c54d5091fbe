/*
 * Loads the text measures out of the terminal's and the window's modules and puts lesson files
 * through them, either to build the banks the game offers or to print a verdict on each file. Both
 * uses go through read_lesson_file with a list of fitters, so a verdict depends on which fitters
 * the caller managed to load. The folder search reads the environment and used_module_folder(), so
 * the module folder must be set first or the install's lessons are left out.
 */
#include "app/game/lesson_check.hpp"

#include "app/launcher/module_entries.hpp"
#include "app/launcher/modules.hpp"
#include "platform/journal.hpp"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <system_error>

namespace app {

#ifndef QUILLON_LESSONS_FROM_MODULES
// Joined to the folder of the modules: from /usr/lib/quillon it leads to
// /usr/share/quillon/lessons. A build with another layout defines its own.
#define QUILLON_LESSONS_FROM_MODULES "../../share/quillon/lessons"
#endif

namespace {

/// The fitter of one front end's module, or why it cannot be had.
std::optional<TextFitter> fitter_of(bool window, std::string& why) {
    try {
        TextFitter fitter;
        if (!window) {
            // The type comes from the declaration in module_entries.hpp but the function is found
            // by its name as a string, so the two must change together.
            const auto terminal = reinterpret_cast<decltype(&quillon_terminal_text_fitter)>(
                module_symbol(Module::Terminal, "quillon_terminal_text_fitter"));
            terminal(fitter);
            return fitter;
        }
        const auto measure = reinterpret_cast<decltype(&quillon_window_text_fitter)>(
            module_symbol(Module::Window, "quillon_window_text_fitter"));
        // Unlike the terminal's entry, this one can load and still fail, by returning false; the
        // fitter is then dropped.
        if (measure(fitter)) {
            return fitter;
        }
        why = "no font (install fonts-dejavu-core)";
    } catch (const ModuleError& e) {
        why = e.what();
    }
    return std::nullopt;
}

} // namespace

std::optional<TextFitter> front_end_fitter(bool window) {
    std::string why;
    return fitter_of(window, why);
}

std::vector<TextFitter> front_end_fitters(std::vector<std::string>& missing) {
    std::vector<TextFitter> fitters;
    // Terminal first, then window; with one missing, a fitter's place in the result no longer
    // tells whose it is.
    for (const bool window : {false, true}) {
        std::string why;
        if (auto f = fitter_of(window, why)) {
            fitters.push_back(std::move(*f));
        } else {
            missing.push_back(std::string("cannot measure texts as the ") +
                              (window ? "window" : "terminal") + " shows them: " + why);
        }
    }
    return fitters;
}

std::vector<std::filesystem::path> lesson_folders() {
    std::vector<std::filesystem::path> out;
    // An unset, empty or relative XDG_DATA_HOME falls through to HOME; if that is not absolute
    // either, no user folder is searched.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        out.push_back(std::filesystem::path(xdg) / "quillon" / "lessons");
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        out.push_back(std::filesystem::path(home) / ".local" / "share" / "quillon" / "lessons");
    }
    if (const std::filesystem::path& modules = used_module_folder(); !modules.empty()) {
        out.push_back((modules / QUILLON_LESSONS_FROM_MODULES).lexically_normal());
    }
    return out;
}

game::LessonBanks find_lessons(const std::vector<std::string>& named,
                               const std::vector<std::filesystem::path>& folders,
                               const std::vector<TextFitter>& fitters,
                               const platform::LogLineFn& log) {
    // Named files go first, so a lesson that is both named and found in a folder keeps its named
    // place.
    std::vector<std::filesystem::path> files(named.begin(), named.end());
    for (const std::filesystem::path& folder : folders) {
        const std::vector<std::filesystem::path> found = lesson_files_in(folder);
        files.insert(files.end(), found.begin(), found.end());
    }
    auto lessons = std::make_shared<std::vector<std::shared_ptr<const game::LessonBank>>>();
    std::set<std::filesystem::path> seen;
    for (const std::filesystem::path& file : files) {
        std::error_code error;
        const std::filesystem::path same = std::filesystem::weakly_canonical(file, error);
        // The resolved path makes two spellings or a symbolic link count as one file. It is noted
        // before the file is read, so a bad lesson reached twice is logged once.
        if (!seen.insert(error ? file : same).second) {
            continue;
        }
        LessonRead read = read_lesson_file(file, fitters);
        if (!read.lesson) {
            for (const std::string& problem : read.problems) {
                log("Lesson not offered: " + problem);
            }
            continue;
        }
        // The record knows a lesson by its file, named the same way whichever way it was found.
        read.lesson->file = error ? file : same;
        // The lesson is moved away here, so its file has to be set before this line.
        lessons->push_back(std::make_shared<const game::LessonBank>(lesson_bank(std::move(*read.lesson))));
    }
    return lessons;
}

int check_lesson_files(const std::vector<std::string>& files,
                       const std::vector<TextFitter>& fitters, std::FILE* out) {
    // One bad file sets the status for good, yet the files after it are still checked; an empty
    // list gives 0.
    int status = 0;
    for (const std::string& file : files) {
        const LessonRead read = read_lesson_file(file, fitters);
        if (read.lesson) {
            const std::size_t n = read.lesson->questions.size();
            std::fprintf(out, "%s: %s, %zu questions\n", platform::escape_controls(file).c_str(),
                         quoted_for_message(read.lesson->title).c_str(), n);
            continue;
        }
        status = 1;
        for (const std::string& problem : read.problems) {
            std::fprintf(out, "%s\n", platform::escape_controls(problem).c_str());
        }
    }
    return status;
}

int check_lesson_files(const std::vector<std::string>& files) {
    std::vector<std::string> missing;
    const std::vector<TextFitter> fitters = front_end_fitters(missing);
    for (const std::string& line : missing) {
        std::fprintf(stderr, "quillon: %s\n", platform::escape_controls(line).c_str());
    }
    const int status = check_lesson_files(files, fitters, stdout);
    // The files were still checked with the fitters at hand, but a pass without one front end's
    // measure proves too little for status 0.
    return missing.empty() ? status : 1;
}

} // namespace app
