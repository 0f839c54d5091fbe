// The lesson check's measures are the front ends' own: the terminal's layout at 80×24 and the
// window's font and fitting at 426×240. The built-in banks pass the check a lesson must pass;
// a text one word too long for either front end fails it there, and so does a character
// DejaVu cannot draw, while Latin with accents, Greek and Cyrillic pass.

#include "app/model/lesson_file.hpp"
#include "app/terminal/screen_model.hpp"
#include "app/window/lesson_fit.hpp"
#include "app/window/round_layer.hpp"
#include "app/window/view_math.hpp"
#include "quiz/countries_quiz.hpp"
#include "quiz/geography_quiz.hpp"
#include "quiz/math_quiz.hpp"
#include "scenes/classroom_scene.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::IsEmpty;

const std::vector<std::string> kDejaVu{"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                       "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};

app::TextFitter terminal_fitter() {
    app::TextFitter f;
    f.where = "the terminal at 80×24";
    f.question_fits = [](std::string_view t) {
        return terminal::panel_text_fits(std::string(t), scenes::kQuestionTextRect);
    };
    f.answer_fits = [](std::string_view t) { return terminal::answer_fits(std::string(t)); };
    return f;
}

std::vector<std::array<std::string_view, 6>> rows_of(const std::vector<game::BankRow>& bank) {
    std::vector<std::array<std::string_view, 6>> out;
    for (const game::BankRow& r : bank) {
        out.push_back({r.question, r.right_answer, r.false_answer1, r.false_answer2,
                       r.false_answer3, r.false_answer4});
    }
    return out;
}

TEST(LessonFit, TheBuiltInBanksPassTheChecksALessonPasses) {
    window::LessonMeasure window(kDejaVu);
    ASSERT_TRUE(window.has_font()) << "the DejaVu font (fonts-dejavu-core) is needed";
    const std::vector<app::TextFitter> fitters{terminal_fitter(), window.fitter()};
    struct Bank {
        const char* name;
        std::vector<game::BankRow> rows;
    };
    for (const Bank& bank : {Bank{"Math", game::MathQuiz::bank_rows()},
                             Bank{"Capitals", game::GeographyQuiz::bank_rows()},
                             Bank{"Countries", game::CountriesQuiz::bank_rows()}}) {
        SCOPED_TRACE(bank.name);
        ASSERT_FALSE(bank.rows.empty());
        EXPECT_THAT(app::check_texts(rows_of(bank.rows), bank.name, fitters), IsEmpty());
    }
}

TEST(LessonFit, ATextTooLongForAFrontEndFailsThere) {
    window::LessonMeasure window(kDejaVu);
    ASSERT_TRUE(window.has_font());
    const app::TextFitter term = terminal_fitter();
    // The longest built-in question, and an answer as long as the longest built-in one.
    const std::string question = "In what country would you find the cities Glasgow and Edinburgh?";
    EXPECT_TRUE(term.question_fits(question));
    EXPECT_TRUE(window.question_fits(question));
    EXPECT_TRUE(window.answer_fits("Philippines"));
    EXPECT_TRUE(term.answer_fits("Philippines"));
    EXPECT_TRUE(window.answer_fits("Czech\nRepublic"));

    // Three of them: the window's shrunk panel cannot hold them; the terminal lets a long text
    // out sideways over the whole width, and only a text of more lines than the panel has fails.
    const std::string three = question + " " + question + " " + question;
    EXPECT_FALSE(window.question_fits(three));
    EXPECT_TRUE(term.question_fits(three));
    std::string many = three;
    for (int k = 0; k < 5; ++k) {
        many += " " + three; // more lines than the panel has rows at 80×24
    }
    EXPECT_FALSE(term.question_fits(many));
    const std::string word(70, 'm'); // one word wider than the panel: cut, not wrapped
    EXPECT_FALSE(term.question_fits(word));
    EXPECT_FALSE(window.question_fits(word));
    EXPECT_FALSE(window.answer_fits("The United Kingdom of Great Britain"));
    EXPECT_TRUE(term.answer_fits("The United Kingdom of Great Britain")) << "the stage is wide";
    EXPECT_FALSE(term.answer_fits(std::string(73, 'x')));
    EXPECT_TRUE(term.answer_fits(std::string(72, 'x')));
}

TEST(LessonFit, AccentsGreekAndCyrillicAreDrawnAndACharacterDejaVuLacksIsNamed) {
    window::LessonMeasure window(kDejaVu);
    ASSERT_TRUE(window.has_font());
    for (const char* text : {"Zürich, Genève, São Paulo, Kraków, Łódź", "Ελλάδα, Αθήνα",
                             "Москва, Київ, Беларусь", "Smörgåsbord ŒÆ ß"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(window.missing_glyph(text), 0u);
    }
    EXPECT_EQ(window.missing_glyph("Tokyo 東京"), 0x6771u);
    const std::vector<std::string> problems = app::check_texts(
        {{"Which city is 東京?", "Tokyo", "Osaka", "Kyoto", "Nara", "Kobe"}}, "t", {window.fitter()});
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems.front(), "t:1:1: the question has a character the font of the window at "
                                "426×240 cannot draw, U+6771 \"東\": \"Which city is 東京?\"");
}

TEST(LessonFit, TheWindowsReviewNamesTheLessonAndShowsItsNotes) {
    app::RoundReview round;
    round.quiz = "lesson:/lessons/the_planets.toml";
    round.title = "The planets";
    for (int n = 1; n <= 7; ++n) {
        round.rows.push_back({n, "Question " + std::to_string(n) + "?", "a", n == 3 ? "b" : "a",
                              n != 3, 1.0, n == 2 ? "Mercury goes round the Sun in 88 days." : ""});
    }
    EXPECT_EQ(app::review_title(round), "The planets");
    EXPECT_EQ(app::review_title({"capitals", {}}), "Capitals");
    const window::Viewport v = window::letterbox(1280, 720, 16.0f / 9.0f);
    const auto boxes = window::round_layer({.review = &round}, v);
    const auto text = [&](const std::string& role) -> const window::LayerBox* {
        for (const window::LayerBox& b : boxes) {
            if (b.role == role) {
                return &b;
            }
        }
        return nullptr;
    };
    ASSERT_NE(text("review title"), nullptr);
    EXPECT_EQ(text("review title")->text, "Round review · The planets · 6 of 7 right · won");
    ASSERT_NE(text("review row 2 note"), nullptr);
    EXPECT_EQ(text("review row 2 note")->text, "Mercury goes round the Sun in 88 days.");
    EXPECT_LT(text("review row 2 note")->rect.y, text("review row 3 question")->rect.y)
        << "a note sits in its own row, above the next";
    EXPECT_EQ(text("review row 1 note"), nullptr);
}

} // namespace
