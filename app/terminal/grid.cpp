#include "app/terminal/grid.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <stdexcept>

namespace terminal {

namespace {

/// What a cell shows for a character it cannot draw as given.
constexpr std::string_view kReplacement = "\uFFFD";
constexpr char32_t kReplacementCode = 0xFFFD;

} // namespace

bool placeable(char32_t c) {
    if (c > 0x10FFFF) {
        return false;
    }
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_CN: // unassigned (or no code point at all)
    case UTF8PROC_CATEGORY_CC: // a control: tab, escape, the C1 set
    case UTF8PROC_CATEGORY_CS: // half of a UTF-16 pair, never a character of its own
        return false;
    default:
        return true;
    }
}

int code_point_columns(char32_t c) {
    if (c >= 0x20 && c < 0x7F) {
        return 1; // printable ASCII: the cells drawn most
    }
    if (!placeable(c)) {
        return 1; // drawn as U+FFFD
    }
    return utf8proc_charwidth(static_cast<utf8proc_int32_t>(c));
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

int glyph_columns(const Glyph& g) { return code_point_columns(g.code); }

/// What a cell holds for the glyph: its own bytes, or U+FFFD for what cannot be drawn so (an
/// invalid byte comes as U+FFFD already).
std::string_view drawn_bytes(const Glyph& g) {
    return g.code == kReplacementCode || !placeable(g.code) ? kReplacement : g.bytes;
}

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
        out += drawn_bytes(g);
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
            // A mark (or a joiner) goes with the glyph before it; at the start it is dropped.
            if (col - 1 >= 0 && col - 1 < end) {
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
            put(col, std::string(drawn_bytes(g)));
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
