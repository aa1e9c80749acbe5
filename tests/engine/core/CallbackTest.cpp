#include "engine/core/Callback.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

using Journal = std::vector<std::string>;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A listener that writes its name and the raised number.
Callback<int>::Function Writer(Journal& log, std::string name) {
    return [&log, name](int n) { log.push_back(name + std::to_string(n)); };
}

struct RaiseCase {
    const char* name;
    std::function<void(Callback<int>&, Journal&)> setup;
    Journal first;   // what a raise with 1 writes
    Journal second;  // what a following raise with 2 writes
};

class CallbackRaiseTest : public ::testing::TestWithParam<RaiseCase> {};

TEST_P(CallbackRaiseTest, RaisesOverTheListenersPresentWhenItBegan) {
    Callback<int> callback;
    Journal log;
    GetParam().setup(callback, log);
    callback.Invoke(1);
    EXPECT_EQ(log, GetParam().first);
    log.clear();
    callback.Invoke(2);
    EXPECT_EQ(log, GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallbackRaiseTest,
    ::testing::Values(RaiseCase{"InOrderAdded",
                                [](Callback<int>& cb, Journal& log) {
                                    cb.Add(Writer(log, "A"));
                                    cb.Add(Writer(log, "B"));
                                    cb.Add(Writer(log, "C"));
                                },
                                {"A1", "B1", "C1"},
                                {"A2", "B2", "C2"}},
                      RaiseCase{"ListenerAddsAListener",
                                [](Callback<int>& cb, Journal& log) {
                                    auto added = std::make_shared<bool>(false);
                                    cb.Add([&cb, &log, added](int n) {
                                        log.push_back("A" + std::to_string(n));
                                        if (!*added) cb.Add(Writer(log, "D"));
                                        *added = true;
                                    });
                                    cb.Add(Writer(log, "B"));
                                },
                                {"A1", "B1"},
                                {"A2", "B2", "D2"}},
                      RaiseCase{"ListenerRemovesALaterOne",
                                [](Callback<int>& cb, Journal& log) {
                                    auto later = std::make_shared<ListenerId>(0);
                                    cb.Add([&cb, &log, later](int n) {
                                        log.push_back("A" + std::to_string(n));
                                        cb.Remove(*later);
                                    });
                                    cb.Add(Writer(log, "B"));
                                    *later = cb.Add(Writer(log, "C"));
                                },
                                {"A1", "B1"},
                                {"A2", "B2"}},
                      RaiseCase{"ListenerRemovesItself",
                                [](Callback<int>& cb, Journal& log) {
                                    auto self = std::make_shared<ListenerId>(0);
                                    *self = cb.Add([&cb, &log, self](int n) {
                                        log.push_back("A" + std::to_string(n));
                                        cb.Remove(*self);
                                        log.push_back(
                                            "A still here");  // the running listener is not freed under it
                                    });
                                    cb.Add(Writer(log, "B"));
                                },
                                {"A1", "A still here", "B1"},
                                {"B2"}},
                      RaiseCase{"ListenerRemovesAnEarlierOne",
                                [](Callback<int>& cb, Journal& log) {
                                    const ListenerId a = cb.Add(Writer(log, "A"));
                                    cb.Add([&cb, &log, a](int n) {
                                        log.push_back("B" + std::to_string(n));
                                        cb.Remove(a);
                                    });
                                    cb.Add(Writer(log, "C"));
                                },
                                {"A1", "B1", "C1"},
                                {"B2", "C2"}},
                      RaiseCase{"ListenerReentersTheRaise",
                                [](Callback<int>& cb, Journal& log) {
                                    cb.Add(Writer(log, "A"));
                                    cb.Add([&cb, &log](int n) {
                                        log.push_back("B" + std::to_string(n));
                                        if (n < 10) cb.Invoke(n + 10);
                                    });
                                    cb.Add(Writer(log, "C"));
                                },
                                {"A1", "B1", "A11", "B11", "C11", "C1"},
                                {"A2", "B2", "A12", "B12", "C12", "C2"}},
                      // The inner raise starts after D was added, so it reaches D; the outer one does not.
                      RaiseCase{"ReenteredRaiseSeesAListenerAddedBeforeIt",
                                [](Callback<int>& cb, Journal& log) {
                                    auto added = std::make_shared<bool>(false);
                                    cb.Add([&cb, &log, added](int n) {
                                        log.push_back("A" + std::to_string(n));
                                        if (!*added) cb.Add(Writer(log, "D"));
                                        *added = true;
                                    });
                                    cb.Add([&cb, &log](int n) {
                                        log.push_back("B" + std::to_string(n));
                                        if (n == 1) cb.Invoke(11);
                                    });
                                    cb.Add(Writer(log, "C"));
                                },
                                {"A1", "B1", "A11", "B11", "C11", "D11", "C1"},
                                {"A2", "B2", "C2", "D2"}},
                      RaiseCase{"ListenerRemovesEveryone",
                                [](Callback<int>& cb, Journal& log) {
                                    cb.Add([&cb, &log](int n) {
                                        log.push_back("A" + std::to_string(n));
                                        cb.RemoveAll();
                                    });
                                    cb.Add(Writer(log, "B"));
                                },
                                {"A1"},
                                {}}),
    [](const ::testing::TestParamInfo<RaiseCase>& info) { return std::string(info.param.name); });

struct Owner : Trackable {
    void Release() { ReleaseHandle(); }
};

TEST(CallbackTest, OwnerBoundListenerIsSkippedOnceTheOwnerIsDestroyed) {
    Callback<int> callback;
    Journal log;
    auto owner = std::make_unique<Owner>();
    callback.Add(*owner, Writer(log, "owned"));
    callback.Add(Writer(log, "free"));
    EXPECT_EQ(callback.ListenerCount(), 2);

    callback.Invoke(1);
    owner.reset();
    EXPECT_EQ(callback.ListenerCount(), 1);
    callback.Invoke(2);
    EXPECT_THAT(log, ElementsAre("owned1", "free1", "free2"));
}

TEST(CallbackTest, OwnerDestroyedDuringARaiseIsSkippedInThatRaise) {
    Callback<int> callback;
    Journal log;
    Owner owner;
    callback.Add([&](int) { owner.Release(); });
    callback.Add(owner, Writer(log, "owned"));
    callback.Invoke(1);
    EXPECT_THAT(log, IsEmpty());
    EXPECT_EQ(callback.ListenerCount(), 1);
}

TEST(CallbackTest, HasListenersFollowsAddAndRemove) {
    Callback<> callback;
    EXPECT_FALSE(callback.HasListeners());
    callback.Invoke();  // nothing to call: does nothing

    int calls = 0;
    const ListenerId a = callback.Add([&] { ++calls; });
    const ListenerId b = callback.Add([&] { ++calls; });
    EXPECT_NE(a, b);
    EXPECT_TRUE(callback.HasListeners());
    callback.Remove(a);
    EXPECT_TRUE(callback.HasListeners());
    callback.Remove(12345);  // unknown ids are ignored
    callback.Invoke();
    EXPECT_EQ(calls, 1);
    callback.Remove(b);
    EXPECT_FALSE(callback.HasListeners());

    Owner gone;
    gone.Release();
    callback.Add(gone, [&] { ++calls; });
    EXPECT_FALSE(callback.HasListeners()) << "a listener of a destroyed owner never counts";
    callback.Invoke();
    EXPECT_EQ(calls, 1);
}

TEST(CallbackTest, PassesArgumentsToEveryListener) {
    Callback<const std::string&, int> callback;
    Journal log;
    callback.Add([&](const std::string& s, int n) { log.push_back(s + "=" + std::to_string(n)); });
    callback.Add([&](const std::string& s, int n) { log.push_back(std::to_string(n) + "=" + s); });
    const std::string text = "x";
    callback.Invoke(text, 3);
    EXPECT_THAT(log, ElementsAre("x=3", "3=x"));
}

}  // namespace
}  // namespace engine

namespace {
class Owner : public engine::Trackable {};

TEST(CallbackObserver, RunsButDoesNotCountAsListener) {
    engine::Callback<> cb;
    Owner owner;
    int seen = 0;
    cb.AddObserver(owner, [&] { ++seen; });
    EXPECT_FALSE(cb.HasListeners());
    cb.Invoke();
    EXPECT_EQ(seen, 1);
    cb.Add([] {});
    EXPECT_TRUE(cb.HasListeners());
}
}  // namespace
