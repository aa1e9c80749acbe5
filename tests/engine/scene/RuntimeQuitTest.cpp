// The runtime's closing hooks: a scene about to be replaced, and the game quitting, each raised while
// the scene they concern is still whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Reflect.h"
#include "engine/scene/Runtime.h"

namespace {

std::vector<std::string>* g_calls = nullptr;

class NotesItsEnd : public engine::Component {
public:
    void OnDestroy() override {
        if (g_calls) g_calls->push_back("destroyed " + scene()->name());
    }
};

class RuntimeClosing : public ::testing::Test {
protected:
    RuntimeClosing() {
        engine::RegisterComponent<NotesItsEnd>("NotesItsEnd");
        g_calls = &calls;
    }
    ~RuntimeClosing() override { g_calls = nullptr; }

    static std::unique_ptr<engine::Scene> SceneNamed(const std::string& name) {
        auto scene = std::make_unique<engine::Scene>(name);
        scene->CreateObject("Thing").AddComponent<NotesItsEnd>();
        return scene;
    }
    // Whether the scene handed to a hook still holds its object.
    static std::string Whole(engine::Scene& s) { return s.Find("/Thing") ? " whole" : " emptied"; }

    std::vector<std::string> calls;
};

TEST_F(RuntimeClosing, SceneClosingComesBeforeTheOldSceneGoesAndOnlyForAReplacement) {
    {
        engine::Runtime runtime;
        engine::Connection closing = runtime.onSceneClosing.Connect(
            [&](engine::Scene& s) { calls.push_back("closing " + s.name() + Whole(s)); });
        engine::Connection loaded =
            runtime.onSceneLoaded.Connect([&](engine::Scene& s) { calls.push_back("loaded " + s.name()); });
        runtime.SetScene(SceneNamed("First"));
        runtime.Frame(1.0f / 64);
        runtime.SetScene(SceneNamed("Second"));
        // Asked for during a frame: the hook comes at its end, as the replacement does.
        runtime.Frame(1.0f / 64);
        EXPECT_EQ(calls, (std::vector<std::string>{"loaded First", "closing First whole", "destroyed First",
                                                   "loaded Second"}));
        calls.clear();
    }
    // Tearing the runtime down is no replacement.
    EXPECT_EQ(calls, (std::vector<std::string>{"destroyed Second"}));
}

TEST_F(RuntimeClosing, QuitIsRaisedOnceWhileTheSceneIsWhole) {
    engine::Runtime runtime;
    runtime.SetScene(SceneNamed("Level"));
    int quits = 0;
    engine::Connection quit = runtime.onQuit.Connect([&] {
        ++quits;
        engine::Scene* s = runtime.scene();
        calls.push_back("quit" + (s ? Whole(*s) : std::string(" without a scene")));
    });
    EXPECT_FALSE(runtime.quitting());
    runtime.Quit();
    runtime.Quit();
    EXPECT_TRUE(runtime.quitting());
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"quit whole"}));
}

}  // namespace
