// The scene registries of actors, events and regions: creation order and first match survive every
// way of leaving them (a component alone, its object, a whole subtree, the scene closing), including
// hooks that destroy more while a tree goes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "narrative/world/Region.h"
#include "tests/narrative/support/FlowFixture.h"

namespace Yarnwick::testing {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

/// Runs `on_destroy` from its OnDestroy.
class Saboteur : public engine::Component {
public:
    std::function<void(Saboteur&)> on_destroy;
    void OnDestroy() override {
        if (on_destroy) on_destroy(*this);
    }
};

class RegistryTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        Load(kManager);
        for (int k = 0; k < 3; ++k)
            kinds[static_cast<std::size_t>(k)].actor_id = "kind" + std::to_string(k);
    }

    /// An object "N<i>" carrying an Actor, an event and a region of kind i % 3, under `parent`.
    engine::SceneObject& Member(int i, engine::SceneObject* parent = nullptr) {
        engine::SceneObject& o = run->scene()->CreateObject("N" + std::to_string(i), parent);
        ActorData* kind = &kinds[static_cast<std::size_t>(i % 3)];
        NarrativeEvent& e = o.AddComponent<NarrativeEvent>();
        e.event_id = "e" + std::to_string(i % 3);
        e.trigger_actor = kind;
        o.AddComponent<Region>().region_id = "r" + std::to_string(i % 3);
        o.AddComponent<Actor>().data = kind;
        return o;
    }

    /// The registries read in order, as object names ("N3").
    template <class T>
    static std::vector<std::string> Names(const std::vector<T*>& list) {
        std::vector<std::string> out;
        for (T* t : list)
            out.push_back(t->object().name());
        return out;
    }
    static std::vector<std::string> Regions() {
        std::vector<Region*> all;
        for (Region* r : Region::region_list)
            all.push_back(r);
        return Names(all);
    }

    /// Every registry holds exactly `names` in this order, and each lookup finds the first of its kind.
    void ExpectRegistries(const std::vector<std::string>& names) {
        EXPECT_THAT(Names(Actor::GetAll()), ElementsAreArray(names));
        EXPECT_THAT(Names(NarrativeEvent::GetAll()), ElementsAreArray(names));
        EXPECT_THAT(Regions(), ElementsAreArray(names));
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE("kind " + std::to_string(k));
            std::string first;
            for (const std::string& n : names)
                if (std::stoi(n.substr(1)) % 3 == k) {
                    first = n;
                    break;
                }
            auto name_of = [](engine::Component* c) { return c ? c->object().name() : std::string(); };
            const std::string id = std::to_string(k);
            EXPECT_EQ(name_of(Actor::Get(&kinds[static_cast<std::size_t>(k)])), first);
            EXPECT_EQ(name_of(NarrativeEvent::Get("e" + id)), first);
            EXPECT_EQ(name_of(Region::Get("r" + id)), first);
            if (Actor* a = Actor::Get(&kinds[static_cast<std::size_t>(k)])) {
                std::vector<std::string> same_kind;
                for (const std::string& n : names)
                    if (std::stoi(n.substr(1)) % 3 == k) same_kind.push_back(n);
                EXPECT_THAT(Names(NarrativeEvent::GetAllOf(a)), ElementsAreArray(same_kind));
                EXPECT_THAT(Names(Actor::GetAllActor(a->data)), ElementsAreArray(same_kind));
            }
        }
    }

    std::array<ActorData, 3> kinds;
};

enum class How { Components, Objects, OneFlush };

struct Removal {
    const char* name;
    How how;
    std::vector<int> order;  // which of N0..N8 go, in this order
};

class RegistryRemovalTest : public RegistryTest, public ::testing::WithParamInterface<Removal> {};

TEST_P(RegistryRemovalTest, FirstMatchAndOrderSurviveRemovals) {
    std::vector<engine::SceneObject*> objects;
    for (int i = 0; i < 9; ++i)
        objects.push_back(&Member(i));
    std::vector<std::string> left;
    for (int i = 0; i < 9; ++i)
        if (std::find(GetParam().order.begin(), GetParam().order.end(), i) == GetParam().order.end())
            left.push_back("N" + std::to_string(i));

    engine::Scene& scene = *run->scene();
    for (int i : GetParam().order) {
        engine::SceneObject& o = *objects[static_cast<std::size_t>(i)];
        if (GetParam().how == How::Components) {
            scene.Destroy(*o.GetComponent<Region>());
            scene.Destroy(*o.GetComponent<Actor>());
            scene.Destroy(*o.GetComponent<NarrativeEvent>());
        } else {
            scene.Destroy(o);
        }
        if (GetParam().how != How::OneFlush) engine::SceneTestAccess::FlushDestroys(scene);
    }
    engine::SceneTestAccess::FlushDestroys(scene);
    ExpectRegistries(left);

    // A newcomer comes last in every registry.
    Member(9);
    left.push_back("N9");
    ExpectRegistries(left);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, RegistryRemovalTest,
    ::testing::Values(Removal{"ComponentsFirstToLast", How::Components, {0, 1, 2, 3, 4, 5}},
                      Removal{"ComponentsLastToFirst", How::Components, {8, 7, 6, 5, 4, 3}},
                      Removal{"ObjectsFromTheMiddle", How::Objects, {4, 3, 5, 2, 6}},
                      Removal{"ObjectsEveryOther", How::Objects, {0, 2, 4, 6, 8}},
                      Removal{"ObjectsAllInOneFrame", How::OneFlush, {1, 0, 3, 2, 5, 4, 7, 6, 8}},
                      Removal{"ObjectsAllButOneInOneFrame", How::OneFlush, {0, 1, 2, 3, 5, 6, 7, 8}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryTest, HooksThatDestroyMoreWhileATreeGoesLeaveTheRestInOrder) {
    engine::Scene& scene = *run->scene();
    // World holds N0..N5 (N3..N5 one level deeper); Others holds N6..N8; N9 and N10 are roots.
    engine::SceneObject& world = scene.CreateObject("World");
    for (int i = 0; i < 3; ++i)
        Member(i, &world);
    engine::SceneObject& deeper = scene.CreateObject("Deeper", &world);
    for (int i = 3; i < 6; ++i)
        Member(i, &deeper);
    engine::SceneObject& others = scene.CreateObject("Others");
    for (int i = 6; i < 9; ++i)
        Member(i, &others);
    Member(9);
    engine::SceneObject& n10 = Member(10);
    // While World goes, one of its objects takes the middle of Others and a lone root along.
    engine::Ref<engine::SceneObject> n7(others.child(1));
    engine::Ref<engine::SceneObject> n9(scene.Find("N9"));
    world.child(1)->AddComponent<Saboteur>().on_destroy = [&](Saboteur& self) {
        self.scene()->Destroy(*n7);
        self.scene()->Destroy(*n9);
    };
    run->Step();
    scene.Destroy(world);
    run->Step();
    ExpectRegistries({"N6", "N8", "N10"});

    // The scene closes while a hook of its last root destroys an earlier one: nothing is left, and
    // the next scene's members are the only ones, in their order.
    n10.AddComponent<Saboteur>().on_destroy = [&](Saboteur& self) { self.scene()->Destroy(others); };
    Load(kManager);
    ExpectRegistries({});
    EXPECT_THAT(Names(Actor::GetAll()), IsEmpty());
    Member(2);
    Member(1);
    ExpectRegistries({"N2", "N1"});
}

}  // namespace
}  // namespace Yarnwick::testing
