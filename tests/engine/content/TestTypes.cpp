/*
 * Registers the test enum, struct, assets and components with the engine's reflection, tying each
 * text name to a C++ member so that it can be found by name. One call to RegisterTestTypes does it
 * all, going from the enum and the struct to the assets and then to the components whose fields
 * use them. Run-time records such as loaded_calls and hits get no name here.
 */
#include "TestTypes.h"

#include "engine/scene/Reflect.h"

namespace content_test {

void RegisterTestTypes() {
    engine::RegisterEnum<Mood>("Mood", {{"Sad", Mood::Sad}, {"Calm", Mood::Calm}, {"Angry", Mood::Angry}});
    engine::RegisterStruct<Range>("Range").Field("min", &Range::min).Field("max", &Range::max);
    engine::RegisterAsset<TestAsset>("TestAsset")
        .Field("id", &TestAsset::id)
        .Field("value", &TestAsset::value)
        .Field("next", &TestAsset::next)
        .Field("dialogue", &TestAsset::dialogue);
    // The second template argument names the base class, which is registered just above, so only
    // the field that SpecialAsset adds is listed.
    engine::RegisterAsset<SpecialAsset, TestAsset>("SpecialAsset").Field("extra", &SpecialAsset::extra);
    engine::RegisterComponent<Probe>("Probe")
        .Field("flag", &Probe::flag)
        .Field("count", &Probe::count)
        .Field("speed", &Probe::speed)
        .Field("label", &Probe::label)
        .Field("mood", &Probe::mood)
        .Field("offset", &Probe::offset)
        .Field("turn", &Probe::turn)
        .Field("tint", &Probe::tint)
        .Field("numbers", &Probe::numbers)
        .Field("other", &Probe::other)
        .Field("peer", &Probe::peer)
        .Field("others", &Probe::others)
        .Field("range", &Probe::range)
        .Field("ranges", &Probe::ranges)
        .Field("data", &Probe::data)
        .Field("prefab", &Probe::prefab)
        .Field("onFire", &Probe::onFire)
        .Method("Hit", &Probe::Hit);
    engine::RegisterComponent<AnyAssetProbe>("AnyAssetProbe").Field("any", &AnyAssetProbe::any);
}

}  // namespace content_test
