/*
 * Checks the static layer name table, which keeps a changed name until Reset, and the masks built
 * from it.
 */
#include <gtest/gtest.h>

#include "engine/scene/LayerMask.h"

namespace engine {
namespace {

TEST(LayerTest, TheTableStartsWithDefaultAndIgnoreRaycastNamedAndResetBringsThemBack) {
    Layers::Reset();
    EXPECT_EQ(LayerMask::LayerToName(0), "Default");
    EXPECT_EQ(LayerMask::LayerToName(2), "Ignore Raycast");
    EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(LayerMask::LayerToName(1), "");
    // Layers 0 and 2 give bits worth 1 and 4, so the mask is 5.
    EXPECT_EQ(LayerMask::GetMask({"Default", "Ignore Raycast"}).value, 5u);

    // Renaming a slot drops its old name, so looking that up gives -1.
    Layers::SetName(2, "Glass");
    EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), -1);
    Layers::Reset();
    EXPECT_EQ(LayerMask::LayerToName(2), "Ignore Raycast");
}

TEST(LayerTest, DefaultRaycastLayersAreEveryLayerButTwo) {
    constexpr LayerMask m = LayerMask::DefaultRaycastLayers();
    for (int layer = 0; layer < LayerMask::kLayers; ++layer)
        EXPECT_EQ(m.Contains(layer), layer != LayerMask::kIgnoreRaycastLayer) << layer;
    EXPECT_EQ(LayerMask::kIgnoreRaycastLayer, 2);
}

}  // namespace
}  // namespace engine
