#include <functional>
#include <map>
#include <string>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/StepMotion.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Time.h"
#include "tests/engine/render/RenderKit.h"

namespace engine::testing {
namespace {

// Moves its object from its FixedUpdate or its Update, as a test says.
class Pusher : public Component {
public:
    std::function<void(Transform&)> in_step;
    std::function<void(Transform&)> in_update;
    void FixedUpdate() override {
        if (in_step) in_step(transform());
    }
    void Update() override {
        if (in_update) in_update(transform());
    }
};

class StepMotionTest : public RenderTest {
protected:
    StepMotionTest() {
        RegisterPhysicsTypes();
        RegisterComponent<Pusher>("Pusher");
    }
    // The matrix the motion gives the item of the object named `name`, and the item's own.
    std::pair<Matrix4x4, Matrix4x4> MatricesOf(const StepMotion& motion, const std::string& name) const {
        for (std::size_t i = 0; i < list().items().size(); ++i)
            if (list().renderer(i)->object().name() == name)
                return {motion.Matrix(list(), i), list().items()[i].matrix};
        ADD_FAILURE() << "no item of " << name;
        return {};
    }
};

TEST_F(StepMotionTest, BodiesMovedInStepsAreDrawnBetweenTheirLastTwoStepPoses) {
    StepMotion motion(runtime_);
    Add("Ground", {0, -20, 0});
    MeshRenderer& ball = Add("Ball", {0, 5, 0}, PrimitiveType::Sphere);
    ball.object().AddComponent<Rigidbody>();
    ball.object().AddComponent<SphereCollider>();
    Add("Rider", {1, 5, 0}, PrimitiveType::Box, nullptr, &ball.object());  // rides on the ball
    MeshRenderer& slider = Add("Slider", {3, 0, 0});
    slider.object().AddComponent<Pusher>().in_update = [](Transform& t) { t.Translate({0.1f, 0, 0}); };
    MeshRenderer& stepper = Add("Stepper", {-3, 0, 0});
    stepper.object().AddComponent<Pusher>().in_step = [](Transform& t) { t.Translate({0, 0.2f, 0}); };

    // The world poses each step left, kept by a hook that runs after the motion's.
    std::map<std::string, std::pair<Vector3, Vector3>> poses;  // previous, last
    const std::vector<const MeshRenderer*> followed = {&ball, &stepper};
    Connection hook = runtime_.ConnectStepHook([&](float) {
        for (const MeshRenderer* r : followed) {
            auto& [previous, last] = poses[r->object().name()];
            previous = last;
            last = r->transform().position();
        }
        poses["Rider"] = {poses["Ball"].first + Vector3{1, 0, 0}, poses["Ball"].second + Vector3{1, 0, 0}};
    });

    int frames_between = 0;
    for (int frame = 0; frame < 40; ++frame) {
        Frame();
        if (frame < 3) continue;  // every follower has two step poses by now
        motion.Prepare();
        const float t = Time::StepInterpolation();
        for (const char* name : {"Ball", "Rider", "Stepper"}) {
            const auto [drawn, item] = MatricesOf(motion, name);
            const auto& [previous, last] = poses[name];
            const Vector3 want = Vector3::Lerp(previous, last, t);
            EXPECT_NEAR((drawn.GetPosition() - want).Length(), 0, 1e-4) << name << " frame " << frame;
            EXPECT_NEAR((item.GetPosition() - last).Length(), 0, 1e-4) << name << " is at its last step pose";
        }
        if ((poses["Ball"].second - poses["Ball"].first).Length() * (1 - t) > 1e-3) ++frames_between;
        // Moved in updates, or never moved: drawn where it is.
        EXPECT_EQ(MatricesOf(motion, "Slider").first, MatricesOf(motion, "Slider").second);
        EXPECT_EQ(MatricesOf(motion, "Ground").first, MatricesOf(motion, "Ground").second);
    }
    EXPECT_GT(frames_between, 20) << "the falling ball is mostly drawn short of its last step pose";
}

TEST_F(StepMotionTest, AnObjectMovedAfterTheStepsIsDrawnWhereItIsAndOneAtRestIsLetGo) {
    StepMotion motion(runtime_);
    MeshRenderer& box = Add("Box", {0, 0, 0});
    bool push_in_step = true;
    Pusher& pusher = box.object().AddComponent<Pusher>();
    pusher.in_step = [&](Transform& t) {
        if (push_in_step) t.Translate({0, 1, 0});
    };
    for (int i = 0; i < 6; ++i)
        runtime_.Frame(0.03f);  // a step in every frame, a remainder of 0.01 .. 0.02 s
    EXPECT_EQ(motion.followed(), 1u);
    motion.Prepare();
    EXPECT_NE(MatricesOf(motion, "Box").first, MatricesOf(motion, "Box").second);

    // Moved by an update as well: from then on drawn where it is.
    pusher.in_update = [](Transform& t) { t.Translate({5, 0, 0}); };
    runtime_.Frame(0.03f);
    motion.Prepare();
    EXPECT_EQ(MatricesOf(motion, "Box").first, MatricesOf(motion, "Box").second);

    // No step moves it: after one more step it is no longer followed.
    pusher.in_update = nullptr;
    push_in_step = false;
    runtime_.Frame(0.03f);
    runtime_.Frame(0.03f);
    EXPECT_EQ(motion.followed(), 0u);
    motion.Prepare();
    EXPECT_EQ(MatricesOf(motion, "Box").first, MatricesOf(motion, "Box").second);
}

}  // namespace
}  // namespace engine::testing
