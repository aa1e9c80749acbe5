/*
 * Checks that a Ref reads null once its target's handle ends, whether the object was destroyed or
 * only released, and that it stays null when a newer object takes over the slot. Thing makes the
 * early release callable from a test, and Special serves to turn a Ref to a derived type into a
 * Ref to its base.
 */
#include "engine/core/Handle.h"

#include <gtest/gtest.h>

#include <memory>

namespace engine {
namespace {

struct Thing : Trackable {
    explicit Thing(int v = 0) : value(v) {}
    int value;
    void Release() { ReleaseHandle(); }
};
struct Special : Thing {
    using Thing::Thing;
};

TEST(RefTest, ReadsNoneOnceTheTargetIsGone) {
    auto thing = std::make_unique<Thing>(5);
    Ref<Thing> ref(thing.get());
    ASSERT_EQ(ref.get(), thing.get());
    EXPECT_EQ(ref->value, 5);
    EXPECT_TRUE(ref);

    thing.reset();
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_FALSE(ref);
    // Stays true after the target is gone, which tells a lost target from a Ref that never had
    // one.
    EXPECT_TRUE(ref.was_set());
}

TEST(RefTest, ReleasedHandleReadsNoneWhileTheObjectStillExists) {
    Thing thing;
    Ref<Thing> before(&thing);
    thing.Release();
    EXPECT_FALSE(thing.alive());
    EXPECT_EQ(before.get(), nullptr);
    // A Ref made from an object that is already released never reaches it.
    Ref<Thing> after(&thing);
    EXPECT_EQ(after.get(), nullptr);
    EXPECT_FALSE(after.was_set());
    thing.Release();  // idempotent: the slot must not be handed back twice
    // Had the second Release freed the slot again, a and b could both have been given the same
    // index.
    Thing a, b;
    EXPECT_NE(a.handle_index(), b.handle_index());
}

TEST(RefTest, ReusedSlotDoesNotResurrectAnOldRef) {
    auto first = std::make_unique<Thing>(1);
    const std::uint32_t index = first->handle_index();
    const std::uint32_t generation = first->handle_generation();
    Ref<Thing> old_ref(first.get());
    first.reset();

    auto second = std::make_unique<Thing>(2);
    ASSERT_EQ(second->handle_index(), index) << "the freed slot is expected to be reused";
    // The index is the same for both objects, so the generation is what keeps old_ref from
    // reaching the second one.
    EXPECT_NE(second->handle_generation(), generation);
    EXPECT_EQ(old_ref.get(), nullptr);
    Ref<Thing> new_ref(second.get());
    EXPECT_EQ(new_ref->value, 2);
    EXPECT_FALSE(old_ref == new_ref);
}

TEST(RefTest, DefaultsConversionsAndComparison) {
    Ref<Thing> none;
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_FALSE(none.was_set());
    EXPECT_TRUE(none == nullptr);

    Special s(9);
    Ref<Special> special(&s);
    Ref<Thing> base = special;
    EXPECT_EQ(base.get(), &s);
    EXPECT_TRUE(base == static_cast<Thing*>(&s));

    Ref<Thing> other(&s);
    EXPECT_TRUE(base == other);
    // Unlike losing the target, Reset also makes was_set false.
    other.Reset();
    EXPECT_EQ(other.get(), nullptr);
    EXPECT_FALSE(other.was_set());
}

}  // namespace
}  // namespace engine
