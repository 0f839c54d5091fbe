#pragma once
// The engine: one world of scene objects, the frame loop, scene loads by build index, the timed
// sequence scheduler, and the services. It never reads a clock: `tick(dt)` takes the delta, front
// ends feed real time and tests a fixed step. One frame runs, in this order:
//
//   1. a scene load requested during the previous frame takes effect;
//   2. time advances by dt, clamped to kMaxFrameTime;
//   3. fixed physics steps of kPhysicsStep as whole steps have elapsed (backlog carries over):
//      physics-step hooks, simulation, trigger-enter hooks, commit of destroys;
//   4. taps and button presses queued since the last frame are delivered;
//   5. pending first-frame hooks, frame hooks of live components, then timed sequences whose
//      wait has expired, in the order they started; commit;
//   6. animators (triggers, clip tracks, events), audio sources; commit.
//
// The frame's time and delta are set before the load of step 1 runs, so the load's hooks, its
// journal entries and the waits it starts count from this frame, like everything after them.
//
// Sections: objects and tags · lifecycle · frame loop · scenes · sequences · services.

#include "platform/game_object.hpp"
#include "platform/handle.hpp"
#include "platform/journal.hpp"
#include "platform/physics_world.hpp"
#include "platform/prefs_store.hpp"
#include "platform/random_source.hpp"
#include "platform/services.hpp"
#include "platform/timed_sequence.hpp"
#include "platform/ui.hpp"
#include "platform/web_request.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Animator;
class AudioSource;
class AudioOutput;
class Button;
class Camera;

/// One frame of the fixed-step runs (headless, --fast, tests) and the rate the live front ends
/// pace themselves to.
inline constexpr double kFrame = 1.0 / 60.0; // seconds
/// Longest frame the engine accepts; a longer delta (a debugger pause) is cut to this.
inline constexpr double kMaxFrameTime = 1.0 / 3.0; // seconds
/// Duration of one fixed physics step.
inline constexpr double kPhysicsStep = 0.02; // seconds
/// Slack for comparing accumulated frame times with wait deadlines and step boundaries, so
/// that 120 frames of 1/60 s count as 2 seconds.
inline constexpr double kTimeEpsilon = 1e-7; // seconds

/// True while `engine` exists; never reads through the pointer.
bool engine_alive(const Engine* engine);

class Engine {
public:
    using SceneBuilder = std::function<void(Engine&)>;

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- objects and tags -------------------------------------------------------------------

    /// Makes a new active object, a root or a child of `parent`.
    GameObject& create_object(std::string name, GameObject* parent = nullptr);
    /// Moves `child` under `parent` (nullptr: to the root), keeping its local transform.
    void set_parent(GameObject& child, GameObject* parent);
    /// The first active object with this name, in scene order, or nullptr.
    GameObject* find(std::string_view name) const;
    /// The first active object with this tag, in scene order, or nullptr.
    GameObject* find_with_tag(std::string_view tag) const;
    /// Root objects in scene order (including inactive ones); the list changes as objects are
    /// created, reparented or destroyed, so copy it before doing any of that while walking it.
    const std::vector<GameObject*>& roots() const { return roots_; }
    /// Adds a tag to the tag list; tags must be defined before objects use them.
    void define_tag(std::string_view tag);
    bool tag_defined(std::string_view tag) const;
    /// Keeps a root object (with its children, state and sequences) across scene loads.
    void keep_across_loads(GameObject& root);
    bool alive(ObjectId id) const;
    std::size_t object_count() const { return live_objects_; }

    // --- frame loop -------------------------------------------------------------------------

    /// Runs one frame of `dt` seconds.
    void tick(double dt);
    /// Runs frames of `dt` until `seconds` of engine time have passed.
    void run_for(double seconds, double dt = kFrame);
    /// Engine time of the current frame, seconds since start.
    double time() const { return time_; }
    /// Delta of the current frame, or the fixed step inside physics-step hooks.
    double delta_time() const { return in_physics_step_ ? kPhysicsStep : delta_; }
    std::uint64_t frame() const { return frame_; }

    /// Queues a tap on `object`, delivered in the input phase of the next frame. The UI is in
    /// front of the scene: the tap is dropped when a visible UI image or button covers the
    /// object's centre as the top camera sees it.
    void tap(GameObject& object);
    /// Queues a press of `button`, delivered in the input phase of the next frame.
    void press(Button& button);
    /// Queues a pointer tap at a point of the screen, in pixels from the top left corner,
    /// resolved against the highest-depth enabled camera through the physics world.
    void tap_screen(float x, float y, float screen_width, float screen_height);
    /// Whether a visible UI image or button covers a point of the UI canvas (kCanvasSize each way).
    bool ui_covers(float canvas_x, float canvas_y) const;
    /// Whether UI drawn after `button` (an image, a panel frame, another button) covers its
    /// centre: a press of it is then dropped, as a pointer could not reach it.
    bool ui_hides(const Button& button) const;
    /// Width over height of the picture the player sees (16:9 unless a front end says).
    void set_picture_aspect(float aspect) { picture_aspect_ = aspect; }
    float picture_aspect() const { return picture_aspect_; }
    /// How many of the player's pixels the UI canvas covers, for the least size of a button
    /// (platform/ui_walk.hpp); 0 × 0, the default, keeps every button as laid out.
    void set_ui_pixels(UiPixels pixels) { ui_pixels_ = pixels; }
    UiPixels ui_pixels() const { return ui_pixels_; }

    // --- scenes -----------------------------------------------------------------------------

    void register_scene(int build_index, std::string name, SceneBuilder builder);
    /// Requests a load; it takes effect at the start of the next frame. The last request wins.
    void load_scene(int build_index);
    /// Build index of the scene on screen, -1 before the first load.
    int current_scene() const { return current_scene_; }
    std::optional<int> pending_scene() const { return pending_scene_; }
    /// How many scene loads have taken effect: a reader that resolved objects at one count
    /// resolves them again when it changes (a reload of the same scene counts too).
    std::uint64_t scene_loads() const { return scene_loads_; }
    const std::string& scene_name(int build_index) const;

    // --- services ---------------------------------------------------------------------------

    Journal& journal() { return journal_; }
    /// Appends one effect on `object` to the journal at the current engine time, with the
    /// object's id and its name as it is now (free when nobody listens). `text` and `value`
    /// are the detail, as Journal::record takes them.
    void record(EffectKind kind, const GameObject& object, std::string_view text = {},
                EffectValue value = {});
    /// The same for an effect on a service ("log", "haptics", "scenes"…), which has no object.
    void record_service(EffectKind kind, std::string_view service, std::string_view text = {},
                        EffectValue value = {});

    RandomSource& random() { return *random_; }
    PrefsStore& prefs() { return *prefs_; }
    const DeviceInfo& device() const { return device_; }

    /// Writes one log line to the sink and the journal.
    void log(std::string_view line);
    void haptic(HapticKind kind);
    void init_ads(std::string_view game_id, bool test_mode);
    void show_interstitial();
    void share(std::string_view subject, std::string_view text);
    void open_link(std::string_view url);
    /// Saves the preferences store, journaled as "ok", "pending" (written, its storage confirms
    /// later) or "failed"; true only for "ok".
    bool save_prefs();
    /// Starts a GET through the web client (journaled); await the handle in a sequence.
    WebRequestHandle web_get(const std::string& url);

    void set_random(std::unique_ptr<RandomSource> random);
    void set_prefs(std::unique_ptr<PrefsStore> prefs);
    void set_device(DeviceInfo device) { device_ = device; }
    void set_log_sink(std::unique_ptr<LogSink> sink);
    void set_ads(std::unique_ptr<AdService> ads);
    void set_share_sheet(std::unique_ptr<ShareSheet> share);
    void set_haptics(std::unique_ptr<Haptics> haptics);
    void set_links(std::unique_ptr<LinkOpener> links);
    void set_physics(std::unique_ptr<PhysicsWorld> physics);
    void set_web_client(std::unique_ptr<WebClient> web);
    PhysicsWorld* physics() const { return physics_.get(); }
    void set_audio_output(AudioOutput* output) { audio_output_ = output; }
    AudioOutput* audio_output() const { return audio_output_; }

    /// Calls operation `name` on every component of `target` that has it; returns how many did.
    /// With no receiver it logs a warning naming the object and the operation.
    int invoke(GameObject& target, std::string_view name, std::optional<int> argument = {});

    /// The first live camera on an object tagged "MainCamera", in scene order, or nullptr.
    Camera* main_camera() const;
    /// Live cameras, lowest depth first (scene order among equals): the render order.
    std::vector<Camera*> cameras_in_render_order() const;
    const std::vector<Animator*>& animators() const { return animators_; }
    const std::vector<AudioSource*>& audio_sources() const { return audio_sources_; }

    /// Reports a configuration error met by `component` as one log line.
    void report(const Component* component, const std::exception& error);

private:
    friend class Component;
    friend class GameObject;

    struct Slot {
        std::unique_ptr<GameObject> object;
        std::uint32_t generation = 0; // of the object in the slot; 0 while it is empty
    };
    struct Sequence {
        Component* owner = nullptr;
        TimedSequence::Handle handle;
        double resume_at = 0;
        std::uint64_t began_frame = 0;
        bool running = false;   // its body is executing right now
        bool cancelled = false; // ended while running; destroyed when it suspends
    };
    struct Scene {
        std::string name;
        SceneBuilder builder;
    };
    float picture_aspect_ = 16.0f / 9.0f;
    UiPixels ui_pixels_;
    struct Input {
        Handle<GameObject> tapped;
        Button* button = nullptr;
        Handle<GameObject> button_object;
    };

    // lifecycle (engine.cpp)
    void attached(GameObject& object, Component& component);
    void object_activation_changed(GameObject& object);
    void activate_component(Component& c);
    void deactivate_component(Component& c);
    void queue_first_frame(Component& c);
    void mark_destroy(GameObject& object);
    void queue_tap(GameObject& object);
    void commit_destroys();
    void destroy_now(GameObject& object);
    void apply_scene_load();
    template <class F> void guarded(Component* c, F&& f);

    // sequences
    void start_sequence(Component& owner, TimedSequence sequence);
    void after_resume(std::size_t index);
    void end_sequences_of(Component& owner);
    void resume_sequences();

    /// Component::live() without the call, for the loops that ask it of many components a frame.
    static bool live_now(const Component* c);

    // frame phases
    void physics_phase();
    void input_phase();
    void frame_phase();
    void animation_phase();

    /// Keeps the handles' table pointing at `generations_` while this is the newest engine.
    void publish_generations();

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> generations_; // per slot: its object's generation once built, else 0
    std::vector<std::uint32_t> free_slots_;
    std::vector<GameObject*> roots_; // scene order
    std::size_t live_objects_ = 0;
    std::vector<Component*> components_; // creation order
    // Components whose frame or physics-step hook may do something, in creation order: one
    // found to keep the empty hook leaves its list at the next commit.
    std::vector<Component*> frame_hooks_;
    std::vector<Component*> physics_hooks_;
    bool prune_hooks_ = false;
    std::size_t first_frames_queued_ = 0; // components whose first-frame hook is still to run
    std::vector<Animator*> animators_;
    std::vector<AudioSource*> audio_sources_;
    std::vector<Camera*> cameras_;
    std::vector<ObjectId> destroy_queue_;
    std::vector<std::unique_ptr<GameObject>> graveyard_; // destroyed in this commit, freed at its end
    std::vector<Sequence> sequences_;
    std::vector<Input> inputs_;
    std::vector<Input> inputs_now_;
    std::vector<ContactBegan> contacts_;
    std::vector<std::string> tags_;

    std::map<int, Scene> scenes_;
    int current_scene_ = -1;
    std::uint64_t scene_loads_ = 0;
    int building_scene_ = -1;
    std::optional<int> pending_scene_;
    bool building_ = false;
    bool starting_scene_ = false;
    std::vector<Component*> built_components_;

    double time_ = 0;
    double delta_ = 0;
    double physics_backlog_ = 0;
    std::uint64_t frame_ = 0;
    bool in_physics_step_ = false;
    bool needs_compaction_ = false;

    Journal journal_;
    std::unique_ptr<RandomSource> random_;
    std::unique_ptr<PrefsStore> prefs_;
    DeviceInfo device_;
    std::unique_ptr<LogSink> log_sink_;
    std::unique_ptr<AdService> ads_;
    std::unique_ptr<ShareSheet> share_;
    std::unique_ptr<Haptics> haptics_;
    std::unique_ptr<LinkOpener> links_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<WebClient> web_;
    AudioOutput* audio_output_ = nullptr;
};

} // namespace platform
