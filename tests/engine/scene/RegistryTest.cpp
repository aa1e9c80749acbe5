// engine::Registry with real components of a running scene: members join on creation and leave on
// destruction, the way the story's actors, events and regions keep their lists.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "SceneKit.h"
#include "engine/core/Registry.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing::SceneTest;

class Member : public Component {
public:
    static inline Registry<Member> list;
    bool leaves_on_destroy = true;

    void Awake() override { list.Add(*this, slot_); }
    std::function<void()> on_destroy;
    void OnDestroy() override {
        if (on_destroy) on_destroy();
        if (leaves_on_destroy) list.Remove(slot_);
    }
    bool registered() const { return slot_.registered(); }

private:
    RegistrySlot slot_;
};

std::vector<std::string> NamesIn(const Registry<Member>& list) {
    std::vector<std::string> names;
    for (Member* m : list)
        names.push_back(m->object().name());
    return names;
}

class RegistryTest : public SceneTest {
protected:
    RegistryTest() { Member::list.clear(); }
    ~RegistryTest() override { Member::list.clear(); }

    /// Members M0..M(n-1), one root object each, in creation order.
    std::vector<Member*> Members(Scene& scene, int n) {
        std::vector<Member*> out;
        for (int i = 0; i < n; ++i)
            out.push_back(&scene.CreateObject("M" + std::to_string(i)).AddComponent<Member>());
        return out;
    }
};

struct RemovalOrder {
    const char* name;
    std::vector<int> removed;  // positions among 10 members, in the order they leave
};

class RegistryRemovalTest : public RegistryTest, public ::testing::WithParamInterface<RemovalOrder> {};

TEST_P(RegistryRemovalTest, CreationOrderSurvivesEveryOrderOfLeaving) {
    Scene& scene = RunEmpty();
    std::vector<Member*> members = Members(scene, 10);
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i)
        if (std::find(GetParam().removed.begin(), GetParam().removed.end(), i) == GetParam().removed.end())
            expected.push_back("M" + std::to_string(i));

    // One at a time, each flushed, so the registry squeezes its holes at different moments.
    for (int i : GetParam().removed) {
        scene.Destroy(*members[static_cast<std::size_t>(i)]);
        engine::SceneTestAccess::FlushDestroys(scene);
    }
    EXPECT_THAT(NamesIn(Member::list), ElementsAreArray(expected));
    EXPECT_EQ(Member::list.size(), expected.size());

    // Newcomers go after everyone still there, and can leave again.
    Member& late = scene.CreateObject("Late").AddComponent<Member>();
    expected.push_back("Late");
    EXPECT_THAT(NamesIn(Member::list), ElementsAreArray(expected));
    scene.Destroy(late.object());
    engine::SceneTestAccess::FlushDestroys(scene);
    expected.pop_back();
    EXPECT_THAT(NamesIn(Member::list), ElementsAreArray(expected));
    for (Member* m : Member::list)
        EXPECT_TRUE(m->registered());
}

INSTANTIATE_TEST_SUITE_P(Orders, RegistryRemovalTest,
                         ::testing::Values(RemovalOrder{"FirstToLast", {0, 1, 2, 3, 4, 5, 6, 7}},
                                           RemovalOrder{"LastToFirst", {9, 8, 7, 6, 5, 4, 3, 2}},
                                           RemovalOrder{"FromTheMiddleOut", {4, 5, 3, 6, 2, 7}},
                                           RemovalOrder{"EveryOther", {0, 2, 4, 6, 8}},
                                           RemovalOrder{"Everyone", {3, 0, 9, 1, 8, 2, 7, 4, 6, 5}},
                                           RemovalOrder{"AllButTheLast", {0, 1, 2, 3, 4, 5, 6, 7, 8}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryTest, MembersLeavingAndJoiningDuringALoopAreHandled) {
    Scene& scene = RunEmpty();
    std::vector<Member*> members = Members(scene, 6);
    std::vector<std::string> seen;
    for (Member* m : Member::list) {
        seen.push_back(m->object().name());
        if (m == members[0]) {
            // Most of the list goes at once, which would squeeze it if nobody were reading it.
            for (int i : {1, 2, 3, 5})
                scene.Destroy(*members[static_cast<std::size_t>(i)]);
            engine::SceneTestAccess::FlushDestroys(scene);
            scene.CreateObject("Joined").AddComponent<Member>();
        }
    }
    EXPECT_THAT(seen, ElementsAre("M0", "M4", "Joined"));
    EXPECT_THAT(NamesIn(Member::list), ElementsAre("M0", "M4", "Joined"));
    // With no reader left the next change squeezes the holes; the order stays.
    scene.Destroy(*members[4]);
    engine::SceneTestAccess::FlushDestroys(scene);
    EXPECT_THAT(NamesIn(Member::list), ElementsAre("M0", "Joined"));
    EXPECT_EQ(Member::list.size(), 2u);
}

TEST_F(RegistryTest, AMemberDestroyedWithoutLeavingReadsAsNone) {
    Scene& scene = RunEmpty();
    std::vector<Member*> members = Members(scene, 4);
    members[1]->leaves_on_destroy = false;
    scene.Destroy(members[1]->object());
    engine::SceneTestAccess::FlushDestroys(scene);
    EXPECT_THAT(NamesIn(Member::list), ElementsAre("M0", "M2", "M3"));
    EXPECT_THAT(Member::list.Snapshot(), ElementsAre(members[0], members[2], members[3]));
    // Squeezing drops its entry without touching what is left of it.
    for (int i : {0, 2})
        scene.Destroy(*members[static_cast<std::size_t>(i)]);
    engine::SceneTestAccess::FlushDestroys(scene);
    EXPECT_THAT(NamesIn(Member::list), ElementsAre("M3"));
    scene.Destroy(*members[3]);
    engine::SceneTestAccess::FlushDestroys(scene);
    EXPECT_THAT(NamesIn(Member::list), IsEmpty());
}

TEST_F(RegistryTest, AMemberDestroyedButNotYetFreedReadsAsNone) {
    // Components destroyed in one pass stay in their object's list until the pass ends: one that did
    // not leave is released by then and must not be handed out to the hooks that run meanwhile.
    Scene& scene = RunEmpty();
    std::vector<Member*> members = Members(scene, 3);
    Member& stays = members[0]->object().AddComponent<Member>();
    stays.leaves_on_destroy = false;
    std::vector<std::string> seen;
    std::size_t size_seen = 0;
    members[2]->on_destroy = [&] {
        seen = NamesIn(Member::list);
        size_seen = Member::list.Snapshot().size();
    };
    scene.Destroy(stays);
    scene.Destroy(*members[2]);
    runtime_.Frame(0.01f);
    EXPECT_THAT(seen, ElementsAre("M0", "M1", "M2")) << "the released member is skipped";
    EXPECT_EQ(size_seen, 3u);
    EXPECT_THAT(NamesIn(Member::list), ElementsAre("M0", "M1"));
    EXPECT_EQ(members[0]->object().components().size(), 2u) << "the released one was freed at the end";
}

TEST_F(RegistryTest, ClosingASceneEmptiesItAndLeavesNoStaleSlots) {
    Scene& scene = RunEmpty();
    SceneObject& holder = scene.CreateObject("Holder");
    for (int i = 0; i < 50; ++i)
        scene.CreateObject("C" + std::to_string(i), i % 2 ? &holder : nullptr).AddComponent<Member>();
    EXPECT_EQ(Member::list.size(), 50u);
    Scene& next = RunEmpty();
    EXPECT_TRUE(Member::list.empty());
    EXPECT_THAT(NamesIn(Member::list), IsEmpty());
    Members(next, 2);
    EXPECT_THAT(NamesIn(Member::list), ElementsAre("M0", "M1"));

    // Cleared by hand (as a test fixture does): everyone may join again.
    Member::list.clear();
    Member& again = next.CreateObject("Again").AddComponent<Member>();
    EXPECT_FALSE(next.Find("M0")->GetComponent<Member>()->registered());
    EXPECT_THAT(NamesIn(Member::list), ElementsAre("Again"));
    EXPECT_TRUE(again.registered());
}

}  // namespace
}  // namespace engine
