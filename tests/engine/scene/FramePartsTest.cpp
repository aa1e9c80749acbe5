// The frame loop's observer of its parts, by which a measurement splits a frame's time: every part
// ends once, in the loop's order, and the scene change only in a frame that changes the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/Reflect.h"
#include "engine/scene/Runtime.h"

namespace {

using Part = engine::Runtime::FramePart;

std::vector<Part>* g_parts = nullptr;

void Note(Part part) {
    if (g_parts) g_parts->push_back(part);
}

// Asks for another scene in its update, so that the frame ends with a scene change.
class ChangesScene : public engine::Component {
public:
    bool change = false;
    void Update() override {
        if (change) engine::Runtime::Get()->SetScene(std::make_unique<engine::Scene>("Next"));
    }
};

class FrameParts : public ::testing::Test {
protected:
    FrameParts() {
        engine::RegisterComponent<ChangesScene>("ChangesScene");
        g_parts = &parts;
        engine::Runtime::SetFramePartObserver(&Note);
    }
    ~FrameParts() override {
        engine::Runtime::SetFramePartObserver(nullptr);
        g_parts = nullptr;
    }

    bool Has(Part part) const { return std::count(parts.begin(), parts.end(), part) == 1; }
    /// Strictly in the loop's order: none out of place, none twice.
    bool InOrder() const {
        return std::adjacent_find(parts.begin(), parts.end(), std::greater_equal<>()) == parts.end();
    }

    std::vector<Part> parts;
};

TEST_F(FrameParts, EachPartEndsOnceInTheLoopsOrder) {
    engine::Runtime runtime;
    auto scene = std::make_unique<engine::Scene>("First");
    ChangesScene& changer = scene->CreateObject("Changer").AddComponent<ChangesScene>();
    runtime.SetScene(std::move(scene));

    runtime.Frame(1.0f / 64);
    EXPECT_TRUE(InOrder());
    for (Part part : {Part::kFirstFrames, Part::kPhysics, Part::kUpdates, Part::kRoutines, Part::kLateUpdates,
                      Part::kDestroys})
        EXPECT_TRUE(Has(part)) << static_cast<int>(part);
    EXPECT_FALSE(Has(Part::kSceneChange)) << "nothing changed the scene";

    parts.clear();
    changer.change = true;
    runtime.Frame(1.0f / 64);
    EXPECT_TRUE(InOrder());
    EXPECT_TRUE(Has(Part::kUpdates));
    EXPECT_TRUE(Has(Part::kSceneChange));
    EXPECT_EQ(parts.back(), Part::kSceneChange) << "the change ends the frame";
    EXPECT_EQ(runtime.scene()->name(), "Next");

    // Without an observer, nothing is reported.
    engine::Runtime::SetFramePartObserver(nullptr);
    parts.clear();
    runtime.Frame(1.0f / 64);
    EXPECT_TRUE(parts.empty());
}

}  // namespace
