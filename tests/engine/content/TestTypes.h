#pragma once
// Component and asset types with one field of every kind a content file can set.
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Asset.h"
#include "engine/scene/BoundEvent.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace content_test {

enum class Mood { Sad = -1, Calm = 0, Angry = 5 };

struct Range {
    float min = 0;
    float max = 1;
};

class TestAsset : public engine::Asset {
public:
    std::string id;
    int value = 0;
    TestAsset* next = nullptr;
    const engine::SceneObject* dialogue = nullptr;  // a template, as an actor's dialogue is
    int loaded_calls = 0;
    void OnAssetLoaded() override { ++loaded_calls; }
};

class SpecialAsset : public TestAsset {
public:
    bool extra = false;
};

class Probe : public engine::Component {
public:
    bool flag = false;
    int count = 3;
    float speed = 1.5f;
    std::string label = "probe";
    Mood mood = Mood::Calm;
    engine::Vector3 offset;
    engine::Quaternion turn;
    engine::Color tint = engine::Color::White();
    std::vector<int> numbers;
    engine::Ref<engine::SceneObject> other;
    engine::Ref<Probe> peer;
    std::vector<engine::Ref<engine::SceneObject>> others;
    Range range;
    std::vector<Range> ranges;
    TestAsset* data = nullptr;
    const engine::SceneObject* prefab = nullptr;
    engine::BoundEvent<Probe, int> onFire;

    std::vector<int> hits;
    void Hit(int amount) { hits.push_back(amount); }
    void Fire(int amount) { onFire.Invoke(amount); }

    static inline int awake_count = 0;
    void Awake() override { ++awake_count; }
};

/// A field that takes an asset of any type (the type decides what it means to its owner).
class AnyAssetProbe : public engine::Component {
public:
    engine::Asset* any = nullptr;
};

void RegisterTestTypes();

}  // namespace content_test
