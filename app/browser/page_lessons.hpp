#pragma once
// The lessons of a page: the ones the player kept on this device, written by the page into
// kLessonFolder before the game starts, and the ones opened while it runs (from the page's file
// picker or from an address). Each goes through the same reader and check as a lesson file on a
// machine, measured with the window's own fitting; a lesson with a problem is not offered, and
// its problems go back to the page to be shown to the player.
//
// The list the classroom's "More lessons" shows is built with the scene from one shared list of
// lessons; a lesson opened later joins that list (replacing one opened before from the same
// file), and the classroom is built again to show it.

#include "app/model/lesson_file.hpp"
#include "platform/prefs_store.hpp"
#include "quiz/lesson_quiz.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace app::browser {

/// Where the page puts the lesson files it hands the game (the page's memory, not a disk).
inline constexpr std::string_view kLessonFolder = "/quillon-lessons";

/// What opening one lesson came to, for the page.
struct OpenedLesson {
    std::string title;                 ///< "" when the lesson is not offered
    std::size_t questions = 0;
    std::vector<std::string> problems; ///< each "file:line:column: what is wrong"
};

class PageLessons {
public:
    explicit PageLessons(std::vector<TextFitter> fitters = {});

    /// Offers every good *.toml and *.csv of `folder`, in file-name order; each problem of the
    /// others is one log line. A missing folder is none.
    void read_folder(const std::filesystem::path& folder, const platform::LogLineFn& log);

    /// Reads and checks `file`; a good lesson joins the list, in the place of one read before
    /// from the same file.
    OpenedLesson open(const std::filesystem::path& file);

    /// The list the classroom is built with; it sees lessons opened later too.
    game::LessonBanks banks() const { return banks_; }

private:
    std::vector<TextFitter> fitters_;
    std::shared_ptr<std::vector<std::shared_ptr<const game::LessonBank>>> banks_;
};

/// `opened` as the page reads it: {"title":…,"questions":N,"problems":[…]}.
std::string opened_json(const OpenedLesson& opened);

} // namespace app::browser
