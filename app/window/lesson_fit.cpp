#include "app/window/lesson_fit.hpp"

#include "app/window/sdl_draw.hpp"
#include "app/window/ui_layer.hpp"
#include "app/window/view_math.hpp"
#include "scenes/classroom_scene.hpp"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>

namespace window {

namespace {

/// The share of a UI text's box its letters are fitted to (as the window's labels are).
constexpr float kTextShare = 0.6f;
/// How wide an answer's card is drawn on its bubble at most, and how tall, times its radius.
constexpr float kAnswerWidth = 1.6f, kAnswerMaxHeight = 1.1f;
/// The size a bubble's answer card is rendered at, and a font size to ask about glyphs at.
constexpr int kCardSize = 56; // pixels
constexpr int kGlyphSize = 16;  // pixels

} // namespace

struct LessonMeasure::Fonts {
    bool ttf = false;
    std::unique_ptr<TextCache> cache;
    TTF_Font* glyphs = nullptr;
};

LessonMeasure::LessonMeasure(const std::vector<std::string>& fonts) : fonts_(new Fonts) {
    fonts_->ttf = TTF_WasInit() > 0 || TTF_Init() == 0;
    fonts_->cache = std::make_unique<TextCache>(nullptr, fonts_->ttf ? fonts : std::vector<std::string>{});
    if (fonts_->cache->has_font()) {
        fonts_->glyphs = TTF_OpenFont(fonts_->cache->font_path().c_str(), kGlyphSize);
    }
}

LessonMeasure::~LessonMeasure() {
    if (fonts_->glyphs != nullptr) {
        TTF_CloseFont(fonts_->glyphs);
    }
    fonts_->cache.reset();
    // TTF_Init and TTF_Quit count: this leaves the library as it found it.
    if (fonts_->ttf) {
        TTF_Quit();
    }
}

bool LessonMeasure::has_font() const { return fonts_->glyphs != nullptr; }
const std::string& LessonMeasure::font_path() const { return fonts_->cache->font_path(); }

bool LessonMeasure::question_fits(std::string_view text) {
    if (!has_font()) {
        return false;
    }
    const Viewport viewport =
        letterbox(kSmallestTestedWidth, kSmallestTestedHeight,
                  static_cast<float>(kSmallestTestedWidth) / static_cast<float>(kSmallestTestedHeight));
    const PixelRect rect = place(scenes::kQuestionTextRect, scenes::kQuestionPanelShrunk, viewport);
    TextCache& cache = *fonts_->cache;
    const TextCache::Fit fit = cache.fit(text, rect.width, rect.height, kTextShare);
    const TextCache::Entry* e = cache.text(text, fit.size, fit.wrap);
    return e != nullptr && static_cast<float>(e->width) <= rect.width &&
           static_cast<float>(e->height) <= rect.height;
}

float LessonMeasure::answer_letter(std::string_view text) {
    if (!has_font()) {
        return 0;
    }
    const TextCard card = fonts_->cache->card(text);
    const TextCache::Entry* e = fonts_->cache->text(text, kCardSize);
    if (card.texture < 0 || e == nullptr || e->height <= 0) {
        return 0;
    }
    // As the bubble draws its card: as wide as it may be, unless that makes it too tall.
    const float height = std::min(kAnswerWidth / card.aspect, kAnswerMaxHeight);
    // A card is one line unless the text breaks it: its letters share the height.
    const auto lines = 1 + std::count(text.begin(), text.end(), '\n');
    return height / static_cast<float>(lines);
}

bool LessonMeasure::answer_fits(std::string_view text) {
    return answer_letter(text) >= kSmallestAnswerLetter;
}

char32_t LessonMeasure::missing_glyph(std::string_view text) {
    if (!has_font()) {
        return 0;
    }
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        const std::size_t n = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b0 : b0 & (0x7Fu >> n);
        for (std::size_t k = 1; k < n && i + k < text.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        }
        i += n;
        if (c != '\n' && TTF_GlyphIsProvided32(fonts_->glyphs, static_cast<Uint32>(c)) == 0) {
            return c;
        }
    }
    return 0;
}

app::TextFitter LessonMeasure::fitter() {
    app::TextFitter f;
    f.where = "the window at " + std::to_string(kSmallestTestedWidth) + "×" +
              std::to_string(kSmallestTestedHeight);
    f.question_fits = [this](std::string_view t) { return question_fits(t); };
    f.answer_fits = [this](std::string_view t) { return answer_fits(t); };
    f.missing_glyph = [this](std::string_view t) { return missing_glyph(t); };
    return f;
}

} // namespace window
