// The camera shake: how long a big shake is requested (the first of a run, and a later one),
// what each shaken frame does to the placement, which strength a frame shows, and that the
// shake a ruler slap asks for is seen by the player.
//
// The shake's state is class-wide; each test starts it from its program-start values.

#include "reactions/camera_shake.hpp"
#include "reactions/character.hpp"
#include "tests/scenes/classroom_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using classroom_test::Classroom;
using game::CameraShake;
using platform::Vec3;

/// A component that may start any timed sequence: the owner of the shakes asked for here.
class Starter final : public platform::Component {
  public:
    using platform::Component::start;
};

platform::GameObject &shaken() {
    platform::GameObject *o = CameraShake::camTransform.get();
    if (o == nullptr) {
        throw std::logic_error("no CameraShake took a placement");
    }
    return *o;
}

/// Every test starts from the values the program starts with, whatever the one before left.
class CameraShakeTest : public ::testing::Test {
  protected:
    void SetUp() override { CameraShake::restore_start_values(); }
};

/// Runs frames of `dt` until the big shake's request is down; returns how long it was up.
double hold_of_big_shake(Classroom &c, double dt) {
    const double started = c.engine.time();
    while (CameraShake::big_requested()) {
        c.engine.tick(dt);
        if (c.engine.time() - started > 5.0) {
            ADD_FAILURE() << "the big shake never ended";
            break;
        }
    }
    return c.engine.time() - started;
}

TEST_F(CameraShakeTest, TheFirstBigShakeHoldsHalfASecondALaterOneLessTheLastFrame) {
    constexpr double kDt = 0.05; // long frames make "0.4 s less the last frame" stand apart
    Classroom c;
    c.load();
    auto &teacher = c.object("Quillon");
    const auto m = c.mark();
    c.engine.invoke(teacher, "ShakeCamera");
    EXPECT_EQ(c.since(m), std::vector<std::string>{"haptic haptics light impact"});
    EXPECT_TRUE(CameraShake::big_requested());
    EXPECT_NEAR(hold_of_big_shake(c, kDt), 0.5, 1e-6);

    for (int k = 0; k < 10; ++k) {
        c.engine.tick(kDt);
    }
    c.engine.invoke(teacher, "ShakeCamera");
    EXPECT_NEAR(hold_of_big_shake(c, kDt), 0.4 - kDt, 1e-6);
}

TEST_F(CameraShakeTest, EveryRequestedFrameJittersSidewaysAndUpAroundTheRestPosition) {
    Classroom c;
    c.load();
    platform::GameObject &cam = shaken();
    const Vec3 rest = cam.local_position();
    c.engine.invoke(c.object("Quillon"), "ShakeCamera");
    std::vector<Vec3> frames;
    while (CameraShake::big_requested()) {
        c.tick();
        frames.push_back(cam.local_position());
    }
    ASSERT_GE(frames.size(), 25u); // half a second of frames
    for (std::size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        EXPECT_LE(std::abs(frames[k].x - rest.x), CameraShake::shakeAmount);
        EXPECT_LE(std::abs(frames[k].y - rest.y), CameraShake::shakeAmount);
        EXPECT_FLOAT_EQ(frames[k].z, rest.z) << "the depth takes no offset";
        if (k > 0) {
            EXPECT_NE(frames[k], frames[k - 1]) << "a new point every frame";
        }
    }
    // After the request the placement keeps the last shaken frame's position.
    const Vec3 last = frames.back();
    c.tick(3);
    EXPECT_EQ(cam.local_position(), last);
}

TEST_F(CameraShakeTest, WithSmallAndExplosionRequestedEachFrameShowsTheExplosion) {
    Classroom c;
    c.load();
    platform::GameObject &cam = shaken();
    const Vec3 rest = cam.local_position();
    auto &starter = c.object("Quillon").add_component<Starter>();
    starter.start(CameraShake::_Small_Shake());
    starter.start(CameraShake::_Explosion_Shake());
    float widest = 0;
    int frames = 0;
    while (CameraShake::small_requested()) {
        c.tick();
        ++frames;
        widest = std::max({widest, std::abs(cam.local_position().x - rest.x),
                           std::abs(cam.local_position().y - rest.y)});
        EXPECT_LE(std::abs(cam.local_position().x - rest.x), 0.8f);
    }
    EXPECT_GE(frames, 10);
    EXPECT_GT(widest, 0.2f) << "wider than the small shake's amplitude reaches";
}

TEST_F(CameraShakeTest, ASecondComponentKeepsTheFirstOnesPlacement) {
    Classroom c;
    c.load();
    platform::GameObject &first = shaken();
    platform::GameObject &other = c.engine.create_object("AnotherCamera");
    other.add_component<CameraShake>();
    EXPECT_EQ(&shaken(), &first);
}

TEST_F(CameraShakeTest, TheNextClassroomTakesItsOwnPlacement) {
    Classroom c;
    c.load();
    const platform::ObjectId before = shaken().id();
    c.engine.load_scene(scenes::kClassroom);
    c.tick();
    ASSERT_NE(CameraShake::camTransform.get(), nullptr);
    EXPECT_NE(shaken().id(), before);
    c.engine.invoke(c.object("Quillon"), "ShakeCamera");
    c.run_for(0.6);
    EXPECT_TRUE(c.config_errors().empty()) << c.config_errors().front();
}

TEST_F(CameraShakeTest, APlacementKeptPastItsEngineReadsAsGone) {
    platform::Handle<platform::GameObject> kept;
    {
        platform::Engine first;
        kept = first.create_object("Camera");
    }
    platform::Engine second;
    second.create_object("Other");
    EXPECT_FALSE(kept.exists());
}

/// The camera the player sees: the highest-depth enabled camera.
platform::GameObject &view(const Classroom &c) {
    const auto order = c.engine.cameras_in_render_order();
    if (order.empty()) {
        throw std::logic_error("no camera is on");
    }
    return order.back()->game_object();
}

TEST_F(CameraShakeTest, TheRulerSlapShakesTheViewThePlayerSees) {
    for (const int q : {1, 4}) {
        SCOPED_TRACE("question " + std::to_string(q));
        Classroom c;
        c.load();
        c.choose();
        for (int k = 1; k < q; ++k) {
            c.answer(k, true);
            c.skip();
        }
        c.answer(q, false);
        platform::GameObject &seen = view(c);
        const Vec3 still = seen.world_position();
        ASSERT_TRUE(
            c.run_until([] { return CameraShake::big_requested(); }, "the slap's shake", 3.0));
        int moved = 0;
        int frames = 0;
        while (CameraShake::big_requested()) {
            c.tick();
            ++frames;
            ASSERT_EQ(&view(c), &seen) << "the reaction camera stays the view";
            const Vec3 p = seen.world_position();
            moved += (p.x != still.x || p.y != still.y) ? 1 : 0;
        }
        EXPECT_EQ(moved, frames) << "every shaken frame shows in the view";
    }
}

} // namespace

TEST(CameraShake, ARestartMidShakeLeavesNoRequestUpForTheNextRound) {
    Classroom c;
    c.load();
    auto &starter = c.object("Quillon").add_component<Starter>();
    c.engine.invoke(c.object("Quillon"), "ShakeCamera");
    starter.start(CameraShake::_Small_Shake());
    starter.start(CameraShake::_Explosion_Shake());
    c.tick(3);
    ASSERT_TRUE(CameraShake::big_requested());
    c.engine.invoke(c.object("Canvas"), "Restart");
    c.tick();
    EXPECT_FALSE(CameraShake::big_requested()) << "the sequence that lowers it went with the scene";
    EXPECT_FALSE(CameraShake::small_requested());
    EXPECT_FALSE(CameraShake::explosion_requested());
    // The new round's rig stands still.
    platform::GameObject &rig = shaken();
    const Vec3 rest = rig.local_position();
    c.tick(30);
    EXPECT_EQ(rig.local_position(), rest);
}
