#include "app/terminal/screen_model.hpp"

#include "app/terminal/scene_reading.hpp"
#include "platform/game_object.hpp"
#include "platform/ui.hpp"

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
/// A picture drawn smaller than this scale, or in fewer rows, is shown by a symbol instead.
constexpr float kSmallestArtScale = 0.35f;
constexpr int kSmallestArtRows = 4;
/// Terminal cells are about twice as tall as wide.
constexpr float kCellAspect = 2.0f;
constexpr const char* kTitle = "GREMBLE QUILLON SCARY SCHOOL";
constexpr const char* kKeys = "↑↓←→ move · Enter press · 1–5 answer · p/Esc pause · q quit";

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
        keys, music, prompt, picture, warning, right, wrong, faded, review;
    std::array<Style, 3> caption; // by Fade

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
    s.caption = {s.colour(Colour::Yellow, Colour::Default, kBold), s.colour(Colour::Yellow),
                 s.colour(Colour::Default, Colour::Default, kDim)};
    return s;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] layout
// ---------------------------------------------------------------------------------------------

struct Layout {
    int cols = 0;
    int canvas_top = 1;
    int canvas_rows = 0;
    int stage_top = -1; ///< -1: no stage
    int captions_row = 0;
    int keys_row = 0;
};

Layout layout_for(int cols, int rows, bool stage) {
    Layout l;
    l.cols = cols;
    l.keys_row = rows - 1;
    l.captions_row = rows - 2;
    const int bottom = stage ? rows - 2 - kStageRows : rows - 2; // first row below the canvas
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
    while (start <= text.size()) {
        const std::size_t nl = text.find('\n', start);
        const std::string para = text.substr(start, nl == std::string::npos ? nl : nl - start);
        std::string line;
        std::size_t k = 0;
        while (k < para.size()) {
            const std::size_t sp = para.find(' ', k);
            const std::string word = para.substr(k, sp == std::string::npos ? sp : sp - k);
            k = sp == std::string::npos ? para.size() : sp + 1;
            if (word.empty()) {
                continue;
            }
            const std::string joined = line.empty() ? word : line + " " + word;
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
    return rows;
}

/// Width (the longest row) and height of a sprite's art, in cells.
std::pair<int, int> art_size(const std::vector<std::vector<std::string>>& cells) {
    int width = 0;
    for (const auto& row : cells) {
        width = std::max(width, static_cast<int>(row.size()));
    }
    return {width, static_cast<int>(cells.size())};
}

std::string symbol_of(const platform::Sprite& s) {
    if (s.name == "tick") {
        return "✓";
    }
    if (s.name == "cross") {
        return "✗";
    }
    return "[" + s.name + "]";
}

class Painter {
public:
    Painter(Grid& g, const Styles& st, const Layout& l, const ScreenState& s)
        : g_(g), st_(st), l_(l), s_(s),
          taken_(static_cast<std::size_t>(g.cols()) * static_cast<std::size_t>(g.rows()), 0) {}

    /// The model's UI, in its drawing order.
    void canvas(const app::FrameModel& model) {
        for (const platform::UiPiece& piece : model.ui()) {
            const Box b = to_cells(piece.rect, l_);
            if (const platform::UIImage* image = piece.image()) {
                draw_image(*image, piece.rect, b);
            } else if (const platform::UIText* text = piece.text()) {
                draw_text(text->text(), b, text->rect().height >= kTitleHeight ? st_.title : st_.text);
            } else if (const platform::Button* button = piece.button()) {
                draw_button(*piece.object, *button, b);
            }
        }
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
        float scale = std::min(static_cast<float>(area.w) / static_cast<float>(art_w),
                               static_cast<float>(area.h) / static_cast<float>(art_h));
        draw_art(sprite, cells, art_w, art_h, scale, area, keep_bg);
    }

private:
    void draw_text(const std::string& text, Box b, Style style) {
        if (text.empty()) {
            return;
        }
        std::vector<std::string> lines = wrapped_in(text, b, g_.cols());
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
        const int top = place(spans, b.y + (b.h - static_cast<int>(lines.size())) / 2);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            g_.write(spans[k].x, top + static_cast<int>(k), " " + lines[k] + " ", style, -1, true);
        }
    }

    struct Span {
        int x = 0, w = 0;
    };

    /// The row nearest `top` where a block of lines clears every text and button already
    /// drawn (a panel scaled down squeezes its labels together); marks the block taken.
    int place(const std::vector<Span>& spans, int top) {
        constexpr std::array<int, 5> kTries{0, 1, -1, 2, -2};
        const int n = static_cast<int>(spans.size());
        int chosen = top;
        for (const int d : kTries) {
            const int y = top + d;
            if (y < l_.canvas_top || y + n > l_.canvas_top + l_.canvas_rows) {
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
        } else if (st_.color) {
            g_.tint(b.x, b.y, b.w, b.h, nearest_colour(image.color()));
        }
    }

    void frame(Box b, Style style) {
        const int right = b.x + b.w - 1;
        const int bottom = b.y + b.h - 1;
        std::string rule;
        for (int k = 0; k < b.w - 2; ++k) {
            rule += "─";
        }
        g_.write(b.x, b.y, "╭" + rule + "╮", style);
        g_.write(b.x, bottom, "╰" + rule + "╯", style);
        for (int y = b.y + 1; y < bottom; ++y) {
            g_.write(b.x, y, "│", style);
            g_.write(right, y, "│", style);
        }
    }

    void draw_sprite(const platform::Sprite& sprite, Box b) {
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
        for (int y = 0; y < out_h; ++y) {
            const auto& row = cells[static_cast<std::size_t>(
                std::min(art_h - 1, static_cast<int>(static_cast<float>(y) / scale)))];
            for (int x = 0; x < out_w; ++x) {
                const auto col = static_cast<std::size_t>(
                    std::min(art_w - 1, static_cast<int>(static_cast<float>(x) / scale)));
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
    int width() const { return 1 + text_columns(key) + 1 + text_columns(text) + 1; }
};

/// The bubbles in rows that fit `width`, each row centred.
std::vector<std::vector<BubbleItem>> bubble_rows(const std::vector<BubbleItem>& items, int width) {
    constexpr int kGap = 2;
    std::vector<std::vector<BubbleItem>> rows(1);
    int used = 0;
    for (const BubbleItem& item : items) {
        const int w = item.width();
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
                                     const app::Hint* hint) {
    std::vector<BubbleItem> items;
    for (const BubbleReading& b : r.bubbles) {
        items.push_back({"[" + std::to_string(b.key) + "]", b.text, s.focus && *s.focus == b.id});
    }
    if (hint == nullptr || !items.empty()) {
        return items;
    }
    for (std::size_t k = 0; k < hint->row.size(); ++k) {
        const int number = static_cast<int>(k) + 1;
        std::string text = hint->row[k];
        std::replace(text.begin(), text.end(), '\n', ' ');
        const BubbleItem::Mark mark = number == hint->bubble   ? BubbleItem::Mark::Right
                                      : number == hint->tapped ? BubbleItem::Mark::Tapped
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

void draw_stage(Grid& g, const Styles& st, const Layout& l, const SceneReading& r,
                const ScreenState& s, const app::Hint* hint) {
    const int top = l.stage_top;
    std::string rule = "── " + r.view + (r.setting.empty() ? "" : " · " + r.setting) + " ";
    for (int k = text_columns(rule); k < l.cols; ++k) {
        rule += "─";
    }
    g.write(0, top, rule, st.rule);
    const int first = top + 1;
    const int room = kStageRows - 1;
    if (r.kind == ViewKind::School) {
        draw_school(g, st, l, first, room);
        return;
    }
    // The bubbles take the bottom rows, the lines what is left above them.
    const std::vector<BubbleItem> items = bubble_items(r, s, hint);
    std::vector<std::vector<BubbleItem>> rows;
    if (!items.empty()) {
        rows = bubble_rows(items, l.cols - 2);
    }
    const int bubble_top = first + room - static_cast<int>(rows.size());
    const int text_width = r.kind == ViewKind::Throw ? l.cols / 2 - 2 : l.cols - 4;
    int y = first;
    for (const std::string& line : r.lines) {
        if (y >= bubble_top) {
            break;
        }
        g.write(2, y++, fit_text(line, text_width), st.stage);
    }
    for (std::size_t k = 0; k < rows.size(); ++k) {
        draw_bubble_row(g, st, l, bubble_top + static_cast<int>(k), rows[k]);
    }
    if (r.kind == ViewKind::Throw) {
        // Above the hint's row of bubbles when a miss brought one back.
        draw_throw_picture(g, st, r, {l.cols / 2, first, l.cols / 2 - 2, bubble_top - first});
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] bars: title, captions, keys
// ---------------------------------------------------------------------------------------------

void draw_header(Grid& g, const Styles& st, const std::string& view) {
    g.fill(0, 0, g.cols(), 1, st.header);
    g.write(1, 0, kTitle, st.header);
    const std::string right = "◉ " + view + " ";
    g.write(g.cols() - text_columns(right), 0, right, st.header_view);
}

void draw_captions(Grid& g, const Styles& st, int row, const Captions& captions, double now) {
    int x = 1;
    for (const ShownCaption& c : captions.shown(now)) {
        const int w = text_columns(c.text);
        if (x + w > g.cols() - 1) {
            break;
        }
        x = g.write(x, row, c.text, st.caption[static_cast<std::size_t>(c.fade)]) + 3;
    }
}

void draw_keys(Grid& g, const Styles& st, int row, const std::string& music,
               const std::string& keys) {
    const int music_w = text_columns(music);
    g.write(1, row, fit_text(keys, g.cols() - music_w - 4), st.keys);
    if (!music.empty()) {
        g.write(g.cols() - music_w - 1, row, music, st.music);
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] overlays: the round review, the record, the quit question, a terminal too small
// ---------------------------------------------------------------------------------------------

std::string pad(const std::string& text, int width) {
    std::string out = fit_text(text, width);
    for (int k = text_columns(out); k < width; ++k) {
        out += ' ';
    }
    return out;
}

std::string seconds_text(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f s", seconds);
    return buf;
}

/// The seven questions of the round over the end panel: the question, the player's answer, the
/// right one, ✓ or ✗ and the seconds taken, one line each.
void draw_review(Grid& g, const Styles& st, const app::RoundReview& review) {
    const int w = std::min(g.cols() - 2, 96);
    const auto notes = std::count_if(review.rows.begin(), review.rows.end(),
                                     [](const app::ReviewRow& r) { return !r.note.empty(); });
    const int h = std::min(static_cast<int>(review.rows.size() + static_cast<std::size_t>(notes)) + 7,
                           g.rows() - 2);
    const int x = (g.cols() - w) / 2;
    const int y = std::max(1, (g.rows() - 2 - h) / 2);
    g.fill(x, y, w, h, st.review);
    const std::string title =
        "Round review · " + app::review_title(review) +
        " · " + std::to_string(review.score()) + " of " + std::to_string(review.rows.size()) +
        " right · " + (review.won() ? "won" : "game over");
    g.write(x + (w - text_columns(title)) / 2, y + 1, title, st.review);
    // Columns: number and mark, the question, the two answers, the time.
    const int inner = w - 4;
    const int time_w = 8;
    const int left = 5;
    const int question_w = (inner - left - time_w) * 2 / 5;
    const int answer_w = (inner - left - time_w - question_w) / 2;
    const auto line = [&](const std::string& n, const std::string& q, const std::string& given,
                          const std::string& right, const std::string& time) {
        return pad(n, left) + pad(q, question_w) + pad(given, answer_w) + pad(right, answer_w) +
               pad(time, time_w);
    };
    g.write(x + 2, y + 3, line("", "Question", "Your answer", "Right answer", "Time"), st.review);
    int row_y = y + 4;
    for (const app::ReviewRow& row : review.rows) {
        std::string question = row.question;
        std::string given = row.given;
        std::string right = row.right;
        for (std::string* t : {&question, &given, &right}) {
            std::replace(t->begin(), t->end(), '\n', ' ');
        }
        const std::string number = std::to_string(row.number) + (row.correct ? " ✓" : " ✗");
        g.write(x + 2, row_y, line(number, question, given, right, seconds_text(row.seconds)),
                st.review);
        g.write(x + 2 + text_columns(std::to_string(row.number)) + 1, row_y,
                row.correct ? "✓" : "✗",
                st.colour(row.correct ? Colour::Green : Colour::Red, Colour::Blue, kBold));
        ++row_y;
        if (!row.note.empty() && row_y < y + h - 2) {
            // A teacher's note, under its question.
            std::string note = row.note;
            std::replace(note.begin(), note.end(), '\n', ' ');
            g.write(x + 2 + left, row_y++, fit_text("↳ " + note, inner - left), st.review);
        }
    }
    const std::string back = "Esc back to the end panel";
    g.write(x + (w - text_columns(back)) / 2, y + h - 2, back, st.review);
}

/// The record on the main menu, one line per quiz, ending just above `bottom`.
void draw_record(Grid& g, const Styles& st, int bottom, const std::vector<std::string>& lines) {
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
}

Grid too_small(int cols, int rows, const Styles& st, bool asking_to_quit) {
    Grid g(cols, rows);
    const std::array<std::string, 4> lines{
        "Gremble Quillon Scary School needs a terminal of at least " + std::to_string(kMinCols) +
            "×" + std::to_string(kMinRows) + ".",
        "This one is " + std::to_string(cols) + "×" + std::to_string(rows) + ".",
        "Make the window larger, or the font smaller; q quits.",
        asking_to_quit ? "Quit? y quits, n keeps playing." : ""};
    int y = std::max(0, (rows - static_cast<int>(lines.size())) / 2);
    for (const std::string& line : lines) {
        std::vector<std::string> parts = wrap(line, std::max(cols, 1));
        for (const std::string& part : parts) {
            g.write(std::max(0, (cols - text_columns(part)) / 2), y++, part, st.warning);
        }
    }
    return g;
}

} // namespace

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

Grid render(const app::FrameModel& model, const Captions& captions, const ScreenState& s) {
    const Styles st = styles_for(s.color);
    if (s.cols < kMinCols || s.rows < kMinRows) {
        return too_small(s.cols, s.rows, st, s.asking_to_quit);
    }
    Grid g(s.cols, s.rows);
    const bool classroom = model.moments.classroom;
    const Layout l = layout_for(s.cols, s.rows, classroom);
    // The throw camera's picture is half the stage wide; its cells are twice as tall as wide.
    const float aspect = static_cast<float>(s.cols / 2 - 2) /
                         (static_cast<float>(kStageRows - 1) * kCellAspect);
    const SceneReading reading = read_scene(model, aspect, s.scene);

    draw_header(g, st, reading.view);
    Painter painter(g, st, l, s);
    painter.canvas(model);
    if (classroom) {
        draw_stage(g, st, l, reading, s, model.moments.hint);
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
        if (t >= 0 && t < app::scare::kLunge) {
            const double k = t / app::scare::kLunge;
            const double share = 0.15 + 0.85 * k * k;
            face.w = std::max(1, static_cast<int>(std::lround(all.w * share)));
            face.h = std::max(1, static_cast<int>(std::lround(all.h * share)));
            face.x = all.x + (all.w - face.w) / 2;
            face.y = all.y + (all.h - face.h) / 2;
        }
        if (t >= 0 && t < app::scare::kFlash) {
            backdrop = st.colour(Colour::Black, Colour::White, st.color ? kBold : kReverse);
        }
        g.fill(all.x, all.y, all.w, all.h, backdrop);
        painter.picture(*painter.full_screen().back().sprite, face, true);
    }
    if (reading.kind == ViewKind::School && s.record != nullptr) {
        // Under the menu's buttons, clear of the school's picture below.
        draw_record(g, st, l.stage_top >= 0 ? l.stage_top : l.captions_row, *s.record);
    }
    const app::RoundReview* review = model.moments.review_open ? s.review : nullptr;
    if (review != nullptr) {
        draw_review(g, st, *review);
    }
    draw_captions(g, st, l.captions_row, captions, model.time);
    const std::string keys = review != nullptr ? std::string("Esc back to the end panel · q quit")
                             : model.moments.review_offered ? "v review · " + std::string(kKeys)
                                                            : std::string(kKeys);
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
