/*
 * Checks which listeners a raise reaches when they are added, removed or cleared while it runs,
 * and how owners and Connections end a listener. Host holds the Signal and gives the tests a way
 * to raise and clear it; they connect through cb, mostly by way of Listen. The cases where
 * listeners change the list run as a table: each sets up a new IntHost, which is then raised with
 * 1 and with 2. The Journal lines show who ran and in what order.
 */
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

// Release ends the handle while the object itself still exists, so a listener can end its owner's
// life in the middle of a raise without deleting anything.
struct Owner : Trackable {
    void Release() { ReleaseHandle(); }
};

/// A class that owns a callback: only it raises; tests connect through `cb` as any other code.
template <class... A>
struct Host {
    // Passing Host as the first argument is what lets Raise and Clear below call Invoke and
    // RemoveAll; the static_asserts further down check that outside code cannot.
    Signal<Host, A...> cb;
    Owner listener;  // owns the listeners the tests add
    void Raise(A... a) { cb.Invoke(a...); }
    void Clear() { cb.RemoveAll(); }
    ListenerId Listen(typename Callback<A...>::Function fn) { return cb.Add(listener, std::move(fn)); }
};
using IntHost = Host<int>;

// A listener that writes its name and the raised number.
Callback<int>::Function Writer(Journal& log, std::string name) {
    // The log is held by reference and must still exist at each raise, while the name is copied
    // because the parameter is gone once Writer returns. Writer(log, "A") raised with 1 writes
    // "A1".
    return [&log, name](int n) { log.push_back(name + std::to_string(n)); };
}

// The second journal shows what the first raise left behind, so a change made by a listener is
// checked both during the raise and after it.
struct RaiseCase {
    const char* name;
    std::function<void(IntHost&, Journal&)> setup;
    Journal first;   // what a raise with 1 writes
    Journal second;  // what a following raise with 2 writes
};

class CallbackRaiseTest : public ::testing::TestWithParam<RaiseCase> {};

TEST_P(CallbackRaiseTest, RaisesOverTheListenersPresentWhenItBegan) {
    IntHost host;
    Journal log;
    GetParam().setup(host, log);
    host.Raise(1);
    EXPECT_EQ(log, GetParam().first);
    // Cleared so that the next comparison sees only what the raise with 2 wrote; the host keeps
    // its changed listeners.
    log.clear();
    host.Raise(2);
    EXPECT_EQ(log, GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallbackRaiseTest,
    ::testing::Values(RaiseCase{"InOrderAdded",
                                [](IntHost& h, Journal& log) {
                                    h.Listen(Writer(log, "A"));
                                    h.Listen(Writer(log, "B"));
                                    h.Listen(Writer(log, "C"));
                                },
                                {"A1", "B1", "C1"},
                                {"A2", "B2", "C2"}},
                      RaiseCase{"ListenerAddsAListener",
                                [](IntHost& h, Journal& log) {
                                    // Shared because this setup function returns before the first
                                    // raise. The flag lets A add D once: without it the raise with
                                    // 2 would add another D, and later raises would write more
                                    // than one D line.
                                    auto added = std::make_shared<bool>(false);
                                    h.Listen([&h, &log, added](int n) {
                                        log.push_back("A" + std::to_string(n));
                                        if (!*added) h.Listen(Writer(log, "D"));
                                        *added = true;
                                    });
                                    h.Listen(Writer(log, "B"));
                                },
                                {"A1", "B1"},
                                {"A2", "B2", "D2"}},
                      RaiseCase{"ListenerRemovesALaterOne",
                                [](IntHost& h, Journal& log) {
                                    // A needs the id of C, which is added after it, so both sides
                                    // share a slot that is filled in before any raise. C is
                                    // present when the raise with 1 begins, but A removes it
                                    // before its turn, so no C1 is written. The raise with 2
                                    // removes the same id again, which changes nothing.
                                    auto later = std::make_shared<ListenerId>(0);
                                    h.Listen([&h, &log, later](int n) {
                                        log.push_back("A" + std::to_string(n));
                                        h.cb.Remove(*later);
                                    });
                                    h.Listen(Writer(log, "B"));
                                    *later = h.Listen(Writer(log, "C"));
                                },
                                {"A1", "B1"},
                                {"A2", "B2"}},
                      RaiseCase{"ListenerRemovesItself",
                                [](IntHost& h, Journal& log) {
                                    // Listen returns the id only after it has taken the lambda, so
                                    // the lambda reads its own id from this shared slot when it
                                    // runs.
                                    auto self = std::make_shared<ListenerId>(0);
                                    *self = h.Listen([&h, &log, self](int n) {
                                        log.push_back("A" + std::to_string(n));
                                        h.cb.Remove(*self);
                                        log.push_back(
                                            "A still here");  // the running listener is not freed under it
                                    });
                                    h.Listen(Writer(log, "B"));
                                },
                                {"A1", "A still here", "B1"},
                                {"B2"}},
                      RaiseCase{"ListenerRemovesAnEarlierOne",
                                [](IntHost& h, Journal& log) {
                                    // A has already had its turn when B removes it, so A1 stays in
                                    // the first journal. C must still get its turn although an
                                    // entry before it went away; a raise that walked by index over
                                    // a shrinking list would step past it.
                                    const ListenerId a = h.Listen(Writer(log, "A"));
                                    h.Listen([&h, &log, a](int n) {
                                        log.push_back("B" + std::to_string(n));
                                        h.cb.Remove(a);
                                    });
                                    h.Listen(Writer(log, "C"));
                                },
                                {"A1", "B1", "C1"},
                                {"B2", "C2"}},
                      RaiseCase{"ListenerReentersTheRaise",
                                [](IntHost& h, Journal& log) {
                                    h.Listen(Writer(log, "A"));
                                    h.Listen([&h, &log](int n) {
                                        log.push_back("B" + std::to_string(n));
                                        // The guard ends the recursion after one level: a raise
                                        // with 1 raises 11 from inside B, and 11 is not below 10.
                                        // The inner raise runs to its end before the outer one
                                        // goes on, which puts C11 before C1.
                                        if (n < 10) h.Raise(n + 10);
                                    });
                                    h.Listen(Writer(log, "C"));
                                },
                                {"A1", "B1", "A11", "B11", "C11", "C1"},
                                {"A2", "B2", "A12", "B12", "C12", "C2"}},
                      // The inner raise starts after D was added, so it reaches D; the outer one does not.
                      RaiseCase{"ReenteredRaiseSeesAListenerAddedBeforeIt",
                                [](IntHost& h, Journal& log) {
                                    auto added = std::make_shared<bool>(false);
                                    h.Listen([&h, &log, added](int n) {
                                        log.push_back("A" + std::to_string(n));
                                        if (!*added) h.Listen(Writer(log, "D"));
                                        *added = true;
                                    });
                                    h.Listen([&h, &log](int n) {
                                        log.push_back("B" + std::to_string(n));
                                        // Only the value 1 raises again, so the inner raise with
                                        // 11 goes no deeper and the raise with 2 is a plain pass
                                        // over A, B, C and D.
                                        if (n == 1) h.Raise(11);
                                    });
                                    h.Listen(Writer(log, "C"));
                                },
                                {"A1", "B1", "A11", "B11", "C11", "D11", "C1"},
                                {"A2", "B2", "C2", "D2"}},
                      RaiseCase{"ListenerRemovesEveryone",
                                [](IntHost& h, Journal& log) {
                                    h.Listen([&h, &log](int n) {
                                        log.push_back("A" + std::to_string(n));
                                        // A clears the list while it is itself running, so its own
                                        // entry goes too. B is not reached with 1, and the raise
                                        // with 2 finds nobody and writes nothing.
                                        h.Clear();
                                    });
                                    h.Listen(Writer(log, "B"));
                                },
                                {"A1"},
                                {}}),
    [](const ::testing::TestParamInfo<RaiseCase>& info) { return std::string(info.param.name); });

TEST(CallbackTest, OwnerBoundListenerIsSkippedOnceTheOwnerIsDestroyed) {
    IntHost host;
    Journal log;
    // Held on the heap so that reset can destroy the owner while the host lives on.
    auto owner = std::make_unique<Owner>();
    host.cb.Add(*owner, Writer(log, "owned"));
    host.Listen(Writer(log, "kept"));
    EXPECT_EQ(host.cb.ListenerCount(), 2);

    host.Raise(1);
    owner.reset();
    // Nobody called Remove: the end of the owner alone takes its listener out of the count, even
    // before another raise runs.
    EXPECT_EQ(host.cb.ListenerCount(), 1);
    host.Raise(2);
    EXPECT_THAT(log, ElementsAre("owned1", "kept1", "kept2"));
}

TEST(CallbackTest, OwnerDestroyedDuringARaiseIsSkippedInThatRaise) {
    IntHost host;
    Journal log;
    Owner owner;
    // Added first, so it releases the owner before the owned listener gets its turn in the same
    // raise. This listener belongs to the host's own Owner, which is why a count of 1 is left.
    host.Listen([&](int) { owner.Release(); });
    host.cb.Add(owner, Writer(log, "owned"));
    host.Raise(1);
    EXPECT_THAT(log, IsEmpty());
    EXPECT_EQ(host.cb.ListenerCount(), 1);
}

TEST(CallbackTest, HasListenersFollowsAddAndRemove) {
    Host<> host;
    Callback<>& callback = host.cb;
    EXPECT_FALSE(callback.HasListeners());
    host.Raise();  // nothing to call: does nothing

    int calls = 0;
    const ListenerId a = host.Listen([&] { ++calls; });
    const ListenerId b = host.Listen([&] { ++calls; });
    // Both lambdas have the same body, yet each Add gives its own id, so removing a leaves b
    // connected.
    EXPECT_NE(a, b);
    EXPECT_TRUE(callback.HasListeners());
    callback.Remove(a);
    EXPECT_TRUE(callback.HasListeners());
    callback.Remove(12345);  // unknown ids are ignored
    host.Raise();
    EXPECT_EQ(calls, 1);
    callback.Remove(b);
    EXPECT_FALSE(callback.HasListeners());

    Owner gone;
    gone.Release();
    // Adding for an owner whose handle is already released is accepted without effect: the raise
    // below leaves calls at 1.
    callback.Add(gone, [&] { ++calls; });
    EXPECT_FALSE(callback.HasListeners()) << "a listener of a destroyed owner never counts";
    host.Raise();
    EXPECT_EQ(calls, 1);
}

TEST(CallbackTest, PassesArgumentsToEveryListener) {
    Host<const std::string&, int> host;
    Journal log;
    // The two listeners print the same arguments in opposite orders, so the log shows both that
    // each got them and which one ran first.
    host.Listen([&](const std::string& s, int n) { log.push_back(s + "=" + std::to_string(n)); });
    host.Listen([&](const std::string& s, int n) { log.push_back(std::to_string(n) + "=" + s); });
    const std::string text = "x";
    host.Raise(text, 3);
    EXPECT_THAT(log, ElementsAre("x=3", "3=x"));
}

TEST(CallbackTest, AConnectionListensForAsLongAsItLives) {
    IntHost host;
    Journal log;
    {
        Connection a = host.cb.Connect(Writer(log, "a"));
        // Empty until b is moved into it, and used again for c later, so one object holds two
        // connections in turn.
        Connection moved;
        {
            Connection b = host.cb.Connect(Writer(log, "b"));
            EXPECT_TRUE(b.connected());
            // The inner block ends soon after this, and the count of 2 that follows shows that
            // destroying the emptied b does not end the listener it gave away.
            moved = std::move(b);
            EXPECT_FALSE(b.connected());  // NOLINT(bugprone-use-after-move): a moved-from connection is empty
        }
        EXPECT_EQ(host.cb.ListenerCount(), 2) << "the listener went along with the move";
        host.Raise(1);
        moved.Disconnect();
        EXPECT_FALSE(moved.connected());
        host.Raise(2);
        // A connection that was disconnected can take a new listener. It is added after the raise
        // with 2, so c writes its first line for 3.
        moved = host.cb.Connect(Writer(log, "c"));
        host.Raise(3);
    }
    // Leaving the block destroyed both connections, which ended the listeners a and c without a
    // Disconnect call, so the raise with 4 adds no line.
    EXPECT_FALSE(host.cb.HasListeners());
    host.Raise(4);
    EXPECT_THAT(log, ElementsAre("a1", "b1", "a2", "a3", "c3"));
}

TEST(CallbackTest, AConnectionMayOutliveItsCallbackAndEndDuringARaise) {
    Journal log;
    // Declared outside the block so that it is destroyed after the host and its callback.
    Connection survivor;
    {
        IntHost host;
        // Declared before the first listener because that lambda refers to it. It is filled in
        // before the raise, so the Disconnect inside the lambda ends a listener that is still
        // waiting for its turn.
        Connection later;
        survivor = host.cb.Connect([&](int n) {
            log.push_back("first" + std::to_string(n));
            later.Disconnect();  // not called in this raise any more
        });
        later = host.cb.Connect(Writer(log, "later"));
        host.Raise(1);
        EXPECT_EQ(host.cb.ListenerCount(), 1);
    }
    EXPECT_FALSE(survivor.connected()) << "its callback is gone";
    survivor.Disconnect();  // harmless
    EXPECT_THAT(log, ElementsAre("first1"));
}

// Others may connect, but only the owner raises, and there is no listener without a lifetime.
template <class S>
concept RaisableFromOutside = requires(S& s) { s.Invoke(1); };
template <class S>
concept ClearableFromOutside = requires(S& s) { s.RemoveAll(); };
template <class C>
concept TakesAListenerWithoutOwner = requires(C& c, typename C::Function f) { c.Add(f); };
// A concept is false when its expression would not compile, which includes a member that cannot be
// accessed. These lines therefore break the build if outside code becomes able to raise, clear or
// add without an owner.
static_assert(!RaisableFromOutside<Signal<IntHost, int>>);
static_assert(!RaisableFromOutside<Callback<int>>);
static_assert(!ClearableFromOutside<Signal<IntHost, int>>);
static_assert(!TakesAListenerWithoutOwner<Callback<int>>);

TEST(CallbackObserver, RunsButDoesNotCountAsListener) {
    Host<> host;
    Owner owner;
    int seen = 0;
    // A raise calls an observer as it calls a listener, but HasListeners stays false until the
    // empty listener below is added.
    host.cb.AddObserver(owner, [&] { ++seen; });
    EXPECT_FALSE(host.cb.HasListeners());
    host.Raise();
    EXPECT_EQ(seen, 1);
    host.Listen([] {});
    EXPECT_TRUE(host.cb.HasListeners());
}

}  // namespace
}  // namespace engine
