#pragma once
// The 3D picture of a frame: the classroom's shapes built through the view, painted back to
// front, and drawn as SDL geometry, with the sky and the yard behind. From inside the room the
// outdoors shows only through the window's opening, so it is drawn clipped to where the opening
// falls on screen (and not at all while the opening is out of view).

#include "app/model/frame_model.hpp"
#include "app/window/classroom_model.hpp"
#include "app/window/draw_list.hpp"
#include "app/window/sdl_draw.hpp"
#include "app/window/view_math.hpp"

#include <SDL.h>

#include <cstddef>
#include <vector>

namespace window {

class SdlClassroom {
public:
    /// Builds the picture once without drawing it: every 3D text it shows asks for its card.
    void prepare(const platform::Engine& engine, const app::FrameModel& frame, const View& view,
                 const TextCards& cards, const StartTimes& particles);
    /// Draws the picture through `view` into `picture` (the clip of the whole picture, which is
    /// set on return); `shaken` is the viewport the backdrop fills.
    void draw(Canvas renderer, const platform::Engine& engine, const app::FrameModel& frame,
              const View& view, const TextCache& text, const TextCards& cards,
              const StartTimes& particles, const SDL_Rect& picture, const Viewport& shaken);
    /// Triangles the last picture drawn has.
    std::size_t triangles() const { return painted_.triangles; }

private:
    ClassroomModel model_;
    DrawList list_;
    Painted painted_;
    std::vector<SDL_Vertex> vertices_;
};

} // namespace window
