#pragma once
// `quillon --check-lesson FILE…`, the teacher's tool: each file checked exactly as the game
// checks the lessons it offers, with the front ends' own measures of what fits (loaded from the
// terminal's and the window's modules, so the check and the screens cannot disagree).

#include "app/model/lesson_file.hpp"
#include "platform/prefs_store.hpp"
#include "quiz/lesson_quiz.hpp"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

/// Where lessons are found: $XDG_DATA_HOME/quillon/lessons (else ~/.local/share/quillon/lessons),
/// then the install's share/quillon/lessons beside the game's modules.
std::vector<std::filesystem::path> lesson_folders();

/// The good lessons of the `named` files, then of every *.toml and *.csv of `folders` (each
/// folder's in file-name order), each file once, checked with `fitters`. A named file that is
/// not good, and a found one, is one log line for each of its problems; a missing folder is
/// none.
game::LessonBanks find_lessons(const std::vector<std::string>& named,
                               const std::vector<std::filesystem::path>& folders,
                               const std::vector<TextFitter>& fitters,
                               const platform::LogLineFn& log);

/// The fitter of one front end, from its module; none when it cannot be had.
std::optional<TextFitter> front_end_fitter(bool window);

/// The terminal's and the window's text fitters, from their modules. A front end whose measure
/// cannot be had adds a line to `missing` saying why.
std::vector<TextFitter> front_end_fitters(std::vector<std::string>& missing);

/// Checks `files` with `fitters`: prints each file's problems, or its title and question
/// count, to `out`. Returns 0 when every file is good, else 1.
int check_lesson_files(const std::vector<std::string>& files,
                       const std::vector<TextFitter>& fitters, std::FILE* out);

/// --check-lesson: the same with the front ends' fitters; a fitter that cannot be had is an
/// error on standard error, and the status is then 1 whatever the files hold.
int check_lesson_files(const std::vector<std::string>& files);

} // namespace app
