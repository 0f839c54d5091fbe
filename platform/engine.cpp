/*
 * Owns the scene objects and drives their components frame by frame: `tick` advances the clock,
 * applies a requested scene load, then runs physics, input, frame hooks with timed sequences, and
 * animation. Hooks run in the middle of these walks, so destroys, loads and input are queued and
 * take effect at set points. Several lists point at the same components without owning them;
 * `commit_destroys` drops the dead entries before it frees the objects. Ids carry a generation,
 * which tells an object from a later one in the same slot. What the game does is also written to
 * the journal, except while a scene is being built.
 */
#include "platform/engine.hpp"

#include "platform/ui_walk.hpp"

#include "platform/animator.hpp"
#include "platform/audio_source.hpp"
#include "platform/camera.hpp"
#include "platform/ui.hpp"
#include "platform/ui_visibility.hpp"

#include <algorithm>
#include <cmath>
#include <cxxabi.h>
#include <unordered_set>

namespace platform {

namespace {

// Engines alive in this process. A handle may outlive the engine it was made in (a class-wide
// field of the game kept past its engine, in tests that make several): it is only ever looked
// up in an engine found here, and generations are unique across engines, so a new engine at
// the old address never mistakes it for one of its own objects.
// Every handle asks on every use, so the answer is a hash lookup, and the engine made last
// (the only one, in the game) is answered by one comparison.
std::unordered_set<const Engine*>& live_engines() {
    // Built on first use, so an engine made during static initialization already finds the set,
    // and the set outlives an engine with static lifetime.
    static std::unordered_set<const Engine*> engines;
    return engines;
}
// Goes back to null when that engine dies, even if older engines live on; those are then found
// through the set.
const Engine* newest_engine = nullptr;

// One counter serves all slots of all engines, so until it wraps, an id left over from an earlier
// occupant of a slot fails the comparison in `alive`.
std::uint32_t next_generation() {
    static std::uint32_t generation = 0;
    if (++generation == 0) {
        generation = 1; // 0 never names a live object
    }
    return generation;
}

} // namespace

// A view of the newest engine's generation table. It holds a raw pointer and a length, so it must
// be published again whenever that vector grows.
detail::AliveTable detail::newest_alive;

// Tests the destroyed flag as well, because a destroyed component stays in the engine's lists
// until `commit_destroys` compacts them.
inline bool Engine::live_now(const Component* c) {
    return c->enabled_ && c->object_->active_in_hierarchy() && !c->destroyed_;
}

// Needed after a growth of `generations_`, which may move its storage; writing a new value into an
// existing entry needs no call. An engine that is no longer the newest publishes nothing.
void Engine::publish_generations() {
    if (newest_engine == this) {
        detail::newest_alive = {this, generations_.data(), generations_.size()};
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] construction and services
// ---------------------------------------------------------------------------------------------

Engine::Engine()
    : random_(std::make_unique<SeededRandom>(0)), prefs_(std::make_unique<MemoryPrefsStore>()),
      log_sink_(std::make_unique<StderrLogSink>()), ads_(std::make_unique<HeadlessAds>()),
      share_(std::make_unique<HeadlessShare>()), haptics_(std::make_unique<HeadlessHaptics>()),
      links_(std::make_unique<HeadlessLinks>()), web_(std::make_unique<OfflineWebClient>()) {
    live_engines().insert(this);
    // Must come before `publish_generations`, which ignores an engine that is not the newest.
    newest_engine = this;
    tags_ = {"Untagged", "MainCamera"};
    slots_.reserve(256);
    generations_.reserve(256);
    publish_generations();
    components_.reserve(512);
    frame_hooks_.reserve(512);
    physics_hooks_.reserve(512);
    sequences_.reserve(64);
}

Engine::~Engine() {
    // From here on `object_alive` refuses this engine's ids, so a handle asked during the teardown
    // below finds nothing instead of a half-destroyed object.
    live_engines().erase(this);
    if (newest_engine == this) {
        newest_engine = nullptr;
        detail::newest_alive = {};
    }
    // Objects go first, while the services their destroyed hooks may use still exist.
    for (auto& seq : sequences_) {
        // A coroutine handle does not own its frame, so a suspended one has to be destroyed by
        // hand. An empty handle is a sequence that ended and still waits for compaction. Frames go
        // before the objects, since their locals may refer to them.
        if (seq.handle) {
            seq.handle.destroy();
        }
    }
    sequences_.clear();
    for (auto& slot : slots_) {
        slot.object.reset();
    }
}

// The flag is down again before the hooks of a freshly built scene run, so the effects of those
// hooks do reach the journal.
void Engine::record(EffectKind kind, const GameObject& object, std::string_view text,
                    EffectValue value) {
    if (building_) {
        return; // a scene setting itself up is not an effect of the game
    }
    journal_.record(time_, kind, object.id(), object.name(), text, value);
}

void Engine::record_service(EffectKind kind, std::string_view service, std::string_view text,
                            EffectValue value) {
    if (building_ && kind != EffectKind::LogLine) {
        return; // what a scene setting itself up logs is still journaled; nothing else it does
    }
    journal_.record_service(time_, kind, service, text, value);
}

void Engine::log(std::string_view line) {
    record_service(EffectKind::LogLine, "log", line);
    log_sink_->write(line);
}

void Engine::haptic(HapticKind kind) {
    record_service(EffectKind::Haptic, "haptics", {}, kind);
    haptics_->pulse(kind);
}

void Engine::init_ads(std::string_view game_id, bool test_mode) {
    record_service(EffectKind::AdInitialized, "ads", {}, test_mode);
    ads_->initialize(game_id, test_mode);
}

void Engine::show_interstitial() {
    record_service(EffectKind::AdRequested, "ads", "interstitial");
    ads_->show_interstitial();
}

void Engine::share(std::string_view subject, std::string_view text) {
    // Only the journal needs the joined text, so it is not built while the journal is off.
    if (journal_.active()) {
        std::string detail(subject);
        detail += " | ";
        detail += text;
        record_service(EffectKind::Shared, "share", detail);
    }
    share_->share(subject, text);
}

void Engine::open_link(std::string_view url) {
    record_service(EffectKind::LinkOpened, "links", url);
    links_->open(url);
}

bool Engine::save_prefs() {
    // Saves before journaling, unlike the services above, because the entry carries the outcome.
    const SaveOutcome outcome = prefs_->save_outcome();
    record_service(EffectKind::PrefsSaved, "prefs", {}, outcome);
    return outcome == SaveOutcome::Saved;
}

// Takes ownership and destroys the source used so far, so a reference kept to the old one dangles
// afterwards. The setters below work the same way.
void Engine::set_random(std::unique_ptr<RandomSource> random) { random_ = std::move(random); }
void Engine::set_prefs(std::unique_ptr<PrefsStore> prefs) { prefs_ = std::move(prefs); }
void Engine::set_log_sink(std::unique_ptr<LogSink> sink) { log_sink_ = std::move(sink); }
void Engine::set_ads(std::unique_ptr<AdService> ads) { ads_ = std::move(ads); }
void Engine::set_share_sheet(std::unique_ptr<ShareSheet> share) { share_ = std::move(share); }
void Engine::set_haptics(std::unique_ptr<Haptics> haptics) { haptics_ = std::move(haptics); }
void Engine::set_links(std::unique_ptr<LinkOpener> links) { links_ = std::move(links); }
// The physics world is optional: without one, `physics_phase` still runs the physics hooks but
// gets no contacts, and `tap_screen` hits nothing.
void Engine::set_physics(std::unique_ptr<PhysicsWorld> physics) { physics_ = std::move(physics); }
void Engine::set_web_client(std::unique_ptr<WebClient> web) { web_ = std::move(web); }

WebRequestHandle Engine::web_get(const std::string& url) {
    record_service(EffectKind::WebRequested, "web", url);
    return WebRequestHandle(web_->get(url));
}

// `component` is null for an error thrown by a scene builder, which belongs to no component; the
// line then holds only the message.
void Engine::report(const Component* component, const std::exception& error) {
    std::string line = "Configuration error";
    if (component != nullptr) {
        line += " in ";
        line += component->type_name();
        line += " on \"";
        line += component->game_object().name();
        line += "\"";
    }
    line += ": ";
    line += error.what();
    log(line);
}

// The boundary around a hook: a ConfigError becomes one log line and the caller's loop goes on
// with the next component. Other exceptions pass through. `c` is still readable in the handler,
// even if the hook asked for its object's destruction, because destroys are deferred.
template <class F> void Engine::guarded(Component* c, F&& f) {
    try {
        f();
    } catch (const ConfigError& e) {
        report(c, e);
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] objects and tags
// ---------------------------------------------------------------------------------------------


bool engine_alive(const Engine* engine) {
    if (engine == nullptr) {
        return false;
    }
    // Compares addresses and never reads through the pointer, so it can be asked about an engine
    // that is already gone.
    return engine == newest_engine || live_engines().contains(engine);
}

bool object_alive(const Engine* engine, ObjectId id) {
    // The order matters: `alive` reads the engine, so the engine must be known to exist first.
    return engine_alive(engine) && engine->alive(id);
}

// An object stays alive by this test while its own disabled and destroyed hooks run; `destroy_now`
// clears its slot only after them. A freed slot has generation 0, which is refused up front.
bool Engine::alive(ObjectId id) const {
    return id.generation != 0 && id.index < slots_.size() &&
           slots_[id.index].generation == id.generation && slots_[id.index].object != nullptr;
}

GameObject& Engine::create_object(std::string name, GameObject* parent) {
    std::uint32_t index;
    if (!free_slots_.empty()) {
        index = free_slots_.back();
        free_slots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        // `generations_` grows in step, so one index serves both vectors. Growth may move the
        // slots but not the objects, which are allocated one by one, so references to objects stay
        // valid.
        slots_.emplace_back();
        generations_.push_back(0);
        publish_generations();
    }
    Slot& slot = slots_[index];
    const int scene = building_ ? building_scene_ : -1;
    slot.generation = next_generation();
    slot.object.reset(new GameObject(*this, std::move(name), ObjectId{index, slot.generation}, scene));
    GameObject& object = *slot.object;
    generations_[index] = slot.generation;
    ++live_objects_;
    // The object starts as an active-list root and is moved from there, because `set_parent` takes
    // a child out of the list that its current `parent_` implies.
    roots_.push_back(&object);
    if (parent != nullptr) {
        set_parent(object, parent);
    }
    return object;
}

// Puts the child last among its new siblings, or last among the roots for a null parent. The walk
// up from the new parent starts at that parent itself, so putting an object under itself is
// refused too, and it throws before anything has changed.
void Engine::set_parent(GameObject& child, GameObject* parent) {
    if (child.parent_ == parent) {
        return;
    }
    for (GameObject* p = parent; p != nullptr; p = p->parent_) {
        if (p == &child) {
            throw ConfigError("cannot put \"" + child.name() + "\" under its own descendant");
        }
    }
    if (child.parent_ != nullptr) {
        std::erase(child.parent_->children_, &child);
    } else {
        std::erase(roots_, &child);
    }
    child.parent_ = parent;
    if (parent != nullptr) {
        parent->children_.push_back(&child);
    } else {
        roots_.push_back(&child);
    }
    // Comes last because it may run hooks, which must find both lists and `parent_` in agreement.
    object_activation_changed(child);
}

namespace {

// Depth first, in scene order, without allocating: front ends look objects up every frame.
template <class F> GameObject* find_first(const std::vector<GameObject*>& objects, F& matches) {
    for (GameObject* o : objects) {
        // An object marked for destruction is passed over at once, although it exists until the
        // next commit.
        if (o->active_in_hierarchy() && !o->destroy_pending() && matches(*o)) {
            return o;
        }
        if (GameObject* found = find_first(o->children(), matches)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

GameObject* Engine::find(std::string_view name) const {
    auto named = [name](const GameObject& o) { return o.name() == name; };
    return find_first(roots_, named);
}

GameObject* Engine::find_with_tag(std::string_view tag) const {
    auto tagged = [tag](const GameObject& o) { return o.tag() == tag; };
    return find_first(roots_, tagged);
}


void Engine::define_tag(std::string_view tag) {
    if (!tag_defined(tag)) {
        tags_.emplace_back(tag);
    }
}

bool Engine::tag_defined(std::string_view tag) const {
    return std::find(tags_.begin(), tags_.end(), tag) != tags_.end();
}

// Only roots qualify because `apply_scene_load` looks at the flag on roots alone; what hangs below
// a kept root stays with it. A second call changes nothing and journals nothing.
void Engine::keep_across_loads(GameObject& root) {
    if (root.parent_ != nullptr) {
        throw ConfigError("only root objects can be kept across loads; \"" + root.name() +
                          "\" has a parent");
    }
    if (!root.kept_) {
        root.kept_ = true;
        record(EffectKind::KeptAcrossLoads, root);
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] lifecycle
// ---------------------------------------------------------------------------------------------

void Engine::attached(GameObject& object, Component& c) {
    // `game_object` and `engine` dereference these two pointers, so a component can use neither in
    // its constructor, and they must be set before the first hook below.
    c.object_ = &object;
    c.engine_ = this;
    components_.push_back(&c);
    // Each component enters both hook lists at first. One whose type keeps the empty hook shows it
    // on the first call and is dropped at a later commit.
    frame_hooks_.push_back(&c);
    physics_hooks_.push_back(&c);
    // The casts are done once here so that the phases of a frame can walk short typed lists.
    if (auto* a = dynamic_cast<Animator*>(&c)) {
        animators_.push_back(a);
    }
    if (auto* s = dynamic_cast<AudioSource*>(&c)) {
        audio_sources_.push_back(s);
    }
    if (auto* cam = dynamic_cast<Camera*>(&c)) {
        cameras_.push_back(cam);
    }
    if (building_) {
        built_components_.push_back(&c); // hooks run when the whole scene is built
    } else if (object.active_in_hierarchy()) {
        activate_component(c);
    }
}

// Brings a component up as far as its state allows; repeated calls are harmless. The created hook
// runs even for a disabled component, the enabled hook only for an enabled one. Activity is tested
// after `on_created` because that hook may have switched the object off. Each flag is set before
// its hook, so a hook that leads back here does not run twice.
void Engine::activate_component(Component& c) {
    if (c.destroyed_) {
        return;
    }
    if (!c.created_) {
        c.created_ = true;
        guarded(&c, [&] { c.on_created(); });
    }
    if (c.enabled_ && !c.enabled_hook_ran_ && c.game_object().active_in_hierarchy()) {
        c.enabled_hook_ran_ = true;
        guarded(&c, [&] { c.on_enabled(); });
        queue_first_frame(c);
    }
}

// Pairs each disabled hook with an enabled hook that ran. The flag falls first, so a nested call
// from inside the hook does nothing.
void Engine::deactivate_component(Component& c) {
    if (c.enabled_hook_ran_) {
        c.enabled_hook_ran_ = false;
        guarded(&c, [&] { c.on_disabled(); });
    }
}

// A component gets one first frame in its life. If it is disabled while waiting, it keeps its
// entry and its due frame, and enabling it again does not queue it twice. One created by a frame
// hook in frame 10 is due in frame 11.
void Engine::queue_first_frame(Component& c) {
    if (c.started_ || c.first_frame_queued_) {
        return;
    }
    c.first_frame_queued_ = true;
    ++first_frames_queued_;
    // Objects built by a scene load start in the frame of the load; anything created or first
    // enabled later starts on the next frame.
    c.first_frame_due_ = (building_ || starting_scene_) ? frame_ : frame_ + 1;
}

void Engine::object_activation_changed(GameObject& root) {
    // Recompute "active in hierarchy" below `root` and run the hooks of whatever changed, in
    // depth-first scene order, component by component.
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // The parent's stored flag is already up to date, since parents are handled before their
        // children.
        const bool parent_active = o->parent_ == nullptr || o->parent_->active_in_hierarchy_;
        const bool now = o->active_self_ && parent_active;
        if (now != o->active_in_hierarchy_) {
            o->active_in_hierarchy_ = now;
            // During a build only the flags change; `apply_scene_load` activates the components
            // once the whole scene stands.
            if (!building_) {
                // By index: a hook may add a component to this very object.
                for (std::size_t k = 0; k < o->components_.size(); ++k) {
                    Component& c = *o->components_[k];
                    if (now) {
                        activate_component(c);
                    } else {
                        deactivate_component(c);
                        // Sequences end for good when their object goes inactive; activating it
                        // again does not bring them back.
                        end_sequences_of(c);
                    }
                }
            }
        }
        // Pushed in reverse so that the first child is popped first. The list is read after the
        // hooks, so a child they added here is visited too, and raw pointers on the stack stay
        // valid because destroys wait for a commit.
        stack.insert(stack.end(), o->children_.rbegin(), o->children_.rend());
    }
}

// Only queues: the object keeps getting hooks until the next `commit_destroys`. The flag keeps it
// from being queued twice, and the id stands in for a pointer because the object may go earlier
// with its parent.
void Engine::mark_destroy(GameObject& object) {
    if (!object.destroy_pending_) {
        object.destroy_pending_ = true;
        destroy_queue_.push_back(object.id());
    }
}

// Ends an object and everything below it, parents before children. The disabled hooks of the whole
// subtree run before its first destroyed hook, so no destroyed hook meets a component of the
// subtree that still counts as enabled.
void Engine::destroy_now(GameObject& object) {
    // Children first would change what their hooks see; the whole subtree goes together.
    std::vector<GameObject*> subtree{&object};
    for (std::size_t i = 0; i < subtree.size(); ++i) {
        for (GameObject* child : subtree[i]->children_) {
            subtree.push_back(child);
        }
    }
    for (GameObject* o : subtree) {
        for (std::size_t k = 0; k < o->components_.size(); ++k) {
            deactivate_component(*o->components_[k]);
        }
    }
    for (GameObject* o : subtree) {
        for (std::size_t k = 0; k < o->components_.size(); ++k) {
            Component* c = o->components_[k].get();
            // A component that was never activated had no created hook, so it gets no destroyed
            // hook either.
            if (c->created_ && !c->destroyed_) {
                guarded(c, [&] { c->on_destroyed(); });
            }
            c->destroyed_ = true;
            if (c->first_frame_queued_) {
                c->first_frame_queued_ = false; // it never starts now
                --first_frames_queued_;
            }
            end_sequences_of(*c);
        }
    }
    // One entry stands for the whole subtree; it is written while the object still has its id and
    // name.
    record(EffectKind::ObjectDestroyed, object);
    if (object.parent_ != nullptr) {
        std::erase(object.parent_->children_, &object);
    } else {
        std::erase(roots_, &object);
    }
    for (GameObject* o : subtree) {
        const std::uint32_t index = o->id_.index;
        Slot& slot = slots_[index];
        // Freed only at the end of the commit, after compaction: until then the engine's component
        // lists still point into it (compaction reads the destroyed flags), and the hooks of later
        // objects of the same commit may walk those lists.
        graveyard_.push_back(std::move(slot.object));
        // From here handles to the object find nothing, and its index can be reused at once, even
        // by a hook later in the same commit. The new occupant gets another generation, so old ids
        // do not match it.
        slot.generation = 0;
        generations_[index] = 0;
        free_slots_.push_back(index);
        --live_objects_;
    }
    needs_compaction_ = true;
}

// Call it only between walks of the engine's lists: it erases from them, while the phases hold
// indexes and counts taken at their start.
void Engine::commit_destroys() {
    // Hooks run by a destroy may queue more destroys; the queue is read until it is empty.
    for (std::size_t i = 0; i < destroy_queue_.size(); ++i) {
        // Copied, not referenced: a hook inside `destroy_now` may grow the queue and move its
        // storage.
        const ObjectId id = destroy_queue_[i];
        if (alive(id)) { // a child queued with its parent may already be gone with it
            destroy_now(*slots_[id.index].object);
        }
    }
    destroy_queue_.clear();
    if (needs_compaction_) {
        needs_compaction_ = false;
        auto dead = [](const Component* c) { return c->destroyed_; };
        std::erase_if(components_, dead);
        std::erase_if(frame_hooks_, dead);
        std::erase_if(physics_hooks_, dead);
        std::erase_if(animators_, [&](const Animator* a) { return dead(a); });
        std::erase_if(audio_sources_, [&](const AudioSource* s) { return dead(s); });
        std::erase_if(cameras_, [&](const Camera* c) { return dead(c); });
        std::erase_if(sequences_, [](const Sequence& s) { return !s.handle; });
    }
    // The flag is raised during a walk, but the erasing waits until here so that the walk's
    // indexes keep their meaning.
    if (prune_hooks_) {
        prune_hooks_ = false;
        std::erase_if(frame_hooks_, [](const Component* c) { return c->no_frame_hook_; });
        std::erase_if(physics_hooks_, [](const Component* c) { return c->no_physics_hook_; });
    }
    // Must stay last, because the predicates above read flags inside these objects.
    graveyard_.clear();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] timed sequences
// ---------------------------------------------------------------------------------------------

void Engine::start_sequence(Component& owner, TimedSequence sequence) {
    // From here the engine owns the coroutine frame, so each way out has to destroy it or store it
    // in `sequences_`.
    TimedSequence::Handle h = sequence.release();
    if (!h) {
        return;
    }
    if (!owner.game_object().active_in_hierarchy() || owner.destroyed_) {
        h.destroy();
        report(&owner, ConfigError("cannot start a timed sequence on an inactive object"));
        return;
    }
    // Stored before the first resume, so that if the body deactivates its own object,
    // `end_sequences_of` finds the entry and sees it running.
    sequences_.push_back(Sequence{&owner, h, 0, frame_, true, false});
    ++owner.sequences_;
    // An index, because the body may start further sequences and so move the vector's storage.
    const std::size_t index = sequences_.size() - 1;
    h.resume();
    after_resume(index);
}

void Engine::after_resume(std::size_t index) {
    Sequence& s = sequences_[index];
    s.running = false;
    auto& promise = s.handle.promise();
    // Reached when the body finished, threw, or was cancelled from within while it ran. A
    // ConfigError kept by the promise is reported here as a hook's would be.
    if (s.cancelled || s.handle.done()) {
        if (promise.error) {
            try {
                std::rethrow_exception(promise.error);
            } catch (const ConfigError& e) {
                report(s.owner, e);
            }
        }
        // `end_sequences_of` has already lowered the count for a cancelled sequence; lowering it
        // again would break the early return there.
        if (!s.cancelled) {
            --s.owner->sequences_;
        }
        s.handle.destroy();
        s.handle = {};
        needs_compaction_ = true;
        return;
    }
    // A sequence moves at most one wait per frame: one that waits again in frame 7 resumes in
    // frame 8 at the earliest, even for a wait of zero seconds. A timed wait counts from this
    // frame's time, so 0.5 seconds begun at 2.0 is due at 2.5.
    s.began_frame = frame_;
    s.resume_at = promise.wait == TimedSequence::promise_type::Wait::Time
                      ? time_ + promise.seconds
                      : 0;
}

// Entries are only emptied, not erased, because `resume_sequences` may be walking the list by
// index when a resumed body leads here.
void Engine::end_sequences_of(Component& owner) {
    if (owner.sequences_ == 0) {
        return;
    }
    for (auto& s : sequences_) {
        if (s.owner != &owner || !s.handle || s.cancelled) {
            continue;
        }
        --owner.sequences_;
        // A coroutine may be destroyed only while suspended, so a running one is marked and
        // `after_resume` destroys it.
        if (s.running) {
            s.cancelled = true; // it ended itself; the frame goes when it suspends
        } else {
            s.handle.destroy();
            s.handle = {};
            needs_compaction_ = true;
        }
    }
}

void Engine::resume_sequences() {
    // Sequences started during the walk land behind this count; they have already run to their
    // first wait.
    const std::size_t count = sequences_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Sequence& s = sequences_[i];
        if (!s.handle || s.cancelled || s.began_frame >= frame_) {
            continue;
        }
        const auto& promise = s.handle.promise();
        // A condition is polled once per frame. The margin on time absorbs rounding: adding 0.1
        // ten times gives 0.9999999999999999, which would otherwise miss a wait due at 1.
        const bool due = promise.wait == TimedSequence::promise_type::Wait::Condition
                             ? promise.condition->ready()
                             : time_ + kTimeEpsilon >= s.resume_at;
        if (!due) {
            continue;
        }
        s.running = true;
        // After the resume `s` may dangle, since the body can grow `sequences_`; hence the copied
        // handle and the index passed on.
        TimedSequence::Handle h = s.handle;
        h.resume();
        after_resume(i);
    }
}

void Component::start(TimedSequence sequence) { engine_->start_sequence(*this, std::move(sequence)); }

// ---------------------------------------------------------------------------------------------
// [SECTION] frame loop
// ---------------------------------------------------------------------------------------------

void Engine::tick(double dt) {
    ++frame_;
    // The frame's time is set before the load so that the load's hooks, its journal entries and
    // the waits its components start all count from this frame, like everything after them.
    delta_ = std::clamp(dt, 0.0, kMaxFrameTime);
    // Uses the clamped time, so a negative `dt` counts as zero and what an overlong frame exceeds
    // the limit by is dropped, not caught up later. The clamp also bounds the physics steps one
    // frame can ask for.
    time_ += delta_;
    apply_scene_load();

    physics_phase();
    // Has no commit of its own: an object destroyed by a tap still gets this frame's frame hook
    // and goes at the end of `frame_phase`.
    input_phase();
    frame_phase();
    animation_phase();
}

void Engine::run_for(double seconds, double dt) {
    // Rounds up to whole frames: 1 second at 0.3 takes 4. The small subtraction keeps a quotient
    // such as 3.0000000000000004 from costing a fourth frame. `dt` must be above zero.
    const auto frames = static_cast<long long>(std::ceil(seconds / dt - 1e-9));
    for (long long i = 0; i < frames; ++i) {
        tick(dt);
    }
}

void Engine::physics_phase() {
    // Fixed steps are paid from saved-up frame time. With a step of 0.02, a frame of 0.05 runs two
    // and keeps 0.01; the next such frame has 0.06 and runs three. A short frame may run none.
    physics_backlog_ += delta_;
    while (physics_backlog_ + kTimeEpsilon >= kPhysicsStep) {
        physics_backlog_ -= kPhysicsStep;
        in_physics_step_ = true;
        const std::size_t count = physics_hooks_.size();
        for (std::size_t i = 0; i < count; ++i) {
            Component* c = physics_hooks_[i];
            // No physics hook comes before the first-frame hook. As physics runs ahead of
            // `frame_phase`, a component gets its first physics hook in a later frame than its
            // start.
            if (c->started_ && live_now(c)) {
                guarded(c, [&] { c->on_physics_step(); });
                prune_hooks_ = prune_hooks_ || c->no_physics_hook_;
            }
        }
        // `step` appends to the list, so the contacts of the step before must go first.
        contacts_.clear();
        if (physics_) {
            physics_->step(static_cast<float>(kPhysicsStep), contacts_);
        }
        for (const ContactBegan& contact : contacts_) {
            GameObject* a = contact.a.get();
            GameObject* b = contact.b.get();
            if (a == nullptr || b == nullptr) {
                continue;
            }
            // Both objects hear of the contact, `a` first. There is no test for live components
            // here, unlike for the physics hooks above.
            for (auto [self, other] : {std::pair{a, b}, std::pair{b, a}}) {
                GameObject* const met = other; // a lambda may not capture a binding (clang 14)
                for (std::size_t k = 0; k < self->components_.size(); ++k) {
                    Component* c = self->components_[k].get();
                    guarded(c, [&] { c->on_trigger_enter(*met); });
                }
            }
        }
        in_physics_step_ = false;
        // Commits after each step, so that a destroyed object takes no part in the next step of
        // the same frame.
        commit_destroys();
    }
    // The margin in the loop can grant a step that is a hair short of paid for, leaving a tiny
    // negative rest.
    if (physics_backlog_ < 0) {
        physics_backlog_ = 0;
    }
}

namespace {

/// Where `o` sits in the world: the index of each object on its way down from a root.
std::vector<std::size_t> path_of(const GameObject& o, const std::vector<GameObject*>& roots) {
    std::vector<std::size_t> path;
    const GameObject* at = &o;
    for (; at->parent() != nullptr; at = at->parent()) {
        const auto& siblings = at->parent()->children();
        path.push_back(static_cast<std::size_t>(
            std::find(siblings.begin(), siblings.end(), at) - siblings.begin()));
    }
    path.push_back(static_cast<std::size_t>(std::find(roots.begin(), roots.end(), at) - roots.begin()));
    // Collected from the object upwards, then turned round so that paths compare from the root:
    // the first child of the second root gives {1, 0}.
    std::reverse(path.begin(), path.end());
    return path;
}

/// Whether the UI of `later` is drawn after all of `first`'s, its children's included.
bool drawn_after(const std::vector<std::size_t>& later, const std::vector<std::size_t>& first) {
    // The first differing index decides: {1, 0} comes after {0, 5, 2} because 1 is above 0. For
    // {1} and {1, 0} no index differs, so neither is drawn after the other.
    const std::size_t n = std::min(later.size(), first.size());
    for (std::size_t k = 0; k < n; ++k) {
        if (later[k] != first[k]) {
            return later[k] > first[k];
        }
    }
    return false; // one holds the other: a parent's UI is drawn first, a child's belongs to it
}

// Text does not cover, so a tap on a label reaches what lies beneath it.
bool covers(const UiPiece& piece, float x, float y) {
    return piece.kind != UiPiece::Kind::Text && canvas_contains(piece.rect, x, y);
}

} // namespace

bool Engine::ui_covers(float canvas_x, float canvas_y) const {
    return walk_ui(roots_, ui_pixels_,
                   [&](const UiPiece& piece) { return covers(piece, canvas_x, canvas_y); });
}

bool Engine::ui_hides(const Button& button) const {
    const GameObject& o = button.game_object();
    for (const GameObject* panel = o.parent(); panel != nullptr; panel = panel->parent()) {
        if (!ui_visible(*panel)) {
            return false; // nothing is drawn over a button no one can see
        }
    }
    const float scale = world_scale(o);
    // Only the centre of the touch area is tested: a button covered at its edge still takes the
    // press. Its own pieces and those of its children never hide it, since `drawn_after` is false
    // for them.
    const UiRect r = touch_rect(place_on_canvas(button.rect(), scale), scale, ui_pixels_);
    const float cx = r.x + r.width / 2;
    const float cy = r.y + r.height / 2;
    const std::vector<std::size_t> own = path_of(o, roots_);
    return walk_ui(roots_, ui_pixels_, [&](const UiPiece& piece) {
        return covers(piece, cx, cy) && drawn_after(path_of(*piece.object, roots_), own);
    });
}

void Engine::tap(GameObject& object) {
    // A key's tap reaches the object only where a pointer on its centre could.
    const std::vector<Camera*> order = cameras_in_render_order();
    if (!order.empty()) {
        constexpr float kHeight = kCanvasSize;
        const float width = kHeight * picture_aspect_;
        // Projects onto a virtual screen with the picture's aspect, then scales both axes to the
        // square canvas range that `ui_covers` expects. With no camera, or a point that does not
        // project, the tap is queued unchecked.
        if (auto p = order.back()->project(object.world_position(), width, kHeight)) {
            const float cx = p->x / width * kCanvasSize;
            const float cy = p->y / kHeight * kCanvasSize;
            // A point outside the canvas is not tested against the UI, and its tap still goes
            // through.
            if (cx >= 0 && cx < kCanvasSize && cy >= 0 && cy < kCanvasSize && ui_covers(cx, cy)) {
                return;
            }
        }
    }
    queue_tap(object);
}

// Kept as a handle because the object may be gone before the next input phase reads it.
void Engine::queue_tap(GameObject& object) {
    inputs_.push_back(Input{Handle<GameObject>(object), nullptr, {}});
}

// The button is a plain pointer, so the handle to its object goes along; `input_phase` must ask
// that handle before it touches the button.
void Engine::press(Button& button) {
    inputs_.push_back(Input{{}, &button, Handle<GameObject>(button.game_object())});
}

void Engine::tap_screen(float x, float y, float screen_width, float screen_height) {
    // The highest-depth enabled camera sees the tap.
    if (screen_width <= 0 || screen_height <= 0 ||
        ui_covers(x / screen_width * kCanvasSize, y / screen_height * kCanvasSize)) {
        return; // the UI is in front of the scene
    }
    const std::vector<Camera*> order = cameras_in_render_order();
    if (order.empty() || physics_ == nullptr) {
        return;
    }
    const Camera& camera = *order.back();
    const Ray ray = camera.screen_ray(x, y, screen_width, screen_height);
    // The ray has unit length, so the far plane serves directly as the distance limit in world
    // units.
    if (auto hit = physics_->raycast(ray.origin, ray.direction, camera.far_plane())) {
        if (GameObject* o = hit->object.get()) {
            queue_tap(*o);
        }
    }
}

void Engine::input_phase() {
    // Hooks below may queue more input. It lands in the other vector, which keeps this loop's
    // iterators valid and leaves the new input for the next frame.
    inputs_now_.swap(inputs_);
    for (const Input& input : inputs_now_) {
        if (input.button != nullptr) {
            // The handle is asked first, since the other tests read the button. Visibility is
            // judged now and not when the press was queued, so an earlier input in this frame can
            // still hide the button.
            if (input.button_object.exists() && input.button->live() &&
                input.button->takes_press() && !ui_hides(*input.button)) {
                guarded(input.button, [&] { input.button->press_now(); });
            }
            continue;
        }
        GameObject* o = input.tapped.get();
        if (o == nullptr || !o->active_in_hierarchy()) {
            continue;
        }
        record(EffectKind::Tapped, *o);
        // Walks by index because a tap hook may add components to this object. Each is tested just
        // before its call, as an earlier hook may have disabled it.
        for (std::size_t k = 0; k < o->components_.size(); ++k) {
            Component* c = o->components_[k].get();
            if (c->live()) {
                guarded(c, [&] { c->on_tap(); });
            }
        }
    }
    inputs_now_.clear();
}

void Engine::frame_phase() {
    std::size_t count = components_.size();
    // The counter ends the walk once nothing waits, so an ordinary frame skips it entirely.
    // Components added meanwhile lie beyond `count`.
    for (std::size_t i = 0; i < count && first_frames_queued_ > 0; ++i) {
        Component* c = components_[i];
        if (c->first_frame_queued_ && !c->started_ && c->first_frame_due_ <= frame_ &&
            live_now(c)) {
            // Set before the hook, and ahead of the frame-hook loop below, so a component gets its
            // first-frame hook and its first frame hook in the same frame.
            c->started_ = true;
            c->first_frame_queued_ = false;
            --first_frames_queued_;
            guarded(c, [&] { c->on_first_frame(); });
        }
    }
    count = frame_hooks_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = frame_hooks_[i];
        if (c->started_ && live_now(c)) {
            guarded(c, [&] { c->on_frame(); });
            prune_hooks_ = prune_hooks_ || c->no_frame_hook_;
        }
    }
    // Runs after the frame hooks, so conditions and resumed bodies see what those hooks changed in
    // this frame.
    resume_sequences();
    commit_destroys();
}

void Engine::animation_phase() {
    std::size_t count = animators_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Animator* a = animators_[i];
        if (live_now(a)) {
            guarded(a, [&] { a->evaluate(delta_); });
        }
    }
    count = audio_sources_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Called without a live test, so the sources of disabled components advance as well.
        audio_sources_[i]->advance();
    }
    commit_destroys();
}

// Calls the named operation on each component of the target that offers it, at most once per
// component, and returns how many matched. One that fails with a ConfigError still counts, because
// the count goes up before the call.
int Engine::invoke(GameObject& target, std::string_view name, std::optional<int> argument) {
    int called = 0;
    for (std::size_t k = 0; k < target.components_.size(); ++k) {
        Component* c = target.components_[k].get();
        for (const Operation& op : c->operations()) {
            if (op.name != name) {
                continue;
            }
            ++called;
            guarded(c, [&] {
                // Thrown inside the guard, so a missing argument becomes a log line naming the
                // component and the other components still get their call.
                if (op.takes_int && !argument) {
                    throw ConfigError(std::string(name) + " needs an integer argument");
                }
                op.call(*c, argument.value_or(0));
            });
            break;
        }
    }
    if (called == 0) {
        log("Warning: no component on \"" + target.name() + "\" has the operation " +
            std::string(name));
    }
    return called;
}

namespace {

// Scene order is the hierarchy depth first, as `find` walks it, which need not be the order the
// cameras were added in. Stops at the first camera for which `f` returns true.
template <class F> bool each_camera_in_scene_order(const GameObject& o, F& f) {
    for (const auto& c : o.components()) {
        if (auto* cam = dynamic_cast<Camera*>(c.get()); cam != nullptr && f(*cam)) {
            return true;
        }
    }
    for (const GameObject* child : o.children()) {
        if (each_camera_in_scene_order(*child, f)) {
            return true;
        }
    }
    return false;
}

} // namespace

Camera* Engine::main_camera() const {
    Camera* found = nullptr;
    auto is_main = [&found](Camera& c) {
        if (c.live() && c.game_object().tag() == "MainCamera") {
            found = &c;
        }
        // Returning true stops the walk at the first match in scene order.
        return found != nullptr;
    };
    // `cameras_` only answers whether there is a camera at all, which saves walking the hierarchy;
    // its own order is that of attachment.
    if (!cameras_.empty()) {
        for (const GameObject* root : roots_) {
            if (each_camera_in_scene_order(*root, is_main)) {
                break;
            }
        }
    }
    return found;
}

std::vector<Camera*> Engine::cameras_in_render_order() const {
    std::vector<Camera*> out;
    auto collect = [&out](Camera& c) {
        if (c.live()) {
            out.push_back(&c);
        }
        // Never stops the walk, because the caller needs all live cameras.
        return false;
    };
    if (!cameras_.empty()) {
        for (const GameObject* root : roots_) {
            each_camera_in_scene_order(*root, collect);
        }
    }
    // Stable, so cameras of equal depth keep scene order: for depths 1, 0, 1 the last camera ends
    // up at the back, the one that taps go through.
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
    return out;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] scenes
// ---------------------------------------------------------------------------------------------

void Engine::register_scene(int build_index, std::string name, SceneBuilder builder) {
    scenes_[build_index] = Scene{std::move(name), std::move(builder)};
}

const std::string& Engine::scene_name(int build_index) const {
    // Static because a reference to it is returned.
    static const std::string kUnknown = "(unregistered)";
    const auto it = scenes_.find(build_index);
    return it == scenes_.end() ? kUnknown : it->second.name;
}

// Checks the index at once, so the error falls to the hook that asked, but the load waits for the
// next `tick`. A later request in the meantime replaces this one.
void Engine::load_scene(int build_index) {
    if (scenes_.find(build_index) == scenes_.end()) {
        throw ConfigError("scene " + std::to_string(build_index) +
                          " is not in the build; register it first");
    }
    record_service(EffectKind::SceneLoadRequested, "scenes", {}, build_index);
    pending_scene_ = build_index;
}

void Engine::apply_scene_load() {
    if (!pending_scene_) {
        return;
    }
    const int index = *pending_scene_;
    // Cleared before any hook or builder runs, so a load they request survives until the next
    // frame.
    pending_scene_.reset();

    // Everything of the old scene goes, except what was kept across loads.
    for (GameObject* root : std::vector<GameObject*>(roots_)) {
        if (!root->kept_) {
            mark_destroy(*root);
        }
    }
    // Done before building, so the old scene's last hooks run without the new objects around and
    // their effects are still journaled.
    commit_destroys();

    current_scene_ = index;
    ++scene_loads_;
    building_ = true;
    building_scene_ = index;
    built_components_.clear();
    try {
        // If the builder fails halfway, what it had built stays and is started below.
        scenes_.at(index).builder(*this);
    } catch (const ConfigError& e) {
        report(nullptr, e);
    }
    building_ = false;
    // Hooks in scene order, created then enabled per component, all before any first frame.
    std::vector<Component*> built;
    built.swap(built_components_);
    starting_scene_ = true; // first-frame hooks of built objects are due this very frame
    for (Component* c : built) {
        // Components on inactive objects are skipped here; their created hook runs when the object
        // is first activated. The destroyed test keeps out what is already gone.
        if (!c->destroyed_ && c->game_object().active_in_hierarchy()) {
            activate_component(*c);
        }
    }
    starting_scene_ = false;
    record_service(EffectKind::SceneLoaded, "scenes", {}, index);
}

} // namespace platform
