#include "app/window/captions_layer.hpp"

#include <algorithm>

namespace window {

namespace {

constexpr platform::Color kStrip{12, 12, 20, 200}; // dark enough for white text on the sky
constexpr platform::Color kWords{255, 255, 255, 255};
constexpr platform::Color kMusicWords{225, 205, 255, 255}; // a tune reads a little apart
/// Room either side of the text, in sizes of the text.
constexpr float kSidePadding = 0.8f;

} // namespace

std::vector<LayerBox> captions_layer(const app::ShownCaption& caption, const Viewport& viewport,
                                     platform::UiPixels pixels, float text_width) {
    const float size = type_scale(viewport, pixels).body;
    const float most = viewport.width * kCaptionStripMost;
    // The text's box leaves it a tenth to spare, so the text is drawn at the size it was measured.
    const float width =
        text_width > 0 ? std::clamp(1.1f * text_width + 2 * kSidePadding * size, 4 * size, most) : most;
    const float height = kCaptionStripHeight * size;
    const PixelRect strip{viewport.x + (viewport.width - width) / 2,
                          viewport.y + viewport.height - height - kCaptionStripGap * size, width, height};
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
                       platform::UiPixels pixels, TextCache& text) {
    // Laid out once to learn the size its text is drawn at, then again about the text's width.
    std::vector<LayerBox> boxes = captions_layer(caption, viewport, pixels);
    const int size = layer_text_sizes(boxes, text).back();
    if (const TextCache::Entry* drawn = size > 0 ? text.text(caption.text, size) : nullptr) {
        boxes = captions_layer(caption, viewport, pixels, static_cast<float>(drawn->width));
    }
    draw_round_layer(canvas, boxes, text);
}

} // namespace window
