/*
 * Builds the frame's shapes into a list, paints that list into screen batches, then draws the
 * backdrop and the batches over it. Both passes refill the same member list.
 */
#include "app/window/sdl_classroom.hpp"

#include <array>
#include <cmath>
#include <optional>

namespace window {

void SdlClassroom::prepare(const platform::Engine& engine, const app::FrameModel& frame, const View& view,
                           const TextCards& cards, const StartTimes& particles) {
    model_.build(engine, frame.props(), frame.bubbles, view, cards, particles, list_);
}

void SdlClassroom::draw(Canvas renderer, const platform::Engine& engine, const app::FrameModel& frame,
                        const View& view, const TextCache& text, const TextCards& cards,
                        const StartTimes& particles, const SDL_Rect& picture, const Viewport& shaken) {
    const ModelCounts counts = model_.build(engine, frame.props(), frame.bubbles, view, cards, particles, list_);
    paint(list_, view, model_.room(), painted_);
    // From inside the room the sky and the yard show only through the window.
    OutdoorsClip beyond;
    SDL_Rect portal{};
    std::array<Vec3, 4> opening{};
    if (counts.room && view.eye_inside(model_.room().low, model_.room().high)) {
        // With no opening, or none on screen, bounds stays empty, and the backdrop and the batches
        // beyond the walls are both skipped.
        const auto bounds =
            model_.opening(opening) ? screen_bounds(view, opening.data(), opening.size()) : std::nullopt;
        beyond.drawn = bounds.has_value();
        if (bounds) {
            // The extra 2 makes up for flooring the origin: an opening at 10.9, 5.0 wide, ends at
            // 15.9, where 10 + 5 would cut it short and 10 + 7 covers it.
            portal = {static_cast<int>(std::floor(bounds->x)), static_cast<int>(std::floor(bounds->y)),
                      static_cast<int>(std::ceil(bounds->width)) + 2,
                      static_cast<int>(std::ceil(bounds->height)) + 2};
            beyond.clip = &portal;
        }
    }
    if (beyond.drawn) {
        SDL_Rect sky = picture;
        if (beyond.clip != nullptr) {
            SDL_IntersectRect(&picture, beyond.clip, &sky);
        }
        renderer.clip(&sky);
        draw_backdrop(renderer, shaken, true);
        // draw_batches takes the whole picture's clip as already set and changes it only for
        // batches beyond the walls.
        renderer.clip(&picture);
    }
    draw_batches(renderer, painted_, text, vertices_, picture, beyond);
}

} // namespace window
