// The game's own texts on one type scale. Every label of every screen (the menus, the lesson
// list, a question shown and shrunk with each question of the three banks, the round's score,
// the pause, the end panels with the final score, the rewards and the scare's prompt) is drawn
// at the step of the scale it is on, no larger, and no smaller than the step's least size in
// the player's pixels; the texts of one step on one panel come out at one size; and no two
// drawn texts, nor a text and a button, lie over each other. On phones held sideways (844 × 390,
// 640 × 360), on 1280 × 720 and 1920 × 1080, and on the window's narrowest and widest
// pictures (2:5, 4:1), with the real font and the window's own drawing. All of it at each of the
// player's text sizes (100, 125 and 150 % of the scale), where each text also stays inside its
// own box and is drawn no smaller than at the size below.

#include "window_fixture.hpp"

#include "app/window/overlays.hpp"
#include "app/window/round_layer.hpp"
#include "app/window/sdl_draw.hpp"
#include "quiz/countries_quiz.hpp"
#include "quiz/geography_quiz.hpp"
#include "quiz/math_quiz.hpp"
#include "scenes/classroom_scene.hpp"
#include "scenes/lesson_list_panel.hpp"
#include "scenes/scene_names.hpp"
#include "scenes/scenes.hpp"
#include "scenes/settings_panel.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using platform::TypeStep;
using window::PixelRect;
using window::UiItem;
using window::UiKind;
using window_test::Classroom;

/// The window's font, rendering into a small software picture.
struct Fonts {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<window::TextCache> cache;
    Fonts() {
        EXPECT_EQ(TTF_Init(), 0) << TTF_GetError();
        surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
        renderer = SDL_CreateSoftwareRenderer(surface);
        cache = std::make_unique<window::TextCache>(
            renderer, std::vector<std::string>{"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                               "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
    }
    ~Fonts() {
        cache.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
        TTF_Quit();
    }
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;
};

struct Size {
    const char* name;
    int width, height;
};

constexpr Size kSizes[] = {
    {"phone sideways 844x390", 844, 390}, {"phone sideways 640x360", 640, 360},
    {"1280x720", 1280, 720},              {"1920x1080", 1920, 1080},
    {"narrowest 2:5, 400x1000", 400, 1000}, {"widest 4:1, 1440x360", 1440, 360},
};

const char* step_name(TypeStep step) {
    switch (step) {
    case TypeStep::Title: return "title";
    case TypeStep::Button: return "button";
    case TypeStep::Body: return "body";
    case TypeStep::Caption: return "caption";
    }
    return "?";
}

float of_step(const window::TypeScale& scale, TypeStep step) {
    switch (step) {
    case TypeStep::Title: return scale.title;
    case TypeStep::Button: return scale.button;
    case TypeStep::Body: return scale.body;
    case TypeStep::Caption: return scale.caption;
    }
    return 0;
}

bool inside(const PixelRect& in, const PixelRect& box) {
    constexpr float kSlack = 0.5f; // pixels: the text's box is rounded to whole pixels
    return in.x >= box.x - kSlack && in.y >= box.y - kSlack &&
           in.x + in.width <= box.x + box.width + kSlack && in.y + in.height <= box.y + box.height + kSlack;
}

bool overlap(const PixelRect& a, const PixelRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::string where(const PixelRect& r) {
    return std::to_string(static_cast<int>(r.x)) + "," + std::to_string(static_cast<int>(r.y)) + " " +
           std::to_string(static_cast<int>(r.width)) + "x" + std::to_string(static_cast<int>(r.height));
}

/// The questions of the three built-in banks.
std::vector<std::string_view> every_question() {
    std::vector<std::string_view> out;
    for (auto bank : {&game::MathQuiz::bank_questions, &game::GeographyQuiz::bank_questions,
                      &game::CountriesQuiz::bank_questions}) {
        for (std::string_view q : bank()) {
            out.push_back(q);
        }
    }
    return out;
}

/// Checks a screen of `room` as the window draws it at every size, at the player's text size.
class ScaleCheck {
public:
    ScaleCheck(window::TextCache& cache, int text_size) : cache_(cache), text_size_(text_size) {}

    /// The smallest size each step came out at, over every screen checked, in the player's px.
    std::map<TypeStep, float> smallest;

    void screen(Classroom& room, const std::string& name) {
        SCOPED_TRACE(name);
        for (const Size& size : kSizes) {
            SCOPED_TRACE(size.name);
            const window::Viewport v = window::letterbox(
                size.width, size.height, window::picture_aspect(size.width, size.height));
            const platform::UiPixels pixels{v.width, v.height};
            room.engine.set_picture_aspect(window::engine_picture_aspect(v));
            room.engine.set_ui_pixels(pixels);
            std::vector<UiItem> ui;
            window::read_ui(room.engine, v, ui);
            window::add_final_score(room.models.model().moments, v, ui);
            check(ui, v, pixels);
        }
    }

private:
    void check(const std::vector<UiItem>& ui, const window::Viewport& v, platform::UiPixels pixels) {
        const window::UiFeel feel{nullptr, {}, v, pixels, text_size_};
        const std::vector<window::UiLabel> labels = window::ui_labels(ui, cache_, feel);
        const std::vector<const platform::GameObject*> type_sets = window::type_sets(ui);
        const window::TypeScale scale = window::type_scale(v, pixels, text_size_);
        const window::TypeScale least = window::least_type_scale(v, pixels);
        // The same labels at the text size below, and at 100 %, as the window would draw them.
        const bool larger = text_size_ > scenes::kTextSizes[0];
        const std::vector<window::UiLabel> below =
            larger ? window::ui_labels(ui, cache_, {nullptr, {}, v, pixels, text_size_ - 25}) : labels;
        const std::vector<window::UiLabel> normal =
            larger ? window::ui_labels(ui, cache_, {nullptr, {}, v, pixels, scenes::kTextSizes[0]}) : labels;
        int grown = 0, texts = 0;
        // What a panel that covers the whole picture (the pause's dimming) hides is not read.
        std::size_t first = 0;
        for (std::size_t k = 0; k < ui.size(); ++k) {
            const PixelRect& r = ui[k].rect;
            if (ui[k].kind == UiKind::Fill && r.x <= v.x && r.y <= v.y &&
                r.x + r.width >= v.x + v.width && r.y + r.height >= v.y + v.height) {
                first = k + 1;
            }
        }
        std::map<std::pair<const platform::GameObject*, TypeStep>, std::pair<float, std::string>> sets;
        for (std::size_t k = first; k < ui.size(); ++k) {
            const UiItem& item = ui[k];
            if ((item.kind != UiKind::Text && item.kind != UiKind::Button) || item.text.empty()) {
                continue;
            }
            const std::string what = std::string(step_name(item.step)) + " \"" + std::string(item.text) +
                                     "\" (" + item.object->name() + ")";
            const window::UiLabel& l = labels[k];
            ASSERT_GT(l.size, 0) << what << " is not drawn";
            EXPECT_GE(l.drawn + 0.01f, of_step(least, item.step))
                << what << " comes out at " << l.drawn << " px, under the step's least";
            EXPECT_LE(static_cast<float>(l.size), of_step(scale, item.step))
                << what << " is drawn at " << l.size << " px, over its step";
            EXPECT_TRUE(inside(l.at, item.rect))
                << what << " at " << where(l.at) << " spills out of its box at " << where(item.rect);
            EXPECT_GE(l.drawn + 0.01f, below[k].drawn)
                << what << " is drawn smaller at " << text_size_ << " % than at " << text_size_ - 25 << " %";
            grown += l.drawn > normal[k].drawn + 0.01f ? 1 : 0;
            ++texts;
            const float player_px = l.drawn * pixels.height / v.height;
            auto [low, fresh] = smallest.try_emplace(item.step, player_px);
            low->second = std::min(low->second, player_px);
            const auto [it, first_of_set] =
                sets.try_emplace({type_sets[k], item.step}, l.drawn, what);
            EXPECT_FLOAT_EQ(l.drawn, it->second.first)
                << what << " and " << it->second.second << " are one step on one panel";
            // A text clear of the other texts as drawn, and of the buttons' faces.
            const PixelRect mine = item.kind == UiKind::Button ? item.rect : l.at;
            for (std::size_t j = k + 1; j < ui.size(); ++j) {
                const UiItem& other = ui[j];
                if ((other.kind != UiKind::Button && other.kind != UiKind::Text) || other.text.empty() ||
                    (item.kind == UiKind::Button && other.kind == UiKind::Button)) {
                    continue;
                }
                const PixelRect theirs = other.kind == UiKind::Button ? other.rect : labels[j].at;
                EXPECT_FALSE(overlap(mine, theirs)) << what << " at " << where(mine) << " lies over \""
                                                    << other.text << "\" at " << where(theirs);
            }
        }
        if (larger && texts > 0) {
            EXPECT_GT(grown, 0) << "not one of the screen's " << texts << " texts is larger at "
                                << text_size_ << " % than at 100 %";
        }
    }

    window::TextCache& cache_;
    int text_size_;
};

/// The bubble tagged right of the question on show, by its place in its group.
int tagged_place(Classroom& room, int question) {
    for (const app::StageBubble& b : room.staged().group(question)->bubbles) {
        if (b.object.get()->tag() == scenes::tags::kRightAnswer) {
            return b.number;
        }
    }
    return 0;
}

/// Answers question `q` (its bubbles on show), right or not.
void answer(Classroom& room, int q, bool right) {
    room.run_for(0.4);
    const int place = tagged_place(room, q);
    room.engine.tap(*room.staged().bubble(q, right ? place : (place % 5) + 1)->object.get());
    room.tick();
}

/// Plays a round of the lesson behind `lesson_button` to its end panel, right or wrong throughout.
void play_round(Classroom& room, std::string_view lesson_button, bool right) {
    room.click("StartButton");
    room.click(lesson_button);
    for (int q = 1; q <= 7; ++q) {
        room.click("Go " + std::to_string(q));
        room.run_until([&] { return room.shown("Bubbles " + std::to_string(q)); }, "the bubbles");
        answer(room, q, right);
        if (q < 7) {
            room.click("SkipButton");
        }
    }
    room.run_until([&] { return room.staged().end_panel_up(); }, "the end panel");
    room.run_for(1.0);
}

void print_smallest(const ScaleCheck& check) {
    for (const auto& [step, px] : check.smallest) {
        std::printf("the smallest %s text: %.1f px of the player's\n", step_name(step), px);
    }
}

/// Every question of the banks written on question 1's panel in turn, each screen checked.
void each_question(Classroom& room, ScaleCheck& check, const std::string& name) {
    auto& text = room.object("Question 1 Text").require_component<platform::UIText>();
    const std::string asked = text.text();
    for (std::string_view q : every_question()) {
        text.set_text(std::string(q));
        check.screen(room, name + ", \"" + std::string(q) + "\"");
    }
    text.set_text(asked);
}

/// The player's text size, percent of the type scale.
class WindowTypeScale : public ::testing::TestWithParam<int> {};

TEST_P(WindowTypeScale, EveryTextOfTheRoundIsOnItsStepAtEverySize) {
    Fonts fonts;
    ASSERT_TRUE(fonts.cache->has_font()) << "the DejaVu font (fonts-dejavu-core) is needed";
    ScaleCheck check(*fonts.cache, GetParam());
    Classroom room;
    room.run_for(1.0);
    check.screen(room, "the main menu");
    room.click(scenes::names::kMenuSettingsButton);
    room.run_for(1.0);
    ASSERT_TRUE(room.shown(scenes::names::kSettingsPanel));
    check.screen(room, "the settings panel");
    room.click(scenes::names::kSettingsBackButton);
    room.run_for(1.0);
    room.click("StartButton");
    room.run_for(1.0);
    check.screen(room, "the lesson panel");
    room.click(scenes::names::kMoreLessonsButton);
    room.run_for(1.0);
    check.screen(room, "the lesson list without lessons");
    room.click(scenes::names::kLessonsBackButton);
    room.click("CapitalsButton");
    room.run_until([&] { return room.shown("Question 1 Panel"); }, "question 1");
    room.run_for(0.3);
    each_question(room, check, "question 1 shown");
    room.click("Go 1");
    room.run_until([&] {
        return std::abs(platform::world_scale(room.object("Question 1 Panel")) -
                        scenes::kQuestionPanelShrunk) < 1e-3f;
    }, "question 1 shrunk");
    room.run_for(0.2);
    each_question(room, check, "question 1 shrunk under its cinematic");
    room.run_until([&] { return room.shown("Bubbles 1"); }, "the bubbles");
    room.run_for(0.4);
    check.screen(room, "the bubbles under the shrunk question");
    room.click(scenes::names::kPauseButton);
    room.run_until([&] { return room.shown("PausePanel"); }, "the pause panel");
    check.screen(room, "paused");
    room.click(scenes::names::kResumeButton);
    room.run_until([&] { return !room.shown("PausePanel"); }, "the pause panel gone");
    answer(room, 1, false);
    room.run_for(1.0);
    check.screen(room, "after a miss");

    for (int q = 2; q <= 7; ++q) {
        room.click("SkipButton");
        room.click("Go " + std::to_string(q));
        room.run_until([&] { return room.shown("Bubbles " + std::to_string(q)); }, "the bubbles");
        answer(room, q, false);
    }
    room.run_until([&] { return room.staged().end_panel_up(); }, "the end panel");
    room.run_for(1.0);
    ASSERT_TRUE(room.shown(scenes::names::kGameOverPanel));
    check.screen(room, "game over, with the final score the window adds");
    print_smallest(check);
}

TEST_P(WindowTypeScale, EveryTextOfTheWinTheRewardsAndTheScareIsOnItsStepAtEverySize) {
    Fonts fonts;
    ASSERT_TRUE(fonts.cache->has_font()) << "the DejaVu font (fonts-dejavu-core) is needed";
    ScaleCheck check(*fonts.cache, GetParam());
    Classroom room;
    play_round(room, "MathButton", true);
    ASSERT_TRUE(room.shown(scenes::names::kWinPanel));
    check.screen(room, "won");
    room.click(scenes::names::kWinRewards);
    room.run_until([&] { return room.shown("Character 1 Button"); }, "the rewards");
    room.run_for(1.3);
    check.screen(room, "the rewards");
    room.click("Character 2 Button");
    room.run_until([&] { return room.shown(scenes::names::kJumpscareButton); }, "the scare's prompt");
    room.run_for(0.3);
    check.screen(room, "the scare's prompt");
    print_smallest(check);
}

TEST_P(WindowTypeScale, TheLessonListsRowsAndPageAreOnTheirStepsAtEverySize) {
    // Lessons with long titles, more than a page of them.
    auto banks = std::make_shared<std::vector<std::shared_ptr<const game::LessonBank>>>();
    for (const char* title : {"The planets", "Rivers of South America",
                              "Times tables up to twelve", "Famous painters", "Volcanoes"}) {
        auto bank = std::make_shared<game::LessonBank>();
        bank->title = title;
        for (int n = 1; n <= 12; ++n) {
            bank->questions.push_back({"Question " + std::to_string(n) + "?", "right", "a", "b", "c", "d"});
            bank->notes.emplace_back();
        }
        banks->push_back(std::move(bank));
    }
    scenes::GameSettings settings;
    settings.lessons = banks;
    Fonts fonts;
    ASSERT_TRUE(fonts.cache->has_font()) << "the DejaVu font (fonts-dejavu-core) is needed";
    ScaleCheck check(*fonts.cache, GetParam());
    Classroom room(7, settings);
    room.click("StartButton");
    room.click(scenes::names::kMoreLessonsButton);
    room.run_for(1.0);
    check.screen(room, "the lesson list's first page");
    room.click(scenes::names::kLessonsLaterButton);
    room.run_for(1.0);
    check.screen(room, "the lesson list's last page");
}

INSTANTIATE_TEST_SUITE_P(TextSizes, WindowTypeScale, ::testing::ValuesIn(scenes::kTextSizes),
                         [](const ::testing::TestParamInfo<int>& size) {
                             return "at_" + std::to_string(size.param) + "_percent";
                         });

} // namespace
