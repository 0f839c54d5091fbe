#pragma once
// The big screen of a class in the terminal, drawn over the classroom's grid from the class's
// view (class_mode::big_screen gives the words): the lobby is a panel on the right (the menus
// and their keys stay in sight for the teacher to start the round), a question keeps the
// classroom in sight under a band of two rows, the tally takes the right side beside it, the
// podium the whole screen. The QR code is drawn with half blocks, two modules a cell (one
// column, half a row: near enough square on a terminal's tall cells), dark on white with its
// quiet zone, so a phone reads it off the screen. Names go through the grid, which draws any
// control character as U+FFFD, after shown_name() has already replaced them.

#include "app/class_mode/class_view.hpp"
#include "app/class_mode/qr.hpp"
#include "app/terminal/grid.hpp"

#include <string>

namespace terminal {

/// Columns and rows the QR code `qr` takes with its quiet zone.
int qr_columns(const class_mode::QrMatrix& qr);
int qr_rows(const class_mode::QrMatrix& qr);

/// Draws `qr` with its quiet zone, its top left cell at (x, y).
void draw_qr(Grid& grid, int x, int y, const class_mode::QrMatrix& qr);

/// Draws the class's big screen over `grid`; `qr` is the code of the view's join address and
/// `color` whether the terminal shows colours.
void draw_class_screen(Grid& grid, const class_mode::ClassView& view,
                       const class_mode::QrMatrix& qr, bool color);

/// On the main menu: "t Teach a class" at the top right, and under it `notice`, why the last
/// press could not start a class ("" for none).
void draw_teach_offer(Grid& grid, const std::string& notice, bool color);

} // namespace terminal
