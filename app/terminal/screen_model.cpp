#include "app/terminal/screen_model.hpp"

#include "app/terminal/poses.hpp"
#include "app/terminal/scene_reading.hpp"
#include "platform/game_object.hpp"
#include "platform/ui.hpp"
#include "platform/ui_visibility.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

namespace terminal {

namespace {

using platform::GameObject;

// Sections: styles · layout · canvas · stage · bars · overlays · render.

using platform::kCanvasSize;
/// A picture covering this share of the canvas each way is drawn full screen.
constexpr float kFullScreenShare = 0.8f;
/// A text at least this tall in the canvas is a title.
constexpr float kTitleHeight = 100.0f; // canvas units
/// A label outside any panel may take up to this many rows about its box before it widens.
constexpr int kTallestLabel = 4;
/// A picture drawn smaller than this scale, or in fewer rows, is shown by a symbol instead.
constexpr float kSmallestArtScale = 0.35f;
constexpr int kSmallestArtRows = 4;
/// The teacher's figure is left out below this scale.
constexpr float kSmallestFigureScale = 0.6f;
/// Terminal cells are about twice as tall as wide.
constexpr float kCellAspect = 2.0f;
/// Seconds the score stands out after a right answer raised it.
constexpr double kScoreBump = 0.8;
constexpr const char* kTitle = "GREMBLE QUILLON SCARY SCHOOL";
/// The keys line, in reading order, each with how soon a narrow terminal drops it (higher
/// goes first); "q quit" always stays, last on the line.
struct KeyHint {
    std::string text;
    int drop = 0;
};
const std::array<KeyHint, 4>& key_hints() {
    static const std::array<KeyHint, 4> kKeys{{{"↑↓←→ move", 4},
                                               {"Enter press", 3},
                                               {"1–5 answer", 1},
                                               {"p/Esc pause", 2}}};
    return kKeys;
}
constexpr const char* kQuitKey = "q quit";

// The school the main menu looks at, under its night sky.
constexpr std::array<const char*, 5> kSchoolArt{{
    "        *            ▲           *",
    "   ___________|[]|__/ \\__|[]|___________",
    "  |  ▪  ▪  ▪  |   | ▪ |   |  ▪  ▪  ▪  |",
    "  |  ▪  ▪  ▪  |   |▐█▌|   |  ▪  ▪  ▪  |",
    "__|___________|___|▐█▌|___|___________|__",
}};

// ---------------------------------------------------------------------------------------------
// [SECTION] styles
// ---------------------------------------------------------------------------------------------

struct Styles {
    bool color = true;
    Style header, header_view, text, title, button, focus, frame, rule, stage, bubble_key, bubble,
        keys, music, prompt, picture, warning, right, wrong, faded, review, score_bump;
    // draw_captions casts a Fade to an index into this array, so the entries must follow the order
    // of that enum's values.
    std::array<Style, 3> caption; // by Fade

    // Without colour both colours fall back to the terminal's default and only the attributes
    // remain, so styles that must still differ then need different attributes.
    Style colour(Colour fg, Colour bg = Colour::Default, std::uint8_t attrs = kPlain) const {
        return color ? Style{fg, bg, attrs} : Style{Colour::Default, Colour::Default, attrs};
    }
};

Styles styles_for(bool color) {
    Styles s;
    s.color = color;
    s.header = s.colour(Colour::White, Colour::Blue, color ? kBold : kReverse | kBold);
    s.header_view = s.colour(Colour::Yellow, Colour::Blue, color ? kBold : kReverse | kBold);
    s.text = s.colour(Colour::Default);
    s.title = s.colour(Colour::Red, Colour::Default, kBold);
    s.button = s.colour(Colour::Cyan, Colour::Default, kBold);
    s.focus = s.colour(Colour::Black, Colour::Cyan, color ? kBold : kReverse | kBold);
    s.frame = s.colour(Colour::Blue);
    s.rule = s.colour(Colour::Default, Colour::Default, kDim);
    s.stage = s.colour(Colour::Default);
    s.bubble_key = s.colour(Colour::Yellow, Colour::Default, kBold);
    s.bubble = s.colour(Colour::White, Colour::Default, kBold);
    s.keys = s.colour(Colour::Default, Colour::Default, kDim);
    s.music = s.colour(Colour::Magenta);
    s.prompt = s.colour(Colour::White, Colour::Red, color ? kBold : kReverse | kBold);
    s.picture = s.colour(Colour::White, Colour::Black);
    s.warning = s.colour(Colour::Yellow, Colour::Default, kBold);
    // The hint's right answer stands out even without colour; the others step back.
    s.right = s.colour(Colour::Green, Colour::Default, color ? kBold : kReverse | kBold);
    s.wrong = s.colour(Colour::Red, Colour::Default, kBold);
    s.faded = s.colour(Colour::Default, Colour::Default, kDim);
    s.review = s.colour(Colour::White, Colour::Blue, color ? kPlain : kReverse);
    s.score_bump = s.colour(Colour::Black, Colour::Yellow, color ? kBold : kReverse | kBold);
    s.caption = {s.colour(Colour::Yellow, Colour::Default, kBold), s.colour(Colour::Yellow),
                 s.colour(Colour::Default, Colour::Default, kDim)};
    return s;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] layout
// ---------------------------------------------------------------------------------------------

struct Layout {
    int cols = 0;
    // Row 0 belongs to the header, so the canvas starts one row below it.
    int canvas_top = 1;
    int canvas_rows = 0;
    int stage_top = -1; ///< -1: no stage
    int captions_row = 0;
    int keys_row = 0;
};

/// Rows of the stage, its rule included: a view close on what happens (a reaction, the throw)
/// takes half the screen, where the canvas holds little more than the score and a button.
int stage_rows_for(ViewKind kind, int rows) {
    if (kind == ViewKind::Reaction || kind == ViewKind::Throw) {
        return std::max(kStageRows, (rows - 3) / 2 + 1);
    }
    return kStageRows;
}

Layout layout_for(int cols, int rows, int stage_rows) {
    Layout l;
    l.cols = cols;
    l.keys_row = rows - 1;
    l.captions_row = rows - 2;
    const bool stage = stage_rows > 0;
    const int bottom = rows - 2 - stage_rows; // first row below the canvas
    l.stage_top = stage ? bottom : -1;
    l.canvas_rows = bottom - l.canvas_top;
    return l;
}

struct Box {
    int x = 0, y = 0, w = 1, h = 1;
};

int cell_of(float units, int cells) {
    return static_cast<int>(std::lround(units * static_cast<float>(cells) / kCanvasSize));
}

/// A rectangle placed on the canvas (at its panels' scale), in cells of the canvas.
Box to_cells(platform::UiRect r, const Layout& l) {
    const int cx0 = cell_of(r.x, l.cols);
    const int cx1 = cell_of(r.x + r.width, l.cols);
    const int cy0 = std::clamp(cell_of(r.y, l.canvas_rows), 0, l.canvas_rows - 1);
    const int cy1 = std::clamp(cell_of(r.y + r.height, l.canvas_rows), cy0 + 1, l.canvas_rows);
    return {cx0, l.canvas_top + cy0, std::max(1, cx1 - cx0), cy1 - cy0};
}

/// Greedy word wrap to `width` columns; "\n" breaks a line.
std::vector<std::string> wrap(const std::string& text, int width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The test includes the end itself, so an empty text gives one empty line and a trailing line
    // break gives an empty last line.
    while (start <= text.size()) {
        const std::size_t nl = text.find('\n', start);
        const std::string para = text.substr(start, nl == std::string::npos ? nl : nl - start);
        std::string line;
        std::size_t k = 0;
        while (k < para.size()) {
            const std::size_t sp = para.find(' ', k);
            const std::string word = para.substr(k, sp == std::string::npos ? sp : sp - k);
            k = sp == std::string::npos ? para.size() : sp + 1;
            // An empty word comes from a space at the start or from spaces in a row, which
            // therefore collapse into one.
            if (word.empty()) {
                continue;
            }
            const std::string joined = line.empty() ? word : line + " " + word;
            // The first word of a line is accepted whatever its width and cut by fit_text;
            // otherwise a word too long for the box would leave an empty line before it. At width
            // 10, "the red ball" becomes "the red" and "ball".
            if (text_columns(joined) <= width || line.empty()) {
                line = fit_text(joined, width);
            } else {
                lines.push_back(line);
                line = fit_text(word, width);
            }
        }
        lines.push_back(line);
        if (nl == std::string::npos) {
            break;
        }
        start = nl + 1;
    }
    return lines;
}

int widest(const std::string& text) {
    int w = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        // With no further line break, nl - start is a huge count, which substr cuts to the end of
        // the text.
        w = std::max(w, text_columns(std::string_view(text).substr(start, nl - start)));
        if (nl == std::string::npos) {
            return w;
        }
        start = nl + 1;
    }
}

/// Widens a box to `width` columns about its centre, inside a grid `cols` wide.
Box widened(Box b, int width, int cols) {
    if (width <= b.w) {
        return b;
    }
    width = std::min(width, cols);
    const int x = std::clamp(b.x + b.w / 2 - width / 2, 0, cols - width);
    return {x, b.y, width, b.h};
}

/// Columns of a text box that its lines may take.
int inner(const Box& box) { return std::max(1, box.w - 2); }

/// The lines `text` is written in inside `b` (widened when they do not fit it) on a grid
/// `cols` wide: each line has a blank column either side, and those stay inside the box, so a
/// text that fills its panel does not write over the panel's frame.
std::vector<std::string> wrapped_in(const std::string& text, Box& b, int cols) {
    std::vector<std::string> lines = wrap(text, inner(b));
    if (lines.size() > static_cast<std::size_t>(b.h)) {
        // A panel scaled down leaves its labels no room: let them out sideways.
        b = widened(b, std::min(widest(text) + 2, cols), cols);
        lines = wrap(text, inner(b));
    }
    return lines;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] canvas
// ---------------------------------------------------------------------------------------------

struct Picture {
    // Shares ownership, so the sprite lives on between the walk that finds it and the moment
    // render paints it.
    std::shared_ptr<const platform::Sprite> sprite;
};

/// The art of a sprite as one glyph per cell.
std::vector<std::vector<std::string>> art_cells(const platform::Sprite& s) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : s.art) {
        std::vector<std::string> row;
        for (const Glyph& g : split_glyphs(line)) {
            row.emplace_back(g.bytes);
        }
        rows.push_back(std::move(row));
    }
    // Without the blank margins about it, so that a shrunk picture keeps its outline.
    const auto blank = [](const std::vector<std::string>& row) {
        return std::all_of(row.begin(), row.end(), [](const std::string& c) { return c == " "; });
    };
    while (!rows.empty() && blank(rows.back())) {
        rows.pop_back();
    }
    while (!rows.empty() && blank(rows.front())) {
        rows.erase(rows.begin());
    }
    std::size_t margin = std::string::npos;
    for (auto& row : rows) {
        while (!row.empty() && row.back() == " ") {
            row.pop_back();
        }
        std::size_t lead = 0;
        while (lead < row.size() && row[lead] == " ") {
            ++lead;
        }
        if (lead < row.size()) {
            margin = std::min(margin, lead);
        }
    }
    for (auto& row : rows) {
        row.erase(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(std::min(margin, row.size())));
    }
    return rows;
}

/// Width (the longest row) and height of a sprite's art, in cells.
std::pair<int, int> art_size(const std::vector<std::vector<std::string>>& cells) {
    // Rows may differ in length; draw_art treats the missing end of a short one as blank.
    int width = 0;
    for (const auto& row : cells) {
        width = std::max(width, static_cast<int>(row.size()));
    }
    return {width, static_cast<int>(cells.size())};
}

// Stands in for art that draw_sprite finds too small to show; a sprite without a sign of its own
// is written as its name in brackets.
std::string symbol_of(const platform::Sprite& s) {
    if (s.name == "tick") {
        return "✓";
    }
    if (s.name == "cross") {
        return "✗";
    }
    return "[" + s.name + "]";
}

/// Whether a right answer raised the score a moment ago: the score stands out a little while.
bool score_just_rose(const app::FrameModel& model) {
    const std::optional<app::Answered>& a = model.moments.answered;
    return a && a->right && model.time - a->at < kScoreBump;
}

class Painter {
public:
    Painter(Grid& g, const Styles& st, const Layout& l, const ScreenState& s)
        : g_(g), st_(st), l_(l), s_(s),
          taken_(static_cast<std::size_t>(g.cols()) * static_cast<std::size_t>(g.rows()), 0) {}

    /// The model's UI, in its drawing order.
    void canvas(const app::FrameModel& model) {
        const std::vector<platform::UiPiece>& ui = model.ui();
        const std::size_t cover = dimming_panel(ui);
        for (std::size_t k = 0; k < ui.size(); ++k) {
            const platform::UiPiece& piece = ui[k];
            const Box b = to_cells(piece.rect, l_);
            if (k == cover) {
                open_dialog(ui, k);
                continue;
            }
            if (const platform::UIImage* image = piece.image()) {
                draw_image(*image, piece.rect, b);
            } else if (const platform::UIText* text = piece.text()) {
                Style style = text->rect().height >= kTitleHeight ? st_.title : st_.text;
                if (piece.object != nullptr && piece.object == model.pieces.score_label &&
                    score_just_rose(model)) {
                    style = st_.score_bump;
                }
                draw_text(text->text(), b, style);
            } else if (const platform::Button* button = piece.button()) {
                draw_button(*piece.object, *button, b);
            }
        }
    }

    /// A label of the game's own drawn where `rect` lies on a panel at `scale`.
    void label(const std::string& text, platform::UiRect rect, float scale) {
        const platform::UiRect placed{
            platform::kPanelPivotX + (rect.x - platform::kPanelPivotX) * scale,
            platform::kPanelPivotY + (rect.y - platform::kPanelPivotY) * scale, rect.width * scale,
            rect.height * scale};
        draw_text(text, to_cells(placed, l_), st_.text);
    }

    const std::vector<Picture>& full_screen() const { return full_screen_; }
    /// The colour of a panel that covers the canvas, if one is on show.
    std::optional<Colour> backdrop() const { return backdrop_; }

    /// Draws `sprite` to fill the area, scaled up or down, centred.
    void picture(const platform::Sprite& sprite, Box area, bool keep_bg) {
        const auto cells = art_cells(sprite);
        const auto [art_w, art_h] = art_size(cells);
        if (art_w == 0 || art_h == 0) {
            return;
        }
        // The smaller ratio keeps the proportions and fits both ways. There is no cap at 1, so
        // small art is enlarged, unlike in draw_sprite.
        float scale = std::min(static_cast<float>(area.w) / static_cast<float>(art_w),
                               static_cast<float>(area.h) / static_cast<float>(art_h));
        draw_art(sprite, cells, art_w, art_h, scale, area, keep_bg);
    }

    /// Draws `sprite` in the area at its own size, twice it where there is the room, or
    /// shrunk to fit; not at all when shrinking would leave too little of it.
    void figure(const platform::Sprite& sprite, Box area) {
        const auto cells = art_cells(sprite);
        const auto [art_w, art_h] = art_size(cells);
        if (art_w == 0 || art_h == 0) {
            return;
        }
        const float fit = std::min(static_cast<float>(area.w) / static_cast<float>(art_w),
                                   static_cast<float>(area.h) / static_cast<float>(art_h));
        const float scale = fit >= 2.0f ? 2.0f : fit >= 1.0f ? 1.0f : fit;
        if (scale < kSmallestFigureScale) {
            return;
        }
        draw_art(sprite, cells, art_w, art_h, scale, area, true);
    }

private:
    /// The last panel that dims the whole screen under its own labels and buttons (the pause
    /// panel), or ui.size() for none.
    static std::size_t dimming_panel(const std::vector<platform::UiPiece>& ui) {
        for (std::size_t k = ui.size(); k-- > 0;) {
            const platform::UIImage* image = ui[k].image();
            if (image != nullptr && !image->sprite() && image->color().a > 0 &&
                image->color().a < 255 && ui[k].rect.width >= kCanvasSize * kFullScreenShare &&
                ui[k].rect.height >= kCanvasSize * kFullScreenShare) {
                return k;
            }
        }
        return ui.size();
    }

    static bool under(const GameObject* o, const GameObject* panel) {
        for (; o != nullptr; o = o->parent()) {
            if (o == panel) {
                return true;
            }
        }
        return false;
    }

    /// A panel that dims the screen is a box of its own over what was drawn: the screen goes
    /// dark around it, and its labels and buttons stand in a cleared, framed box, never among
    /// the ones it covers.
    void open_dialog(const std::vector<platform::UiPiece>& ui, std::size_t cover) {
        if (st_.color) {
            g_.tint(0, l_.canvas_top, g_.cols(), l_.canvas_rows, Colour::Black);
        }
        std::optional<Box> box;
        for (std::size_t k = cover + 1; k < ui.size(); ++k) {
            if (!under(ui[k].object, ui[cover].object) || ui[k].image() != nullptr) {
                continue;
            }
            const Box b = to_cells(ui[k].rect, l_);
            if (!box) {
                box = b;
                continue;
            }
            const int x1 = std::max(box->x + box->w, b.x + b.w);
            const int y1 = std::max(box->y + box->h, b.y + b.h);
            box->x = std::min(box->x, b.x);
            box->y = std::min(box->y, b.y);
            box->w = x1 - box->x;
            box->h = y1 - box->y;
        }
        std::fill(taken_.begin(), taken_.end(), 0);
        frames_.clear();
        if (!box) {
            return;
        }
        // A blank row and two blank columns about what it holds, inside the canvas.
        Box f{box->x - 3, box->y - 2, box->w + 6, box->h + 4};
        f.x = std::max(0, f.x);
        f.w = std::min(f.w, g_.cols() - f.x);
        f.y = std::max(l_.canvas_top, f.y);
        f.h = std::min(f.h, l_.canvas_top + l_.canvas_rows - f.y);
        g_.fill(f.x, f.y, f.w, f.h, st_.text);
        frame(f, st_.frame);
        frames_.push_back(f);
    }

    /// The innermost frame drawn about a cell, if any.
    std::optional<Box> frame_about(int x, int y) const {
        for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
            if (x >= it->x && x < it->x + it->w && y >= it->y && y < it->y + it->h) {
                return *it;
            }
        }
        return std::nullopt;
    }

    void draw_text(const std::string& text, Box b, Style style) {
        if (text.empty()) {
            return;
        }
        // Each line is written with a blank column either side, and those stay inside the
        // box: a text that fills its panel must not write over the panel's frame.
        std::vector<std::string> lines = wrap(text, inner(b));
        if (lines.size() > static_cast<std::size_t>(b.h) &&
            lines.size() <= static_cast<std::size_t>(kTallestLabel) &&
            !frame_about(b.x + b.w / 2, b.y + b.h / 2)) {
            // A few lines more than the box is tall stay in their column, over the rows about
            // it, so the label keeps to what it names; in a panel's frame they go sideways.
            const int h = static_cast<int>(lines.size());
            b = {b.x, b.y + b.h / 2 - h / 2, b.w, h};
        }
        if (lines.size() > static_cast<std::size_t>(b.h)) {
            // A panel scaled down leaves its labels no room: let them out sideways.
            b = widened(b, std::min(widest(text) + 2, g_.cols()), g_.cols());
            lines = wrap(text, inner(b));
        }
        const auto room = static_cast<std::size_t>(b.h);
        if (lines.size() > room) {
            lines.resize(room);
            lines.back() = fit_text(lines.back() + " …", inner(b));
        }
        std::vector<Span> spans;
        for (const std::string& line : lines) {
            const int w = text_columns(line);
            spans.push_back({b.x + (b.w - w) / 2 - 1, w + 2}); // a blank column either side
        }
        const int top = place(spans, b.y + (b.h - static_cast<int>(lines.size())) / 2, true);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            // A text on its own colour (the score lit up) brings it; others take the panel's.
            g_.write(spans[k].x, top + static_cast<int>(k), " " + lines[k] + " ", style, -1,
                     style.bg == Colour::Default);
        }
    }

    struct Span {
        int x = 0, w = 0;
    };

    /// The row nearest `top` where a block of lines clears every text and button already
    /// drawn (a panel scaled down squeezes its labels together); marks the block taken.
    int place(const std::vector<Span>& spans, int top, bool may_title = false) {
        constexpr std::array<int, 5> kTries{0, 1, -1, 2, -2};
        const int n = static_cast<int>(spans.size());
        // Inside the frame the block starts in, off its border, when the frame has the room; a
        // one-line label may stand in the top border as the panel's title.
        int lo = l_.canvas_top;
        int hi = l_.canvas_top + l_.canvas_rows;
        const Span& first = spans.front();
        if (const std::optional<Box> f = frame_about(first.x + first.w / 2, top);
            f && f->h - 2 >= n) {
            lo = may_title && n == 1 ? f->y : f->y + 1;
            hi = f->y + f->h - 1;
        }
        top = std::clamp(top, lo, std::max(lo, hi - n));
        int chosen = top;
        for (const int d : kTries) {
            const int y = top + d;
            if (y < lo || y + n > hi) {
                continue;
            }
            bool free = true;
            for (int k = 0; k < n && free; ++k) {
                for (int x = spans[static_cast<std::size_t>(k)].x;
                     x < spans[static_cast<std::size_t>(k)].x + spans[static_cast<std::size_t>(k)].w && free;
                     ++x) {
                    free = !taken(x, y + k);
                }
            }
            if (free) {
                chosen = y;
                break;
            }
        }
        for (int k = 0; k < n; ++k) {
            const Span& sp = spans[static_cast<std::size_t>(k)];
            for (int x = sp.x; x < sp.x + sp.w; ++x) {
                mark(x, chosen + k);
            }
        }
        return chosen;
    }

    bool taken(int x, int y) const {
        // Columns and rows off the grid count as free, and mark ignores them, so a block that
        // overhangs the edge is judged only by its visible part.
        if (x < 0 || y < 0 || x >= g_.cols() || y >= g_.rows()) {
            return false;
        }
        return taken_[static_cast<std::size_t>(y * g_.cols() + x)] != 0;
    }
    void mark(int x, int y) {
        if (x >= 0 && y >= 0 && x < g_.cols() && y < g_.rows()) {
            taken_[static_cast<std::size_t>(y * g_.cols() + x)] = 1;
        }
    }

    void draw_button(const GameObject& o, const platform::Button& button, Box placed) {
        std::string label = "[ " + button.label();
        if (button.hotkey() != 0) {
            label += " (";
            label += button.hotkey();
            label += ")";
        }
        label += " ]";
        const int w = text_columns(label);
        const Box b = widened(placed, w, g_.cols());
        const int x = b.x + (b.w - w) / 2;
        const int y = place({{x - 1, w + 2}}, b.y + (b.h - 1) / 2);
        const bool focused = s_.focus && *s_.focus == o.id();
        if (focused) {
            g_.set_cursor(x + 2, y); // on the label's first letter, past "[ "
        }
        g_.write(x - 1, y, focused ? "▶" : " ", st_.button, -1, true);
        g_.write(x, y, label, focused ? st_.focus : st_.button);
        g_.write(x + w, y, focused ? "◀" : " ", st_.button, -1, true);
    }

    void draw_image(const platform::UIImage& image, platform::UiRect r, Box b) {
        const bool covers = r.width >= kCanvasSize * kFullScreenShare &&
                            r.height >= kCanvasSize * kFullScreenShare;
        if (const auto& sprite = image.sprite()) {
            if (covers) {
                full_screen_.push_back({sprite});
                return;
            }
            draw_sprite(*sprite, b);
            return;
        }
        if (image.color().a == 0) {
            return;
        }
        if (covers) {
            backdrop_ = nearest_colour(image.color()); // a flash of colour over the whole screen
            if (st_.color) {
                g_.tint(0, l_.canvas_top, g_.cols(), l_.canvas_rows, *backdrop_);
            }
            return;
        }
        if (b.h >= 3 && b.w >= 4) {
            frame(b, st_.frame);
            frames_.push_back(b);
        } else if (st_.color) {
            g_.tint(b.x, b.y, b.w, b.h, nearest_colour(image.color()));
        }
    }

    void frame(Box b, Style style) {
        const int right = b.x + b.w - 1;
        const int bottom = b.y + b.h - 1;
        // The stroke takes several bytes in UTF-8, so the rule is built by appending strings
        // rather than by repeating one char.
        std::string rule;
        for (int k = 0; k < b.w - 2; ++k) {
            rule += "─";
        }
        g_.write(b.x, b.y, "╭" + rule + "╮", style);
        g_.write(b.x, bottom, "╰" + rule + "╯", style);
        // The first and last rows already hold the corners, so the sides run only between them.
        for (int y = b.y + 1; y < bottom; ++y) {
            g_.write(b.x, y, "│", style);
            g_.write(right, y, "│", style);
        }
    }

    void draw_sprite(const platform::Sprite& sprite, Box b) {
        if (const std::optional<Box> f = frame_about(b.x + b.w / 2, b.y + b.h / 2);
            f && f->w > 2 && f->h > 2 && b.x >= f->x && b.y >= f->y && b.x + b.w <= f->x + f->w &&
            b.y + b.h <= f->y + f->h) {
            // A picture on a framed badge stays inside the frame.
            b = {std::max(b.x, f->x + 1), std::max(b.y, f->y + 1),
                 std::min(b.x + b.w, f->x + f->w - 1) - std::max(b.x, f->x + 1),
                 std::min(b.y + b.h, f->y + f->h - 1) - std::max(b.y, f->y + 1)};
        }
        const auto cells = art_cells(sprite);
        const auto [art_w, art_h] = art_size(cells);
        if (art_w == 0 || art_h == 0) {
            return;
        }
        const float fit = std::min(static_cast<float>(b.w) / static_cast<float>(art_w),
                                   static_cast<float>(b.h) / static_cast<float>(art_h));
        if (fit < kSmallestArtScale ||
            static_cast<float>(art_h) * std::min(fit, 1.0f) < static_cast<float>(kSmallestArtRows)) {
            // Too small to draw: its symbol, on whatever colour the badge under it has.
            const std::string symbol = symbol_of(sprite);
            const int w = text_columns(symbol);
            g_.write(b.x + (b.w - w) / 2, b.y + (b.h - 1) / 2, symbol,
                     st_.colour(Colour::White, Colour::Default, kBold), -1, true);
            return;
        }
        draw_art(sprite, cells, art_w, art_h, std::min(fit, 1.0f), b, true);
    }

    void draw_art(const platform::Sprite& sprite, const std::vector<std::vector<std::string>>& cells,
                  int art_w, int art_h, float scale, Box area, bool keep_bg) {
        const int out_w = std::max(1, static_cast<int>(static_cast<float>(art_w) * scale));
        const int out_h = std::max(1, static_cast<int>(static_cast<float>(art_h) * scale));
        const int x0 = area.x + (area.w - out_w) / 2;
        const int y0 = area.y + (area.h - out_h) / 2;
        // Shrunk, the picture keeps its first and last rows and columns (its outline) and
        // takes evenly spaced ones between them.
        const auto source = [](int at, int out, int in) {
            if (out >= in || out <= 1) {
                return std::min(in - 1, at * in / std::max(out, 1));
            }
            return static_cast<int>(std::lround(static_cast<double>(at) * (in - 1) / (out - 1)));
        };
        for (int y = 0; y < out_h; ++y) {
            const auto& row = cells[static_cast<std::size_t>(source(y, out_h, art_h))];
            for (int x = 0; x < out_w; ++x) {
                const auto col = static_cast<std::size_t>(source(x, out_w, art_w));
                if (col >= row.size() || row[col] == " ") {
                    continue;
                }
                const std::string& glyph = row[col];
                Colour fg = Colour::Default;
                if (glyph.size() == 1) {
                    for (const auto& [key, colour] : sprite.palette) {
                        if (key == glyph[0]) {
                            fg = nearest_colour(colour);
                        }
                    }
                }
                const Colour under = g_.at(std::clamp(x0 + x, 0, g_.cols() - 1),
                                           std::clamp(y0 + y, 0, g_.rows() - 1)).style.bg;
                if (fg == Colour::Black && (!keep_bg || under == Colour::Default)) {
                    fg = Colour::Default; // black ink on a dark terminal would vanish
                }
                g_.write(x0 + x, y0 + y, glyph, st_.colour(fg, Colour::Default, kBold), -1, keep_bg);
            }
        }
    }

    Grid& g_;
    const Styles& st_;
    const Layout& l_;
    const ScreenState& s_;
    std::vector<Picture> full_screen_;
    std::vector<char> taken_; // cells holding a text or a button, row by row
    std::vector<Box> frames_; // the panels' frames drawn, in drawing order
    // Empty until a plain image covers the canvas; a later one replaces an earlier one.
    std::optional<Colour> backdrop_;
};

// ---------------------------------------------------------------------------------------------
// [SECTION] stage: what the camera sees
// ---------------------------------------------------------------------------------------------

struct BubbleItem {
    /// A bubble of a missed question: the right one, the one tapped, or another.
    enum class Mark : std::uint8_t { None, Right, Tapped, Other };
    std::string key;
    std::string text;
    bool focused = false;
    Mark mark = Mark::None;
    // An arrow column, the key, a space, the text and another arrow column: "[3]" with "cat" takes
    // 1 + 3 + 1 + 3 + 1 = 9. draw_stage steps by this sum, so it must match what is written there.
    int width() const { return 1 + text_columns(key) + 1 + text_columns(text) + 1; }
};

/// The bubbles in rows that fit `width`, each row centred.
std::vector<std::vector<BubbleItem>> bubble_rows(const std::vector<BubbleItem>& items, int width) {
    // draw_stage uses the same gap of 2 when it centres and places the bubbles, so the two must
    // change together.
    constexpr int kGap = 2;
    // Starts with one empty row, so that back() is valid at once. For no items that row is still
    // returned, which is why draw_stage doesn't call this without any.
    std::vector<std::vector<BubbleItem>> rows(1);
    int used = 0;
    for (const BubbleItem& item : items) {
        const int w = item.width();
        // An item wider than the row goes in alone instead of opening rows without end. With a
        // width of 30 and three items of 12, two take 26 columns and the third starts a new row.
        if (!rows.back().empty() && used + kGap + w > width) {
            rows.emplace_back();
            used = 0;
        }
        used += (rows.back().empty() ? 0 : kGap) + w;
        rows.back().push_back(item);
    }
    return rows;
}

void draw_school(Grid& g, const Styles& st, const Layout& l, int first, int room) {
    int w = 0;
    for (const char* line : kSchoolArt) {
        w = std::max(w, text_columns(line));
    }
    for (std::size_t k = 0; k < kSchoolArt.size() && static_cast<int>(k) < room; ++k) {
        g.write((l.cols - w) / 2, first + static_cast<int>(k), kSchoolArt[k],
                st.colour(Colour::Blue, Colour::Default, kBold));
    }
}

/// The bubbles on show with their keys; with none, after a miss, the hint's row: the game hides
/// the bubbles at the tap, and the row comes back from the hint, the right answer marked, until
/// the skip.
std::vector<BubbleItem> bubble_items(const SceneReading& r, const ScreenState& s,
                                     const app::Moments& moments) {
    const app::Hint* hint = moments.hint;
    std::vector<BubbleItem> items;
    for (const BubbleReading& b : r.bubbles) {
        items.push_back({"[" + std::to_string(b.key) + "]", b.text, s.focus && *s.focus == b.id});
    }
    if (hint == nullptr || !items.empty()) {
        return items;
    }
    for (std::size_t k = 0; k < hint->row.size(); ++k) {
        const int number = static_cast<int>(k) + 1;
        const int place = moments.hint_order[k];
        std::string text = hint->row[static_cast<std::size_t>(place - 1)];
        std::replace(text.begin(), text.end(), '\n', ' ');
        const BubbleItem::Mark mark = place == hint->bubble   ? BubbleItem::Mark::Right
                                      : place == hint->tapped ? BubbleItem::Mark::Tapped
                                                               : BubbleItem::Mark::Other;
        const char* sign = mark == BubbleItem::Mark::Right    ? "✓"
                           : mark == BubbleItem::Mark::Tapped ? "✗"
                                                              : "";
        items.push_back({"[" + std::to_string(number) + sign + "]", text, false, mark});
    }
    return items;
}

void draw_bubble_row(Grid& g, const Styles& st, const Layout& l, int y,
                     const std::vector<BubbleItem>& row) {
    using Mark = BubbleItem::Mark;
    int w = 0;
    for (const BubbleItem& item : row) {
        w += item.width() + (w == 0 ? 0 : 2);
    }
    int x = (l.cols - w) / 2;
    for (const BubbleItem& item : row) {
        const Style text_style = item.focused              ? st.focus
                                 : item.mark == Mark::Right  ? st.right
                                 : item.mark == Mark::Tapped ? st.wrong
                                 : item.mark == Mark::Other  ? st.faded
                                                             : st.bubble;
        const Style key_style = item.focused ? st.focus
                                : item.mark == Mark::None ? st.bubble_key
                                                          : text_style;
        g.write(x, y, item.focused ? "▶" : " ", st.button);
        if (item.focused) {
            g.set_cursor(x + 1, y); // on its key, which is read with its answer
        }
        int cx = g.write(x + 1, y, item.key, key_style);
        cx = g.write(cx, y, " ", text_style);
        cx = g.write(cx, y, item.text, text_style);
        g.write(cx, y, item.focused ? "◀" : " ", st.button);
        x += item.width() + 2;
    }
}

/// The throw camera's own picture: the panes and the ball where it sees them, in `pic`.
void draw_throw_picture(Grid& g, const Styles& st, const SceneReading& r, Box pic) {
    for (int py = pic.y; py < pic.y + pic.h; ++py) {
        g.write(pic.x - 1, py, "┆", st.rule);
    }
    for (const Marker& m : r.markers) {
        const int mx = pic.x + static_cast<int>(m.x * static_cast<float>(pic.w));
        const int my = pic.y + static_cast<int>(m.y * static_cast<float>(pic.h));
        const bool ball = m.glyph == "●";
        g.write(mx, my, m.glyph, st.colour(ball ? Colour::Red : Colour::Cyan, Colour::Default, kBold));
    }
}

/// Where the throw camera's picture goes on a stage: the right half, above its bottom row,
/// which the hint's bubbles may take.
Box throw_picture_box(const Layout& l, int stage_rows) {
    const int first = l.stage_top + 1;
    return {l.cols / 2, first, l.cols / 2 - 2, std::max(1, stage_rows - 2)};
}

/// The width over the height of the throw camera's picture, its cells being tall.
float throw_aspect(const Layout& l, int stage_rows) {
    const Box pic = throw_picture_box(l, stage_rows);
    return static_cast<float>(pic.w) / (static_cast<float>(pic.h) * kCellAspect);
}

/// Rows of the stage between its rule and the bubbles' rows.
struct StageArea {
    int first = 0;      ///< the first row under the rule
    int bubble_top = 0; ///< the first row of the bubbles, or the stage's end
};

void draw_stage_lines(Grid& g, const Styles& st, const Layout& l, const SceneReading& r,
                      Painter& painter, StageArea a) {
    const int height = a.bubble_top - a.first;
    int x = 2;
    int text_width = r.kind == ViewKind::Throw ? l.cols / 2 - 2 - x : l.cols - 2 - x;
    if (r.kind == ViewKind::Reaction && !r.teacher_pose.empty()) {
        // Close on Quillon: his figure at the left, what goes on beside him.
        const int fig_w = std::min(l.cols / 3, 40);
        painter.figure(teacher_pose(r.teacher_pose), {x, a.first, fig_w, height});
        x += fig_w + 3;
        text_width = l.cols - 2 - x;
    }
    const int n = std::min(static_cast<int>(r.lines.size()), height);
    // Beside a figure the lines stand in the middle of it, one blank row between them.
    const bool spaced = r.kind == ViewKind::Reaction && 2 * n - 1 <= height;
    const int used = spaced ? 2 * n - 1 : n;
    int y = r.kind == ViewKind::Reaction ? a.first + (height - used) / 2 : a.first;
    for (int k = 0; k < n; ++k) {
        g.write(x, y, fit_text(r.lines[static_cast<std::size_t>(k)], text_width), st.stage);
        y += spaced ? 2 : 1;
    }
}

void draw_stage(Grid& g, const Styles& st, const Layout& l, const SceneReading& r,
                const ScreenState& s, const app::Moments& moments, Painter& painter) {
    const int top = l.stage_top;
    const int stage_rows = l.captions_row - top;
    std::string rule = "── " + r.view + (r.setting.empty() ? "" : " · " + r.setting) + " ";
    for (int k = text_columns(rule); k < l.cols; ++k) {
        rule += "─";
    }
    g.write(0, top, rule, st.rule);
    const int first = top + 1;
    const int room = stage_rows - 1;
    if (r.kind == ViewKind::School) {
        draw_school(g, st, l, first, room);
        return;
    }
    // The bubbles take the bottom rows, the lines (and the throw's picture) what is left above.
    const std::vector<BubbleItem> items = bubble_items(r, s, moments);
    std::vector<std::vector<BubbleItem>> rows;
    if (!items.empty()) {
        rows = bubble_rows(items, l.cols - 2);
    }
    const int bubble_top = first + room - static_cast<int>(rows.size());
    draw_stage_lines(g, st, l, r, painter, {first, bubble_top});
    if (r.kind == ViewKind::Throw) {
        Box pic = throw_picture_box(l, stage_rows);
        pic.h = std::min(pic.h, bubble_top - pic.y); // never over a bubble
        if (pic.h > 0) {
            draw_throw_picture(g, st, r, pic);
        }
    }
    for (std::size_t k = 0; k < rows.size(); ++k) {
        draw_bubble_row(g, st, l, bubble_top + static_cast<int>(k), rows[k]);
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] bars: title, captions, keys
// ---------------------------------------------------------------------------------------------

void draw_header(Grid& g, const Styles& st, const std::string& view) {
    // The whole row is filled first, since the two texts colour only their own cells.
    g.fill(0, 0, g.cols(), 1, st.header);
    g.write(1, 0, kTitle, st.header);
    const std::string right = "◉ " + view + " ";
    // Ends at the right edge, measured in columns. It is written after the title, so on a narrow
    // screen the view wins.
    g.write(g.cols() - text_columns(right), 0, right, st.header_view);
}

void draw_captions(Grid& g, const Styles& st, int row, const app::Captions& captions, double now) {
    int x = 1;
    if (!g.cursor() && !captions.shown(now).empty()) {
        g.set_cursor(x, row); // nothing to press: what happened last is what to read
    }
    for (const app::ShownCaption& c : captions.shown(now)) {
        const int w = text_columns(c.text);
        if (x + w > g.cols() - 1) {
            break;
        }
        x = g.write(x, row, c.text, st.caption[static_cast<std::size_t>(c.fade)]) + 3;
    }
}

/// The keys that fit beside the tune, in reading order, "q quit" last.
std::string keys_line(std::vector<KeyHint> keys, int width) {
    const auto line = [&] {
        std::string out;
        for (const KeyHint& k : keys) {
            out += k.text + " · ";
        }
        return out + kQuitKey;
    };
    while (!keys.empty() && text_columns(line()) > width) {
        keys.erase(std::max_element(keys.begin(), keys.end(), [](const KeyHint& a, const KeyHint& b) {
            return a.drop < b.drop;
        }));
    }
    return fit_text(line(), width);
}

void draw_keys(Grid& g, const Styles& st, int row, const std::string& music,
               const std::vector<KeyHint>& keys) {
    const int music_w = text_columns(music);
    g.write(1, row, keys_line(keys, g.cols() - music_w - 4), st.keys);
    if (!music.empty()) {
        g.write(g.cols() - music_w - 1, row, music, st.music);
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] overlays: the round review, the record, the quit question, a terminal too small
// ---------------------------------------------------------------------------------------------

std::string seconds_text(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f s", seconds);
    return buf;
}

/// Lines of `text` wrapped to `width`, at most `most` of them (the last cut with "…").
std::vector<std::string> cell_lines(std::string text, int width, int most) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::vector<std::string> lines = wrap(text, width);
    if (static_cast<int>(lines.size()) > most) {
        lines.resize(static_cast<std::size_t>(most));
        lines.back() = fit_text(lines.back() + " …", width);
    }
    return lines;
}

/// The seven questions of the round over the end panel: the number and ✓ or ✗, the question,
/// the player's answer, the right one and the seconds taken, each in its own column with room
/// between them; a long question runs on over the next lines of its column.
void draw_review(Grid& g, const Styles& st, const app::RoundReview& review, int captions_row) {
    constexpr int kNumberW = 5;
    constexpr int kTimeW = 6;
    constexpr int kGap = 2;
    constexpr int kFixedRows = 6; // the blank rows about it, the title, a blank, the heads, back
    const int w = std::min(g.cols(), 110);
    const int x = (g.cols() - w) / 2;
    const int inner = w - 4;
    const int rest = inner - kNumberW - kTimeW - 3 * kGap;
    const int question_w = rest / 2;
    const int answer_w = (rest - question_w) / 2;
    const int room = g.rows() - 3 - kFixedRows; // between the title bar and the captions
    const int rows = std::max(1, static_cast<int>(review.rows.size()));
    // Every row gets its lines if they all fit; else each row as many as its share.
    struct Cells {
        std::vector<std::string> question, given, right;
        std::string note; ///< a teacher's note, on a line of its own under the row
        int columns_height() const {
            return static_cast<int>(std::max({question.size(), given.size(), right.size()}));
        }
        int height() const { return columns_height() + (note.empty() ? 0 : 1); }
    };
    const auto cells_of = [&](const app::ReviewRow& row, int most) {
        std::string note = row.note;
        std::replace(note.begin(), note.end(), '\n', ' ');
        return Cells{cell_lines(row.question, question_w, most), cell_lines(row.given, answer_w, most),
                     cell_lines(row.right, answer_w, most), std::move(note)};
    };
    std::vector<Cells> cells;
    int lines = 0;
    for (const app::ReviewRow& row : review.rows) {
        cells.push_back(cells_of(row, room));
        lines += cells.back().height();
    }
    if (lines > room) {
        cells.clear();
        lines = 0;
        for (const app::ReviewRow& row : review.rows) {
            cells.push_back(cells_of(row, std::max(1, room / rows)));
            lines += cells.back().height();
        }
    }
    const int h = lines + kFixedRows;
    const int y = std::max(1, 1 + (g.rows() - 3 - h) / 2);
    if (4 * h >= 3 * (captions_row - 1)) {
        // Nearly as tall as the screen: it is the screen, nothing of the panels peeks about it.
        g.fill(0, 1, g.cols(), captions_row - 1, st.text);
    }
    g.fill(x, y, w, h, st.review);
    const std::string title =
        "Round review · " + app::review_title(review) +
        " · " + std::to_string(review.score()) + " of " + std::to_string(review.rows.size()) +
        " right · " + (review.won() ? "won" : "game over");
    const std::string shown_title = fit_text(title, inner);
    g.write(x + (w - text_columns(shown_title)) / 2, y + 1, shown_title, st.review);
    g.set_cursor(x + (w - text_columns(shown_title)) / 2, y + 1); // read from its title down
    const int qx = x + 2 + kNumberW;
    const int gx = qx + question_w + kGap;
    const int rx = gx + answer_w + kGap;
    const int tx = rx + answer_w + kGap;
    const Style head = st.colour(Colour::Yellow, Colour::Blue, kBold);
    g.write(qx, y + 3, fit_text("Question", question_w), head);
    g.write(gx, y + 3, fit_text("Your answer", answer_w), head);
    g.write(rx, y + 3, fit_text("Right answer", answer_w), head);
    g.write(tx, y + 3, fit_text("Time", kTimeW), head);
    int row_y = y + 4;
    for (std::size_t k = 0; k < review.rows.size() && k < cells.size(); ++k) {
        const app::ReviewRow& row = review.rows[k];
        const Cells& c = cells[k];
        const std::string number = std::to_string(row.number);
        g.write(x + 2, row_y, number, st.review);
        g.write(x + 2 + text_columns(number) + 1, row_y, row.correct ? "✓" : "✗",
                st.colour(row.correct ? Colour::Green : Colour::Red, Colour::Blue, kBold));
        const auto column = [&](int cx, const std::vector<std::string>& text, int width) {
            for (std::size_t j = 0; j < text.size(); ++j) {
                g.write(cx, row_y + static_cast<int>(j), fit_text(text[j], width), st.review);
            }
        };
        column(qx, c.question, question_w);
        column(gx, c.given, answer_w);
        column(rx, c.right, answer_w);
        g.write(tx, row_y, fit_text(seconds_text(row.seconds), kTimeW), st.review);
        if (!c.note.empty()) {
            // A teacher's note, under its question.
            g.write(qx, row_y + c.columns_height(), fit_text("↳ " + c.note, x + w - 2 - qx),
                    st.review);
        }
        row_y += c.height();
    }
    const std::string back = "Esc back to the end panel";
    g.write(x + (w - text_columns(back)) / 2, y + h - 2, back, st.review);
}

/// The record on the main menu, one line per quiz, ending just above `bottom`.
void draw_record(Grid& g, const Styles& st, int bottom, const std::vector<std::string>& lines) {
    // `bottom` itself is left free: two lines above a bottom of 20 take rows 18 and 19.
    int y = bottom - static_cast<int>(lines.size());
    for (const std::string& line : lines) {
        const std::string shown = fit_text(line, g.cols() - 2);
        g.write((g.cols() - text_columns(shown)) / 2, y++, shown, st.keys);
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] overlays: the quit question, a terminal too small
// ---------------------------------------------------------------------------------------------

void draw_quit_question(Grid& g, const Styles& st) {
    const std::array<std::string, 4> lines{"", "Quit Gremble Quillon Scary School?", "",
                                           "y  quit        n  keep playing"};
    const int w = 44;
    const int h = static_cast<int>(lines.size()) + 1;
    const int x = (g.cols() - w) / 2;
    const int y = (g.rows() - h) / 2;
    g.fill(x, y, w, h, st.prompt);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const int lw = text_columns(lines[k]);
        g.write(x + (w - lw) / 2, y + static_cast<int>(k), lines[k], st.prompt);
    }
    g.set_cursor(x + (w - text_columns(lines[1])) / 2, y + 1); // on the question
}

Grid too_small(int cols, int rows, const Styles& st, bool asking_to_quit) {
    Grid g(cols, rows);
    const std::array<std::string, 4> lines{
        "Gremble Quillon Scary School needs a terminal of at least " + std::to_string(kMinCols) +
            "×" + std::to_string(kMinRows) + ".",
        "This one is " + std::to_string(cols) + "×" + std::to_string(rows) + ".",
        "Make the window larger, or the font smaller; q quits.",
        asking_to_quit ? "Quit? y quits, n keeps playing." : ""};
    // Counts the lines before wrapping, so on a narrow terminal the text runs lower than the
    // middle, and rows past the end are clipped by the grid.
    int y = std::max(0, (rows - static_cast<int>(lines.size())) / 2);
    for (const std::string& line : lines) {
        // The width is held to at least 1, so that wrap has a column to work with.
        std::vector<std::string> parts = wrap(line, std::max(cols, 1));
        for (const std::string& part : parts) {
            g.write(std::max(0, (cols - text_columns(part)) / 2), y++, part, st.warning);
        }
    }
    return g;
}

} // namespace

// Picks the entry with the smallest squared distance in red, green and blue; alpha plays no part
// and Default is not a possible result. For 200, 180, 30, yellow is at 25 + 625 + 900 = 1550, far
// below red at 33325.
Colour nearest_colour(platform::Color c) {
    struct Entry {
        Colour colour;
        int r, g, b;
    };
    static constexpr std::array<Entry, 8> kColours{{{Colour::Black, 0, 0, 0},
                                                    {Colour::Red, 205, 0, 0},
                                                    {Colour::Green, 0, 205, 0},
                                                    {Colour::Yellow, 205, 205, 0},
                                                    {Colour::Blue, 0, 0, 238},
                                                    {Colour::Magenta, 205, 0, 205},
                                                    {Colour::Cyan, 0, 205, 205},
                                                    {Colour::White, 229, 229, 229}}};
    Colour best = Colour::White;
    int best_distance = -1;
    for (const Entry& e : kColours) {
        const int dr = c.r - e.r;
        const int dg = c.g - e.g;
        const int db = c.b - e.b;
        const int d = dr * dr + dg * dg + db * db;
        // A negative best means that nothing has been measured yet. The strict comparison lets the
        // earlier entry win a tie.
        if (best_distance < 0 || d < best_distance) {
            best = e.colour;
            best_distance = d;
        }
    }
    return best;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] render
// ---------------------------------------------------------------------------------------------

double scare_time(const app::FrameModel& model) {
    const std::optional<double>& since = model.moments.jump_scare_since;
    return since ? model.time - *since : -1;
}

/// Gentle mode's words over its face, which waves instead of lunging.
constexpr std::string_view kWaveWords = "~ it waves hello at you ~";

/// Where gentle mode's face stands in `all` at `t` seconds of its wave: smaller than the whole,
/// under the words' row, swaying from side to side with a little hop at each turn.
Box waving(const Box& all, double t) {
    const double turn = std::sin(2.0 * std::numbers::pi * app::scare::kWaveHz * t);
    Box face;
    face.w = std::max(1, static_cast<int>(std::lround(static_cast<float>(all.w) * app::scare::kWaveScale)));
    face.h = std::max(1, static_cast<int>(std::lround(static_cast<float>(all.h - 1) * app::scare::kWaveScale)));
    const int sway = static_cast<int>(std::lround(turn * app::scare::kWaveSway * all.w));
    const int hop = static_cast<int>(std::lround(std::fabs(turn) * app::scare::kWaveHop * all.h));
    face.x = std::clamp(all.x + (all.w - face.w) / 2 + sway, all.x, all.x + all.w - face.w);
    face.y = std::clamp(all.y + 1 + (all.h - 1 - face.h) / 2 - hop, all.y + 1, all.y + all.h - face.h);
    return face;
}

Grid render(const app::FrameModel& model, const app::Captions& captions, const ScreenState& s) {
    const Styles st = styles_for(s.color);
    if (s.cols < kMinCols || s.rows < kMinRows) {
        return too_small(s.cols, s.rows, st, s.asking_to_quit);
    }
    Grid g(s.cols, s.rows);
    const bool classroom = model.moments.classroom;
    SceneReading reading = read_scene(model, 1.0f, s.scene);
    const int stage_rows = classroom ? stage_rows_for(reading.kind, s.rows) : 0;
    const Layout l = layout_for(s.cols, s.rows, stage_rows);
    if (reading.kind == ViewKind::Throw) {
        // Read again for the picture the throw camera's markers go in.
        reading = read_scene(model, throw_aspect(l, stage_rows), s.scene);
    }

    draw_header(g, st, reading.view);
    Painter painter(g, st, l, s);
    painter.canvas(model);
    if (const std::optional<app::FinalScore>& final_score = model.moments.final_score;
        final_score && !final_score->shown && final_score->scale >= platform::kVisibleScale) {
        // The game over panel has no score of its own: the win panel's words, where it has them.
        painter.label(final_score->text, final_score->rect, final_score->scale);
    }
    if (classroom) {
        draw_stage(g, st, l, reading, s, model.moments, painter);
    }
    if (!painter.full_screen().empty()) {
        const Box all{0, 0, s.cols, s.rows - 2};
        Style backdrop = st.picture;
        if (painter.backdrop()) {
            backdrop = st.colour(Colour::White, *painter.backdrop());
        }
        // The jump scare, from its panel's coming: the face grows from small to the whole
        // screen, and the first moments flash in inverse.
        Box face = all;
        const double t = scare_time(model);
        const bool waves = model.moments.scare_gentle && t >= 0;
        if (waves) {
            face = waving(all, t);
        } else if (t >= 0 && t < app::scare::kLunge) {
            const double k = t / app::scare::kLunge;
            const double share = 0.15 + 0.85 * k * k;
            face.w = std::max(1, static_cast<int>(std::lround(all.w * share)));
            face.h = std::max(1, static_cast<int>(std::lround(all.h * share)));
            face.x = all.x + (all.w - face.w) / 2;
            face.y = all.y + (all.h - face.h) / 2;
        }
        if (!waves && t >= 0 && t < app::scare::kFlash) {
            backdrop = st.colour(Colour::Black, Colour::White, st.color ? kBold : kReverse);
        }
        g.fill(all.x, all.y, all.w, all.h, backdrop);
        painter.picture(*painter.full_screen().back().sprite, face, true);
        if (waves) {
            const int words = static_cast<int>(kWaveWords.size());
            g.write(all.x + std::max(0, (all.w - words) / 2), all.y, kWaveWords, backdrop);
        }
        g.set_cursor(-1, -1); // whatever was focused is under the picture
    }
    if (reading.kind == ViewKind::School && model.moments.menu && s.record != nullptr) {
        // Under the menu's buttons, clear of the school's picture below.
        draw_record(g, st, l.stage_top >= 0 ? l.stage_top : l.captions_row, *s.record);
    }
    const app::RoundReview* review = model.moments.review_open ? s.review : nullptr;
    if (review != nullptr) {
        draw_review(g, st, *review, l.captions_row);
    }
    if (app::captions_on(model.choices, false)) {
        draw_captions(g, st, l.captions_row, captions, model.time); // the terminal plays no sound
    }
    std::vector<KeyHint> keys;
    if (review != nullptr) {
        keys.push_back({"Esc back to the end panel", 0});
    } else {
        if (model.moments.review_offered) {
            keys.push_back({"v review", 0});
        }
        keys.insert(keys.end(), key_hints().begin(), key_hints().end());
    }
    draw_keys(g, st, l.keys_row, s.music, keys);
    if (s.asking_to_quit) {
        draw_quit_question(g, st);
    }
    return g;
}

} // namespace terminal

namespace terminal {

bool panel_text_fits(const std::string& text, platform::UiRect rect, int cols, int rows) {
    const Layout l = layout_for(cols, rows, true);
    Box b = to_cells(rect, l);
    const std::vector<std::string> lines = wrapped_in(text, b, cols);
    if (lines.size() > static_cast<std::size_t>(b.h)) {
        return false;
    }
    // A word wider than the box is cut short with "…" by the wrap: that too is a text cut.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of(" \n", start);
        end = end == std::string::npos ? text.size() : end;
        if (text_columns(std::string_view(text).substr(start, end - start)) > inner(b)) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool answer_fits(const std::string& text, int cols) {
    // The stage's rows of bubbles leave a column either side.
    return BubbleItem{"[5]", ""}.width() + widest(text) <= cols - 2;
}

} // namespace terminal
