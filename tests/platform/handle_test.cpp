// Handles and reference fields: a handle reads "gone" once its object is destroyed (and not a
// moment earlier), a reused slot never revives an old handle, and a component that uses a dead
// or unassigned field gets a logged configuration error naming the field instead of a crash.

#include "tests/platform/probe.hpp"

#include "platform/config_error.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/handle.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using platform::ConfigError;
using platform::Engine;
using platform::GameObject;
using platform::Handle;
using platform::Need;
using platform::Ref;
using platform::RefList;
using quillon_test::Probe;
using quillon_test::Scene;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using platform::kFrame; // seconds per test frame

// The expected flag describes the state after the tick that follows act; right after act itself
// the test expects the handle to exist in each row.
struct GoneCase {
    const char* name;
    // A plain function pointer, so the lambdas in the rows can't capture; what they act on has to
    // come in through these parameters.
    void (*act)(Scene&, GameObject& parent, GameObject& target);
    bool gone;
};

TEST(Handle, ReadsGoneOnceItsObjectIsDestroyed) {
    const GoneCase kCases[] = {
        {"destroyed", [](Scene&, GameObject&, GameObject& t) { t.destroy(); }, true},
        {"parent destroyed", [](Scene&, GameObject& p, GameObject&) { p.destroy(); }, true},
        {"scene loaded", [](Scene& s, GameObject&, GameObject&) { s.load(1, [](Engine&) {}); },
         true},
        {"deactivated: still there",
         [](Scene&, GameObject&, GameObject& t) { t.set_active(false); }, false},
        {"parent deactivated: still there",
         [](Scene&, GameObject& p, GameObject&) { p.set_active(false); }, false},
    };
    for (const GoneCase& row : kCases) {
        SCOPED_TRACE(row.name);
        Scene s;
        GameObject* parent = nullptr;
        GameObject* target = nullptr;
        Probe* probe = nullptr;
        // The pointers above are filled in by this builder, so nothing below may read them until
        // the scene has been loaded and ticked.
        s.load(0, [&](Engine& e) {
            parent = &e.create_object("Shelf");
            target = &e.create_object("Jar", parent);
            probe = &s.probe(*target, "J");
        });
        s.engine.tick(kFrame);
        // Two handles are taken, one to the object and one to a component on it, because
        // destroying the object has to end both.
        const Handle<GameObject> object(*target);
        const Handle<Probe> component(*probe);
        row.act(s, *parent, *target);
        // A destroy or a scene load is a request here: the object stays until the next tick
        // commits it, so even the rows that expect "gone" pass this check.
        EXPECT_TRUE(object.exists()) << "gone before the commit";
        s.engine.tick(kFrame);
        EXPECT_EQ(object.exists(), !row.gone);
        EXPECT_EQ(component.exists(), !row.gone);
        // get() has to agree with exists(): null when the object is gone, and still a pointer for
        // an object that is merely deactivated.
        EXPECT_EQ(object.get() == nullptr, row.gone);
        // assigned() tells whether the handle was ever given an object, so it stays true after
        // that object has died. This is what separates "gone" from "unassigned" in error messages.
        EXPECT_TRUE(object.assigned());
    }
}

TEST(Handle, ReusedSlotDoesNotReviveAnOldHandle) {
    Engine engine;
    GameObject& first = engine.create_object("First");
    const Handle<GameObject> old(first);
    first.destroy();
    // The tick commits the destroy and frees the slot. Without it the first object would still
    // hold its slot, the second would get another, and the index check below would fail.
    engine.tick(kFrame);
    GameObject& second = engine.create_object("Second"); // takes the freed slot
    const Handle<GameObject> fresh(second);
    // Checks the setup before the claim: unless both handles share a slot index, the lines below
    // would say nothing about reuse.
    EXPECT_EQ(old.id().index, fresh.id().index);
    EXPECT_FALSE(old.exists());
    EXPECT_EQ(old.get(), nullptr);
    EXPECT_TRUE(fresh.exists());
    // The indices are equal, yet the handles are not, so comparison must look at more of the id
    // than its index.
    EXPECT_FALSE(old == fresh);
}

// A class-wide field can keep a handle past its engine, and tests make several engines: a
// handle into an engine that has gone reads as gone, whichever engine went and in whatever order.
TEST(Handle, ReadsGoneOnceItsEngineIsDestroyed) {
    struct Case {
        const char* name;
        bool destroy_newer_first;
    };
    for (const Case c : {Case{"the engine made last goes", true}, Case{"an older one goes", false}}) {
        SCOPED_TRACE(c.name);
        auto older = std::make_unique<platform::Engine>();
        auto newer = std::make_unique<platform::Engine>();
        platform::Handle<platform::GameObject> in_older(older->create_object("Old"));
        platform::Handle<platform::GameObject> in_newer(newer->create_object("New"));
        // Taken before the reset, since the unique_ptr holds null afterwards. The pointer dangles
        // from then on and serves merely as an address to ask about.
        platform::Engine* gone = c.destroy_newer_first ? newer.get() : older.get();
        (c.destroy_newer_first ? newer : older).reset();
        EXPECT_FALSE(platform::engine_alive(gone));
        EXPECT_FALSE((c.destroy_newer_first ? in_newer : in_older).exists());
        EXPECT_TRUE((c.destroy_newer_first ? in_older : in_newer).exists()) << "the other lives on";
    }
}

// The engine's table of live objects grows as a scene does: handles of the first objects and of
// ones made long after keep answering, in the engine made last and in an older one alike.
TEST(Handle, AnswersRightAcrossManyObjectsInTheNewestAndAnOlderEngine) {
    auto older = std::make_unique<Engine>();
    auto newer = std::make_unique<Engine>();
    // The newest engine goes first, then the older one, so the same steps run against both while
    // both are alive.
    for (Engine* engine : {newer.get(), older.get()}) {
        SCOPED_TRACE(engine == newer.get() ? "newest engine" : "older engine");
        std::vector<Handle<GameObject>> handles;
        for (int i = 0; i < 1000; ++i) {
            handles.emplace_back(engine->create_object("Desk " + std::to_string(i)));
        }
        // Destroys objects 0, 2, 4 up to 998, which leaves the 500 odd ones alive in between; the
        // check after the tick expects exists() to be true just for odd i.
        for (std::size_t i = 0; i < handles.size(); i += 2) {
            handles[i].get()->destroy();
        }
        engine->tick(kFrame);
        for (std::size_t i = 0; i < handles.size(); ++i) {
            ASSERT_EQ(handles[i].exists(), i % 2 == 1) << "object " << i;
        }
        // Freed slots are taken again; the old handles stay gone, the new ones live.
        const Handle<GameObject> again(engine->create_object("Desk again"));
        EXPECT_TRUE(again.exists());
        // Uses a slot index to look up a handle. That relies on the engine having started empty
        // and object i having taken slot i: a new object in slot 998, for example, must leave
        // handles[998] gone.
        EXPECT_FALSE(handles[again.id().index].exists());
    }
    // Made after the loop in the engine about to go, so it refers to a live object until the reset
    // and can be gone for no other reason than its engine.
    const Handle<GameObject> last(newer->create_object("Last"));
    newer.reset();
    EXPECT_FALSE(last.exists());
}

TEST(Handle, DefaultHandleIsUnassignedAndNeverExists) {
    const Handle<GameObject> none;
    // A null pointer gives the same unassigned handle as default construction, and two such
    // handles compare equal.
    const Handle<GameObject> from_null(static_cast<GameObject*>(nullptr));
    EXPECT_FALSE(none.assigned());
    EXPECT_FALSE(none.exists());
    EXPECT_FALSE(from_null.assigned());
    EXPECT_TRUE(none == from_null);
}

/// Reads its fields in its frame hook, the way the game's components do.
struct Reader : platform::Component {
    Ref<GameObject> Door{"Door"};
    // The 2 is the least number of entries the list needs; a shorter list counts as a
    // configuration error, as the "list too short" row shows.
    RefList<GameObject> Windows{"Windows", 2};
    int which = 0;
    std::vector<std::string>* log = nullptr;
    // With a bad field the access throws before push_back runs, so no object name reaches the log
    // and the error leaves through the hook for the engine to catch.
    void on_frame() override {
        if (which == 0) {
            log->push_back(Door->name());
        } else {
            log->push_back(Windows[1].name());
        }
    }
};

TEST(RefField, UsingAGoneOrUnassignedFieldIsALoggedErrorNamingTheField) {
    const struct {
        const char* name;
        int which;
        bool assign_door;
        bool destroy_door;
        const char* message;
    } kCases[] = {
        {"unassigned", 0, false, false, "Door is unassigned"},
        {"gone", 0, true, true, "Door refers to an object that no longer exists"},
        {"list too short", 1, false, false, "Windows has 1 entries, needs 2"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        Scene s;
        GameObject& door = s.engine.create_object("Door");
        GameObject& room = s.engine.create_object("Room");
        auto& reader = room.add_component<Reader>();
        reader.log = &s.log;
        reader.which = row.which;
        // One entry where two are needed. Just the row with which = 1 reads the list; the other
        // rows fail on Door first.
        reader.Windows = {door};
        if (row.assign_door) {
            reader.Door = door;
        }
        s.probe(room, "After"); // still gets its frame hook
        if (row.destroy_door) {
            door.destroy();
        }
        // Frames of one physics step each: the step commits the destroy before the frame hooks.
        s.engine.tick(platform::kPhysicsStep);
        s.engine.tick(platform::kPhysicsStep);
        // Two frames from the probe beside Reader show that an error in one component's hook
        // doesn't cost its neighbour that frame or the next.
        EXPECT_THAT(quillon_test::only(s.log, "frame"), ElementsAre("After:frame", "After:frame"));
        EXPECT_THAT(quillon_test::plain(s.log), IsEmpty());
        // Two ticks give two log lines: a component that fails is not switched off, so it is
        // called and reported again in the next frame.
        EXPECT_THAT(s.log_lines(), ElementsAre(AllOf(HasSubstr("Reader"), HasSubstr("\"Room\""),
                                                     HasSubstr(row.message)),
                                               AllOf(HasSubstr("Reader"), HasSubstr(row.message))));
    }
}

TEST(RefField, DirectUseThrowsAConfigErrorNamingTheField) {
    Engine engine;
    auto& reader = engine.create_object("Room").add_component<Reader>();
    try {
        (void)reader.Door.get();
        ADD_FAILURE() << "no error";
    } catch (const ConfigError& e) {
        // The error is caught by hand, not with EXPECT_THROW, so that its text can be checked for
        // the field's name.
        EXPECT_THAT(e.what(), HasSubstr("Door"));
    }
    EXPECT_THROW((void)reader.Windows[0], ConfigError);
    // try_get() is the way to ask without an exception: an unassigned field gives null where get()
    // throws.
    EXPECT_EQ(reader.Door.try_get(), nullptr);
}

TEST(RefField, ProblemsAreListedForTheScenesSelfCheck) {
    Engine engine;
    GameObject& alive = engine.create_object("Alive");
    GameObject& dead = engine.create_object("Dead");
    Ref<GameObject> unassigned{"Unassigned"};
    Ref<GameObject> optional{"Optional", Need::Optional};
    Ref<GameObject> good{"Good"};
    good = alive;
    Ref<GameObject> stale{"Stale"};
    stale = dead;
    RefList<GameObject> short_list{"Short", 3};
    // The same object twice counts as two entries, so the problem is the count, 2 against 3, and
    // not the repetition.
    short_list = {alive, alive};
    RefList<GameObject> holed{"Holed", 2};
    holed = {alive, dead};
    // Must come after the assignments and be followed by a tick: stale and holed need to have held
    // a live object that is then really gone.
    dead.destroy();
    engine.tick(kFrame);

    // An empty string means no problem, which is also the answer for an optional field left
    // unassigned. Entries are counted from 0, so "entry 1" is the second one, the dead object.
    const struct {
        const platform::FieldBase* field;
        const char* problem;
    } kCases[] = {
        {&unassigned, "is unassigned"},
        {&optional, ""},
        {&good, ""},
        {&stale, "refers to an object that is gone"},
        {&short_list, "has 2 entries, needs 3"},
        {&holed, "entry 1 is unassigned or gone"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.field->name());
        EXPECT_EQ(row.field->problem(), row.problem);
    }
}

TEST(RefField, ComponentKnowsItsFieldsInDeclarationOrderAndNoStrays) {
    // Declared before the engine, so it is destroyed after the engine and after the probe that is
    // given it.
    quillon_test::HookLog log;
    Engine engine;
    const Ref<GameObject> stray{"Stray"}; // built outside any component
    auto& reader = engine.create_object("Room").add_component<Reader>();
    std::vector<std::string> names;
    for (const platform::FieldBase* f : reader.fields()) {
        names.emplace_back(f->name());
    }
    // Stray was built just before Reader and must not turn up in its list.
    EXPECT_THAT(names, ElementsAre("Door", "Windows"));
    auto& probe = engine.create_object("Other").add_component<Probe>("P", log);
    // Probe is built after Reader in the same engine; an empty list shows that Reader's fields
    // don't leak into the next component.
    EXPECT_THAT(probe.fields(), IsEmpty());
}

} // namespace
