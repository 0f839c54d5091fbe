#include "app/terminal/class_screen.hpp"

#include "app/class_mode/big_screen.hpp"

#include <algorithm>
#include <string>

namespace terminal {

namespace {

using class_mode::BigScreen;
using class_mode::ClassView;
using class_mode::kQuietModules;
using class_mode::QrMatrix;

constexpr int kMargin = 2;       // columns from the screen's edges
constexpr int kTallyWidth = 44;  // columns of the tally's side panel, at most
constexpr int kLobbyWidth = 36;  // columns of the lobby's side panel, at least
constexpr int kTallyFootRows = 7; // rows the tally leaves free at the foot: the answers' strip, the buttons, the keys
constexpr int kTallyRowsLeast = 12; // rows of the tally at the least
constexpr int kBarColumns = 20;  // columns of the longest tally bar
constexpr int kBandRows = 2;     // rows of a question's band

struct Looks {
    Style panel, title, text, strong, dim, right, chosen;
};

Looks looks(bool color) {
    if (!color) {
        return {{}, {Colour::Default, Colour::Default, kBold}, {}, {Colour::Default, Colour::Default, kBold},
                {Colour::Default, Colour::Default, kDim}, {Colour::Default, Colour::Default, kBold},
                {Colour::Default, Colour::Default, kUnderline}};
    }
    const Colour bg = Colour::Blue;
    return {{Colour::White, bg, kPlain},         {Colour::Yellow, bg, kBold},
            {Colour::White, bg, kPlain},         {Colour::White, bg, kBold},
            {Colour::Cyan, bg, kPlain},          {Colour::Green, bg, kBold},
            {Colour::Yellow, bg, kUnderline}};
}

/// Writes `text` cut to fit between x and x_end.
void put(Grid& g, int x, int y, int x_end, const std::string& text, Style style) {
    if (y < 0 || y >= g.rows() || x >= x_end) {
        return;
    }
    g.write(x, y, fit_text(text, x_end - x), style, x_end);
}

/// The list under a title, as many lines as fit from `y` to `y_end`, the last saying how many
/// more there are when they do not all fit.
int put_list(Grid& g, int x, int y, int x_end, int y_end, const BigScreen& s, const Looks& l) {
    if (s.list_title.empty() || y >= y_end) {
        return y;
    }
    put(g, x, y++, x_end, s.list_title, l.strong);
    const int room = y_end - y;
    const int n = static_cast<int>(s.list.size());
    const int shown = n <= room ? n : std::max(0, room - 1);
    for (int i = 0; i < shown; ++i) {
        put(g, x, y++, x_end, s.list[static_cast<std::size_t>(i)], l.text);
    }
    if (shown < n && y < y_end) {
        put(g, x, y++, x_end, "+" + std::to_string(n - shown) + " more", l.dim);
    }
    return y;
}

void lobby(Grid& g, const BigScreen& s, const QrMatrix& qr, const Looks& l) {
    // A panel on the right, over all but the keys' line at the foot, so the teacher still sees
    // the menus (Start, the lessons) and their keys while the class joins.
    const int width = std::min(g.cols(), std::max(kLobbyWidth, qr_columns(qr) + 2));
    const int x0 = g.cols() - width;
    const int y_end = g.rows() - 1;
    g.fill(x0, 0, width, y_end, l.panel);
    const int x = x0 + 1, x_end = g.cols() - 1;
    int y = 0;
    put(g, x, y++, x_end, s.title, l.title);
    if (!qr.empty() && qr_rows(qr) + 5 <= y_end && qr_columns(qr) <= width) {
        draw_qr(g, x0 + (width - qr_columns(qr)) / 2, y, qr);
        y += qr_rows(qr);
    } else {
        put(g, x, y++, x_end, "(a larger terminal shows the QR code)", l.dim);
    }
    for (std::size_t i = 0; i < s.lines.size(); ++i) {
        put(g, x, y++, x_end, s.lines[i], i < 2 ? l.strong : l.text);
    }
    put_list(g, x, y, x_end, y_end, s, l);
}

void question(Grid& g, const BigScreen& s, const Looks& l) {
    g.fill(0, 0, g.cols(), kBandRows, l.panel);
    int x = kMargin;
    x = g.write(x, 0, s.title, l.title) + 3;
    for (const std::string& line : s.lines) {
        x = g.write(x, 0, line, l.strong) + 3;
    }
    put(g, kMargin, 1, g.cols() - kMargin, "Pupils answer on their phones · w ends the wait · x ends the round", l.dim);
}

void tally(Grid& g, const BigScreen& s, const Looks& l) {
    // Right of the teacher, over neither the strip of the answers after a miss nor the buttons
    // and keys' line at the foot.
    const int width = std::min(kTallyWidth, g.cols());
    const int x0 = g.cols() - width;
    const int y_end = std::max(kTallyRowsLeast, g.rows() - kTallyFootRows);
    g.fill(x0, 0, width, y_end, l.panel);
    const int x = x0 + kMargin;
    const int x_end = g.cols() - 1;
    int y = 1;
    put(g, x, y++, x_end, s.title, l.title);
    ++y;
    const int bar_columns = std::min(kBarColumns, std::max(1, x_end - x - 12));
    for (const class_mode::TallyBar& b : s.bars) {
        const int len = static_cast<int>(b.share * static_cast<float>(bar_columns) + 0.5f);
        const Style style = b.right ? l.right : (b.chosen ? l.chosen : l.text);
        int at = g.write(x, y, std::to_string(b.key) + " ", style, x_end);
        for (int k = 0; k < len && at + k < x_end; ++k) {
            g.write(at + k, y, "█", b.right ? l.right : l.text, x_end);
        }
        at += len + 1;
        std::string tail = std::to_string(b.count);
        if (b.right) {
            tail += " ✓ right";
        }
        if (b.chosen) {
            tail += " ← the class";
        }
        put(g, at, y, x_end, tail, style);
        ++y;
    }
    ++y;
    for (const std::string& line : s.lines) {
        put(g, x, y++, x_end, line, l.strong);
    }
    ++y;
    put_list(g, x, y, x_end, y_end - 1, s, l);
}

void podium(Grid& g, const BigScreen& s, const Looks& l) {
    const int x = kMargin;
    const int x_end = g.cols() - kMargin;
    int y = 1;
    put(g, x, y++, x_end, s.title, l.title);
    ++y;
    static constexpr const char* kPlaces[] = {"1st", "2nd", "3rd"};
    for (const class_mode::PodiumPlace& p : s.podium) {
        put(g, x, y++, x_end,
            std::string(kPlaces[p.place - 1]) + "  " + p.name + "  " + std::to_string(p.total), l.strong);
    }
    ++y;
    put_list(g, x, y, x_end, g.rows() - 1, s, l);
}

} // namespace

int qr_columns(const QrMatrix& qr) { return qr.empty() ? 0 : qr.size + 2 * kQuietModules; }
int qr_rows(const QrMatrix& qr) { return qr.empty() ? 0 : (qr.size + 2 * kQuietModules + 1) / 2; }

void draw_qr(Grid& grid, int x, int y, const QrMatrix& qr) {
    // Dark modules in black on white, whatever the terminal's own colours, so the code is never
    // drawn inverted (some scanners read only dark on light).
    const Style ink{Colour::Black, Colour::White, kPlain};
    for (int row = 0; row < qr_rows(qr); ++row) {
        const int top = 2 * row - kQuietModules;
        for (int col = 0; col < qr_columns(qr); ++col) {
            const int mx = col - kQuietModules;
            const bool a = qr.at(mx, top), b = qr.at(mx, top + 1);
            grid.write(x + col, y + row, a && b ? "█" : a ? "▀" : b ? "▄" : " ", ink, x + col + 1);
        }
    }
}

void draw_teach_offer(Grid& grid, const std::string& notice, bool color) {
    // Row 2, under the menu's title line and over the classroom's drawing, right-aligned.
    constexpr int kRow = 2;
    const Looks l = looks(color);
    const std::string offer = "[ Teach a class (t) ]";
    const int x = std::max(0, grid.cols() - kMargin - text_columns(offer));
    grid.write(x, kRow, offer, l.strong);
    if (!notice.empty()) {
        const std::string shown = fit_text(notice, grid.cols() - 2 * kMargin);
        grid.write(std::max(0, grid.cols() - kMargin - text_columns(shown)), kRow + 1, shown,
                   {color ? Colour::Yellow : Colour::Default, Colour::Default, kBold});
    }
}

void draw_class_screen(Grid& grid, const ClassView& view, const QrMatrix& qr, bool color) {
    const BigScreen s = class_mode::big_screen(view);
    const Looks l = looks(color);
    switch (view.phase) {
    case ClassView::Phase::Lobby: lobby(grid, s, qr, l); break;
    case ClassView::Phase::Question: question(grid, s, l); break;
    case ClassView::Phase::Tally: tally(grid, s, l); break;
    case ClassView::Phase::Podium:
        grid.fill(0, 0, grid.cols(), grid.rows(), l.panel);
        podium(grid, s, l);
        break;
    }
}

} // namespace terminal
