#include "app/window/window_frontend.hpp"

#include "app/model/captions.hpp"
#include "app/model/frame_model.hpp"
#include "app/model/choices_file.hpp"
#include "app/model/host.hpp"
#include "app/model/input_router.hpp"
#include "app/model/record.hpp"
#include "app/model/record_store.hpp"
#include "app/window/captions_layer.hpp"
#include "app/window/controls.hpp"
#include "app/window/frame_figures.hpp"
#include "app/window/frame_record.hpp"
#include "app/window/gamepad.hpp"
#include "app/window/input_script.hpp"
#include "app/window/key_hints.hpp"
#include "app/window/lesson_fit.hpp"
#include "app/window/library_lines.hpp"
#include "app/window/overlays.hpp"
#include "app/window/pacing.hpp"
#include "app/window/round_layer.hpp"
#ifndef __EMSCRIPTEN__
#include "app/window/class_layer.hpp"
#endif
#include "app/class_mode/big_screen_class.hpp"
#include "app/window/screenshots.hpp"
#include "app/window/sdl_classroom.hpp"
#include "app/window/sdl_draw.hpp"
#include "app/window/sdl_script_events.hpp"
#include "app/window/sdl_sound.hpp"
#include "app/window/sdl_video.hpp"
#include "app/window/ui_layer.hpp"
#include "platform/camera.hpp"
#include "platform/durable_file.hpp"
#include "platform/physics.hpp"
#include "scenes/scene_names.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

// Sections: the session's small parts · the session · starting and stopping · a frame ·
// input · the picture · what a page asks · the two ways to run it.

namespace window {

namespace {

using Clock = std::chrono::steady_clock;

using platform::kFrame;
/// What a desktop display has when it does not say.
constexpr float kDesktopDpi = 96.0f;
/// A --fast run draws one frame in this many (each engine frame still runs).
constexpr std::uint64_t kFastDrawEvery = 4;
#ifdef __EMSCRIPTEN__
/// How long a frame of the page spends making sound samples, at most (one clip may run over).
constexpr std::chrono::milliseconds kSampleSlice{4};
#endif

// [SECTION] the session's small parts

} // namespace

std::vector<std::string> font_candidates() {
    std::vector<std::string> out;
    if (const char* f = std::getenv("QUILLON_FONT")) {
        out.emplace_back(f);
    }
    out.emplace_back("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    out.emplace_back("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    out.emplace_back("/usr/share/fonts/TTF/DejaVuSans-Bold.ttf");
    return out;
}

namespace {

/// The fonts and what is drawn of them: the texts, rendered once and kept, and the sprites'
/// textures. Both hold the renderer's textures, so they go before the renderer does.
struct Lettering {
    bool ttf = false;
    std::unique_ptr<TextCache> text;
    std::unique_ptr<SpriteCache> sprites;

    ~Lettering() { close(); }
    /// Makes the fonts ready; texts are rendered as pictures until a renderer is attached.
    void open() {
        ttf = TTF_Init() == 0;
        text = std::make_unique<TextCache>(nullptr, ttf ? font_candidates() : std::vector<std::string>{});
        text->warm_up();
    }
    void close() {
        text.reset();
        sprites.reset();
        if (ttf) {
            TTF_Quit();
            ttf = false;
        }
    }
};

/// The main menu's lines of the record. The record changes only at a round's end, never on the
/// menu: it is read once per scene load.
struct MenuRecord {
    std::vector<std::string> lines;
    std::uint64_t loads = ~std::uint64_t{0}; ///< the scene load it was read at
};

/// The longest input script read: hours of steps.
constexpr std::size_t kMaxScriptBytes = 16u << 20;

/// The input script in the file at `path`, or why there is none (a line for standard error).
std::optional<ScriptRunner> load_script(const std::string& path, std::string& error) {
    const platform::ReadResult read = platform::read_guarded_file(path, kMaxScriptBytes);
    if (read.status != platform::ReadStatus::Read) {
        error = "cannot read the input script " + platform::escape_controls(path);
        return std::nullopt;
    }
    ParsedScript parsed = parse_script(read.bytes);
    if (!parsed.error.empty()) {
        error = "input script " + platform::escape_controls(path) + ": " +
                platform::escape_controls(parsed.error);
        return std::nullopt;
    }
    return ScriptRunner(std::move(parsed.steps));
}

} // namespace

namespace {

/// The square about a bubble (its collider) as `view` shows it, in output pixels, if in view.
std::optional<PixelRect> bubble_square(const View& view, const platform::GameObject& bubble) {
    const auto* collider = bubble.get_component<platform::Collider>();
    if (collider == nullptr) {
        return std::nullopt;
    }
    const Vec3 centre = bubble.to_world(collider->center());
    const Vec3 reach = collider->shape() == platform::ColliderShape::Sphere
                           ? Vec3{collider->radius(), 0, 0}
                           : Vec3{std::max({collider->half_extents().x, collider->half_extents().y,
                                            collider->half_extents().z}),
                                  0, 0};
    const float radius = length(bubble.to_world(collider->center() + reach) - centre);
    const auto at = project_point(view, centre);
    const auto edge = project_point(view, centre + rotate(view.rotation, {radius, 0, 0}));
    if (!at || !edge) {
        return std::nullopt;
    }
    const float r = std::abs(edge->x - at->x);
    return PixelRect{at->x - r, at->y - r, 2 * r, 2 * r};
}

} // namespace

// [SECTION] the session

/// The game in a window, as a host: start() opens it and runs the game's first frame, frame()
/// runs one frame (the script, the player's events, the engine's tick, the picture, the wait),
/// stop() saves what the game set. Each of its parts has one job: the video, the sound, the
/// lettering, the pacing, the screenshots; the figures for the benchmarks are only fed.
class WindowSession final : public app::Host {
public:
    WindowSession(platform::Engine& engine, const WindowOptions& options)
        : engine_(engine), options_(options), models_(engine, options.watch), router_(engine),
          controls_(engine, [this](const app::Command& command) { event(command); }),
          overlays_([](std::string_view text) { SDL_SetClipboardText(std::string(text).c_str()); }),
          shots_(options.screenshot_dir, options.source != nullptr),
          script_events_(video_, shots_, quit_after_frame_) {
        models_.set_review(router_.review_state());
        models_.set_choices(options.choices);
        if (!options.stats_file.empty()) {
            figures_.emplace(Clock::now());
        }
    }
    ~WindowSession() override;
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    // app::Host
    bool start() override;
    /// One command for the window's router: the player's events as the window translates them,
    /// and any input source's. The window holds its player's hands for a moment after an
    /// interstitial, and its share sheet is on top while it shows.
    void event(const app::Command& command) override;
    bool frame() override;
    int stop() override;
    const app::FrameModel& model() const override { return models_.model(); }

    long long frames_presented() const { return presented_; }
    long long presents() const { return presents_; }
    bool help_open() const { return help_open_; }
    bool keys_named() const { return keyboard_used_; }
    int pads() const { return pads_.connected(); }
    /// The focused control's object: a button or a bubble, or null.
    const platform::GameObject* focused() const {
        if (const platform::GameObject* b = controls_.focused_bubble(ui_)) {
            return b;
        }
        const UiItem* f = controls_.focused(ui_);
        return f != nullptr ? f->object : nullptr;
    }
    std::vector<TapTarget> targets() const;
    void set_hidden(bool hidden);
    void resize(int width, int height);

private:
    /// One frame; false when the session ends.
    bool step();
    /// The engine's side: device, share sheet, journal, sound. Before the first frame.
    void attach_services();
    /// What the engine learns once the window is open.
    void after_open();
    /// Makes the fonts and renders the texts of the first picture, before there is a renderer.
    void prepare_texts();
    void open_audio();
    /// The line for a sound device that could not be opened, on the frame thread, once.
    void say_no_device();
    void drain_library_lines() {
        library_lines_.drain([this](std::string_view line) { engine_.log(line); });
    }
    void handle(const SDL_Event& e);
    /// The window shown again, resized, or its focus lost or gained.
    void window_changed(const SDL_WindowEvent& w);
    /// Text typed: the window's own keys (help, review, a class's), else the game's.
    void text_typed(const char* text);
    /// A key or a pad's button while the help sheet is up: true when it was the sheet's.
    bool help_takes(const SDL_Event& e);
    /// What a pad's button or stick does.
    void pad(PadMove move);
    /// The key hints over the focused control, where a keyboard or a pad has been used.
    void draw_key_hints(Canvas canvas);
    /// Works out the frame's picture; with `draw`, records its drawing in drawn_, its 3D
    /// picture kept from the screen's when `keep_3d`.
    void frame_picture(bool draw, bool keep_3d = false);
    /// The 3D picture (or the backdrop of a screen without one), into drawn_, marked as such.
    void draw_scene(Canvas canvas, const SDL_Rect& clip, const Viewport& shaken);
    /// The frame just recorded goes on screen, unless it is the picture already there.
    void present(Clock::time_point frame_start, double cpu_start);
    /// What the round layer shows this frame.
    RoundLayerState round_layer_state() const;
    /// The newest caption at the picture's foot, where the player's choice shows captions, clear
    /// of the game's texts and buttons and of `layer`'s texts.
    void draw_captions(Canvas canvas, const std::vector<LayerBox>& layer);
    /// The end panel is up with a round to go over.
    bool review_offered() const { return models_.model().moments.review_offered; }
    double now() const { return engine_.time(); }
    /// This frame ends the session: the script said so, or the frames asked for have run.
    bool last_frame() const {
        return quit_after_frame_ || (options_.frames && loops_ >= *options_.frames);
    }

    platform::Engine& engine_;
    /// First in, last out: the libraries' lines are taken until SDL has quit.
    LibraryLines library_lines_;
    const WindowOptions& options_;
    app::FrameModelBuilder models_;
    app::InputRouter router_; ///< decides what is on top of every command, and keeps the review
    Controls controls_;
    Overlays overlays_;
#ifndef __EMSCRIPTEN__
    class_mode::QrCache class_qr_; ///< the class's join address as a QR code, made once
    std::string teach_notice_;     ///< why the last "Teach a class" could not start one
    /// "Teach a class" is on show: the main menu, a way to start one, no class running yet.
    bool teach_offered() const {
        return options_.teach_class && models_.model().moments.menu &&
               !(options_.class_view && options_.class_view() != nullptr);
    }
    void teach() { teach_notice_ = options_.teach_class(); }
    bool class_running() const { return options_.class_view && options_.class_view() != nullptr; }
#endif
    ScoreCounter score_; ///< the running score as it counts up, every frame drawn or not
    platform::Journal::ListenerId listener_ = 0;
    app::Captions captions_; ///< what the game made heard, for the captions' line
    app::CaptionFeed caption_feed_{engine_.journal(), captions_};
    bool no_device_ = false; ///< the sound device could not be had: nothing is heard

    // The parts, in the order they open; they close the other way round (see the destructor).
    SdlVideo video_;
    Lettering texts_;
    SdlSound sound_;
    std::optional<Pacing> pacing_; ///< from the first frame the player sees
    Screenshots shots_;
    std::optional<FrameFigures> figures_; ///< with a file to write them to

    // The picture: the classroom through the top camera's view, under the UI.
    SdlClassroom classroom_;
    std::vector<UiItem> ui_;
    std::optional<View> view_;
    Viewport viewport_;
    // What a frame draws, recorded, and what is on screen: a frame that would draw the same
    // calls as the picture on screen is neither drawn nor presented.
    FrameRecord drawn_;
    FrameRecord shown_;
    bool redraw_ = true; ///< the screen lost its picture (exposed, resized): draw whatever
    DrawChoice choice_;
    /// The picture last drawn, pixel by pixel, where the renderer's can be read (software).
    std::vector<std::uint32_t> screen_;
    float aspect_ = 16.0f / 9.0f;

    // The input script, and what it does to the window.
    std::optional<ScriptRunner> script_;
    SdlScriptEvents script_events_;
    // The front end's layer over the round: the record, where the pointer is (for the Review
    // button's hover).
    MenuRecord record_;
    Point2 pointer_{-1, -1};
    /// The picture in the player's pixels (a page's CSS px), as the engine is told each frame.
    platform::UiPixels player_pixels_;
    /// A key has been pressed (or a pad's button) in this run: from then on the labels name
    /// their keys.
    bool keyboard_used_ = false;
    Hands hands_ = Hands::Pointer; ///< what the player used last, for the key hints
    Gamepads pads_;
    /// The help sheet (`?`) is up: the game waits behind it.
    bool help_open_ = false;

    bool started_ = false;
    bool over_ = false; ///< a frame has said the session ends
    bool scene_shown_ = false; ///< the first picture of the game's scene is on screen
    bool quit_ = false;
    bool quit_after_frame_ = false;
    int status_ = 0;
    long long loops_ = 0;
    long long presented_ = 0; ///< frames whose picture is on screen: presented, or the same
    long long presents_ = 0;  ///< of them, the ones drawn and presented
};

WindowSession::~WindowSession() {
    if (listener_ != 0) {
        engine_.journal().unsubscribe(listener_);
    }
    engine_.set_audio_output(nullptr);
    engine_.set_share_sheet(std::make_unique<platform::HeadlessShare>());
    sound_.close();
    texts_.close();
    pads_.close();
    video_.close(); // and SDL with it
    drain_library_lines();
}

// [SECTION] starting and stopping

bool WindowSession::start() {
    status_ = 2;
    if (!options_.input_script.empty()) {
        std::string error;
        script_ = load_script(options_.input_script, error);
        if (!script_) {
            std::fprintf(stderr, "quillon: %s\n", error.c_str());
            return false;
        }
    }
    // The first frame builds the classroom, and its texts are rendered for the first picture.
    // It runs beside the opening of the window, which is mostly waiting on the display; nothing
    // else touches the engine or the texts until it has ended.
    attach_services();
    SdlVideo::name_the_window_class();
    aspect_ = picture_aspect(options_.width, options_.height);
    const auto open_video = [this] {
        if (!video_.open(options_)) {
            return false;
        }
        texts_.sprites = std::make_unique<SpriteCache>(video_.renderer());
        video_.present_opening();
        if (figures_) {
            figures_->opening_presented(Clock::now());
        }
        video_.warm_up_drawing();
        return true;
    };
#ifdef __EMSCRIPTEN__
    // No threads in the browser: the window first, then the game's first frame and its texts.
    const bool opened = open_video();
    if (opened) {
        engine_.tick(kFrame);
        prepare_texts();
    }
#else
    std::thread first_frame([this] {
        engine_.tick(kFrame);
        prepare_texts();
    });
    const bool opened = open_video();
    first_frame.join();
#endif
    if (!opened) {
        return false;
    }
    texts_.text->attach(video_.renderer());
    pads_.open(); // the pads plugged in now; the rest as they come
    after_open();
    pacing_.emplace(Clock::now(), video_.claims_vsync(), video_.software());
    status_ = 0;
    started_ = true;
    return true;
}

int WindowSession::stop() {
    if (!started_) {
        return status_;
    }
    sound_.settle(); // a session shorter than the device's answer still says it had none
    say_no_device();
    engine_.save_prefs(); // a normal quit writes what the game set
    if (figures_) {
        figures_->write(options_.stats_file, {pacing_->vsync(), video_.renderer_name(), SdlVideo::video_driver_name()});
    }
    return status_;
}

void WindowSession::event(const app::Command& command) {
    const app::HostLayers layers{overlays_.share_showing(now()), overlays_.interstitial_showing(now())};
    switch (router_.give(command, models_.model(), layers)) {
    case app::InputRouter::Result::ShareDismissed: overlays_.dismiss_share(); return;
    case app::InputRouter::Result::Quit: quit_ = true; return;
    case app::InputRouter::Result::Taken:
        if (options_.class_control &&
            (command.kind == app::Command::Kind::ClassEndWait || command.kind == app::Command::Kind::ClassEnd)) {
            options_.class_control(command);
        }
        return;
    case app::InputRouter::Result::Dropped: return;
    }
}

void WindowSession::attach_services() {
    engine_.set_picture_aspect(static_cast<float>(options_.width) / static_cast<float>(options_.height));
    engine_.set_device({options_.width, options_.height, kDesktopDpi, platform::DevicePlatform::Desktop});
    engine_.set_share_sheet(std::make_unique<WindowShareSheet>(overlays_, engine_));
    listener_ = engine_.journal().subscribe([this](const platform::Effect& e) {
        overlays_.on_effect(e);
        shots_.on_effect(e); // a driven run with a screenshot folder keeps every new view
    });
    sound_.follow(options_.audio, options_.choices);
    engine_.set_audio_output(&sound_.mixer());
}

void WindowSession::after_open() {
    // The engine learns the screen it is really on.
    int w = 0, h = 0;
    video_.output_size(w, h);
    engine_.set_device({w, h, video_.dpi(kDesktopDpi), platform::DevicePlatform::Desktop});
    if (!texts_.text->has_font()) {
        engine_.log("No font found for the window: text is not drawn (install fonts-dejavu-core)");
    }
}

void WindowSession::prepare_texts() {
    texts_.open();
    // The first picture as the window will most likely show it: at the size asked for. (A
    // window that opens at another size renders its texts again, at the sizes it draws them.)
    const Viewport viewport =
        letterbox(options_.width, options_.height,
                  static_cast<float>(options_.width) / static_cast<float>(options_.height));
    const app::FrameModel& model = models_.model();
    std::vector<UiItem> ui;
    ui_items(model.ui(), viewport, ui);
    prepare_ui(ui, *texts_.text, {nullptr, {}, viewport, {}, model.choices.text_size});
    if (model.camera != nullptr) {
        // The 3D texts are cards of one size whatever the view; building the picture once
        // asks for every card it shows.
        const TextCards cards = [this](std::string_view t) { return texts_.text->card(t); };
        classroom_.prepare(engine_, model, make_view(*model.camera, viewport), cards,
                           overlays_.particle_starts());
    }
}

void WindowSession::open_audio() {
    if (sound_.muted()) {
        return; // nothing to hear: no device needed
    }
    std::vector<SdlSound::ClipPtr> on_show;
    for (const platform::AudioSource* source : engine_.audio_sources()) {
        if (source->clip() && source->is_playing()) {
            on_show.insert(on_show.begin(), source->clip()); // heard now: first of all
        } else if (source->clip()) {
            on_show.push_back(source->clip());
        }
    }
    sound_.open(std::move(on_show), options_.sounds); // said by say_no_device once it knows
}

void WindowSession::say_no_device() {
    if (const std::optional<std::string> why = sound_.no_device()) {
        drain_library_lines(); // what the sound library said comes before the game's line
        no_device_ = true;
        engine_.log("No audio device (" + *why + "): the game runs silent");
    }
}

// [SECTION] a frame

bool WindowSession::frame() {
    if (over_ || quit_ || !step()) {
        over_ = true;
        return false;
    }
    return true;
}

bool WindowSession::step() {
    ++loops_;
    const Clock::time_point frame_start = Clock::now();
    const double cpu_start = thread_cpu_ms();
    if (script_) {
        const ScriptView sv{engine_, models_.model(), ui_, view_ ? &*view_ : nullptr, viewport_,
                            overlays_.blocks_input(now())};
        script_->run(sv, script_events_);
        if (script_->failed()) {
            std::fprintf(stderr, "quillon: %s\n",
                         platform::escape_controls(script_->error()).c_str());
            status_ = 1;
            return false;
        }
        if (script_->finished()) {
            quit_after_frame_ = true;
        }
    }
    say_no_device();
    drain_library_lines();
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        handle(e);
    }
    if (quit_) {
        return false;
    }
    // The pacer holds the delta to the engine's longest frame; a fast run takes fixed steps.
    if (const std::optional<double> dt =
            pacing_->begin_frame(frame_start, controls_.time_stopped() || help_open_)) {
        if (router_.restarting_lesson()) {
            router_.frame(models_.model(), {overlays_.share_showing(now()), overlays_.interstitial_showing(now())});
        }
        engine_.tick(options_.fast ? kFrame : *dt);
    }
    if (sound_.follow_choices() && scene_shown_) {
        open_audio(); // unmuted in the settings panel: now there is something to hear
    }
    if (options_.keeper != nullptr) {
        options_.keeper->frame(now());
    }
    // A fast run draws one frame in kFastDrawEvery, and every frame a screenshot is taken of.
    const bool draw = !options_.fast || engine_.frame() % kFastDrawEvery == 0 || shots_.pending() ||
                      quit_after_frame_ || !scene_shown_;
    // While the 3D picture rests, a frame builds only what lies over it; if that changed, the
    // whole frame is made again below.
    const bool keep_3d = draw && choice_.resting() && !redraw_ && !shots_.pending();
    frame_picture(draw, keep_3d);
    if (keep_3d && !drawn_.same_as(shown_)) {
        frame_picture(draw);
    }
    if (draw) {
        present(frame_start, cpu_start);
    }
    return !last_frame();
}

void WindowSession::present(Clock::time_point frame_start, double cpu_start) {
    texts_.text->end_frame(); // what this frame recorded is in use: none of it goes
    const bool must = redraw_ || shots_.pending();
    const FrameRecord::Difference difference = drawn_.compare(shown_);
    bool presented = false;
    if (choice_.draw(difference, must)) {
        SDL_Renderer* const renderer = video_.renderer();
        // Where only the 3D picture's corners moved and the picture is ours to read, only the
        // tiles they moved through are drawn again, compared and sent to the screen.
        std::vector<SDL_Rect> areas;
        if (const SDL_Surface* before = window_picture(renderer);
            before != nullptr && difference == FrameRecord::Difference::Corners && !must &&
            screen_.size() == static_cast<std::size_t>(before->w) * static_cast<std::size_t>(before->h)) {
            areas = drawn_.changed_areas(shown_, before->w, before->h);
        }
        std::optional<std::size_t> changed;
        std::size_t pixels = 0;
        if (areas.empty()) {
            drawn_.play(renderer);
        } else {
            for (const SDL_Rect& area : areas) {
                drawn_.play(renderer, area);
            }
            SDL_RenderSetClipRect(renderer, nullptr);
        }
        if (const SDL_Surface* picture = window_picture(renderer)) {
            changed = areas.empty() ? changed_pixels(*picture, screen_) : changed_pixels(*picture, screen_, areas);
            pixels = screen_.size();
        }
        std::swap(drawn_, shown_); // the screen shows it, presented or found the same
        if (choice_.present(difference, must, changed, pixels)) {
            shots_.take([this](const std::string& path) { return save_screenshot(video_.renderer(), path); },
                        [this](const std::string& line) { engine_.log(line); });
            if (areas.empty()) {
                SDL_RenderPresent(renderer); // a batching renderer draws here, so it counts
            } else {
                SDL_UpdateWindowSurfaceRects(video_.window(), areas.data(), static_cast<int>(areas.size()));
            }
            redraw_ = false;
            ++presents_;
            presented = true;
        }
    }
    ++presented_;
    if (figures_) {
        figures_->frame_done(Clock::now(), thread_cpu_ms() - cpu_start, classroom_.triangles(), presented);
    }
    if (!scene_shown_) {
        scene_shown_ = true;
        open_audio(); // after the first picture: the device can take a while to answer
    }
    if (last_frame()) {
        return; // no waiting for a next
    }
#ifdef __EMSCRIPTEN__
    // The page's main loop runs a frame per display refresh and the browser paces it; the
    // samples are made here, a slice of each frame, as there is no worker thread.
    (void)frame_start;
    sound_.make_samples_for(kSampleSlice);
#else
    if (!options_.fast) {
        if (const auto due = pacing_->end_frame(frame_start, Clock::now())) {
            std::this_thread::sleep_until(*due);
        }
    }
#endif
}

// [SECTION] input

void WindowSession::handle(const SDL_Event& e) {
    using Kind = app::Command::Kind;
    if (help_open_ && help_takes(e)) {
        return;
    }
    switch (e.type) {
    case SDL_QUIT:
        event(app::Command::of(Kind::Quit));
        return;
    case SDL_WINDOWEVENT:
        window_changed(e.window);
        return;
    case SDL_MOUSEMOTION:
        pointer_ = video_.to_output(e.motion.x, e.motion.y);
        controls_.pointer_moved(pointer_);
        return;
    case SDL_MOUSEBUTTONDOWN: {
        if (e.button.button != SDL_BUTTON_LEFT) {
            return;
        }
        const Point2 at = video_.to_output(e.button.x, e.button.y);
        if (router_.review_open()) {
            // The sheet is on top: its Close, or a tap anywhere outside it, goes back to the
            // end panel; a tap on the sheet itself does nothing.
            if (closes_review(at, viewport_, player_pixels_)) {
                event(app::Command::of(Kind::CloseReview));
            }
            return;
        }
        if (review_offered() && review_button_rect(viewport_, player_pixels_).contains(at)) {
            event(app::Command::of(Kind::OpenReview));
            return;
        }
#ifndef __EMSCRIPTEN__
        if (teach_offered() && teach_button_rect(viewport_, player_pixels_).contains(at)) {
            teach();
            return;
        }
#endif
        controls_.pointer_down(at, ui_, viewport_);
        return;
    }
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) {
            controls_.pointer_up(video_.to_output(e.button.x, e.button.y), ui_);
        }
        return;
    case SDL_TEXTINPUT:
        keyboard_used_ = true;
        hands_ = Hands::Keyboard;
        text_typed(e.text.text);
        return;
    case SDL_KEYDOWN: {
        keyboard_used_ = true;
        hands_ = Hands::Keyboard;
        const SDL_Keycode k = e.key.keysym.sym;
        const bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
        const bool shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
        if (ctrl && k == SDLK_q) {
            event(app::Command::of(Kind::Quit));
        } else if (k == SDLK_F11) {
            video_.toggle_fullscreen();
        } else if (k == SDLK_F12) {
            shots_.request("shot-" + std::to_string(engine_.frame()));
        } else if (k == SDLK_RETURN || k == SDLK_KP_ENTER) {
            controls_.key(Key::Enter, ui_);
        } else if (k == SDLK_TAB) {
            controls_.key(shift ? Key::BackTab : Key::Tab, ui_);
        } else if (k == SDLK_LEFT || k == SDLK_UP) {
            controls_.key(Key::Previous, ui_);
        } else if (k == SDLK_RIGHT || k == SDLK_DOWN) {
            controls_.key(Key::Next, ui_);
        } else if (k == SDLK_ESCAPE) {
            controls_.key(Key::Escape, ui_);
        }
        return;
    }
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERAXISMOTION:
        pad(pads_.handle(e));
        return;
    default:
        return;
    }
}

void WindowSession::window_changed(const SDL_WindowEvent& w) {
    if (w.event == SDL_WINDOWEVENT_EXPOSED || w.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
        w.event == SDL_WINDOWEVENT_SHOWN || w.event == SDL_WINDOWEVENT_RESTORED) {
        redraw_ = true; // what is on screen may be gone: the next frame draws it whole
        return;
    }
    if (w.event != SDL_WINDOWEVENT_FOCUS_LOST && w.event != SDL_WINDOWEVENT_FOCUS_GAINED) {
        return;
    }
    if (script_ && w.data1 != kScriptMark) {
        return; // a scripted session ignores the test display's own focus changes
    }
    if (w.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        controls_.focus_lost(ui_);
        if (controls_.time_stopped()) {
            sound_.pause(true);
        }
    } else {
        controls_.focus_gained();
        sound_.pause(false);
    }
}

void WindowSession::text_typed(const char* text) {
    using Kind = app::Command::Kind;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '?') {
            help_open_ = true; // the window's own sheet: the game never hears of it
            return;
        }
        if (*c == 'v' || *c == 'V') {
            event(app::Command::of(Kind::OpenReview)); // the review's key, not the game's
#ifndef __EMSCRIPTEN__
        } else if ((*c == 't' || *c == 'T') && teach_offered()) {
            teach();
        } else if ((*c == 'w' || *c == 'x') && class_running()) {
            event(app::Command::of(*c == 'w' ? Kind::ClassEndWait : Kind::ClassEnd));
#endif
        } else if (static_cast<unsigned char>(*c) < 128) {
            controls_.typed(*c, ui_);
        }
    }
}

bool WindowSession::help_takes(const SDL_Event& e) {
    switch (e.type) {
    case SDL_TEXTINPUT:
        if (std::string_view(e.text.text).find('?') != std::string_view::npos) {
            help_open_ = false;
        }
        return true;
    case SDL_KEYDOWN: {
        const SDL_Keycode k = e.key.keysym.sym;
        if (k == SDLK_ESCAPE) {
            help_open_ = false;
            return true;
        }
        // Full screen, the screenshot and quitting work over the sheet; no other key reaches the
        // game behind it.
        return k != SDLK_F11 && k != SDLK_F12 && !((e.key.keysym.mod & KMOD_CTRL) != 0 && k == SDLK_q);
    }
    case SDL_MOUSEBUTTONDOWN:
        help_open_ = false; // a tap anywhere closes it, and goes no further
        return true;
    case SDL_MOUSEBUTTONUP: return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERAXISMOTION: {
        const PadMove move = pads_.handle(e); // the stick is still followed
        if (move == PadMove::Press || move == PadMove::Back || move == PadMove::Help) {
            help_open_ = false;
        }
        return true;
    }
    default: return false;
    }
}

void WindowSession::pad(PadMove move) {
    using Kind = app::Command::Kind;
    if (move == PadMove::None) {
        return;
    }
    keyboard_used_ = true; // a pad names its keys as a keyboard does
    hands_ = Hands::Pad;
    switch (move) {
    case PadMove::Previous:
    case PadMove::Next:
        if (!router_.review_open()) {
            controls_.key(move == PadMove::Next ? Key::Next : Key::Previous, ui_);
        }
        return;
    case PadMove::Press:
        if (router_.review_open()) {
            event(app::Command::of(Kind::CloseReview)); // the sheet's Close is its one control
        } else {
            controls_.key(Key::Enter, ui_);
        }
        return;
    case PadMove::Back: event(app::Command::of(Kind::Back)); return;
    case PadMove::Pause: controls_.pause(ui_); return;
    case PadMove::Review: event(app::Command::of(Kind::OpenReview)); return;
    case PadMove::Help: help_open_ = true; return;
    case PadMove::None: return;
    }
}

// [SECTION] the picture

void WindowSession::frame_picture(bool draw, bool keep_3d) {
    if (engine_.scene_loads() != record_.loads) {
        // The record changes only at a round's end, never on the menu: read once per scene.
        record_.loads = engine_.scene_loads();
        record_.lines = app::menu_lines(options_.record != nullptr ? options_.record->record()
                                                               : app::empty_record());
    }
    SDL_Renderer* const renderer = video_.renderer();
    int ow = 0, oh = 0;
    video_.output_size(ow, oh);
#ifdef __EMSCRIPTEN__
    // A page is the shape of the browser's viewport, which a phone turned or a window resized
    // changes: the picture takes the new shape (a desktop window keeps the one it opened with).
    if (ow > 0 && oh > 0) {
        aspect_ = picture_aspect(ow, oh);
    }
#endif
    viewport_ = letterbox(ow, oh, aspect_);
    engine_.set_picture_aspect(engine_picture_aspect(viewport_));
    // Buttons grow to a fingertip of the player's own pixels (CSS px on a page), not the
    // backing store's: the canvas's size in window coordinates says how many there are.
    const Point2 player_pixels = video_.to_window({viewport_.width, viewport_.height});
    player_pixels_ = {player_pixels.x, player_pixels.y};
    engine_.set_ui_pixels(player_pixels_);
    const app::FrameModel& model = models_.model();
    const Motion motion = motion_of(model);
    const Point2 shake = overlays_.shake(now(), motion);
    const ScareLook scare = model.moments.scare_gentle
                                ? wave_look(model.moments.jump_scare_since, now(), motion)
                                : scare_look(model.moments.jump_scare_since, now(), motion);
    const Viewport shaken = shaken_picture(viewport_, shake, scare);
    view_.reset();
    if (model.camera != nullptr && model.drawn_view) {
        view_ = make_view(*model.camera, model.drawn_view->position, model.drawn_view->rotation, shaken);
    }
    ui_items(model.ui(), shaken, ui_); // what input is matched against, drawn or not
    controls_.see_bubbles(model);
    add_final_score(model.moments, shaken, ui_);
    score_.seen(model.moments.score, now());
    put_scare_look(ui_, model.moments.scare_face, shaken, scare);
    if (!draw) {
        return;
    }

    const SDL_Rect clip{static_cast<int>(viewport_.x), static_cast<int>(viewport_.y),
                        static_cast<int>(viewport_.width), static_cast<int>(viewport_.height)};
    Canvas canvas(renderer, drawn_);
    if (keep_3d) {
        drawn_.start_from(shown_);
    } else {
        drawn_.clear();
        draw_scene(canvas, clip, shaken);
    }
    draw_ui(canvas, ui_, {controls_.hovered(ui_), controls_.focused(ui_), controls_.held(ui_)},
            *texts_.text, *texts_.sprites,
            {&model.pieces, score_.look(now(), motion), viewport_, player_pixels_, model.choices.text_size});
    if (const auto& given = model.moments.answered) {
        draw_answer_pop(canvas, shaken, *given, answer_pop(given, now(), motion), *texts_.text);
    }
    draw_scare_light(canvas, viewport_, scare);
    const std::vector<LayerBox> layer = round_layer(round_layer_state(), viewport_);
    draw_round_layer(canvas, layer, *texts_.text);
#ifndef __EMSCRIPTEN__
    if (const class_mode::ClassView* view = options_.class_view ? options_.class_view() : nullptr) {
        draw_round_layer(canvas, class_layer(*view, class_qr_.of(view->join_address), viewport_), *texts_.text);
    } else if (teach_offered()) {
        const bool hovered = teach_button_rect(viewport_, player_pixels_).contains(pointer_);
        draw_round_layer(canvas, teach_layer(teach_notice_, hovered, keyboard_used_, viewport_, player_pixels_),
                         *texts_.text);
    }
#endif
    draw_captions(canvas, layer);
    draw_key_hints(canvas);
    draw_overlays(canvas, viewport_, overlays_, now(), *texts_.text);
    if (help_open_) {
        draw_round_layer(canvas, help_sheet(viewport_, player_pixels_, models_.model().choices.text_size), *texts_.text);
    }
    canvas.clip(nullptr);
}

void WindowSession::draw_key_hints(Canvas canvas) {
    if (!keyboard_used_ || router_.review_open() || overlays_.blocks_input(now())) {
        return;
    }
    KeyHintState state;
    state.hands = hands_;
    state.pixels = player_pixels_;
    state.ui = &ui_;
    state.text_size = models_.model().choices.text_size;
    state.button = controls_.focused(ui_);
    if (const platform::GameObject* bubble = controls_.focused_bubble(ui_); bubble != nullptr && view_) {
        state.bubble = bubble_square(*view_, *bubble);
        for (const app::ModelBubble* b : models_.model().bubbles_on_show()) {
            state.bubble_key = b->object == bubble ? b->key : state.bubble_key;
        }
    }
    draw_round_layer(canvas, key_hints(state, viewport_), *texts_.text);
}

void WindowSession::draw_scene(Canvas canvas, const SDL_Rect& clip, const Viewport& shaken) {
    canvas.draw_color({0, 0, 0, 255});
    canvas.clear();
    canvas.clip(&clip);
    if (view_) {
        const TextCards cards = [this](std::string_view t) { return texts_.text->card(t); };
        classroom_.draw(canvas, engine_, models_.model(), *view_, *texts_.text, cards,
                        overlays_.particle_starts(), clip, shaken);
    } else {
        draw_backdrop(canvas, shaken, false);
    }
    drawn_.mark(); // the UI and the layers over it from here
}

RoundLayerState WindowSession::round_layer_state() const {
    const app::Moments& moments = models_.model().moments;
    RoundLayerState state;
    state.hint = moments.hint;
    state.hint_order = moments.hint_order;
    // The router keeps the review: it is open from the command that opened it, tick or not.
    const bool review_open = router_.review_open() && moments.review_offered;
    state.review = review_open && options_.watch != nullptr ? options_.watch->last_round() : nullptr;
    state.review_offered = moments.review_offered && !review_open;
    state.review_hovered =
        state.review_offered && review_button_rect(viewport_, player_pixels_).contains(pointer_);
    state.pixels = player_pixels_;
    state.keys_shown = keyboard_used_;
    state.pad = hands_ == Hands::Pad;
    state.text_size = models_.model().choices.text_size;
    if (moments.menu) {
        state.record = &record_.lines;
    }
    return state;
}

void WindowSession::draw_captions(Canvas canvas, const std::vector<LayerBox>& layer) {
    const std::optional<app::ShownCaption> line = captions_.line(now());
    const scenes::PlayerChoices& chosen = models_.model().choices;
    if (!line || !app::captions_on(chosen, sound_heard(options_.audio, chosen, no_device_))) {
        return;
    }
    std::vector<PixelRect> words_and_buttons;
    for (const UiItem& item : ui_) {
        if ((item.kind == UiKind::Text && !item.text.empty()) || item.kind == UiKind::Button) {
            words_and_buttons.push_back(item.rect);
        }
    }
    for (const LayerBox& box : layer) {
        if (box.kind == LayerBox::Kind::Text && !box.text.empty()) {
            words_and_buttons.push_back(box.rect);
        }
    }
    draw_caption_line(canvas, *line, viewport_, player_pixels_, *texts_.text, words_and_buttons);
}

std::vector<TapTarget> WindowSession::targets() const {
    std::vector<TapTarget> out;
    const auto add = [&](std::string name, float x, float y, float w, float h) {
        const Point2 corner = video_.to_window({x, y});
        const Point2 size = video_.to_window({w, h});
        out.push_back({std::move(name), corner.x, corner.y, size.x, size.y});
    };
    if (overlays_.blocks_input(now())) {
        return out; // nothing behind an overlay takes a tap
    }
    if (router_.review_open()) {
        // Only the review's own Close; a tap outside the sheet closes it too.
        const PixelRect close = review_close_rect(viewport_, player_pixels_);
        add(kReviewCloseTarget, close.x, close.y, close.width, close.height);
        return out;
    }
    if (review_offered()) {
        const PixelRect open = review_button_rect(viewport_, player_pixels_);
        add(kReviewButtonTarget, open.x, open.y, open.width, open.height);
    }
#ifndef __EMSCRIPTEN__
    if (teach_offered()) {
        const PixelRect teach = teach_button_rect(viewport_, player_pixels_);
        add("TeachClassButton", teach.x, teach.y, teach.width, teach.height);
    }
#endif
    if (view_) {
        for (const app::ModelBubble* b : models_.model().bubbles_on_show()) {
            const platform::GameObject* bubble = b->object;
            const auto* collider = bubble->get_component<platform::Collider>();
            if (collider == nullptr || bubble->destroy_pending()) {
                continue;
            }
            if (const std::optional<PixelRect> r = bubble_square(*view_, *bubble)) {
                add(bubble->name(), r->x, r->y, r->width, r->height);
            }
        }
    }
    for (const UiItem& item : ui_) {
        if (item.kind == UiKind::Button && item.button != nullptr && item.object != nullptr) {
            add(item.object->name(), item.rect.x, item.rect.y, item.rect.width, item.rect.height);
        }
    }
    return out;
}

// [SECTION] what a page asks

void WindowSession::resize(int width, int height) {
    if (video_.window() == nullptr || width < kMinWindowSide || height < kMinWindowSide) {
        return;
    }
    // The backing store follows at the screen's pixel density (SDL asks it again here).
    video_.set_size(width, height);
    int w = 0, h = 0;
    video_.output_size(w, h);
    engine_.set_device({w, h, engine_.device().dpi, engine_.device().platform});
}

void WindowSession::set_hidden(bool hidden) {
    if (hidden) {
        controls_.focus_lost(ui_); // the game's own pause, as a player would press it
        sound_.pause(true);
    } else {
        controls_.focus_gained();
        sound_.pause(false);
    }
}

// [SECTION] the two ways to run it

int run(platform::Engine& engine, const WindowOptions& options) {
    WindowOptions o = options;
    if (const char* stats = std::getenv("QUILLON_FRAME_STATS"); o.stats_file.empty() && stats != nullptr) {
        o.stats_file = stats;
    }
    WindowSession session(engine, o);
    class_mode::WithClass sources(o.class_source, o.source);
    return app::run_host(session, o.class_source != nullptr ? &sources : o.source);
}

FrameLoop::FrameLoop(platform::Engine& engine, const WindowOptions& options)
    : options_(options), session_(std::make_unique<WindowSession>(engine, options_)) {}

FrameLoop::~FrameLoop() = default;

bool FrameLoop::open() { return session_->start(); }

bool FrameLoop::frame() { return session_->frame(); }

int FrameLoop::close() { return session_->stop(); }

void FrameLoop::event(const app::Command& command) { session_->event(command); }

const app::FrameModel& FrameLoop::model() const { return session_->model(); }

long long FrameLoop::frames_presented() const { return session_->frames_presented(); }

std::vector<TapTarget> FrameLoop::targets() const { return session_->targets(); }

void FrameLoop::set_hidden(bool hidden) { session_->set_hidden(hidden); }

void FrameLoop::resize(int width, int height) { session_->resize(width, height); }

bool FrameLoop::help_open() const { return session_->help_open(); }

bool FrameLoop::keys_named() const { return session_->keys_named(); }

int FrameLoop::pads() const { return session_->pads(); }

const platform::GameObject* FrameLoop::focused() const { return session_->focused(); }

} // namespace window
