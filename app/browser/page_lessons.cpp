/*
 * Turns lesson files into entries of one shared bank list and reports each attempt as JSON. The
 * folder pass and single opens both go through open(), which changes the list only after a
 * successful read.
 */
#include "app/browser/page_lessons.hpp"

#include "app/model/json_text.hpp"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <utility>

namespace app::browser {

PageLessons::PageLessons(std::vector<TextFitter> fitters)
    : fitters_(std::move(fitters)),
      banks_(std::make_shared<std::vector<std::shared_ptr<const game::LessonBank>>>()) {}

void PageLessons::read_folder(const std::filesystem::path& folder, const platform::LogLineFn& log) {
    for (const std::filesystem::path& file : lesson_files_in(folder)) {
        // Binding the loop to the member keeps the whole temporary OpenedLesson alive until the
        // loop ends.
        for (const std::string& problem : open(file).problems) {
            log("Lesson not offered: " + problem);
        }
    }
}

OpenedLesson PageLessons::open(const std::filesystem::path& file) {
    OpenedLesson opened;
    LessonRead read = read_lesson_file(file, fitters_);
    // A failed read returns here with an empty title and 0 questions; a bank listed earlier from
    // this file stays.
    if (!read.lesson) {
        opened.problems = std::move(read.problems);
        return opened;
    }
    read.lesson->file = file;
    // Title and count are copied now because the lesson is moved from below.
    opened.title = read.lesson->title;
    opened.questions = read.lesson->questions.size();
    auto bank = std::make_shared<const game::LessonBank>(lesson_bank(std::move(*read.lesson)));
    // Paths compare by their text, not on disk: "a/./b.toml" and "a/b.toml" would be two entries.
    const auto same = std::find_if(banks_->begin(), banks_->end(),
                                   [&](const auto& b) { return b->file == bank->file; });
    if (same != banks_->end()) {
        *same = std::move(bank);
    } else {
        banks_->push_back(std::move(bank));
    }
    return opened;
}

std::string opened_json(const OpenedLesson& opened) {
    std::string out = "{\"title\":" + app::json_quoted(opened.title) +
                      ",\"questions\":" + std::to_string(opened.questions) + ",\"problems\":[";
    for (std::size_t i = 0; i < opened.problems.size(); ++i) {
        // The comma precedes all but the first, so no problems gives [] and two give ["x","y"].
        out += (i == 0 ? "" : ",") + app::json_quoted(opened.problems[i]);
    }
    return out + "]}";
}

} // namespace app::browser
