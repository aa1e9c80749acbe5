/*
 * Checks what opening a content folder's build.json does to layer names and colliding layer pairs,
 * and how scene text becomes physics components and layer masks. The fixture writes build.json
 * into a temporary folder and opens a content library on it; the tests then read the outcome
 * through static calls on LayerMask and Layers. That state outlives a single test, so the base
 * fixture resets it before and after. Scene text is loaded after opening, because layer names in a
 * mask must be known by then.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/content/ContentFiles.h"
#include "tests/engine/physics/PhysicsKit.h"
#include "tests/support/TempFolder.h"

namespace engine::testing {
namespace {

// Starts with layer 0 alone, which differs from both masks the scene test expects, so a field left
// unread would fail there.
struct MaskHolder : Component {
    LayerMask mask = LayerMask::Of(0);
};

class PhysicsContent : public PhysicsTest {
protected:
    PhysicsContent() {
        RegisterComponent<MaskHolder>("MaskHolder").Field("mask", &MaskHolder::mask);
        std::filesystem::create_directories(root_ / "Scenes");
    }
    // Replaces build.json and opens the folder again, so one test can try several settings in a
    // row. The library goes away on return; the tests look at the layer state that opening left
    // behind.
    Status OpenWith(const std::string& build_json) {
        // The unnamed stream closes at the end of this statement, which writes the text out before
        // Open reads it.
        std::ofstream(root_ / "build.json") << build_json;
        auto lib = ContentLibrary::Open(root_);
        return lib ? Status{} : Status(lib.error());
    }
    yw_test::TempFolder temp_{"yw-physics"};
    // Members are initialised in declaration order, so temp_ has to stay above root_.
    const std::filesystem::path root_ = temp_.path();
};

TEST_F(PhysicsContent, BuildSettingsNameLayersAndIgnorePairs) {
    // A pair takes layers by name or by number, and may name one layer twice: [8, 8] stops layer 8
    // from colliding with itself, while 4 against 4 stays on.
    ASSERT_TRUE(OpenWith(R"({"scenes": [], "layers": {"Player": 8, "Water": 4},
                             "ignore_collisions": [["Player", "Water"], [8, 8]]})"));
    EXPECT_EQ(LayerMask::NameToLayer("Player"), 8);
    EXPECT_EQ(LayerMask::LayerToName(4), "Water");
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    EXPECT_FALSE(Layers::Collide(8, 4));
    EXPECT_FALSE(Layers::Collide(4, 8));
    EXPECT_FALSE(Layers::Collide(8, 8));
    EXPECT_TRUE(Layers::Collide(4, 4));
    EXPECT_TRUE(Layers::Collide(0, 8));
}

// Layers 0 and 2 have names of their own until the build settings rename them; rays without a mask
// skip layer 2 by its number, whatever it is called.
TEST_F(PhysicsContent, BuildSettingsMayRenameTheNamedLayers) {
    ASSERT_TRUE(OpenWith(R"({"scenes": []})"));
    EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
    ASSERT_TRUE(OpenWith(R"({"scenes": [], "layers": {"Ground": 0, "Glass": 2, "Player": 8}})"));
    EXPECT_EQ(LayerMask::LayerToName(0), "Ground");
    EXPECT_EQ(LayerMask::LayerToName(2), "Glass");
    EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), -1);
    EXPECT_EQ(LayerMask::NameToLayer("Default"), -1);
    EXPECT_FALSE(Physics::kDefaultRaycastLayers.Contains(LayerMask::NameToLayer("Glass")));
    // This file names no layers, yet its pair uses the two built-in names. It can open only if
    // those names are back, so the renames of the previous file must not carry over.
    ASSERT_TRUE(OpenWith(R"({"scenes": [], "ignore_collisions": [["Ignore Raycast", "Default"]]})"));
    EXPECT_FALSE(Layers::Collide(2, 0));
}

TEST_F(PhysicsContent, FaultsInLayerSettingsNameTheFileAndPlace) {
    struct Case {
        const char* json;
        const char* message;
    };
    // One new name for layer 2 is fine, but two entries for the same number clash, and spelling
    // out "Default": 0 counts as the first of them. "Ignore Raycast" stays reserved even in a file
    // that renames layer 2 to Glass.
    const Case cases[] = {
        {R"({"scenes": [], "layers": {"A": 32}})",
         "build.json: /layers/A: expected a layer number 0..31, got 32"},
        {R"({"scenes": [], "layers": {"A": 3, "B": 3}})", "build.json: /layers/B: layer 3 is named twice"},
        {R"({"scenes": [], "layers": {"A": 2, "B": 2}})", "build.json: /layers/B: layer 2 is named twice"},
        {R"({"scenes": [], "layers": {"Default": 0, "Zone": 0}})",
         "build.json: /layers/Zone: layer 0 is named twice"},
        {R"({"scenes": [], "layers": {"Ignore Raycast": 5}})",
         "build.json: /layers/Ignore Raycast: \"Ignore Raycast\" is layer 2's own name"},
        {R"({"scenes": [], "layers": {"Glass": 2, "Ignore Raycast": 5}})",
         "build.json: /layers/Ignore Raycast: \"Ignore Raycast\" is layer 2's own name"},
        {R"({"scenes": [], "layers": {"Default": 4}})",
         "build.json: /layers/Default: \"Default\" is layer 0's own name"},
        {R"({"scenes": [], "layers": []})", "build.json: /layers: expected {\"Name\": number, ...}"},
        {R"({"scenes": [], "ignore_collisions": [["Nope", 1]]})",
         "build.json: /ignore_collisions/0/0: unknown layer \"Nope\""},
        {R"({"scenes": [], "ignore_collisions": [[1]]})",
         "build.json: /ignore_collisions/0: expected a pair"},
        {R"({"scenes": [], "physics": 1})", "build.json: /physics: the build settings have no field"},
    };
    for (const Case& c : cases) {
        // Each case starts from the same table, with a name on layer 7 that none of the files
        // mentions.
        Layers::Reset();
        Layers::SetName(7, "Kept");
        Status st = OpenWith(c.json);
        ASSERT_FALSE(st) << c.json;
        EXPECT_NE(st.message().find(c.message), std::string::npos) << st.message();
        EXPECT_EQ(LayerMask::NameToLayer("Kept"), 7) << "a refused file leaves the table alone";
    }
}

TEST_F(PhysicsContent, ScenesAuthorPhysicsComponentsAndLayerMasks) {
    std::filesystem::create_directories(root_ / "Resources" / "Materials");
    std::ofstream(root_ / "Resources" / "Materials" / "ice.json")
        << R"({"$type": "PhysicsMaterial", "friction": 0.05, "bounciness": 0.5})";
    ASSERT_TRUE(OpenWith(R"({"scenes": [], "layers": {"Player": 8, "Water": 4}})"));
    auto scene = LoadSceneText(R"({"objects": [
        {"name": "Zone", "components": [
            {"$type": "BoxCollider", "size": [2, 3, 4], "center": [0, 1, 0], "is_trigger": true},
            {"$type": "MaskHolder", "mask": ["Player", "Water", 1]},
            {"$type": "Renderer", "color": "#ff000080"}]},
        {"name": "Mover", "components": [
            {"$type": "Rigidbody", "mass": 2, "is_kinematic": true, "use_gravity": false, "constraints": 112},
            {"$type": "CapsuleCollider", "radius": 0.25, "height": 1.5, "friction": 0, "bounciness": 0.25},
            {"$type": "SphereCollider", "material": {"asset": "Materials/ice"}},
            {"$type": "MaskHolder", "mask": 5}]},
        {"name": "Flat", "components": [{"$type": "CircleCollider2D", "radius": 2, "offset": [1, 0]},
                                        {"$type": "Rigidbody2D"}]}]})",
                               "inline");
    ASSERT_TRUE(scene) << scene.message();
    const SceneObject& zone = *(*scene)->Find("Zone");
    const auto* box = zone.GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->is_trigger);
    EXPECT_EQ(box->size.z, 4);
    // Inside a list a number is a layer number, so Player, Water and 1 give 256 + 16 + 2 = 274.
    EXPECT_EQ(zone.GetComponent<MaskHolder>()->mask.value, (1u << 8) | (1u << 4) | 2u);
    EXPECT_FLOAT_EQ(zone.GetComponent<Renderer>()->color().a, 128.0f / 255.0f);
    const SceneObject& mover = *(*scene)->Find("Mover");
    EXPECT_EQ(mover.GetComponent<Rigidbody>()->constraints, kFreezeRotation);
    EXPECT_TRUE(mover.GetComponent<Rigidbody>()->is_kinematic);
    EXPECT_EQ(mover.GetComponent<CapsuleCollider>()->height, 1.5f);
    EXPECT_EQ(mover.GetComponent<CapsuleCollider>()->SurfaceFriction(), 0);
    EXPECT_EQ(mover.GetComponent<CapsuleCollider>()->SurfaceBounciness(), 0.25f);
    // This collider sets no friction or bounciness itself; both numbers come from the ice material
    // it refers to.
    EXPECT_FLOAT_EQ(mover.GetComponent<SphereCollider>()->SurfaceFriction(), 0.05f);
    EXPECT_FLOAT_EQ(mover.GetComponent<SphereCollider>()->SurfaceBounciness(), 0.5f);
    // A mask written as a bare number is the bits themselves: 5 means layers 0 and 2, not layer 5.
    EXPECT_EQ(mover.GetComponent<MaskHolder>()->mask.value, 5u);
    EXPECT_EQ((*scene)->Find("Flat")->GetComponent<CircleCollider2D>()->offset.x, 1);

    auto bad = LoadSceneText(R"({"objects": [{"name": "X", "components": [
        {"$type": "MaskHolder", "mask": ["Lava"]}]}]})",
                             "bad");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.message().find("/objects/0/components/0/mask/0: unknown layer \"Lava\""), std::string::npos)
        << bad.message();
}

}  // namespace
}  // namespace engine::testing
