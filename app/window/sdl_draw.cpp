#include "app/window/sdl_draw.hpp"

#include "app/window/bubble_colours.hpp"
#include "app/window/span_fill.hpp"
#include "classroom/my_character.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <map>
#include <optional>

namespace window {

namespace {

/// The sizes fonts are opened at: a text is drawn at the largest that fits. Every least size of
/// the type scale is one of them, so a step never rounds down below its least.
constexpr std::array<int, 20> kSizes{9,  10, 12, 13, 14, 16, 18, 20, 24, 28,
                                     32, 36, 40, 48, 56, 64, 72, 84, 96, 112};
/// Size of the textures 3D text is drawn from.
constexpr int kCardSize = 56; // pixels
/// A sprite's texture has this many square texels across a character cell and twice as many
/// down it (a cell is twice as tall as it is wide).
constexpr int kTexelsAcross = 2;
/// The outline a sprite is drawn with, baked into its texture.
constexpr Color kOutline{25, 15, 20, 191};
/// Frames a text texture is kept after its last use.
constexpr std::uint64_t kKeepFrames = 120;


SDL_FRect frect(const PixelRect& r) { return {r.x, r.y, r.width, r.height}; }

void fill(Canvas r, const PixelRect& rect, Color c) {
    r.draw_color(c);
    r.fill(frect(rect));
}

void outline(Canvas r, const PixelRect& rect, Color c, float width) {
    fill(r, {rect.x - width, rect.y - width, rect.width + 2 * width, width}, c);
    fill(r, {rect.x - width, rect.y + rect.height, rect.width + 2 * width, width}, c);
    fill(r, {rect.x - width, rect.y, width, rect.height}, c);
    fill(r, {rect.x + rect.width, rect.y, width, rect.height}, c);
}

/// The share of a box's height a UI text's and a button's label are fitted to.
constexpr float kTextShare = 0.6f;
constexpr float kButtonShare = 0.5f;
constexpr float kLayerShare = 0.7f; // the round layer's texts
/// A UI text on the type scale: its size is the step's, so its box need only hold its lines
/// (a line of the font is about 1.17 of its size tall).
constexpr float kStepShare = 0.85f;

/// A text rendered and placed in its box: the font size it is rendered at, and where on screen.
struct PlacedText {
    const TextCache::Entry* entry = nullptr; ///< none: nothing to draw
    int size = 0;
    SDL_FRect at{};
};

/// Where `text` goes centred in `rect` (or set from its left): fitted to `fill_share` of the
/// box's height, and no larger than `size` when that is not 0 (as `ui_text_sizes` chose it);
/// squeezed to the box when even the font's smallest size is too large for it.
PlacedText place_text(TextCache& cache, std::string_view text, const PixelRect& rect,
                      float fill_share, bool left = false, int size = 0) {
    if (text.empty() || rect.width < 2 || rect.height < 2) {
        return {};
    }
    TextCache::Fit fit = cache.fit(text, rect.width, rect.height, fill_share);
    if (size > 0) {
        fit.size = std::min(fit.size, size);
    }
    const TextCache::Entry* e = cache.text(text, fit.size, fit.wrap);
    if (e == nullptr) {
        return {};
    }
    const auto w = static_cast<float>(e->width), h = static_cast<float>(e->height);
    const float k = std::min({1.0f, rect.width / w, rect.height / h});
    return {e, fit.size,
            {left ? rect.x : rect.x + (rect.width - w * k) / 2, rect.y + (rect.height - h * k) / 2,
             w * k, h * k}};
}

/// Draws a placed text in `color`, with a shadow when `shadow` is on.
void draw_placed(Canvas r, const PlacedText& p, Color color, bool shadow) {
    if (p.entry == nullptr) {
        return;
    }
    if (shadow) {
        const float o = std::max(1.0f, static_cast<float>(p.size) / 16.0f);
        SDL_FRect s = p.at;
        s.x += o;
        s.y += o;
        r.texture_mods(p.entry->texture, {0, 0, 0, 170});
        r.copy(p.entry->texture, s);
    }
    r.texture_mods(p.entry->texture, color);
    r.copy(p.entry->texture, p.at);
}

/// Draws `text` centred in `rect`, in `color`, with a shadow when `shadow` is on (place_text
/// says where and at what size).
void label(Canvas r, TextCache& cache, std::string_view text, const PixelRect& rect,
           Color color, bool shadow, float fill_share = 0.6f, bool left = false, int size = 0) {
    draw_placed(r, place_text(cache, text, rect, fill_share, left, size), color, shadow);
}

/// Decodes one UTF-8 character at `i`, moving past it.
char32_t next_char(const std::string& s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length and the later bytes add six bits each. For ✓ (E2 9C 93) n is
    // 3 and v goes 0x2, 0x9C, 0x2713. The text is taken to be well-formed UTF-8; a character cut
    // off by the end of the string stops there, and i may then lie past the end.
    std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t v = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < n && i + k < s.size(); ++k) {
        v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    i += n;
    return v;
}

// ---- smooth shapes --------------------------------------------------------------------------------
// Shapes whose edges must not step: SDL's renderers draw triangles without anti-aliasing, so
// each shape is its solid inside plus a strip a pixel wide about its edge whose outer rim is
// clear. The colours blend across the strip, which smooths the edge the same way on the
// software renderer, a GPU's and the page's.

/// The width of the strip that fades a smooth shape's edge.
constexpr float kFeather = 1.0f; // pixels

SDL_Vertex vertex(SDL_FPoint p, Color c, float alpha = 1.0f) {
    return {p, {c.r, c.g, c.b, static_cast<Uint8>(std::lround(static_cast<float>(c.a) * std::clamp(alpha, 0.0f, 1.0f)))}, {0, 0}};
}

/// A convex polygon (its corners in order, either way round), smooth-edged, in `c`.
void fill_convex_smooth(Canvas r, std::span<const SDL_FPoint> points, Color c) {
    const std::size_t n = points.size();
    if (n < 3 || c.a == 0) {
        return;
    }
    float area = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const SDL_FPoint a = points[i], b = points[(i + 1) % n];
        area += a.x * b.y - b.x * a.y;
    }
    const float outward = area > 0 ? 1.0f : -1.0f;
    // Each corner moved half the strip in and half out along the mean of its edges' normals,
    // lengthened so that both edges move by the same amount.
    std::vector<SDL_FPoint> inner(n), outer(n);
    const auto normal = [&](std::size_t i) {
        const SDL_FPoint a = points[i], b = points[(i + 1) % n];
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float len = std::max(std::hypot(dx, dy), 1e-6f);
        return SDL_FPoint{outward * dy / len, -outward * dx / len};
    };
    for (std::size_t i = 0; i < n; ++i) {
        const SDL_FPoint n0 = normal((i + n - 1) % n), n1 = normal(i);
        SDL_FPoint m{(n0.x + n1.x) / 2, (n0.y + n1.y) / 2};
        const float d2 = std::max(m.x * m.x + m.y * m.y, 0.25f); // no spikes at sharp corners
        m = {m.x / d2 * kFeather / 2, m.y / d2 * kFeather / 2};
        inner[i] = {points[i].x - m.x, points[i].y - m.y};
        outer[i] = {points[i].x + m.x, points[i].y + m.y};
    }
    std::vector<SDL_Vertex> v;
    v.reserve((n - 2) * 3 + n * 6);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        v.push_back(vertex(inner[0], c));
        v.push_back(vertex(inner[i], c));
        v.push_back(vertex(inner[i + 1], c));
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        v.push_back(vertex(inner[i], c));
        v.push_back(vertex(inner[j], c));
        v.push_back(vertex(outer[j], c, 0));
        v.push_back(vertex(inner[i], c));
        v.push_back(vertex(outer[j], c, 0));
        v.push_back(vertex(outer[i], c, 0));
    }
    r.blend(SDL_BLENDMODE_BLEND);
    r.geometry(nullptr, v);
}

constexpr float kPi = std::numbers::pi_v<float>;

/// Corners enough that an arc of `radius` pixels through `angle` radians looks round: one
/// every four pixels or so along it, and never fewer than three a quarter turn.
int arc_steps(float radius, float angle) {
    const float quarters = angle / (kPi / 2);
    const auto fewest = static_cast<int>(std::ceil(3 * quarters));
    return std::clamp(static_cast<int>(radius * angle / 4), fewest, static_cast<int>(24 * quarters) + 1);
}

/// Points of an arc about `c` from angle `from` to `to` (radians, y down), ends included.
void arc(std::vector<SDL_FPoint>& out, SDL_FPoint c, float radius, float from, float to) {
    const int steps = arc_steps(radius, std::abs(to - from));
    for (int i = 0; i <= steps; ++i) {
        const float a = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
        out.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
    }
}

/// A rectangle with corners rounded to `radius`, smooth-edged.
void fill_rounded(Canvas r, const PixelRect& rect, float radius, Color c) {
    const float k = std::clamp(radius, 0.0f, std::min(rect.width, rect.height) / 2);
    std::vector<SDL_FPoint> p;
    const float x0 = rect.x + k, x1 = rect.x + rect.width - k;
    const float y0 = rect.y + k, y1 = rect.y + rect.height - k;
    arc(p, {x1, y0}, k, -kPi / 2, 0);
    arc(p, {x1, y1}, k, 0, kPi / 2);
    arc(p, {x0, y1}, k, kPi / 2, kPi);
    arc(p, {x0, y0}, k, kPi, 3 * kPi / 2);
    fill_convex_smooth(r, p, c);
}

/// A disc, smooth-edged.
void fill_disc(Canvas r, SDL_FPoint c, float radius, Color colour) {
    std::vector<SDL_FPoint> p;
    arc(p, c, radius, 0, 2 * kPi);
    p.pop_back(); // the last is the first again
    fill_convex_smooth(r, p, colour);
}

/// A straight stroke from `a` to `b`, `width` pixels wide with round ends, smooth-edged.
void stroke(Canvas r, SDL_FPoint a, SDL_FPoint b, float width, Color c) {
    const float angle = std::atan2(b.y - a.y, b.x - a.x);
    std::vector<SDL_FPoint> p;
    arc(p, b, width / 2, angle - kPi / 2, angle + kPi / 2);
    arc(p, a, width / 2, angle + kPi / 2, angle + 3 * kPi / 2);
    fill_convex_smooth(r, p, c);
}

/// A ring about `c`, smooth on both rims.
void stroke_ring(Canvas r, SDL_FPoint c, float radius, float width, Color colour) {
    if (width <= 0 || colour.a == 0) {
        return;
    }
    const std::array<float, 4> radii{std::max(0.0f, radius - width / 2 - kFeather), radius - width / 2,
                                     radius + width / 2, radius + width / 2 + kFeather};
    const std::array<float, 4> alpha{0, 1, 1, 0};
    const int steps = arc_steps(radius, 2 * kPi);
    std::vector<SDL_Vertex> v;
    const auto at = [&](int i, std::size_t band) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(steps);
        return vertex({c.x + radii[band] * std::cos(a), c.y + radii[band] * std::sin(a)}, colour,
                      alpha[band]);
    };
    for (int i = 0; i < steps; ++i) {
        for (std::size_t band = 0; band + 1 < radii.size(); ++band) {
            v.push_back(at(i, band));
            v.push_back(at(i + 1, band));
            v.push_back(at(i + 1, band + 1));
            v.push_back(at(i, band));
            v.push_back(at(i + 1, band + 1));
            v.push_back(at(i, band + 1));
        }
    }
    r.blend(SDL_BLENDMODE_BLEND);
    r.geometry(nullptr, v);
}

/// The verdict's mark, a tick or a cross, drawn in strokes in the square `box`.
void draw_mark(Canvas r, const PixelRect& box, bool tick, Color ink) {
    const float side = std::min(box.width, box.height);
    const SDL_FPoint o{box.x + (box.width - side) / 2, box.y + (box.height - side) / 2};
    const auto at = [&](float u, float v) { return SDL_FPoint{o.x + u * side, o.y + v * side}; };
    const float width = 0.16f * side;
    if (tick) {
        stroke(r, at(0.14f, 0.54f), at(0.40f, 0.78f), width, ink);
        stroke(r, at(0.40f, 0.78f), at(0.86f, 0.24f), width, ink);
    } else {
        stroke(r, at(0.2f, 0.2f), at(0.8f, 0.8f), width, ink);
        stroke(r, at(0.8f, 0.2f), at(0.2f, 0.8f), width, ink);
    }
}

/// How round the verdict badge's corners are, as a share of its smaller side.
constexpr float kBadgeRounding = 0.3f;
/// The badge's shadow, offset down and right by this share of its smaller side.
constexpr float kBadgeShadow = 0.05f;

/// The verdict badge: a rounded square of its colour with a soft shadow under it, in the
/// middle of its box whatever shape the picture stretches the box to.
void draw_badge(Canvas r, const PixelRect& box, Color colour) {
    const float side = std::min(box.width, box.height);
    const PixelRect rect{box.x + (box.width - side) / 2, box.y + (box.height - side) / 2, side, side};
    const float o = kBadgeShadow * side;
    fill_rounded(r, {rect.x + o, rect.y + o, rect.width, rect.height}, kBadgeRounding * side,
                 {20, 10, 10, static_cast<Uint8>(colour.a / 2)});
    fill_rounded(r, rect, kBadgeRounding * side, colour);
}

/// A sprite's ink: the colour its cells are drawn in, tinted by the image's colour.
Color ink_of(const platform::Sprite& sprite, Color tint) {
    Color ink{15, 10, 10, 255};
    if (!sprite.palette.empty()) {
        ink = sprite.palette.front().second;
    }
    const auto mul = [](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(static_cast<int>(a) * static_cast<int>(b) / 255);
    };
    return {mul(ink.r, tint.r), mul(ink.g, tint.g), mul(ink.b, tint.b), mul(ink.a, tint.a)};
}

} // namespace

// ---- text -----------------------------------------------------------------------------------------

TextCache::TextCache(SDL_Renderer* renderer, const std::vector<std::string>& candidates)
    : renderer_(renderer) {
    // The first candidate that opens and holds any bytes is taken, and its content stays in memory
    // for fonts of different sizes to read. If there is none, font_path_ stays empty, font returns
    // null and texts are left out.
    for (const std::string& path : candidates) {
        if (path.empty()) {
            continue;
        }
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            std::vector<char> data;
            char block[1 << 16];
            for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) {
                data.insert(data.end(), block, block + n);
            }
            std::fclose(f);
            if (!data.empty()) {
                font_path_ = path;
                font_data_ = std::move(data);
                break;
            }
        }
    }
}

// Has to run while the renderer still exists, because SDL frees a renderer's textures along with
// it, and before SDL_ttf is shut down, because the fonts are closed here.
TextCache::~TextCache() {
    for (auto& [key, e] : entries_) {
        if (e.texture != nullptr) {
            SDL_DestroyTexture(e.texture);
        }
        SDL_FreeSurface(e.picture);
    }
    for (auto& [size, f] : fonts_) {
        TTF_CloseFont(f);
    }
}

// Opens a size the first time it is asked for. A failed open is stored as null too, so it is not
// tried again on each text.
TTF_Font* TextCache::font(int size) {
    if (font_path_.empty()) {
        return nullptr;
    }
    auto it = fonts_.find(size);
    if (it == fonts_.end()) {
        // The stream reads font_data_ in place rather than copying it, so that buffer must stay
        // unchanged while a font is open. The 1 in the open call hands the stream to the font,
        // which frees it on closing.
        SDL_RWops* rw = SDL_RWFromConstMem(font_data_.data(), static_cast<int>(font_data_.size()));
        it = fonts_.emplace(size, TTF_OpenFontRW(rw, 1, size)).first;
    }
    return it->second;
}

const TextCache::Entry* TextCache::text(std::string_view text, int size, int wrap) {
    return make(text, size, wrap);
}

// Finds or renders one text at one size and wrap width. A hit refreshes the entry's last use,
// which is what keeps end_frame from dropping it. Null comes back when there is no font, the text
// is empty, or SDL cannot make the surface or the texture; such failures are not cached, so the
// next call tries again.
TextCache::Entry* TextCache::make(std::string_view text, int size, int wrap) {
    std::string key(text);
    key += '\x1f';
    key += std::to_string(size);
    key += '/';
    key += std::to_string(wrap);
    if (auto it = entries_.find(key); it != entries_.end()) {
        it->second.used = frame_;
        return &it->second;
    }
    TTF_Font* f = font(size);
    if (f == nullptr || text.empty()) {
        return nullptr;
    }
    const std::string s(text);
    // Rendered white because tinting multiplies colours, so one texture serves any colour. A wrap
    // of 0 breaks the text at its own newlines alone.
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(
        f, s.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(std::max(wrap, 0)));
    if (surface == nullptr) {
        return nullptr;
    }
    Entry e;
    e.width = surface->w;
    e.height = surface->h;
    e.used = frame_;
    // Without a renderer the entry keeps its surface and already knows its size, so fit and card
    // work before the window can draw; attach makes the texture later.
    if (renderer_ == nullptr) {
        e.picture = surface; // its texture once there is a renderer
        return &entries_.emplace(std::move(key), e).first->second;
    }
    e.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    SDL_FreeSurface(surface);
    if (e.texture == nullptr) {
        return nullptr;
    }
    SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    return &entries_.emplace(std::move(key), e).first->second;
}

// Turns the surfaces kept so far into textures of the new renderer. Entries that already have a
// texture hold no picture and are passed over, so this does not move textures from one renderer to
// another.
void TextCache::attach(SDL_Renderer* renderer) {
    renderer_ = renderer;
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& e = it->second;
        if (e.picture != nullptr) {
            e.texture = SDL_CreateTextureFromSurface(renderer_, e.picture);
            SDL_FreeSurface(e.picture);
            e.picture = nullptr;
            // The entry goes, and its id becomes free again. The id's slot still holds null, so a
            // batch that names it is skipped. erase returns the next entry, hence the continue
            // past the increment.
            if (e.texture == nullptr) {
                if (e.id >= 0) {
                    free_ids_.push_back(e.id);
                }
                it = entries_.erase(it);
                continue;
            }
            SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
            // card may have given this text an id while it had no texture; the slot has to be
            // filled now or the 3D picture would go on skipping it.
            if (e.id >= 0) {
                by_id_[static_cast<std::size_t>(e.id)] = e.texture;
            }
        }
        ++it;
    }
}

// Opens common sizes ahead of time, so the first text drawn at one of them does not pay for it.
// Other sizes still open on first use.
void TextCache::warm_up() {
    for (const int size : {12, 16, 20, 24, 32, 40, 48, kCardSize}) {
        font(size);
    }
}

std::span<const int> TextCache::sizes() { return kSizes; }

// Chooses the font size and wrap width for a text in a box and remembers the answer. The key cuts
// the box to whole pixels and the share to whole percent, so a box 200.2 wide and one 200.9 wide
// share whichever answer was worked out first.
TextCache::Fit TextCache::fit(std::string_view text, float width, float height, float fill) {
    std::string key(text);
    key += '\x1f';
    key += std::to_string(static_cast<int>(width));
    key += 'x';
    key += std::to_string(static_cast<int>(height));
    key += '/';
    key += std::to_string(static_cast<int>(fill * 100));
    if (auto it = fits_.find(key); it != fits_.end()) {
        return it->second;
    }
    // Texts that keep changing would grow this table without end; past 4096 answers it is emptied,
    // and those still needed are measured again.
    if (fits_.size() > 4096) {
        fits_.clear();
    }
    const std::string s(text);
    const bool can_wrap = s.find(' ') != std::string::npos;
    const float room = width * 0.94f;
    // The answer when no size fits or there is no font: the smallest size, wrapped if the text has
    // a space to break at. label then scales down whatever still overflows.
    Fit best{kSizes.front(), can_wrap ? static_cast<int>(room) : 0};
    const int lines_given = 1 + static_cast<int>(std::count(s.begin(), s.end(), '\n'));
    // How the text fits at one size: on one line a row, wrapped at `room`, or not at all.
    const auto at = [&](int size) -> std::optional<Fit> {
        TTF_Font* f = font(size);
        if (f == nullptr) {
            return std::nullopt;
        }
        int widest = 0;
        std::size_t start = 0;
        // Measures the given lines one by one and keeps the widest. At the last line end is the
        // text's length, so start moves past it and the loop stops; empty lines count for no
        // width.
        while (start <= s.size()) {
            const std::size_t end = std::min(s.find('\n', start), s.size());
            int w = 0, h = 0;
            const std::string line = s.substr(start, end - start);
            if (!line.empty() && TTF_SizeUTF8(f, line.c_str(), &w, &h) == 0) {
                widest = std::max(widest, w);
            }
            start = end + 1;
        }
        if (static_cast<float>(widest) <= room) {
            return Fit{size, 0};
        }
        const int lines = lines_given - 1 + static_cast<int>(std::ceil(static_cast<float>(widest) / room)) + 1;
        if (can_wrap && static_cast<float>(lines * TTF_FontLineSkip(f)) <= height * 0.95f) {
            return Fit{size, static_cast<int>(room)};
        }
        return std::nullopt;
    };
    // The largest size whose lines are short enough for the box and fit it. A text is never
    // narrower at a larger size, so the sizes that fit all lie below those that do not: the
    // tallest allowed is tried first (most labels fit there), then the rest are halved, a few
    // measurements rather than one a size.
    std::size_t high = 0; // the sizes below this index are short enough
    // Limits the size by height alone. A box 50 high with a share of 0.6 allows 30, so 28 is the
    // largest candidate and high is 9; with two given lines the limit is 15, the candidate 14 and
    // high 4. If even the smallest size is too tall, high stays 0 and the fallback stands.
    while (high < kSizes.size() &&
           static_cast<float>(kSizes[high]) <= height * fill / static_cast<float>(lines_given)) {
        ++high;
    }
    if (has_font() && high > 0) {
        if (const auto top = at(kSizes[high - 1])) {
            best = *top;
        } else {
            // With high at 9 and 28 too large, fails starts at 8. If 18 is the right answer, the
            // search tries 16 (fits), 20 (does not) and 18 (fits), then stops with fits and fails
            // both at 6. found holds the last size that fitted, which is the largest, since fits
            // only moves up.
            std::size_t fits = 0, fails = high - 1; // kSizes[fits - 1] fits, kSizes[fails] does not
            std::optional<Fit> found;
            while (fits < fails) {
                const std::size_t mid = (fits + fails) / 2;
                if (const auto f = at(kSizes[mid])) {
                    found = f;
                    fits = mid + 1;
                } else {
                    fails = mid;
                }
            }
            if (found) {
                best = *found;
            }
        }
    }
    fits_.emplace(std::move(key), best);
    return best;
}

// Gives a text its id and its width over its height: a 280 × 70 picture gives 4. Asking again in
// each frame that shows the text matters, because that is what marks it as used; drawing by id
// does not. A text that cannot be rendered gives a default card.
TextCard TextCache::card(std::string_view text) {
    Entry* entry = make(text, kCardSize, 0);
    if (entry == nullptr) {
        return {};
    }
    if (entry->id < 0) {
        // Ids of dropped texts are used again, so by_id_ does not grow with every text ever shown.
        // An id therefore means its text only while that entry lives and must not be kept for
        // later.
        if (!free_ids_.empty()) {
            entry->id = free_ids_.back();
            free_ids_.pop_back();
            by_id_[static_cast<std::size_t>(entry->id)] = entry->texture;
        } else {
            entry->id = static_cast<int>(by_id_.size());
            by_id_.push_back(entry->texture);
        }
    }
    return {entry->id, static_cast<float>(entry->width) / static_cast<float>(std::max(entry->height, 1))};
}

// Null for an id out of range, for one whose text was dropped, and for one still waiting for
// attach.
SDL_Texture* TextCache::texture(int id) const {
    return id >= 0 && static_cast<std::size_t>(id) < by_id_.size()
               ? by_id_[static_cast<std::size_t>(id)]
               : nullptr;
}

// Closes a frame for the cache and, on every thirtieth, drops texts left unused for more than
// kKeepFrames. A text last used in frame 10 is 110 frames old at the sweep of frame 120 and stays;
// at frame 150 it is 140 old and goes.
void TextCache::end_frame() {
    ++frame_;
    if (frame_ % 30 != 0) {
        return;
    }
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame_ - it->second.used > kKeepFrames) {
            if (it->second.id >= 0) {
                // The slot is cleared along with the texture, so an old id finds null rather than
                // a destroyed texture until card gives the number to another text.
                by_id_[static_cast<std::size_t>(it->second.id)] = nullptr;
                free_ids_.push_back(it->second.id);
            }
            if (it->second.texture != nullptr) {
                SDL_DestroyTexture(it->second.texture);
            }
            SDL_FreeSurface(it->second.picture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- sprites --------------------------------------------------------------------------------------

SpriteCache::~SpriteCache() {
    for (auto& [key, e] : entries_) {
        SDL_DestroyTexture(e.texture);
    }
}

// Bakes a sprite's art into a texture on first use and finds it by the sprite's address after
// that. Equal art in two sprites makes two textures, and a change to the art after the first call
// is not seen. Null means no sprite, no characters in the art, or a failure in SDL.
const SpriteCache::Entry* SpriteCache::get(const std::shared_ptr<const platform::Sprite>& sprite) {
    if (!sprite) {
        return nullptr;
    }
    if (auto it = entries_.find(sprite.get()); it != entries_.end()) {
        return &it->second;
    }
    // One pixel per character cell; a cell whose character has no colour stays clear.
    std::vector<std::vector<char32_t>> rows;
    int columns = 0;
    for (const std::string& row : sprite->art) {
        std::vector<char32_t> cells;
        for (std::size_t i = 0; i < row.size();) {
            cells.push_back(next_char(row, i));
        }
        // Width is counted in decoded characters, not bytes, and the longest row sets it; cell
        // treats what is missing from shorter rows as clear.
        columns = std::max(columns, static_cast<int>(cells.size()));
        rows.push_back(std::move(cells));
    }
    if (columns == 0 || rows.empty()) {
        return nullptr;
    }
    const auto row_count = static_cast<int>(rows.size());
    const auto cell = [&](int x, int y) {
        Color c{0, 0, 0, 0};
        if (x < 0 || y < 0 || x >= columns || y >= row_count) {
            return c;
        }
        const auto cx = static_cast<std::size_t>(x);
        const auto& cells = rows[static_cast<std::size_t>(y)];
        if (cx < cells.size() && cells[cx] != U' ') {
            // A character other than a space starts light grey and keeps that unless the palette
            // lists it. The palette's keys are single bytes, so characters above 0xFF stay grey,
            // and if a key is listed twice the later colour wins.
            c = {200, 200, 200, 255};
            for (const auto& [ch, color] : sprite->palette) {
                if (static_cast<char32_t>(static_cast<unsigned char>(ch)) == cells[cx]) {
                    c = color;
                }
            }
        }
        return c;
    };
    // Square texels and a border of one: the outline around the picture is baked in, half a
    // cell thick, so the picture is one copy to draw rather than five (each a scaled, tinted
    // blend: most of a software renderer's frame on the rewards screen).
    const int width = columns * kTexelsAcross + 2;
    // Art of 10 columns and 5 rows becomes 10 × 2 + 2 = 22 texels across and 5 × 4 + 2 = 22 down.
    const int height = row_count * kTexelsAcross * 2 + 2;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (s == nullptr) {
        return nullptr;
    }
    const auto at = [&](int tx, int ty) { // the picture's colour under a texel
        // Texels 1 and 2 fall in column 0, texel 3 in column 1. The border needs its own test
        // because integer division rounds toward zero: (0 - 1) / 2 is 0 and would repeat the first
        // column there. On the far sides cell's own bounds give the clear border.
        return tx < 1 || ty < 1 ? Color{0, 0, 0, 0}
                                : cell((tx - 1) / kTexelsAcross, (ty - 1) / (kTexelsAcross * 2));
    };
    auto* pixels = static_cast<Uint32*>(s->pixels);
    // The pitch is in bytes and may include padding, so rows are stepped by it rather than by the
    // width.
    const int stride = s->pitch / 4;
    for (int ty = 0; ty < height; ++ty) {
        for (int tx = 0; tx < width; ++tx) {
            const Color c = at(tx, ty);
            // The outline shows where a neighbouring texel has the picture, under this one's.
            const int edge = std::max({at(tx - 1, ty).a, at(tx + 1, ty).a, at(tx, ty - 1).a, at(tx, ty + 1).a});
            const float under = static_cast<float>(kOutline.a) / 255.0f * static_cast<float>(edge) / 255.0f;
            const float over = static_cast<float>(c.a) / 255.0f;
            // The picture's texel lies over the outline. An opaque texel gives alpha 1 and keeps
            // its colour; a clear one beside an opaque one gives 191 / 255 and takes the
            // outline's; a clear one with clear neighbours gives 0.
            const float alpha = over + under * (1 - over);
            const auto mix = [&](std::uint8_t top, std::uint8_t bottom) {
                // The texture stores colours not multiplied by opacity, so the sum is divided by
                // alpha; a fully clear texel would divide by zero and is set to 0 instead.
                return alpha <= 0 ? std::uint8_t{0}
                                  : static_cast<std::uint8_t>(std::lround(
                                        (static_cast<float>(top) * over +
                                         static_cast<float>(bottom) * under * (1 - over)) / alpha));
            };
            const Color out{mix(c.r, kOutline.r), mix(c.g, kOutline.g), mix(c.b, kOutline.b),
                            static_cast<std::uint8_t>(std::lround(alpha * 255))};
            pixels[static_cast<std::ptrdiff_t>(ty) * stride + tx] =
                (Uint32{out.a} << 24) | (Uint32{out.r} << 16) | (Uint32{out.g} << 8) | Uint32{out.b};
        }
    }
    Entry e{sprite, SDL_CreateTextureFromSurface(renderer_, s), columns, static_cast<int>(rows.size())};
    SDL_FreeSurface(s);
    if (e.texture == nullptr) {
        return nullptr;
    }
    SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    // Nearest sampling keeps the texels' edges sharp when a small picture is stretched over a
    // large box.
    SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeNearest);
    return &entries_.emplace(sprite.get(), std::move(e)).first->second;
}

// ---- the picture ----------------------------------------------------------------------------------

void draw_backdrop(Canvas r, const Viewport& v, bool sky) {
    // Bands of flat colour from the top down: a low-poly dusk. Flat fills are what software
    // renderers draw fastest; a smooth gradient costs them more than the whole classroom.
    const Color top = sky ? Color{58, 40, 96, 255} : Color{34, 22, 48, 255};
    const Color bottom = sky ? Color{236, 150, 110, 255} : Color{70, 30, 60, 255};
    constexpr int kBands = 12;
    r.blend(SDL_BLENDMODE_NONE);
    for (int i = 0; i < kBands; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(kBands - 1);
        const auto mix = [t](std::uint8_t a, std::uint8_t b) {
            return static_cast<std::uint8_t>(static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t);
        };
        const float y0 = v.y + v.height * static_cast<float>(i) / kBands;
        const float y1 = v.y + v.height * static_cast<float>(i + 1) / kBands;
        fill(r, {v.x, std::floor(y0), v.width, std::ceil(y1) - std::floor(y0)},
             {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), 255});
    }
    r.blend(SDL_BLENDMODE_BLEND);
}

namespace {

/// Every triangle of one colour (and, when `alpha` counts, one opacity).
bool one_colour_each(const std::vector<ScreenVertex>& vertices, bool alpha) {
    const auto same = [alpha](Color a, Color b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && (!alpha || a.a == b.a);
    };
    for (std::size_t i = 0; i + 2 < vertices.size(); i += 3) {
        const Color a = vertices[i].color;
        if (!same(a, vertices[i + 1].color) || !same(a, vertices[i + 2].color)) {
            return false;
        }
    }
    // Vertices that do not make whole triangles fail as well, which sends the batch through
    // SDL_RenderGeometry.
    return vertices.size() % 3 == 0;
}

} // namespace

void draw_batches(Canvas r, const Painted& painted, const TextCache& text,
                  std::vector<SDL_Vertex>& scratch, const SDL_Rect& picture,
                  const OutdoorsClip& beyond) {
    bool clipped = false;
    for (std::size_t b = 0; b < painted.batch_count; ++b) {
        const Batch& batch = painted.batches[b];
        if (batch.vertices.empty() || (batch.beyond && !beyond.drawn)) {
            continue;
        }
        // What lies beyond the walls is seen only through the window: drawing it there alone
        // saves filling most of the picture twice.
        const bool clip = batch.beyond && beyond.clip != nullptr;
        SDL_Rect area = picture;
        if (clip) {
            SDL_IntersectRect(&picture, beyond.clip, &area);
        }
        if (clip != clipped) {
            r.clip(&area);
            clipped = clip;
        }
        SDL_Texture* texture = batch.texture >= 0 ? text.texture(batch.texture) : nullptr;
        if (batch.texture >= 0 && texture == nullptr) {
            continue;
        }
        // Faces of one colour each: in software, straight into the window's picture.
        if (batch.texture < 0 && one_colour_each(batch.vertices, batch.blend)) {
            r.flat_triangles(batch.vertices, batch.blend, area);
            continue;
        }
        scratch.resize(batch.vertices.size());
        for (std::size_t i = 0; i < batch.vertices.size(); ++i) {
            const ScreenVertex& v = batch.vertices[i];
            scratch[i] = {{v.x, v.y}, {v.color.r, v.color.g, v.color.b, v.color.a}, {v.u, v.v}};
        }
        if (texture != nullptr) {
            r.texture_mods(texture, {255, 255, 255, 255});
        }
        r.blend(batch.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        r.geometry(texture, scratch);
    }
    r.blend(SDL_BLENDMODE_BLEND);
    if (clipped) {
        r.clip(&picture);
    }
}

namespace {

bool on_type_scale(const UiFeel& feel) { return feel.picture.width > 0 && feel.picture.height > 0; }

/// The share of its box's height an item's text is fitted to. On the type scale, a button's
/// label takes more of its button at a larger text size: the buttons keep their size (a
/// fingertip at least), their words grow inside them.
float share_of(const UiItem& item, const UiFeel& feel) {
    const bool scaled = on_type_scale(feel);
    if (item.kind == UiKind::Button) {
        return kButtonShare * (scaled ? text_scale(feel.text_size) : 1.0f);
    }
    return scaled ? kStepShare : kTextShare;
}

/// The font's largest size not above `step` pixels.
int font_size_for(float step) {
    int largest = kSizes.front();
    for (const int s : kSizes) {
        if (static_cast<float>(s) <= step) {
            largest = s;
        }
    }
    return largest;
}

float step_pixels(const TypeScale& type, platform::TypeStep step) {
    switch (step) {
    case platform::TypeStep::Title: return type.title;
    case platform::TypeStep::Button: return type.button;
    case platform::TypeStep::Body: return type.body;
    case platform::TypeStep::Caption: return type.caption;
    }
    return type.body;
}

} // namespace

std::vector<const platform::GameObject*> type_sets(const std::vector<UiItem>& ui) {
    // Where each panel is drawn, from its own image, in drawing order.
    std::vector<std::pair<const platform::GameObject*, const PixelRect*>> panels;
    for (const UiItem& item : ui) {
        if (item.object != nullptr && (item.kind == UiKind::Fill || item.kind == UiKind::Picture) &&
            std::none_of(panels.begin(), panels.end(), [&](const auto& p) { return p.first == item.object; })) {
            panels.emplace_back(item.object, &item.rect);
        }
    }
    constexpr float kSameLine = 0.5f; // pixels
    // The leftmost of the row of cards `panel` stands in, or itself.
    const auto row_of = [&](const platform::GameObject* panel) {
        const auto mine = std::find_if(panels.begin(), panels.end(), [&](const auto& p) { return p.first == panel; });
        if (panel == nullptr || panel->parent() == nullptr || mine == panels.end()) {
            return panel;
        }
        const platform::GameObject* first = panel;
        float left = mine->second->x;
        for (const auto& [other, rect] : panels) {
            if (other->parent() == panel->parent() && std::abs(rect->y - mine->second->y) < kSameLine &&
                std::abs(rect->height - mine->second->height) < kSameLine && rect->x < left) {
                first = other;
                left = rect->x;
            }
        }
        return first;
    };
    std::vector<const platform::GameObject*> out(ui.size());
    for (std::size_t k = 0; k < ui.size(); ++k) {
        out[k] = row_of(panel_of(ui[k].object));
    }
    return out;
}

std::vector<int> ui_text_sizes(const std::vector<UiItem>& ui, TextCache& text, const UiFeel& feel) {
    // The texts of one step on one panel read as one set (a row of choices, the score beside
    // the pause button): each is drawn at the size the tightest of them fits, so a short label
    // is not drawn larger than its longer neighbour.
    const bool scaled = on_type_scale(feel);
    const TypeScale type = scaled ? type_scale(feel.picture, feel.pixels, feel.text_size) : TypeScale{};
    using Set = std::pair<const platform::GameObject*, platform::TypeStep>;
    std::map<Set, int> set_size;
    std::vector<int> out(ui.size(), 0);
    const std::vector<const platform::GameObject*> sets = type_sets(ui);
    const auto set_of = [&](std::size_t k) { return Set{sets[k], ui[k].step}; };
    for (std::size_t k = 0; k < ui.size(); ++k) {
        const UiItem& item = ui[k];
        const bool sized = item.kind == UiKind::Button || (scaled && item.kind == UiKind::Text);
        if (!sized || item.text.empty() || item.rect.width < 2 || item.rect.height < 2) {
            continue;
        }
        out[k] = text.fit(item.text, item.rect.width, item.rect.height, share_of(item, feel)).size;
        if (scaled) {
            out[k] = std::min(out[k], font_size_for(step_pixels(type, item.step)));
        }
        auto [it, fresh] = set_size.try_emplace(set_of(k), out[k]);
        it->second = std::min(it->second, out[k]);
    }
    for (std::size_t k = 0; k < ui.size(); ++k) {
        if (out[k] > 0) {
            out[k] = set_size[set_of(k)];
        }
    }
    return out;
}

std::vector<int> button_text_sizes(const std::vector<UiItem>& ui, TextCache& text) {
    return ui_text_sizes(ui, text);
}

namespace {

/// Where each item's text is drawn (nothing for an item without one).
std::vector<PlacedText> place_ui_texts(const std::vector<UiItem>& ui, TextCache& text, const UiFeel& feel) {
    const std::vector<int> sizes = ui_text_sizes(ui, text, feel);
    std::vector<PlacedText> out(ui.size());
    for (std::size_t k = 0; k < ui.size(); ++k) {
        const UiItem& item = ui[k];
        if (item.kind == UiKind::Text || item.kind == UiKind::Button) {
            out[k] = place_text(text, item.text, item.rect, share_of(item, feel), false, sizes[k]);
        }
    }
    return out;
}

} // namespace

std::vector<UiLabel> ui_labels(const std::vector<UiItem>& ui, TextCache& text, const UiFeel& feel) {
    const std::vector<PlacedText> placed = place_ui_texts(ui, text, feel);
    std::vector<UiLabel> out(ui.size());
    for (std::size_t k = 0; k < ui.size(); ++k) {
        const PlacedText& p = placed[k];
        if (p.entry != nullptr && p.entry->height > 0) {
            out[k] = {p.size, {p.at.x, p.at.y, p.at.w, p.at.h},
                      static_cast<float>(p.size) * p.at.h / static_cast<float>(p.entry->height)};
        }
    }
    return out;
}

void prepare_ui(const std::vector<UiItem>& ui, TextCache& text, const UiFeel& feel) {
    place_ui_texts(ui, text, feel);
}

namespace {

/// The gold the score glows in when it has just gone up.
constexpr Color kScoreGlow{255, 205, 70, 255};

/// The running score, counted up and bumped as `look` says: at rest at `size` (when not 0) or
/// fitted to its box, and drawn larger about its middle, so the bump grows smoothly rather than
/// a font size at a time.
void draw_score(Canvas r, TextCache& cache, const UiItem& item, const ScoreLook& look, float share,
                int size) {
    const std::string shown = with_number(item.text, look.shown);
    const PixelRect& box = item.rect;
    if (shown.empty() || box.width < 2 || box.height < 2) {
        return;
    }
    TextCache::Fit fit = cache.fit(shown, box.width, box.height, share);
    if (size > 0) {
        fit.size = std::min(fit.size, size);
    }
    const TextCache::Entry* e = cache.text(shown, fit.size, fit.wrap);
    if (e == nullptr) {
        return;
    }
    const auto w = static_cast<float>(e->width), h = static_cast<float>(e->height);
    const float k = std::min({1.0f, box.width / w, box.height / h}) * look.scale;
    const Point2 c = box.centre();
    const SDL_FRect dst{c.x - w * k / 2, c.y - h * k / 2, w * k, h * k};
    const float o = std::max(1.0f, static_cast<float>(fit.size) / 16.0f) * look.scale;
    const SDL_FRect under{dst.x + o, dst.y + o, dst.w, dst.h};
    r.texture_mods(e->texture, {0, 0, 0, 170});
    r.copy(e->texture, under);
    const auto mix = [&](std::uint8_t gold) {
        return static_cast<Uint8>(std::lround(255.0f + (static_cast<float>(gold) - 255.0f) * look.glow));
    };
    r.texture_mods(e->texture, {mix(kScoreGlow.r), mix(kScoreGlow.g), mix(kScoreGlow.b), 255});
    r.copy(e->texture, dst);
}

} // namespace

void draw_ui(Canvas r, const std::vector<UiItem>& ui, const UiHighlights& marks,
             TextCache& text, SpriteCache& sprites, const UiFeel& feel) {
    const app::ClassroomPieces none;
    const app::ClassroomPieces& pieces = feel.pieces != nullptr ? *feel.pieces : none;
    const std::vector<PlacedText> placed = place_ui_texts(ui, text, feel);
    for (std::size_t k = 0; k < ui.size(); ++k) {
        const UiItem& item = ui[k];
        switch (item.kind) {
        case UiKind::Fill:
            if (item.object != nullptr && item.object == pieces.verdict_badge) {
                draw_badge(r, item.rect, item.color);
            } else {
                fill(r, item.rect, item.color);
            }
            break;
        case UiKind::Picture: {
            if (item.sprite != nullptr &&
                (item.sprite.get() == pieces.tick || item.sprite.get() == pieces.cross)) {
                draw_mark(r, item.rect, item.sprite.get() == pieces.tick, ink_of(*item.sprite, item.color));
                break;
            }
            const SpriteCache::Entry* e = sprites.get(item.sprite);
            if (e == nullptr) {
                break;
            }
            // Character cells are about twice as tall as they are wide.
            const float aspect = static_cast<float>(e->columns) / (2.0f * static_cast<float>(e->rows));
            float w = item.rect.width, h = w / aspect;
            if (h > item.rect.height) {
                h = item.rect.height;
                w = h * aspect;
            }
            const SDL_FRect dst{item.rect.x + (item.rect.width - w) / 2,
                                item.rect.y + (item.rect.height - h) / 2, w, h};
            // The texture has a dark outline of half a cell around the picture, so it reads on
            // any background (a badge's mark is drawn in the badge's own colour): one texel
            // beyond the cells on every side.
            const float tx = w / static_cast<float>(e->columns * kTexelsAcross);
            const float ty = h / static_cast<float>(e->rows * kTexelsAcross * 2);
            const SDL_FRect outlined{dst.x - tx, dst.y - ty, dst.w + 2 * tx, dst.h + 2 * ty};
            r.texture_mods(e->texture, item.color);
            r.copy(e->texture, outlined);
            break;
        }
        case UiKind::Text:
            if (item.object != nullptr && item.object == pieces.score_label) {
                draw_score(r, text, item, feel.score, share_of(item, feel), placed[k].size);
            } else {
                draw_placed(r, placed[k], {255, 255, 255, 255}, true);
            }
            break;
        case UiKind::Button: {
            const bool held = marks.held == &item;
            const bool hovered = marks.hovered == &item;
            const Color face = held      ? Color{214, 140, 40, 255}
                               : hovered ? Color{255, 205, 100, 255}
                                         : Color{246, 178, 64, 255};
            fill(r, {item.rect.x + 3, item.rect.y + 4, item.rect.width, item.rect.height},
                 {40, 20, 10, 140});
            fill(r, item.rect, face);
            outline(r, item.rect, {70, 35, 20, 255}, 2);
            if (marks.focused == &item) {
                outline(r, {item.rect.x - 3, item.rect.y - 3, item.rect.width + 6, item.rect.height + 6},
                        {255, 255, 255, 255}, 3);
            }
            draw_placed(r, placed[k], {45, 25, 15, 255}, false);
            break;
        }
        }
    }
}

void draw_overlays(Canvas r, const Viewport& v, const Overlays& overlays, double now,
                   TextCache& text) {
    const auto at = [&](float x, float y, float w, float h) {
        const Point2 a = canvas_to_pixels(v, {x, y});
        const Point2 b = canvas_to_pixels(v, {x + w, y + h});
        return PixelRect{a.x, a.y, b.x - a.x, b.y - a.y};
    };
    if (overlays.share_showing(now)) {
        const PixelRect panel = at(220, 640, 560, 300);
        fill(r, {panel.x + 5, panel.y + 6, panel.width, panel.height}, {0, 0, 0, 120});
        fill(r, panel, {250, 248, 240, 250});
        outline(r, panel, {90, 90, 110, 255}, 2);
        label(r, text, "Share: " + overlays.share_subject(), at(240, 650, 520, 60), {40, 40, 60, 255},
              false);
        label(r, text, overlays.share_text(), at(240, 715, 520, 150), {60, 60, 80, 255}, false, 0.3f);
        label(r, text, "Copied to the clipboard - click to close", at(240, 870, 520, 50),
              {110, 110, 130, 255}, false);
    }
    if (overlays.interstitial_showing(now)) {
        fill(r, {v.x, v.y, v.width, v.height}, {18, 18, 28, 250});
        fill(r, at(150, 250, 700, 420), {245, 215, 70, 255});
        label(r, text, "TEST AD", at(180, 300, 640, 200), {30, 30, 40, 255}, false);
        label(r, text, "An interstitial would show here", at(180, 500, 640, 70),
              {60, 50, 30, 255}, false);
        char left[48];
        std::snprintf(left, sizeof left, "closes in %.1f s", overlays.interstitial_left(now));
        label(r, text, left, at(180, 580, 640, 60), {60, 50, 30, 255}, false);
    }
}

void draw_answer_pop(Canvas r, const Viewport& v, const app::Answered& given,
                     const AnswerPop& pop, TextCache& text) {
    if (!pop.on) {
        return;
    }
    // Where the bubble stood when it was tapped, else the middle of the picture.
    SDL_FPoint c{v.x + v.width / 2, v.y + v.height * 0.45f};
    float radius = kPopRadius * v.height;
    if (given.where) {
        const Point2 at = canvas_to_pixels(
            v, {given.where->x + given.where->width / 2, given.where->y + given.where->height / 2});
        c = {at.x, at.y};
        radius = given.where->height / 2 / platform::kCanvasSize * v.height;
    }
    // Never so large on a narrow picture that the answer spills off it, and the swollen
    // bubble with its badge kept on the picture.
    radius = std::min(radius, kPopLargest * std::min(v.width, v.height));
    const float keep = 1.5f * radius;
    if (v.width > 2 * keep && v.height > 2 * keep) {
        c.x = std::clamp(c.x, v.x + keep, v.x + v.width - keep);
        c.y = std::clamp(c.y, v.y + keep, v.y + v.height - keep);
    }
    const Color colour = bubble_colour(given.colour);
    const Color verdict = given.right ? game::kRightColor : game::kWrongColor;
    const auto faded = [](Color k, float alpha) {
        return Color{k.r, k.g, k.b, static_cast<std::uint8_t>(std::lround(255.0f * std::clamp(alpha, 0.0f, 1.0f)))};
    };
    if (pop.alpha > 0) { // a still pop has neither
        stroke_ring(r, c, pop.ring * radius, pop.ring_width * radius, faded(verdict, pop.alpha * 0.85f));
        for (int i = 0; i < kSparks; ++i) {
            // Evenly round, each a little further or nearer, so the burst is not a stiff wheel.
            const float a = 2 * kPi * static_cast<float>(i) / kSparks + 0.3f;
            const float reach = pop.sparks * radius * (i % 2 == 0 ? 1.0f : 0.8f);
            fill_disc(r, {c.x + reach * std::cos(a), c.y + reach * std::sin(a)},
                      pop.spark_size * radius, faded(colour, pop.alpha));
        }
    }
    const float disc = pop.disc * radius;
    fill_disc(r, c, disc, faded(colour, pop.disc_alpha));
    const float side = 1.3f * disc; // the answer's box, inside the disc
    const std::uint8_t ink_alpha = static_cast<std::uint8_t>(std::lround(255.0f * pop.disc_alpha));
    label(r, text, given.answer, {c.x - side / 2, c.y - side / 2.6f, side, side / 1.3f},
          {kAnswerInk.r, kAnswerInk.g, kAnswerInk.b, ink_alpha}, false, 0.7f);
    // Its verdict on its rim, as the badge says it.
    const float badge = 0.8f * disc;
    const PixelRect mark{c.x + 0.45f * disc, c.y - 1.05f * disc, badge, badge};
    draw_badge(r, mark, faded(verdict, pop.disc_alpha));
    draw_mark(r, {mark.x + 0.12f * badge, mark.y + 0.12f * badge, 0.76f * badge, 0.76f * badge},
              given.right, faded(game::kMarkInk, pop.disc_alpha));
}

void draw_scare_light(Canvas r, const Viewport& v, const ScareLook& look) {
    if (look.dim > 0) {
        r.blend(SDL_BLENDMODE_BLEND);
        r.draw_color({0, 0, 0, static_cast<Uint8>(look.dim * 255)});
        r.fill({v.x, v.y, v.width, v.height});
    }
    if (look.flash > 0) {
        r.blend(SDL_BLENDMODE_BLEND);
        r.draw_color({kScareFlash.r, kScareFlash.g, kScareFlash.b, static_cast<Uint8>(look.flash * 255)});
        r.fill({v.x, v.y, v.width, v.height});
    }
}

std::vector<int> layer_text_sizes(const std::vector<LayerBox>& boxes, TextCache& text) {
    // The font's largest size not above each step of the scale, then the smallest any box of
    // that step needs: the step's texts all come out at one size.
    std::map<float, int> step_size;
    for (const LayerBox& b : boxes) {
        if (b.kind != LayerBox::Kind::Text || b.size <= 0 || b.text.empty()) {
            continue;
        }
        int largest = kSizes.front();
        for (const int s : kSizes) {
            if (static_cast<float>(s) <= b.size) {
                largest = s;
            }
        }
        const int fits = text.fit(b.text, b.rect.width, b.rect.height, kLayerShare).size;
        auto [it, fresh] = step_size.try_emplace(b.size, largest);
        it->second = std::min(it->second, fits);
    }
    std::vector<int> out;
    out.reserve(boxes.size());
    for (const LayerBox& b : boxes) {
        const auto it = b.kind == LayerBox::Kind::Text ? step_size.find(b.size) : step_size.end();
        out.push_back(it != step_size.end() ? it->second : 0);
    }
    return out;
}

void draw_round_layer(Canvas r, const std::vector<LayerBox>& boxes, TextCache& text) {
    r.blend(SDL_BLENDMODE_BLEND);
    const std::vector<int> sizes = layer_text_sizes(boxes, text);
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        const LayerBox& b = boxes[k];
        switch (b.kind) {
        case LayerBox::Kind::Fill: fill(r, b.rect, b.color); break;
        case LayerBox::Kind::Outline: outline(r, b.rect, b.color, b.width); break;
        case LayerBox::Kind::Text:
            label(r, text, b.text, b.rect, b.color, false, kLayerShare, b.left, sizes[k]);
            break;
        }
    }
}

// Copies the renderer's whole output into a surface and writes it as a BMP. Returns SDL's message
// on failure and an empty string on success. It should run before the frame is presented, as SDL
// does not promise the back buffer's content after that.
std::string save_screenshot(SDL_Renderer* r, const std::string& path) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(r, &w, &h) != 0) {
        return SDL_GetError();
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (s == nullptr) {
        return SDL_GetError();
    }
    std::string error;
    // A failed read skips the save, so the message is that of the step that failed; it is copied
    // into the string before the surface is freed.
    if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) != 0 ||
        SDL_SaveBMP(s, path.c_str()) != 0) {
        error = SDL_GetError();
    }
    SDL_FreeSurface(s);
    return error;
}

} // namespace window
