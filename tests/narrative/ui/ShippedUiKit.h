#pragma once
// The shipped content's story scenes with their UI, played at frames of 1/64 s: the shipped resources
// stand in for the fixtures' for the test's length.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Callback.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "narrative/ui/PanelTrace.h"
#include "tests/narrative/support/FlowFixture.h"

namespace Yarnwick::testing {

class ShippedUiTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        run->frame_duration = 1.0f / 64;
        // Other tests of this program load assets of the same paths from their own folders.
        engine::Resources::UnloadAllForTests();
        ASSERT_TRUE(run->OpenContent(YW_CONTENT_DIR));
    }
    void TearDown() override {
        engine::Input::SetScreenSize(engine::Input::kDefaultScreenWidth, engine::Input::kDefaultScreenHeight);
        FlowTest::TearDown();
        engine::Resources::UnloadAllForTests();
    }
    /// Traces the manager's callbacks and the panels of every scene that loads from now on.
    void TraceEveryScene() {
        attached_ = run->runtime().onSceneLoaded.Connect([this](engine::Scene& scene) {
            if (NarrativeManager* m = NarrativeManager::Get()) trace.Attach(*m);
            AttachPanelTrace(trace, scene);
        });
    }
    const engine::Rect& RectOf(const std::string& path) const {
        return Find<engine::RectTransform>(path)->screen_rect();
    }
    static bool Inside(const engine::Rect& inner, const engine::Rect& outer) {
        return inner.x >= outer.x && inner.y >= outer.y && inner.x_max() <= outer.x_max() &&
               inner.y_max() <= outer.y_max();
    }
    /// A label a player can read: text in it, laid out within its rectangle, at a size not too small
    /// for the window (`width` 640 or 1280 points).
    static void ExpectReadable(const engine::Text& label, int width) {
        const engine::Rect& r = label.GetComponent<engine::RectTransform>()->screen_rect();
        const engine::TextBounds b = label.layout().Bounds();
        EXPECT_FALSE(label.text().empty());
        EXPECT_LE(b.width, r.width);
        EXPECT_LE(b.height, r.height);
        EXPECT_GE(label.laid_pixel_size(), width == 640 ? 10.5f : 21.0f);
    }
    static bool Apart(const engine::Rect& a, const engine::Rect& b) {
        return a.x_max() <= b.x || b.x_max() <= a.x || a.y_max() <= b.y || b.y_max() <= a.y;
    }

private:
    engine::Connection attached_;
};

}  // namespace Yarnwick::testing
