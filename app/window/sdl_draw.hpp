#pragma once
// Drawing a frame with SDL's 2D renderer, onto a canvas (frame_record.hpp: at once, or into the
// frame's record): the painter's triangles through SDL_RenderGeometry
// (flat colours, and text cards as textured quads), the UI's fills, pictures, labels and buttons,
// and the overlays. Text is rendered once per string and size with SDL_ttf and kept as a
// texture while it is in use; a sprite's character cells become one small texture with its
// dark outline baked in, drawn with nearest-pixel scaling so the picture keeps its blocky look.
// What must look smooth (the verdict badge and its mark, the pop of a tapped answer) is drawn
// as triangles with a one-pixel fading rim, which anti-aliases its edges on every renderer.

#include "app/window/classroom_model.hpp"
#include "app/window/draw_list.hpp"
#include "app/window/frame_record.hpp"
#include "app/window/overlays.hpp"
#include "app/window/round_layer.hpp"
#include "app/window/ui_layer.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace window {

class TextCache {
public:
    /// Opens the first font of `candidates` that exists; without one, text is not drawn.
    /// Without a renderer (yet), texts are rendered and kept as pictures, their textures made
    /// once `attach` gives one: the first frame's texts can be made beside the window's opening.
    TextCache(SDL_Renderer* renderer, const std::vector<std::string>& candidates);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    bool has_font() const { return !font_path_.empty(); }
    const std::string& font_path() const { return font_path_; }

    struct Entry {
        SDL_Texture* texture = nullptr; ///< none while no renderer is attached
        SDL_Surface* picture = nullptr; ///< the rendered text until it has its texture
        int width = 0, height = 0;
        int id = -1;
        std::uint64_t used = 0;
    };
    /// Draws from now on with `renderer`: the texts made before get their textures.
    void attach(SDL_Renderer* renderer);
    /// White text at `pixel_size`, lines broken at '\n' (and at `wrap` pixels when not 0).
    const Entry* text(std::string_view text, int pixel_size, int wrap = 0);
    /// The size and wrap width at which `text` fits a box of `width` × `height` pixels.
    struct Fit {
        int size = 0;
        int wrap = 0;
    };
    Fit fit(std::string_view text, float width, float height, float fill = 0.6f);
    /// The sizes text is drawn at, smallest first: `fit` picks one of them.
    static std::span<const int> sizes();

    /// A card for 3D text (TextCards).
    TextCard card(std::string_view text);
    SDL_Texture* texture(int id) const;

    /// Forgets textures unused for a while; call once a frame.
    void end_frame();
    /// Opens the font at the sizes the screens use most, ahead of the first frame.
    void warm_up();

private:
    TTF_Font* font(int size);
    Entry* make(std::string_view text, int pixel_size, int wrap);

    SDL_Renderer* renderer_;
    std::string font_path_;
    std::vector<char> font_data_; // the font file, read once; every size is opened from it
    std::map<int, TTF_Font*> fonts_;
    std::unordered_map<std::string, Entry> entries_;
    std::unordered_map<std::string, Fit> fits_;
    std::vector<SDL_Texture*> by_id_;
    std::vector<int> free_ids_;
    std::uint64_t frame_ = 0;
};

class SpriteCache {
public:
    explicit SpriteCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    struct Entry {
        std::shared_ptr<const platform::Sprite> sprite; // held, so its address stays its own
        SDL_Texture* texture = nullptr;
        int columns = 0, rows = 0;
    };
    const Entry* get(const std::shared_ptr<const platform::Sprite>& sprite);

private:
    SDL_Renderer* renderer_;
    std::map<const platform::Sprite*, Entry> entries_;
};

/// The sky behind the 3D picture (or the plain backdrop of a screen without a camera).
void draw_backdrop(Canvas canvas, const Viewport& viewport, bool sky);
/// Where the batches of what lies beyond the room's walls may be drawn.
struct OutdoorsClip {
    bool drawn = true;            ///< false: the eye is in the room and its window is not in view
    const SDL_Rect* clip = nullptr; ///< the window opening on screen, or none to limit them
};
/// The painter's batches; `picture` is the clip rectangle of the whole picture.
void draw_batches(Canvas canvas, const Painted& painted, const TextCache& text,
                  std::vector<SDL_Vertex>& scratch, const SDL_Rect& picture,
                  const OutdoorsClip& beyond);

struct UiHighlights {
    const UiItem* hovered = nullptr;
    const UiItem* focused = nullptr;
    const UiItem* held = nullptr;
};
/// The classroom's pieces the window draws its own way: the verdict badge rounded and its
/// tick or cross in smooth strokes (not the sprite's cells), and the running score as it
/// counts up and bumps.
/// And the picture the UI is drawn over, whose type scale sizes its texts (round_layer.hpp).
struct UiFeel {
    const app::ClassroomPieces* pieces = nullptr; ///< none: every piece as it comes
    ScoreLook score;
    Viewport picture{};          ///< 0 × 0: no type scale, each text fits its own box
    platform::UiPixels pixels{}; ///< the picture in the player's pixels, for the least sizes
    int text_size = 100;         ///< the player's, percent of the type scale
};

/// For each item of `ui`, the set its text is sized with: its panel (panel_of), where panels
/// laid out side by side as one row of cards (children of one parent, each drawn with the same
/// top and height) count as one, the row's first, so the cards' names, or their lines, read
/// alike whatever each one holds.
std::vector<const platform::GameObject*> type_sets(const std::vector<UiItem>& ui);

/// The font size each text and button of `ui` is drawn at (0 for the rest). On the picture's
/// type scale: each at its step (a button's label at the button step), smaller only where its
/// box is too small, and the texts of one step on one panel (type_sets) at one size, the largest
/// that every one of them fits. Without a picture, the buttons of one panel at the largest size
/// that every one of them fits, and 0 for the labels (each fits its own box).
std::vector<int> ui_text_sizes(const std::vector<UiItem>& ui, TextCache& text, const UiFeel& feel = {});
/// The font size each button of `ui` is drawn at without a type scale (0 for what is not a
/// button): the buttons of one panel at one size, the largest that every one of them fits.
std::vector<int> button_text_sizes(const std::vector<UiItem>& ui, TextCache& text);
/// Where `draw_ui` draws an item's text: the font size it is rendered at, its rectangle on
/// screen in output pixels, and the size it comes out at there (the font size, or less where
/// even the font's smallest is squeezed to its box). All 0 for an item without text.
struct UiLabel {
    int size = 0;
    PixelRect at;
    float drawn = 0; ///< pixels
};
std::vector<UiLabel> ui_labels(const std::vector<UiItem>& ui, TextCache& text, const UiFeel& feel = {});
/// Renders ahead, without drawing, the labels `draw_ui` will draw for `ui`.
void prepare_ui(const std::vector<UiItem>& ui, TextCache& text, const UiFeel& feel = {});
void draw_ui(Canvas canvas, const std::vector<UiItem>& ui, const UiHighlights& marks,
             TextCache& text, SpriteCache& sprites, const UiFeel& feel = {});
/// The pop of the answer just tapped (`pop` its look now), over the picture in `viewport`.
void draw_answer_pop(Canvas canvas, const Viewport& viewport, const app::Answered& given,
                     const AnswerPop& pop, TextCache& text);
/// The size of a pop whose bubble was never seen on screen, as a share of the picture's height.
inline constexpr float kPopRadius = 0.07f;
/// The largest a pop's bubble is drawn, as a share of the picture's smaller side.
inline constexpr float kPopLargest = 0.09f;
void draw_overlays(Canvas canvas, const Viewport& viewport, const Overlays& overlays,
                   double now, TextCache& text);
/// The white of the scare's flash.
inline constexpr Color kScareFlash{255, 250, 240, 255};
/// The scare's light over the whole picture in `viewport`: black while the light flickers, then
/// the white of its flash fading (neither, for a still scare).
void draw_scare_light(Canvas canvas, const Viewport& viewport, const ScareLook& look);

/// The font size each of the layer's boxes is drawn at (0 for a box without text): the texts of
/// one step of the type scale all at one size, the largest of the font's at or below the step
/// that every one of them fits.
std::vector<int> layer_text_sizes(const std::vector<LayerBox>& boxes, TextCache& text);
/// The front end's layer over the round: the hint, the Review button, the review, the record.
void draw_round_layer(Canvas canvas, const std::vector<LayerBox>& boxes, TextCache& text);
/// Writes what has been drawn so far this frame to `path` as a BMP; "" or the reason it failed.
std::string save_screenshot(SDL_Renderer* renderer, const std::string& path);

} // namespace window
