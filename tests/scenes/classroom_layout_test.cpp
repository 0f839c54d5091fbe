// What the player must read stays readable: the verdict badge covers no question text, bubble or
// button, with the question panel shown or shrunk and at every picture aspect the window allows;
// the shrunk question panel covers no bubble, button or score;
// the tick and cross stand out from their badge by shape and contrast.

#include "classroom/my_character.hpp"
#include "platform/camera.hpp"
#include "platform/ui_visibility.hpp"
#include "scenes/classroom_scene.hpp"
#include "tests/scenes/classroom_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using classroom_test::Classroom;
using platform::UiRect;

struct Named {
    std::string name;
    UiRect rect;
};

UiRect scaled(UiRect r, float s) {
    return {platform::kPanelPivotX + (r.x - platform::kPanelPivotX) * s,
            platform::kPanelPivotY + (r.y - platform::kPanelPivotY) * s, r.width * s,
            r.height * s};
}

bool overlap(UiRect a, UiRect b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

/// Every text and button under `o` (and its images when `images` is on), drawn at panel scale `s`.
void readable(const platform::GameObject& o, float s, std::vector<Named>& out,
              bool images = false) {
    for (const auto& c : o.components()) {
        if (const auto* i = dynamic_cast<const platform::UIImage*>(c.get()); i && images) {
            out.push_back({o.name(), scaled(i->rect(), s)});
        } else if (const auto* t = dynamic_cast<const platform::UIText*>(c.get())) {
            out.push_back({o.name(), scaled(t->rect(), s)});
        } else if (const auto* b = dynamic_cast<const platform::Button*>(c.get())) {
            out.push_back({o.name(), scaled(b->rect(), s)});
        }
    }
    for (const platform::GameObject* child : o.children()) {
        readable(*child, s, out, images);
    }
}

constexpr float kBubbleHalf = 45; // canvas units around a bubble's centre
constexpr float kAspects[] = {9.0f / 16.0f, 3.0f / 4.0f, 1.0f, 4.0f / 3.0f, 16.0f / 10.0f,
                              16.0f / 9.0f, 21.0f / 9.0f};

/// The bubbles of every question as the back camera shows them in a picture of `aspect`.
std::vector<Named> bubbles(Classroom& c, float aspect) {
    const platform::Camera& camera = c.component<platform::Camera>("ClassroomBackCamera");
    std::vector<Named> out;
    for (int q = 1; q <= 7; ++q) {
        for (const platform::GameObject* b : c.group(q).children()) {
            const float w = 1000.0f * aspect;
            const auto p = camera.project(b->world_position(), w, 1000.0f);
            EXPECT_TRUE(p.has_value()) << b->name();
            if (p) {
                out.push_back({b->name(), {p->x / w * 1000.0f - kBubbleHalf, p->y - kBubbleHalf,
                                           2 * kBubbleHalf, 2 * kBubbleHalf}});
            }
        }
    }
    return out;
}

TEST(ClassroomLayout, TheBadgeCoversNoQuestionTextBubbleOrButton) {
    Classroom c;
    c.load();
    const UiRect badge = c.component<platform::UIImage>("Question_Result").rect();
    for (float aspect : kAspects) {
        SCOPED_TRACE("aspect " + std::to_string(aspect));
        for (float panel : {1.0f, scenes::kQuestionPanelShrunk}) {
            SCOPED_TRACE("question panel at scale " + std::to_string(panel));
            std::vector<Named> items;
            for (int q = 1; q <= 7; ++q) {
                readable(c.object("Question " + std::to_string(q) + " Panel"), panel, items);
            }
            for (const char* fixed : {"MathQuizPanel", "SkipPanel", "MathCinematicPanel"}) {
                readable(c.object(fixed), 1.0f, items);
            }
            for (const Named& b : bubbles(c, aspect)) {
                items.push_back(b);
            }
            for (const Named& item : items) {
                EXPECT_FALSE(overlap(badge, item.rect)) << "the badge covers " << item.name;
            }
        }
    }
}

// While its cinematic plays a question sits shrunk at the top middle (its Go control gone); its
// frame, number and text cover none of the bubbles, the round's buttons and texts, or the badge.
TEST(ClassroomLayout, TheShrunkQuestionCoversNoBubbleButtonOrScore) {
    Classroom c;
    c.load();
    const UiRect badge = c.component<platform::UIImage>("Question_Result").rect();
    for (float aspect : kAspects) {
        SCOPED_TRACE("aspect " + std::to_string(aspect));
        std::vector<Named> others = bubbles(c, aspect);
        for (const char* fixed : {"MathQuizPanel", "SkipPanel", "MathCinematicPanel"}) {
            readable(c.object(fixed), 1.0f, others);
        }
        others.push_back({"Question_Result", badge});
        for (int q = 1; q <= 7; ++q) {
            std::vector<Named> shrunk;
            const platform::GameObject& panel = c.object("Question " + std::to_string(q) + " Panel");
            for (const platform::GameObject* part : panel.children()) {
                if (part->name().rfind("Go ", 0) != 0) {
                    readable(*part, scenes::kQuestionPanelShrunk, shrunk, true);
                }
            }
            for (const Named& mine : shrunk) {
                for (const Named& other : others) {
                    EXPECT_FALSE(overlap(mine.rect, other.rect))
                        << "question " << q << "'s " << mine.name << " covers " << other.name;
                }
            }
        }
    }
}

double linear(std::uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double luminance(platform::Color c) {
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double contrast(platform::Color a, platform::Color b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ClassroomLayout, TickAndCrossAreBoldAndStandOutFromTheirBadge) {
    Classroom c;
    c.load();
    c.choose();
    for (bool right : {true, false}) {
        SCOPED_TRACE(right ? "tick" : "cross");
        const int q = right ? 1 : 2;
        c.answer(q, right);
        const auto& badge = c.component<platform::UIImage>("Question_Result");
        const auto& mark = c.object("Question_Result").child(0).require_component<platform::UIImage>();
        ASSERT_NE(mark.sprite(), nullptr);
        const platform::Sprite& s = *mark.sprite();
        // The ink as drawn: the palette colour tinted by the image's colour.
        for (const auto& [ch, ink] : s.palette) {
            const platform::Color drawn{static_cast<std::uint8_t>(ink.r * mark.color().r / 255),
                                        static_cast<std::uint8_t>(ink.g * mark.color().g / 255),
                                        static_cast<std::uint8_t>(ink.b * mark.color().b / 255)};
            EXPECT_GE(contrast(drawn, badge.color()), 4.5) << "ink '" << ch << "'";
        }
        // Bold: every stroke is at least two cells wide on each row it crosses.
        for (const std::string& row : s.art) {
            std::size_t run = 0;
            for (std::size_t k = 0; k <= row.size(); ++k) {
                if (k < row.size() && row[k] != ' ') {
                    ++run;
                } else {
                    if (run > 0) {
                        EXPECT_GE(run, 2u) << "a thin stroke in \"" << row << '"';
                    }
                    run = 0;
                }
            }
        }
        if (!right) {
            break;
        }
        c.run_for(1.5);
        c.skip();
        c.run_for(1.0);
    }
}

} // namespace

TEST(ClassroomLayout, EachQuestionsNumberIsCentredOnItsPanel) {
    Classroom c;
    c.load();
    for (int q = 1; q <= 7; ++q) {
        SCOPED_TRACE("question " + std::to_string(q));
        const platform::GameObject& panel = c.object("Question " + std::to_string(q) + " Panel");
        const platform::UIImage* frame = nullptr;
        const platform::UIText* number = nullptr;
        for (const platform::GameObject* part : panel.children()) {
            if (part->name() == "Frame") {
                frame = part->get_component<platform::UIImage>();
            } else if (part->name() == "Number") {
                number = part->get_component<platform::UIText>();
            }
        }
        ASSERT_TRUE(frame != nullptr && number != nullptr);
        EXPECT_EQ(number->text(), "Question " + std::to_string(q));
        EXPECT_FLOAT_EQ(number->rect().x + number->rect().width / 2,
                        frame->rect().x + frame->rect().width / 2);
    }
}
