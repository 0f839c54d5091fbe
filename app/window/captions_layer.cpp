#include "app/window/captions_layer.hpp"

#include <algorithm>

namespace window {

namespace {

constexpr platform::Color kStrip{12, 12, 20, 200}; // dark enough for white text on the sky
constexpr platform::Color kWords{255, 255, 255, 255};
constexpr platform::Color kMusicWords{225, 205, 255, 255}; // a tune reads a little apart
/// Room either side of the text, in sizes of the text.
constexpr float kSidePadding = 0.8f;
/// Guards the climb over the game's boxes: each step clears one row of them.
constexpr int kMostClimbs = 8;

bool overlap(const PixelRect& a, const PixelRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool covers_any(const PixelRect& strip, std::span<const PixelRect> clear_of) {
    return std::any_of(clear_of.begin(), clear_of.end(),
                       [&](const PixelRect& r) { return r.width > 0 && r.height > 0 && overlap(strip, r); });
}

/// The strip's top: at the foot, or above whatever of `clear_of` it would cover, no higher than
/// the picture's middle; where the lower half is full (a panel's buttons to the foot), at the
/// top of the picture if nothing is there, else over them at the foot.
float strip_top(const PixelRect& at_foot, const Viewport& viewport, std::span<const PixelRect> clear_of,
                float gap) {
    PixelRect strip = at_foot;
    for (int climb = 0; climb < kMostClimbs; ++climb) {
        float bottom = strip.y + strip.height;
        bool covered = false;
        for (const PixelRect& r : clear_of) {
            if (r.width > 0 && r.height > 0 && overlap(strip, r)) {
                bottom = std::min(bottom, r.y - gap);
                covered = true;
            }
        }
        if (!covered) {
            return strip.y;
        }
        strip.y = bottom - strip.height;
        if (strip.y < viewport.y + viewport.height / 2) {
            break;
        }
    }
    PixelRect at_top = at_foot;
    at_top.y = viewport.y + gap;
    return covers_any(at_top, clear_of) ? at_foot.y : at_top.y;
}

} // namespace

std::vector<LayerBox> captions_layer(const app::ShownCaption& caption, const Viewport& viewport,
                                     platform::UiPixels pixels, float text_width,
                                     std::span<const PixelRect> clear_of) {
    const float size = type_scale(viewport, pixels).body;
    const float most = viewport.width * kCaptionStripMost;
    // The text's box leaves it a tenth to spare, so the text is drawn at the size it was measured.
    const float width =
        text_width > 0 ? std::clamp(1.1f * text_width + 2 * kSidePadding * size, 4 * size, most) : most;
    const float height = kCaptionStripHeight * size;
    PixelRect strip{viewport.x + (viewport.width - width) / 2,
                    viewport.y + viewport.height - height - kCaptionStripGap * size, width, height};
    strip.y = strip_top(strip, viewport, clear_of, kCaptionStripGap * size);
    std::vector<LayerBox> out;
    out.push_back({LayerBox::Kind::Fill, strip, kStrip, "", 0, false, "caption strip"});
    const PixelRect words{strip.x + kSidePadding * size, strip.y, strip.width - 2 * kSidePadding * size,
                          strip.height};
    out.push_back({LayerBox::Kind::Text, words, caption.kind == app::CaptionKind::Music ? kMusicWords : kWords,
                   caption.text, 0, false, "caption", size});
    return out;
}

bool sound_heard(const AudioLevels& started, const scenes::PlayerChoices& chosen, bool no_device) {
    const bool silent = (started.music <= 0 && started.effects <= 0) || (chosen.music <= 0 && chosen.effects <= 0);
    return !started.mute && !chosen.mute && !no_device && !silent;
}

void draw_caption_line(Canvas canvas, const app::ShownCaption& caption, const Viewport& viewport,
                       platform::UiPixels pixels, TextCache& text, std::span<const PixelRect> clear_of) {
    // Laid out once to learn the size its text is drawn at, then again about the text's width.
    std::vector<LayerBox> boxes = captions_layer(caption, viewport, pixels);
    const int size = layer_text_sizes(boxes, text).back();
    if (const TextCache::Entry* drawn = size > 0 ? text.text(caption.text, size) : nullptr) {
        boxes = captions_layer(caption, viewport, pixels, static_cast<float>(drawn->width), clear_of);
    }
    draw_round_layer(canvas, boxes, text);
}

} // namespace window
