#include "app/window/window_frontend.hpp"

#include "app/record.hpp"
#include "app/record_store.hpp"
#include "app/window/classroom_model.hpp"
#include "app/window/controls.hpp"
#include "app/window/display.hpp"
#include "app/window/draw_list.hpp"
#include "app/window/input_script.hpp"
#include "app/window/library_lines.hpp"
#include "app/window/mixer.hpp"
#include "app/window/overlays.hpp"
#include "app/window/renderer_choice.hpp"
#include "app/window/round_layer.hpp"
#include "app/window/sample_worker.hpp"
#include "app/window/sdl_draw.hpp"
#include "app/window/ui_layer.hpp"
#include "app/window/window_icon.hpp"
#include "platform/camera.hpp"
#include "platform/frame_pacer.hpp"
#include "platform/physics.hpp"
#include "scenes/scene_names.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <SDL_ttf.h>
#if QUILLON_WINDOW_X11
#include <X11/Xlib.h>
#endif

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace window {

namespace {

using Clock = std::chrono::steady_clock;

using platform::kFrame;
using platform::kFramePeriod;
constexpr const char* kTitle = "Gremble Quillon Scary School";
/// What a desktop display has when it does not say.
constexpr float kDesktopDpi = 96.0f;
/// Marks the window events an input script sends, to tell them from the display's own.
constexpr Sint32 kScriptMark = 0x5157;
/// A --fast run draws one frame in this many (each engine frame still runs).
constexpr std::uint64_t kFastDrawEvery = 4;
/// Frames in a row whose present came back well within a frame before vsync is not trusted.
[[maybe_unused]] constexpr int kQuickPresentsForNoVsync = 30; // unused in a page
/// Frame times kept for the figures at the end.
constexpr std::size_t kFrameSamples = 1 << 14;
#ifdef __EMSCRIPTEN__
/// How long a frame of the page spends making sound samples, at most (one clip may run over).
constexpr std::chrono::milliseconds kSampleSlice{4};
#endif

/// Processor time this thread has used, milliseconds: a frame's cost without its waits.
double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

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

/// The renderer for this window's display (renderer_choice.hpp): software on an X display
/// without direct rendering, else the accelerated one.
RendererChoice renderer_for(SDL_Window* window) {
#if QUILLON_WINDOW_X11
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (SDL_GetWindowWMInfo(window, &wm) == SDL_TRUE && wm.subsystem == SDL_SYSWM_X11) {
        int count = 0;
        char** names = XListExtensions(wm.info.x11.display, &count);
        std::vector<std::string> extensions(names, names + std::max(count, 0));
        if (names != nullptr) {
            XFreeExtensionList(names);
        }
        return renderer_for_x_display(extensions);
    }
#else
    (void)window;
#endif
    return RendererChoice::Accelerated;
}

/// Gives the window the desktop entry's class (X11's WM_CLASS, Wayland's app id), unless the
/// player set one. SDL 2 reads it from the environment when it makes the window, so it is set
/// before the first frame's thread starts: no other thread of ours is reading the environment.
void name_the_window_class() {
#ifndef __EMSCRIPTEN__
    ::setenv("SDL_VIDEO_X11_WMCLASS", kWindowClass, 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", kWindowClass, 0);
#endif
}

/// The teacher's head as the window's icon; SDL keeps a copy of the pixels.
void set_icon(SDL_Window* window) {
    IconImage icon = teacher_icon(kWindowIconSize);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        icon.rgba.data(), icon.size, icon.size, 32, icon.size * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
        return; // the window goes without; nothing else depends on it
    }
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

struct FrameFigures {
    std::vector<double> cpu_ms = std::vector<double>(kFrameSamples);
    std::size_t frames = 0;
    double cpu_total_ms = 0;
    double cpu_max_ms = 0;
    std::size_t triangles_max = 0;
    std::optional<Clock::time_point> first_present; ///< the opening picture
    std::optional<Clock::time_point> first_scene;   ///< the first picture of the game's scene

    void add(double ms, std::size_t triangles) {
        cpu_ms[frames % kFrameSamples] = ms;
        ++frames;
        cpu_total_ms += ms;
        cpu_max_ms = std::max(cpu_max_ms, ms);
        triangles_max = std::max(triangles_max, triangles);
    }
};

} // namespace

class WindowSession final : public ScriptHost {
public:
    WindowSession(platform::Engine& engine, const WindowOptions& options)
        : engine_(engine), options_(options), controls_(engine, stage_),
          overlays_([](std::string_view text) { SDL_SetClipboardText(std::string(text).c_str()); }) {}
    ~WindowSession() override;

    int run();
    /// Everything before the first frame the player sees: the script, the window, the game's
    /// first frame. False when the session cannot go on (status() says why).
    bool begin();
    /// One frame: input, the engine's tick, the picture, pacing. False when the session ends.
    bool step();
    /// After the last frame: the preferences saved, the figures written. The exit status.
    int end();
    int status() const { return status_; }
    long long frames_presented() const { return static_cast<long long>(figures_.frames); }
    std::vector<TapTarget> targets() const;
    void set_hidden(bool hidden);
    void resize(int width, int height);

    // ScriptHost
    void click(Point2 pixel) override;
    void key(std::string_view name) override;
    void focus(bool gained) override;
    void screenshot(const std::string& name) override { shots_.push_back(name); }
    void quit() override { quit_after_frame_ = true; }

private:
    /// The engine's side: device, share sheet, journal, sound. Before the first frame.
    void attach_services();
    /// SDL's side: the window, the renderer, fonts. Touches nothing of the engine's.
    bool open();
    /// What the engine learns once the window is open.
    void after_open();
    /// A first picture, one colour, while the classroom is still being built.
    void present_opening();
    /// Runs each kind of drawing the frames use once, off screen, so the renderer's first-use
    /// costs (a software GL compiles its shaders on the first draw of each kind) are paid while
    /// the classroom is still being built rather than in the first frame the player watches.
    void warm_up_drawing();
    /// Makes the fonts and renders the texts of the first picture, before there is a renderer.
    void prepare_texts();
    void open_audio();
    void drain_library_lines() {
        library_lines_.drain([this](std::string_view line) { engine_.log(line); });
    }
    void handle(const SDL_Event& e);
    void frame_picture(bool draw);
    void take_screenshots();
    void write_figures() const;
    Point2 to_output(int x, int y) const;
    /// What the round layer shows this frame.
    RoundLayerState round_layer_state() const;
    Point2 to_window(Point2 output) const;
    double now() const { return engine_.time(); }

    platform::Engine& engine_;
    /// First in, last out: the libraries' lines are taken until SDL has quit.
    LibraryLines library_lines_;
    const WindowOptions& options_;
    app::Stage stage_; // before the controls, which read it
    Controls controls_;
    Overlays overlays_;
    Mixer mixer_;
    std::optional<SampleWorker> sample_worker_; ///< while sound is on; stops before the device
    ClassroomModel model_;
    DrawList list_;
    Painted painted_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<UiItem> ui_;
    std::optional<View> view_;
    Viewport viewport_;
    float aspect_ = 16.0f / 9.0f;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_AudioDeviceID audio_ = 0;
    bool ttf_ = false;
    bool vsync_ = false;
    bool software_ = false; ///< SDL's software renderer: nothing to warm up
    std::unique_ptr<TextCache> text_;
    std::unique_ptr<SpriteCache> sprites_;
    platform::Journal::ListenerId listener_ = 0;

    std::optional<ScriptRunner> script_;
    std::vector<std::string> shots_;
    // The front end's layer over the round: the review on show, the record read once per scene
    // load, where the pointer is (for the Review button's hover).
    ReviewToggle review_;
    std::vector<std::string> record_;
    std::uint64_t record_loads_ = ~std::uint64_t{0};
    Point2 pointer_{-1, -1};
    /// The end panel is up with a round to go over.
    bool review_offered() const {
        return options_.watch != nullptr && options_.watch->last_round() != nullptr &&
               stage_.end_panel_up();
    }
    bool quit_ = false;
    bool quit_after_frame_ = false;
    bool screenshot_dir_warned_ = false;
    int status_ = 0;
    std::optional<platform::FramePacer> pacer_;
    [[maybe_unused]] int quick_presents_ = 0; // unused in a page, which the browser paces
    bool stopped_ = false;
    long long loops_ = 0;
    int driven_shots_ = 0;
    FrameFigures figures_;
    Clock::time_point started_ = Clock::now();
};

WindowSession::~WindowSession() {
    if (listener_ != 0) {
        engine_.journal().unsubscribe(listener_);
    }
    engine_.set_audio_output(nullptr);
    engine_.set_share_sheet(std::make_unique<platform::HeadlessShare>());
    if (audio_ != 0) {
        SDL_CloseAudioDevice(audio_);
    }
    sample_worker_.reset();
    text_.reset();
    sprites_.reset();
    if (ttf_) {
        TTF_Quit();
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    SDL_Quit();
    drain_library_lines();
}

bool WindowSession::open() {
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "quillon: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    // Where no display answers, SDL falls back on drivers that draw into memory: a window there
    // is one only a player who asked for the driver wants.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && !video_driver_named() &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        std::fprintf(stderr, "quillon: no display: SDL reaches none; play with --frontend terminal "
                             "or headless, or name SDL's video driver in SDL_VIDEODRIVER\n");
        return false;
    }
    aspect_ = picture_aspect(options_.width, options_.height);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options_.width, options_.height, flags);
    if (window_ == nullptr) {
        std::fprintf(stderr, "quillon: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    set_icon(window_);
    // SDL_RENDER_DRIVER, when the player sets it, chooses over the display's kind.
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr && renderer_for(window_) == RendererChoice::Software) {
        // The window's image is X's shared memory, not a GL texture (which is SDL's default).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    const Uint32 sync = options_.fast ? 0 : SDL_RENDERER_PRESENTVSYNC;
    if (renderer_ == nullptr) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | sync);
    }
    if (renderer_ == nullptr) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer_ == nullptr) {
        std::fprintf(stderr, "quillon: cannot draw in the window: %s\n", SDL_GetError());
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

    sprites_ = std::make_unique<SpriteCache>(renderer_);
    return true;
}

void WindowSession::attach_services() {
    engine_.set_picture_aspect(static_cast<float>(options_.width) / static_cast<float>(options_.height));
    engine_.set_device({options_.width, options_.height, kDesktopDpi, platform::DevicePlatform::Desktop});
    engine_.set_share_sheet(std::make_unique<WindowShareSheet>(overlays_, engine_));
    listener_ = engine_.journal().subscribe([this](const platform::Effect& e) {
        overlays_.on_effect(e);
        // A driven run with a screenshot folder keeps a picture of every new view and scene.
        if (options_.driver && !options_.screenshot_dir.empty() &&
            (e.kind == platform::EffectKind::CameraEnabled ||
             e.kind == platform::EffectKind::SceneLoaded)) {
            char number[16];
            std::snprintf(number, sizeof number, "%04d", ++driven_shots_);
            std::string name = std::string(number) +
                               (e.kind == platform::EffectKind::SceneLoaded ? "-scene-" : "-camera-") +
                               std::string(e.detail.empty() ? e.subject : e.detail);
            std::replace(name.begin(), name.end(), ' ', '_');
            shots_.push_back(std::move(name));
        }
    });
    mixer_.set_levels(options_.audio);
    engine_.set_audio_output(&mixer_);
}

void WindowSession::after_open() {
    // The engine learns the screen it is really on.
    float dpi = 0;
    if (SDL_GetDisplayDPI(std::max(SDL_GetWindowDisplayIndex(window_), 0), &dpi, nullptr, nullptr) != 0 ||
        dpi <= 0) {
        dpi = kDesktopDpi;
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    engine_.set_device({w, h, dpi, platform::DevicePlatform::Desktop});
    if (!text_->has_font()) {
        engine_.log("No font found for the window: text is not drawn (install fonts-dejavu-core)");
    }
}

void WindowSession::present_opening() {
    // One flat colour: the quickest picture there is (a gradient costs a software renderer
    // more than the rest of the window's opening).
    SDL_SetRenderDrawColor(renderer_, 58, 40, 96, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    figures_.first_present = Clock::now();
}

void WindowSession::warm_up_drawing() {
    if (software_) {
        return;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 128);
    const SDL_FRect rect{0, 0, 4, 4};
    SDL_RenderFillRectF(renderer_, &rect);
    const SDL_Vertex triangle[3] = {{{0, 0}, {255, 255, 255, 255}, {0, 0}},
                                    {{4, 0}, {255, 255, 255, 255}, {1, 0}},
                                    {{0, 4}, {255, 255, 255, 255}, {0, 1}}};
    SDL_RenderGeometry(renderer_, nullptr, triangle, 3, nullptr, 0);
    if (SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STATIC, 4, 4)) {
        const Uint32 pixels[16] = {};
        SDL_UpdateTexture(t, nullptr, pixels, 4 * sizeof(Uint32));
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(t, 200, 200, 200);
        SDL_SetTextureAlphaMod(t, 170);
        SDL_RenderCopyF(renderer_, t, nullptr, &rect);
        SDL_RenderGeometry(renderer_, t, triangle, 3, nullptr, 0);
        SDL_DestroyTexture(t);
    }
    SDL_RenderFlush(renderer_);
    SDL_SetRenderDrawColor(renderer_, 58, 40, 96, 255);
    SDL_RenderClear(renderer_); // nothing of it is ever shown
}

void WindowSession::prepare_texts() {
    ttf_ = TTF_Init() == 0;
    text_ = std::make_unique<TextCache>(nullptr, ttf_ ? font_candidates() : std::vector<std::string>{});
    text_->warm_up();
    // The first picture as the window will most likely show it: at the size asked for. (A
    // window that opens at another size renders its texts again, at the sizes it draws them.)
    const Viewport viewport =
        letterbox(options_.width, options_.height,
                  static_cast<float>(options_.width) / static_cast<float>(options_.height));
    stage_.update(engine_);
    std::vector<UiItem> ui;
    read_ui(engine_, viewport, ui);
    prepare_ui(ui, *text_);
    const std::vector<platform::Camera*> cameras = engine_.cameras_in_render_order();
    if (!cameras.empty()) {
        // The 3D texts are cards of one size whatever the view; building the picture once
        // asks for every card it shows.
        const TextCards cards = [this](std::string_view t) { return text_->card(t); };
        model_.build(engine_, stage_, make_view(*cameras.back(), viewport), cards,
                     overlays_.particle_starts(), list_);
    }
}

void WindowSession::open_audio() {
    if (options_.audio.mute) {
        return; // nothing to hear: no device needed
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        drain_library_lines(); // what the sound library said comes before the game's line
        engine_.log(std::string("No audio device (") + SDL_GetError() + "): the game runs silent");
        return;
    }
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.userdata = &mixer_;
    want.callback = [](void* user, Uint8* stream, int bytes) {
        auto* mixer = static_cast<Mixer*>(user);
        mixer->mix({reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / sizeof(float)});
    };
    SDL_AudioSpec have{};
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                 SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (audio_ == 0) {
        drain_library_lines();
        engine_.log(std::string("No audio device (") + SDL_GetError() + "): the game runs silent");
        return;
    }
    mixer_.set_format(have.freq, have.channels);
    // The samples are made on a worker from now on: what this scene plays first, then the rest.
#ifdef __EMSCRIPTEN__
    sample_worker_.emplace(SampleWorker::Thread::Caller); // made a slice each frame in step()
#else
    sample_worker_.emplace();
#endif
    std::vector<std::shared_ptr<const platform::AudioClip>> on_show;
    for (const platform::AudioSource* source : engine_.audio_sources()) {
        if (source->clip() && source->is_playing()) {
            on_show.insert(on_show.begin(), source->clip()); // heard now: first of all
        } else if (source->clip()) {
            on_show.push_back(source->clip());
        }
    }
    sample_worker_->ahead(on_show);
    sample_worker_->later(options_.sounds);
    SDL_PauseAudioDevice(audio_, 0);
}

Point2 WindowSession::to_output(int x, int y) const {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    const float sx = ww > 0 ? static_cast<float>(ow) / static_cast<float>(ww) : 1.0f;
    const float sy = wh > 0 ? static_cast<float>(oh) / static_cast<float>(wh) : 1.0f;
    return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
}

Point2 WindowSession::to_window(Point2 p) const {
    const Point2 one = to_output(1000, 1000);
    return {p.x * 1000.0f / one.x, p.y * 1000.0f / one.y};
}

void WindowSession::click(Point2 pixel) {
    const Point2 at = to_window(pixel);
    SDL_Event e{};
    e.button.windowID = SDL_GetWindowID(window_);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.clicks = 1;
    e.button.x = static_cast<Sint32>(std::lround(at.x));
    e.button.y = static_cast<Sint32>(std::lround(at.y));
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.state = SDL_PRESSED;
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

void WindowSession::key(std::string_view name) {
    const std::string n(name);
    SDL_Event e{};
    e.key.windowID = SDL_GetWindowID(window_);
    e.key.keysym.sym = SDL_GetKeyFromName(n.c_str());
    e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    SDL_PushEvent(&e);
    if (n.size() == 1 && n[0] > ' ' && n[0] < 127) {
        SDL_Event t{};
        t.type = SDL_TEXTINPUT;
        t.text.windowID = e.key.windowID;
        t.text.text[0] = n[0];
        SDL_PushEvent(&t);
    }
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

void WindowSession::focus(bool gained) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(window_);
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    e.window.data1 = kScriptMark;
    SDL_PushEvent(&e);
}

void WindowSession::handle(const SDL_Event& e) {
    const bool blocked = overlays_.blocks_input(now());
    switch (e.type) {
    case SDL_QUIT:
        quit_ = true;
        return;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
            e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            if (script_ && e.window.data1 != kScriptMark) {
                return; // a scripted session ignores the test display's own focus changes
            }
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                controls_.focus_lost(ui_);
                if (controls_.time_stopped() && audio_ != 0) {
                    SDL_PauseAudioDevice(audio_, 1);
                }
            } else {
                controls_.focus_gained();
                if (audio_ != 0) {
                    SDL_PauseAudioDevice(audio_, 0);
                }
            }
        }
        return;
    case SDL_MOUSEMOTION:
        pointer_ = to_output(e.motion.x, e.motion.y);
        controls_.pointer_moved(pointer_);
        return;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button != SDL_BUTTON_LEFT) {
            return;
        }
        if (overlays_.share_showing(now())) {
            overlays_.dismiss_share();
            return;
        }
        if (review_.open()) {
            return; // the review is in front: the game's buttons behind it take no click
        }
        if (!blocked && review_offered() &&
            review_button_rect(viewport_).contains(to_output(e.button.x, e.button.y))) {
            review_.open_if_offered(true);
            return;
        }
        if (!blocked) {
            controls_.pointer_down(to_output(e.button.x, e.button.y), ui_, viewport_);
        }
        return;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && !blocked && !review_.open()) {
            controls_.pointer_up(to_output(e.button.x, e.button.y), ui_);
        }
        return;
    case SDL_TEXTINPUT:
        if (review_.open()) {
            return;
        }
        if (!blocked) {
            for (const char* c = e.text.text; *c != '\0'; ++c) {
                if ((*c == 'v' || *c == 'V') && review_.open_if_offered(review_offered())) {
                    break; // the review's key, not the game's
                }
                if (static_cast<unsigned char>(*c) < 128) {
                    controls_.typed(*c, ui_);
                }
            }
        }
        return;
    case SDL_KEYDOWN: {
        const SDL_Keycode k = e.key.keysym.sym;
        const bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
        if (ctrl && k == SDLK_q) {
            quit_ = true;
        } else if (k == SDLK_F11) {
            const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
            SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else if (k == SDLK_F12) {
            shots_.push_back("shot-" + std::to_string(engine_.frame()));
        } else if (overlays_.share_showing(now())) {
            if (k == SDLK_ESCAPE || k == SDLK_RETURN || k == SDLK_KP_ENTER) {
                overlays_.dismiss_share();
            }
        } else if (review_.open()) {
            if (k == SDLK_ESCAPE) {
                review_.close(); // back to the end panel; the game's Esc stays unpressed
            }
        } else if (!blocked) {
            const bool shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
            if (k == SDLK_RETURN || k == SDLK_KP_ENTER) {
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
        }
        return;
    }
    default:
        return;
    }
}

void WindowSession::frame_picture(bool draw) {
    stage_.update(engine_); // a scene loaded since the last frame is read again
    review_.observe(review_offered());
    if (engine_.scene_loads() != record_loads_) {
        // The record changes only at a round's end, never on the menu: read once per scene.
        record_loads_ = engine_.scene_loads();
        record_ = app::menu_lines(options_.record != nullptr ? options_.record->record()
                                                               : app::empty_record());
    }
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
#ifdef __EMSCRIPTEN__
    // A page is the shape of the browser's viewport, which a phone turned or a window resized
    // changes: the picture takes the new shape (a desktop window keeps the one it opened with).
    if (ow > 0 && oh > 0) {
        aspect_ = picture_aspect(ow, oh);
    }
#endif
    viewport_ = letterbox(ow, oh, aspect_);
    engine_.set_picture_aspect(engine_picture_aspect(viewport_));
    const Point2 shake = overlays_.shake(now());
    const ScareLook scare = overlays_.scare(now());
    Viewport shaken = viewport_;
    shaken.x += (shake.x + scare.shake.x) * viewport_.height;
    shaken.y += (shake.y + scare.shake.y) * viewport_.height;
    const std::vector<platform::Camera*> cameras = engine_.cameras_in_render_order();
    view_.reset();
    if (!cameras.empty()) {
        view_ = make_view(*cameras.back(), shaken);
    }
    read_ui(engine_, shaken, ui_); // what input is matched against, drawn or not
    if (scare.on) {
        // The face lunges at the player about the middle of the picture.
        for (UiItem& item : ui_) {
            if (item.object->name() == kScareFace) {
                const Point2 c{shaken.x + shaken.width / 2, shaken.y + shaken.height / 2};
                item.rect = {c.x + (item.rect.x - c.x) * scare.scale,
                             c.y + (item.rect.y - c.y) * scare.scale, item.rect.width * scare.scale,
                             item.rect.height * scare.scale};
            }
        }
    }
    if (!draw) {
        return;
    }

    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect clip{static_cast<int>(viewport_.x), static_cast<int>(viewport_.y),
                        static_cast<int>(viewport_.width), static_cast<int>(viewport_.height)};
    SDL_RenderSetClipRect(renderer_, &clip);
    std::size_t triangles = 0;
    if (view_) {
        const TextCards cards = [this](std::string_view t) { return text_->card(t); };
        const ModelCounts counts =
            model_.build(engine_, stage_, *view_, cards, overlays_.particle_starts(), list_);
        paint(list_, *view_, model_.room(), painted_);
        // From inside the room the sky and the yard show only through the window.
        OutdoorsClip beyond;
        SDL_Rect portal{};
        std::array<Vec3, 4> opening{};
        if (counts.room && view_->eye_inside(model_.room().low, model_.room().high)) {
            const auto bounds = model_.opening(opening)
                                    ? screen_bounds(*view_, opening.data(), opening.size())
                                    : std::nullopt;
            beyond.drawn = bounds.has_value();
            if (bounds) {
                portal = {static_cast<int>(std::floor(bounds->x)), static_cast<int>(std::floor(bounds->y)),
                          static_cast<int>(std::ceil(bounds->width)) + 2,
                          static_cast<int>(std::ceil(bounds->height)) + 2};
                beyond.clip = &portal;
            }
        }
        if (beyond.drawn) {
            SDL_Rect sky = clip;
            if (beyond.clip != nullptr) {
                SDL_IntersectRect(&clip, beyond.clip, &sky);
            }
            SDL_RenderSetClipRect(renderer_, &sky);
            draw_backdrop(renderer_, shaken, true);
            SDL_RenderSetClipRect(renderer_, &clip);
        }
        draw_batches(renderer_, painted_, *text_, vertices_, clip, beyond);
        triangles = painted_.triangles;
    } else {
        draw_backdrop(renderer_, shaken, false);
    }
    draw_ui(renderer_, ui_, {controls_.hovered(ui_), controls_.focused(ui_), controls_.held(ui_)},
            *text_, *sprites_);
    if (scare.flash > 0) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, 255, 250, 240, static_cast<Uint8>(scare.flash * 255));
        const SDL_FRect all{viewport_.x, viewport_.y, viewport_.width, viewport_.height};
        SDL_RenderFillRectF(renderer_, &all);
    }
    draw_round_layer(renderer_, round_layer(round_layer_state(), viewport_), *text_);
    draw_overlays(renderer_, viewport_, overlays_, now(), *text_);
    SDL_RenderSetClipRect(renderer_, nullptr);
    figures_.triangles_max = std::max(figures_.triangles_max, triangles);
}

RoundLayerState WindowSession::round_layer_state() const {
    RoundLayerState state;
    if (options_.watch != nullptr) {
        const auto& hint = options_.watch->hinted_bubble();
        state.hint = hint ? &*hint : nullptr;
        state.review = review_.open() ? options_.watch->last_round() : nullptr;
        state.review_offered = review_offered() && !review_.open();
        state.review_hovered = review_button_rect(viewport_).contains(pointer_);
    }
    if (button_named(ui_, scenes::names::kStartButton) != nullptr) {
        state.record = &record_; // the main menu is on show
    }
    return state;
}

void WindowSession::take_screenshots() {
    for (const std::string& name : shots_) {
        if (options_.screenshot_dir.empty()) {
            if (!screenshot_dir_warned_) {
                engine_.log("Screenshots are not saved without --screenshot-dir");
                screenshot_dir_warned_ = true;
            }
            continue;
        }
        const std::string path = options_.screenshot_dir + "/" + name + ".bmp";
        const std::string error = save_screenshot(renderer_, path);
        if (!error.empty()) {
            engine_.log("Could not save the screenshot " + path + ": " + error);
        }
    }
    shots_.clear();
}

void WindowSession::write_figures() const {
    if (options_.stats_file.empty()) {
        return;
    }
    std::ofstream out(options_.stats_file);
    const std::size_t kept = std::min(figures_.frames, kFrameSamples);
    std::vector<double> ms(figures_.cpu_ms.begin(), figures_.cpu_ms.begin() + static_cast<std::ptrdiff_t>(kept));
    std::sort(ms.begin(), ms.end());
    const auto pick = [&](double q) {
        return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * static_cast<double>(ms.size())))];
    };
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    out << "frames " << figures_.frames << "\n";
    if (figures_.first_present) {
        out << "first_present_monotonic_ns "
            << std::chrono::duration_cast<std::chrono::nanoseconds>(figures_.first_present->time_since_epoch()).count()
            << "\n";
        out << "first_present_after_run_ms "
            << std::chrono::duration<double, std::milli>(*figures_.first_present - started_).count() << "\n";
    }
    if (figures_.first_scene) {
        out << "first_scene_monotonic_ns "
            << std::chrono::duration_cast<std::chrono::nanoseconds>(figures_.first_scene->time_since_epoch()).count()
            << "\n";
        out << "first_scene_after_run_ms "
            << std::chrono::duration<double, std::milli>(*figures_.first_scene - started_).count() << "\n";
    }
    out << "cpu_ms_mean " << (figures_.frames > 0 ? figures_.cpu_total_ms / static_cast<double>(figures_.frames) : 0.0)
        << "\n";
    out << "cpu_ms_p50 " << pick(0.5) << "\n";
    out << "cpu_ms_p95 " << pick(0.95) << "\n";
    out << "cpu_ms_max " << figures_.cpu_max_ms << "\n";
    out << "triangles_max " << figures_.triangles_max << "\n";
    const double process_ms = (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
    out << "process_cpu_ms_per_frame "
        << (figures_.frames > 0 ? process_ms / static_cast<double>(figures_.frames) : 0.0) << "\n";
    out << "peak_rss_kb " << usage.ru_maxrss << "\n";
    out << "vsync " << (vsync_ ? 1 : 0) << "\n"; // as it turned out, not as the renderer said
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    out << "renderer " << (info.name != nullptr ? info.name : "?") << "\n";
    out << "video_driver " << (SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "?") << "\n";
}

bool WindowSession::step() {
    const auto frame_limit_reached = [this](long long n) {
        return options_.frames && n >= *options_.frames;
    };
    ++loops_;
    const Clock::time_point frame_start = Clock::now();
    const double cpu_start = thread_cpu_ms();
    if (script_) {
        stage_.update(engine_);
        const ScriptView sv{engine_, stage_, ui_, view_ ? &*view_ : nullptr, viewport_,
                            overlays_.blocks_input(now())};
        script_->run(sv, *this);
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
    drain_library_lines();
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        handle(e);
    }
    if (quit_) {
        return false;
    }
    const double dt = options_.fast ? kFrame : pacer_->begin_frame(frame_start);
    if (controls_.time_stopped()) {
        stopped_ = true;
    } else {
        if (stopped_) {
            pacer_->restart(frame_start); // no catching up on the time spent away
            stopped_ = false;
        }
        engine_.tick(dt); // the pacer holds it to the engine's longest frame
    }
    // A fast run draws one frame in kFastDrawEvery, and every frame a screenshot is taken of.
    const bool draw = !options_.fast || engine_.frame() % kFastDrawEvery == 0 ||
                      !shots_.empty() || quit_after_frame_ || !figures_.first_scene;
    frame_picture(draw);
    if (!draw) {
        if (quit_after_frame_ || frame_limit_reached(loops_)) {
            return false;
        }
        return true;
    }
    take_screenshots();
    text_->end_frame();
    SDL_RenderPresent(renderer_); // a batching renderer draws here, so it counts
    figures_.add(thread_cpu_ms() - cpu_start, painted_.triangles);
    if (!figures_.first_scene) {
        figures_.first_scene = Clock::now();
        open_audio(); // after the first picture: the device can take a while to answer
    }
    if (quit_after_frame_ || frame_limit_reached(loops_)) {
        return false;
    }
#ifdef __EMSCRIPTEN__
    // The page's main loop runs a frame per display refresh and the browser paces it; the
    // samples are made here, a slice of each frame, as there is no worker thread.
    if (sample_worker_) {
        sample_worker_->make_for(kSampleSlice);
    }
#else
    if (!options_.fast) {
        // A renderer may say it waits for vsync and not do it (a virtual display): once
        // presents keep coming back well inside a frame, the steady clock paces instead.
        const Clock::time_point end = Clock::now();
        quick_presents_ = end - frame_start < kFramePeriod * 3 / 4 ? quick_presents_ + 1 : 0;
        if (vsync_ && quick_presents_ > kQuickPresentsForNoVsync) {
            vsync_ = false;
        }
        const Clock::time_point due = pacer_->next_deadline(end);
        if (!vsync_) {
            std::this_thread::sleep_until(due);
        }
    }
#endif
    return true;
}

bool WindowSession::begin() {
    status_ = 2;
    if (!options_.input_script.empty()) {
        std::ifstream in(options_.input_script);
        if (!in) {
            std::fprintf(stderr, "quillon: cannot read the input script %s\n",
                         platform::escape_controls(options_.input_script).c_str());
            return false;
        }
        std::stringstream text;
        text << in.rdbuf();
        ParsedScript parsed = parse_script(text.str());
        if (!parsed.error.empty()) {
            std::fprintf(stderr, "quillon: input script %s: %s\n",
                         platform::escape_controls(options_.input_script).c_str(),
                         platform::escape_controls(parsed.error).c_str());
            return false;
        }
        script_.emplace(std::move(parsed.steps));
    }
    // The first frame builds the classroom, and its texts are rendered for the first picture.
    // It runs beside the opening of the window, which is mostly waiting on the display; nothing
    // else touches the engine or the texts until it has ended.
    attach_services();
    name_the_window_class();
#ifdef __EMSCRIPTEN__
    // No threads in the browser: the window first, then the game's first frame and its texts.
    const bool opened = open();
    if (opened) {
        present_opening();
        warm_up_drawing();
        engine_.tick(kFrame);
        prepare_texts();
    }
#else
    std::thread first_frame([this] {
        engine_.tick(kFrame);
        prepare_texts();
    });
    const bool opened = open();
    if (opened) {
        present_opening();
        warm_up_drawing();
    }
    first_frame.join();
#endif
    if (!opened) {
        return false;
    }
    text_->attach(renderer_);
    after_open();
    pacer_.emplace(Clock::now());
    status_ = 0;
    return true;
}

int WindowSession::end() {
    engine_.save_prefs(); // a normal quit writes what the game set
    write_figures();
    return status_;
}

int WindowSession::run() {
    if (!begin()) {
        return status_;
    }
    if (options_.driver) {
        status_ = options_.driver([this] { return !quit_ && step(); });
    } else {
        while (!quit_ && step()) {
        }
    }
    return end();
}

void WindowSession::resize(int width, int height) {
    if (window_ == nullptr || width < kMinWindowSide || height < kMinWindowSide) {
        return;
    }
    // The backing store follows at the screen's pixel density (SDL asks it again here).
    SDL_SetWindowSize(window_, width, height);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    engine_.set_device({w, h, engine_.device().dpi, engine_.device().platform});
}

std::vector<TapTarget> WindowSession::targets() const {
    std::vector<TapTarget> out;
    if (overlays_.blocks_input(now()) || review_.open()) {
        return out; // nothing behind an overlay takes a tap
    }
    const auto add = [&](std::string name, float x, float y, float w, float h) {
        const Point2 corner = to_window({x, y});
        const Point2 size = to_window({w, h});
        out.push_back({std::move(name), corner.x, corner.y, size.x, size.y});
    };
    if (view_) {
        for (const platform::GameObject* bubble : Controls::bubbles_on_show(stage_)) {
            const auto* collider = bubble->get_component<platform::Collider>();
            if (collider == nullptr) {
                continue;
            }
            const Vec3 centre = bubble->to_world(collider->center());
            const Vec3 reach = collider->shape() == platform::ColliderShape::Sphere
                                   ? Vec3{collider->radius(), 0, 0}
                                   : Vec3{std::max({collider->half_extents().x,
                                                    collider->half_extents().y,
                                                    collider->half_extents().z}),
                                          0, 0};
            const float radius = length(bubble->to_world(collider->center() + reach) - centre);
            const auto at = project_point(*view_, centre);
            const auto edge = project_point(*view_, centre + rotate(view_->rotation, {radius, 0, 0}));
            if (!at || !edge) {
                continue;
            }
            const float r = std::abs(edge->x - at->x);
            add(bubble->name(), at->x - r, at->y - r, 2 * r, 2 * r);
        }
    }
    for (const UiItem& item : ui_) {
        if (item.kind == UiKind::Button && item.button != nullptr && item.object != nullptr) {
            add(item.object->name(), item.rect.x, item.rect.y, item.rect.width, item.rect.height);
        }
    }
    return out;
}

void WindowSession::set_hidden(bool hidden) {
    if (hidden) {
        controls_.focus_lost(ui_); // the game's own pause, as a player would press it
        if (audio_ != 0) {
            SDL_PauseAudioDevice(audio_, 1);
        }
    } else {
        controls_.focus_gained();
        if (audio_ != 0) {
            SDL_PauseAudioDevice(audio_, 0);
        }
    }
}

int run(platform::Engine& engine, const WindowOptions& options) {
    WindowOptions o = options;
    if (const char* stats = std::getenv("QUILLON_FRAME_STATS"); o.stats_file.empty() && stats != nullptr) {
        o.stats_file = stats;
    }
    WindowSession session(engine, o);
    return session.run();
}

FrameLoop::FrameLoop(platform::Engine& engine, const WindowOptions& options)
    : options_(options), session_(std::make_unique<WindowSession>(engine, options_)) {}

FrameLoop::~FrameLoop() = default;

bool FrameLoop::open() {
    opened_ = session_->begin();
    return opened_;
}

bool FrameLoop::frame() { return session_->step(); }

int FrameLoop::close() { return opened_ ? session_->end() : session_->status(); }

long long FrameLoop::frames_presented() const { return session_->frames_presented(); }

std::vector<TapTarget> FrameLoop::targets() const { return session_->targets(); }

void FrameLoop::set_hidden(bool hidden) { session_->set_hidden(hidden); }

void FrameLoop::resize(int width, int height) { session_->resize(width, height); }

} // namespace window
