#include "app/terminal/grid.hpp"

#include <algorithm>
#include <stdexcept>

namespace terminal {

namespace {

struct Range {
    char32_t first, last;
};

// Marks drawn over the letter before them.
constexpr Range kCombining[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

// Letters and symbols a terminal draws two columns wide.
constexpr Range kWide[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
};

bool in(const Range* begin, const Range* end, char32_t c) {
    return std::any_of(begin, end, [c](const Range& r) { return c >= r.first && c <= r.last; });
}

} // namespace

int code_point_columns(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
        return 0;
    }
    if (c < kCombining[0].first) {
        return 1; // Latin letters and their accented forms: the cells drawn most
    }
    if (in(std::begin(kCombining), std::end(kCombining), c)) {
        return 0;
    }
    if (c < kWide[1].first) {
        return c >= kWide[0].first && c <= kWide[0].last ? 2 : 1; // box drawing, arrows: 1
    }
    if (in(std::begin(kWide), std::end(kWide), c)) {
        return 2;
    }
    return 1;
}

Glyph next_glyph(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = 1;
    char32_t c = b;
    if (b >= 0xF0 && b < 0xF8) {
        n = 4;
        c = b & 0x07u;
    } else if (b >= 0xE0 && b < 0xF0) {
        n = 3;
        c = b & 0x0Fu;
    } else if (b >= 0xC2 && b < 0xE0) {
        n = 2;
        c = b & 0x1Fu;
    }
    bool valid = b < 0x80 || n > 1; // a stray continuation byte or an overlong lead is not
    if (valid && i + n > s.size()) {
        valid = false;
    }
    for (std::size_t k = 1; valid && k < n; ++k) {
        const auto cont = static_cast<unsigned char>(s[i + k]);
        if ((cont & 0xC0u) != 0x80u) {
            valid = false;
        } else {
            c = (c << 6) | (cont & 0x3Fu);
        }
    }
    if (!valid) {
        return {0xFFFD, s.substr(i++, 1)};
    }
    const Glyph g{c, s.substr(i, n)};
    i += n;
    return g;
}

std::vector<Glyph> split_glyphs(std::string_view s) {
    std::vector<Glyph> out;
    for (std::size_t i = 0; i < s.size();) {
        out.push_back(next_glyph(s, i));
    }
    return out;
}

namespace {

int glyph_columns(const Glyph& g) { return g.code == 0xFFFD ? 1 : code_point_columns(g.code); }

/// Whether a cell's glyph is a wide one (its first code point decides).
bool wide_glyph(const std::string& glyph) {
    if (glyph.size() < 3) {
        return false;
    }
    std::size_t i = 0;
    return glyph_columns(next_glyph(glyph, i)) == 2;
}

} // namespace

int text_columns(std::string_view utf8) {
    int n = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        n += glyph_columns(next_glyph(utf8, i));
    }
    return n;
}

std::string fit_text(std::string_view utf8, int columns) {
    if (text_columns(utf8) <= columns) {
        return std::string(utf8);
    }
    if (columns <= 0) {
        return {};
    }
    std::string out;
    int used = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const Glyph g = next_glyph(utf8, i);
        const int w = glyph_columns(g);
        if (used + w > columns - 1) {
            break;
        }
        out += g.bytes;
        used += w;
    }
    return out + "…";
}

Grid::Grid(int cols, int rows)
    : cols_(std::max(cols, 0)), rows_(std::max(rows, 0)),
      cells_(static_cast<std::size_t>(rows_), std::vector<Cell>(static_cast<std::size_t>(cols_))) {}

const Cell& Grid::at(int x, int y) const {
    if (!inside(x, y)) {
        throw std::out_of_range("cell (" + std::to_string(x) + ", " + std::to_string(y) +
                                ") is outside a grid of " + std::to_string(cols_) + "×" +
                                std::to_string(rows_));
    }
    return cells_[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
}

int Grid::write(int x, int y, std::string_view utf8, Style style, int x_end, bool keep_bg) {
    const int end = x_end < 0 ? cols_ : std::min(x_end, cols_);
    if (y < 0 || y >= rows_) {
        return x + text_columns(utf8);
    }
    auto& row = cells_[static_cast<std::size_t>(y)];
    auto put = [&](int at, std::string glyph) {
        Cell& c = row[static_cast<std::size_t>(at)];
        Style s = style;
        if (keep_bg) {
            s.bg = c.style.bg;
        }
        c.glyph = std::move(glyph);
        c.style = s;
    };
    int col = x;
    for (std::size_t i = 0; i < utf8.size();) {
        const Glyph g = next_glyph(utf8, i);
        const int w = glyph_columns(g);
        if (w == 0) {
            // A mark joins the glyph before it; a control character is dropped.
            if (g.code >= 0x20 && col - 1 >= 0 && col - 1 < end) {
                Cell& prev = row[static_cast<std::size_t>(col - 1)];
                if (!prev.glyph.empty()) {
                    prev.glyph += g.bytes;
                }
            }
            continue;
        }
        if (col + w > end) {
            break;
        }
        if (col >= 0) {
            put(col, std::string(g.code == 0xFFFD ? std::string_view("?") : g.bytes));
            if (w == 2 && col + 1 < cols_) {
                put(col + 1, "");
            }
        }
        col += w;
    }
    mend_row(y);
    return col;
}

void Grid::mend_row(int y) {
    // A wide glyph owns the cell to its right; overwriting either half leaves a lone half.
    auto& row = cells_[static_cast<std::size_t>(y)];
    for (std::size_t c = 0; c < row.size(); ++c) {
        if (row[c].glyph.empty()) {
            if (c == 0 || !wide_glyph(row[c - 1].glyph)) {
                row[c].glyph = " ";
            }
        } else if (wide_glyph(row[c].glyph) && (c + 1 >= row.size() || !row[c + 1].glyph.empty())) {
            row[c].glyph = " ";
        }
    }
}

void Grid::fill(int x, int y, int width, int height, Style style) {
    for (int r = std::max(y, 0); r < std::min(y + height, rows_); ++r) {
        for (int c = std::max(x, 0); c < std::min(x + width, cols_); ++c) {
            Cell& cell = cells_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            cell.glyph = " ";
            cell.style = style;
        }
        mend_row(r);
    }
}

void Grid::tint(int x, int y, int width, int height, Colour bg) {
    for (int r = std::max(y, 0); r < std::min(y + height, rows_); ++r) {
        for (int c = std::max(x, 0); c < std::min(x + width, cols_); ++c) {
            cells_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)].style.bg = bg;
        }
    }
}

std::string Grid::row_text(int y) const {
    std::string line;
    for (const Cell& c : cells_[static_cast<std::size_t>(y)]) {
        line += c.glyph;
    }
    const std::size_t end = line.find_last_not_of(' ');
    line.erase(end == std::string::npos ? 0 : end + 1);
    return line;
}

std::string Grid::text() const {
    std::string out;
    for (int y = 0; y < rows_; ++y) {
        out += row_text(y);
        out += '\n';
    }
    return out;
}

} // namespace terminal
