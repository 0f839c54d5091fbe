#pragma once
// A lesson's texts measured as the window draws them: with the window's own font and its own
// fitting (TextCache), in the smallest window whose layout is tested, 426 × 240, at 100 % text.
// A question fits when the question panel, shrunk at the top while its cinematic plays, draws it
// at the size the fitting picks without squeezing it further; an answer fits when its letters
// on the bubble stand at least kSmallestAnswerLetter of the bubble's radius tall (a long answer
// is drawn smaller to keep within the bubble). A character fits when the font has a glyph for it.

#include "app/model/lesson_file.hpp"
#include "app/window/window_frontend.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace window {

/// The smallest window whose layout the tests hold to, in pixels.
inline constexpr int kSmallestTestedWidth = 426;
inline constexpr int kSmallestTestedHeight = 240;
/// The least height of an answer's letters on its bubble, times the bubble's radius. The
/// built-in answers stand at 0.25 and more (the smallest: "Burkina Faso"); this lets an answer
/// be half as wide again before its letters are too small to read across the room.
inline constexpr float kSmallestAnswerLetter = 0.17f;

class LessonMeasure {
public:
    /// Opens the first of `fonts` that exists; without one, nothing fits.
    explicit LessonMeasure(const std::vector<std::string>& fonts = font_candidates());
    ~LessonMeasure();
    LessonMeasure(const LessonMeasure&) = delete;
    LessonMeasure& operator=(const LessonMeasure&) = delete;

    bool has_font() const;
    const std::string& font_path() const;
    bool question_fits(std::string_view text);
    bool answer_fits(std::string_view text);
    /// Height of the answer's letters on its bubble, times the bubble's radius.
    float answer_letter(std::string_view text);
    /// The first character of `text` the font has no glyph for, or 0.
    char32_t missing_glyph(std::string_view text);

    /// This measure as the lesson check takes it; it must outlive the fitter.
    app::TextFitter fitter();

private:
    struct Fonts;
    std::unique_ptr<Fonts> fonts_;
};

} // namespace window
