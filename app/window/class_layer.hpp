#pragma once
// The big screen of a class in the window, over the classroom's picture: the lobby is a panel
// on the right (the join address, its QR code and the room code big enough to read from the back
// of a room, the names), so the teacher still sees the menus to start the round; a question
// leaves the classroom in sight over a band along the foot with the countdown; the tally takes
// a panel on the right, clear of Pause, Next question and the strip of the answers, with a bar
// per answer in its bubble's colour and the top five; the podium covers it all (the three on
// their blocks and the table). The words are class_mode::big_screen's, the same as the
// terminal's. Pure, as the round layer is: the same view and viewport give the same boxes, and
// draw_round_layer paints them.

#include "app/class_mode/class_view.hpp"
#include "app/class_mode/qr.hpp"
#include "app/window/round_layer.hpp"

#include <string>
#include <vector>

namespace window {

/// The boxes of the class's big screen, back to front. Roles: "class shade", "class panel",
/// "class title", "class line N", "qr" (the code's light square), "qr module" (a run of dark
/// modules in a row), "room code", "name N", "bar K" (and "bar K right"), "podium N",
/// "table N".
std::vector<LayerBox> class_layer(const class_mode::ClassView& view,
                                  const class_mode::QrMatrix& qr, const Viewport& viewport);

/// The "Teach a class" button's place on the main menu, in output pixels (right of Start, clear
/// of the menu's own buttons), grown for a finger on a picture of `pixels`.
PixelRect teach_button_rect(const Viewport& viewport, platform::UiPixels pixels = {});

/// The main menu's "Teach a class" button ("teach button"), its key named once a keyboard has
/// been used, and under it `notice` ("teach notice"), why the last press could not start a class.
std::vector<LayerBox> teach_layer(const std::string& notice, bool hovered, bool keys_shown,
                                  const Viewport& viewport, platform::UiPixels pixels = {});

} // namespace window
