#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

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
    engine::ListenerId second = 0;
    engine::ListenerId first = runtime.AddStepHook(*runtime.scene(), [&](float) {
        calls.push_back("first");
        if (second == 0)
            second = runtime.AddStepHook(*runtime.scene(), [&](float) { calls.push_back("second"); });
        else
            runtime.RemoveStepHook(first);
    });
    runtime.Frame(0.02f);  // first runs and adds second, which waits for the next step
    runtime.Frame(0.02f);  // first removes itself; second runs
    runtime.Frame(0.02f);  // only second
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "second", "second"}));
}

// Calls `act` from its Awake or OnEnable, once per process-wide flag.
class CreationHook : public engine::Component {
public:
    static inline std::function<void(CreationHook&, const char*)> act;
    static inline std::vector<std::string> log;
    void Awake() override { Run("Awake"); }
    void OnEnable() override { Run("OnEnable"); }
    void Start() override { log.push_back(object().name() + ".Start"); }
    void OnDestroy() override { log.push_back(object().name() + ".OnDestroy"); }

private:
    void Run(const char* hook) {
        log.push_back(object().name() + "." + hook);
        if (act) act(*this, hook);
    }
};

std::unique_ptr<engine::Scene> SceneWith(const std::string& name) {
    auto scene = std::make_unique<engine::Scene>(name);
    scene->CreateObject(name + "Obj").AddComponent<CreationHook>();
    scene->CreateObject(name + "Obj2").AddComponent<CreationHook>();
    return scene;
}

struct ReplaceCase {
    const char* name;
    const char* hook;  // "Awake", "OnEnable" or "loaded"
};

class SceneReplacedWhileStartingTest : public ::testing::TestWithParam<ReplaceCase> {
protected:
    SceneReplacedWhileStartingTest() {
        engine::RegisterComponent<CreationHook>("CreationHook");
        CreationHook::log.clear();
    }
    ~SceneReplacedWhileStartingTest() override { CreationHook::act = nullptr; }
};

// A scene change asked for while a scene is being started or announced waits until that is over:
// the scene being started is never freed under its own creation steps or its announcement.
TEST_P(SceneReplacedWhileStartingTest, WaitsUntilTheSceneHasStartedAndBeenAnnounced) {
    engine::Runtime runtime;
    std::vector<std::string> loaded;
    bool asked = false;
    auto ask = [&] {
        if (asked) return;
        asked = true;
        runtime.SetScene(SceneWith("Next"));
        // Still the scene being started: the rest of it is created and announced first.
        EXPECT_EQ(runtime.scene()->name(), "First");
    };
    const std::string hook = GetParam().hook;
    CreationHook::act = [&](CreationHook& self, const char* h) {
        if (hook == h && self.scene()->name() == "First") ask();
    };
    engine::Connection watch = runtime.onSceneLoaded.Connect([&](engine::Scene& s) {
        loaded.push_back(s.name());
        if (hook == "loaded" && s.name() == "First") ask();
    });
    runtime.SetScene(SceneWith("First"));
    ASSERT_NE(runtime.scene(), nullptr);
    EXPECT_EQ(runtime.scene()->name(), "Next");
    EXPECT_EQ(loaded, (std::vector<std::string>{"First", "Next"}));
    const auto& log = CreationHook::log;
    auto at = [&](const std::string& e) { return std::find(log.begin(), log.end(), e) - log.begin(); };
    EXPECT_LT(at("FirstObj2.OnEnable"), at("FirstObj.OnDestroy")) << "the first scene was started whole";
    EXPECT_LT(at("FirstObj2.OnDestroy"), at("NextObj.Awake"));
    runtime.Frame(0.02f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "NextObj.Start"), 1);
}

INSTANTIATE_TEST_SUITE_P(Hooks, SceneReplacedWhileStartingTest,
                         ::testing::Values(ReplaceCase{"FromAwake", "Awake"},
                                           ReplaceCase{"FromOnEnable", "OnEnable"},
                                           ReplaceCase{"FromSceneLoaded", "loaded"}),
                         [](const auto& info) { return std::string(info.param.name); });

class ListSource : public engine::SceneSource {
public:
    const std::vector<std::string>& BuildList() const override { return names_; }
    bool CanLoad(std::string_view name) const override {
        return std::find(names_.begin(), names_.end(), name) != names_.end();
    }
    engine::Expected<std::unique_ptr<engine::Scene>> Load(std::string_view name) override {
        return SceneWith(std::string(name));
    }

private:
    std::vector<std::string> names_{"First", "Next"};
};

TEST_F(SceneReplacedWhileStartingTest, LoadSceneNowFromACreationHookWaitsToo) {
    engine::Runtime runtime;
    ListSource source;
    runtime.SetSceneSource(&source);
    bool asked = false;
    CreationHook::act = [&](CreationHook& self, const char* h) {
        if (asked || std::string(h) != "Awake" || self.scene()->name() != "First") return;
        asked = true;
        EXPECT_TRUE(runtime.LoadSceneNow("Next").ok());
        EXPECT_EQ(self.scene()->name(), "First");
    };
    ASSERT_TRUE(runtime.LoadSceneNow("First").ok());
    EXPECT_EQ(runtime.scene()->name(), "Next");
    EXPECT_EQ(runtime.scene()->build_index(), 1);
}

TEST(Runtime, SceneHooksGoWithTheirSceneAndProcessHooksStay) {
    engine::Runtime runtime;
    runtime.SetScene(std::make_unique<engine::Scene>("First"));
    std::vector<std::string> calls;
    runtime.AddStepHook(*runtime.scene(), [&](float) { calls.push_back("first scene"); });
    {
        engine::Connection process = runtime.ConnectStepHook([&](float) { calls.push_back("process"); });
        runtime.Frame(0.02f);
        EXPECT_EQ(calls, (std::vector<std::string>{"first scene", "process"}));
        calls.clear();
        // Registered for the next scene before it runs: it waits for that scene.
        auto next = std::make_unique<engine::Scene>("Next");
        runtime.AddStepHook(*next, [&](float) { calls.push_back("next scene"); });
        runtime.SetScene(std::move(next));
        runtime.Frame(0.02f);
        EXPECT_EQ(calls, (std::vector<std::string>{"next scene", "process"}));
        calls.clear();
    }
    runtime.Frame(0.02f);
    EXPECT_EQ(calls, (std::vector<std::string>{"next scene"})) << "a process hook goes with its connection";
    calls.clear();
    {
        // A scene that never ran takes its hooks along when it goes.
        auto unused = std::make_unique<engine::Scene>("Unused");
        runtime.AddStepHook(*unused, [&](float) { calls.push_back("unused"); });
    }
    runtime.SetScene(std::make_unique<engine::Scene>("Last"));
    runtime.Frame(0.02f);
    EXPECT_TRUE(calls.empty());
}

// The frame loop is the only one that frees what was destroyed: a component cannot have the
// scene free it (or any other running component) from inside its own update.
template <class S>
concept CanFlushDestroys = requires(S& s) { s.FlushDestroys(); };
static_assert(!CanFlushDestroys<engine::Scene>, "pending destroys are run by the frame loop only");

TEST(Runtime, InnerRuntimeGivesTheInstanceBack) {
    engine::Runtime outer;
    {
        engine::Runtime inner;
        EXPECT_EQ(engine::Runtime::Get(), &inner);
    }
    EXPECT_EQ(engine::Runtime::Get(), &outer);
}

}  // namespace
