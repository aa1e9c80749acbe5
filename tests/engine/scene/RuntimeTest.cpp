#include <gtest/gtest.h>

#include "engine/scene/Reflect.h"
#include "engine/scene/Runtime.h"

namespace {

// Replaces the running scene from inside its own update.
class SceneSwapper : public engine::Component {
public:
    void Update() override {
        if (swapped) return;
        swapped = true;
        engine::Runtime::Get()->SetScene(std::make_unique<engine::Scene>("Next"));
        updated_after_swap_request = false;
    }
    void LateUpdate() override { updated_after_swap_request = true; }
    bool swapped = false;
    static inline bool updated_after_swap_request = false;
};

TEST(Runtime, SceneReplacedDuringAFrameGoesAtItsEnd) {
    engine::RegisterComponent<SceneSwapper>("SceneSwapper");
    engine::Runtime runtime;
    auto scene = std::make_unique<engine::Scene>("First");
    scene->CreateObject("Swapper").AddComponent<SceneSwapper>();
    runtime.SetScene(std::move(scene));
    runtime.Frame(0.02f);
    // The old scene finished its frame (late update included) before it was replaced.
    EXPECT_TRUE(SceneSwapper::updated_after_swap_request);
    ASSERT_NE(runtime.scene(), nullptr);
    EXPECT_EQ(runtime.scene()->name(), "Next");
}

TEST(Runtime, StepHooksMayAddAndRemoveHooksWhileRunning) {
    engine::Runtime runtime;
    runtime.SetScene(std::make_unique<engine::Scene>());
    std::vector<std::string> calls;
    int second = 0;
    int first = runtime.AddStepHook([&](float) {
        calls.push_back("first");
        if (second == 0)
            second = runtime.AddStepHook([&](float) { calls.push_back("second"); });
        else
            runtime.RemoveStepHook(first);
    });
    runtime.Frame(0.02f);  // first runs and adds second, which waits for the next step
    runtime.Frame(0.02f);  // first removes itself; second runs
    runtime.Frame(0.02f);  // only second
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "second", "second"}));
}

TEST(Runtime, InnerRuntimeGivesTheInstanceBack) {
    engine::Runtime outer;
    {
        engine::Runtime inner;
        EXPECT_EQ(engine::Runtime::Get(), &inner);
    }
    EXPECT_EQ(engine::Runtime::Get(), &outer);
}

}  // namespace
