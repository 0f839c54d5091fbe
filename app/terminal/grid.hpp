#pragma once
// A screen as plain data: rows of cells, each one terminal column holding one UTF-8 glyph and its
// style. The terminal front end paints a grid with ncurses; tests compare grids with stored text.
// Widths come from utf8proc's character widths rather than wcwidth(), so a grid does not depend
// on the locale of the process that builds it: combining marks take no column, East Asian wide
// letters and emoji two (the second cell is a continuation with an empty glyph), everything else
// one. A character utf8proc cannot place (unassigned, a control) and a byte that is not UTF-8
// are drawn as U+FFFD in one column, so text from outside never moves what follows it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace terminal {

/// The eight colours every colour terminal has, plus the terminal's own default.
enum class Colour : std::uint8_t { Default, Black, Red, Green, Yellow, Blue, Magenta, Cyan, White };

enum Attr : std::uint8_t {
    kPlain = 0,
    kBold = 1u << 0,
    kDim = 1u << 1,
    kReverse = 1u << 2,
    kUnderline = 1u << 3,
};

struct Style {
    Colour fg = Colour::Default;
    Colour bg = Colour::Default;
    std::uint8_t attrs = kPlain;

    friend constexpr bool operator==(Style, Style) = default;
};

struct Cell {
    std::string glyph = " "; ///< one column of text; "" continues the wide glyph to its left
    Style style;

    friend bool operator==(const Cell&, const Cell&) = default;
};

/// Whether a code point is drawn as itself: false for unassigned ones, controls and surrogates.
bool placeable(char32_t c);

/// Columns a code point takes on a terminal: 0, 1 or 2 (1 for one drawn as U+FFFD).
int code_point_columns(char32_t c);

/// Columns a UTF-8 string takes (invalid bytes count as one column each, drawn as U+FFFD).
int text_columns(std::string_view utf8);

/// The longest prefix of `utf8` that fits in `columns`, with "…" at its end when cut.
std::string fit_text(std::string_view utf8, int columns);

class Grid {
public:
    Grid(int cols, int rows);

    int cols() const { return cols_; }
    int rows() const { return rows_; }
    const Cell& at(int x, int y) const;
    const std::vector<std::vector<Cell>>& cells() const { return cells_; }

    /// Writes `utf8` from (x, y) to the right, at most up to column `x_end` (exclusive; -1: the
    /// right edge), clipping whatever falls off the grid. Returns the column after the text.
    /// With `keep_bg` the cells keep the background they had.
    int write(int x, int y, std::string_view utf8, Style style, int x_end = -1,
              bool keep_bg = false);
    /// Sets the style of a rectangle of cells to `style` and their glyph to a space.
    void fill(int x, int y, int width, int height, Style style);
    /// Sets only the background colour of a rectangle.
    void tint(int x, int y, int width, int height, Colour bg);

    struct Place {
        int x = 0, y = 0;
        friend bool operator==(Place, Place) = default;
    };
    /// Where the terminal's cursor goes: the first cell of what a screen reader should read
    /// first. Outside the grid: no cursor (as before any is set).
    void set_cursor(int x, int y) { cursor_ = inside(x, y) ? std::optional<Place>({x, y}) : std::nullopt; }
    std::optional<Place> cursor() const { return cursor_; }

    /// The glyphs row by row, trailing spaces cut, rows joined with '\n' and ended by one.
    std::string text() const;
    /// One row's glyphs with trailing spaces cut.
    std::string row_text(int y) const;

    friend bool operator==(const Grid&, const Grid&) = default;

private:
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < cols_ && y < rows_; }
    void mend_row(int y);

    int cols_;
    int rows_;
    std::vector<std::vector<Cell>> cells_;
    std::optional<Place> cursor_;
};

/// Splits UTF-8 text into code points, each with its bytes (invalid bytes come one by one as
/// U+FFFD with their own byte).
struct Glyph {
    char32_t code = 0;
    std::string_view bytes;
};
std::vector<Glyph> split_glyphs(std::string_view utf8);
/// The code point that starts at byte `i`; advances `i` past it.
Glyph next_glyph(std::string_view utf8, std::size_t& i);

} // namespace terminal
