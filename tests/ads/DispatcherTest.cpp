// The main-thread dispatcher: work posted from other threads runs on the draining thread, in order,
// once; what a task posts waits for the next drain.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ads/MainThreadDispatcher.h"

namespace {

TEST(AdsDispatcher, RunsWorkPostedFromOtherThreadsOnTheDrainingThreadInOrder) {
    ads::MainThreadDispatcher d;
    std::vector<int> order;  // touched by the tasks only, so on the draining thread only
    std::vector<std::thread::id> ran_on;
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&d, &order, &ran_on, t] {
            for (int i = 0; i < 100; ++i)
                d.Post([&order, &ran_on, t, i] {
                    order.push_back(t * 1000 + i);
                    ran_on.push_back(std::this_thread::get_id());
                });
        });
    for (auto& p : posters)
        p.join();
    EXPECT_EQ(d.pending(), 400u);
    EXPECT_EQ(d.Drain(), 400u);
    EXPECT_EQ(d.pending(), 0u);
    ASSERT_EQ(order.size(), 400u);
    for (const auto id : ran_on)
        EXPECT_EQ(id, std::this_thread::get_id());
    // Each poster's tasks keep their order among themselves.
    int last[4] = {-1, -1, -1, -1};
    for (int v : order) {
        EXPECT_GT(v % 1000, last[v / 1000]);
        last[v / 1000] = v % 1000;
    }
    EXPECT_EQ(d.Drain(), 0u);
}

TEST(AdsDispatcher, PostsMadeWhileDrainingWaitForTheNextDrain) {
    ads::MainThreadDispatcher d;
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        d.Post(again);
    };
    d.Post(again);
    EXPECT_EQ(d.Drain(), 1u);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(d.pending(), 1u);
    EXPECT_EQ(d.Drain(), 1u);
    EXPECT_EQ(runs, 2);
    d.Clear();
    EXPECT_EQ(d.Drain(), 0u);
    EXPECT_EQ(runs, 2);
}

TEST(AdsDispatcher, DrainsWhilePostersKeepPosting) {
    ads::MainThreadDispatcher d;
    int ran = 0;
    std::thread poster([&d, &ran] {
        for (int i = 0; i < 2000; ++i)
            d.Post([&ran] { ++ran; });
    });
    std::size_t drained = 0;
    while (drained < 2000)
        drained += d.Drain();
    poster.join();
    EXPECT_EQ(ran, 2000);
}

}  // namespace
