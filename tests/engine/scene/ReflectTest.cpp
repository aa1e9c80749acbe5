/*
 * Checks the type registry and what is built on it: finding fields and methods by name, calling
 * methods with converted arguments, the phases a type takes part in, events bound to methods, and
 * reading fields from JSON. A TypeInfo, found by name or by C++ type, leads to the fields and
 * methods of a component, its inherited ones included. SceneReadContext drives the reading in two
 * passes, values first and object references after. Results are checked in the fields themselves
 * or through the journal that the components write to.
 */
#include "engine/scene/Reflect.h"

#include <cmath>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneKit.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using testing::FixedBase;
using testing::FixedDerived;
using ::testing::IsEmpty;
using testing::LateOnly;
using testing::Probe;
using testing::Quiet;
using testing::SceneTest;
using testing::TakeJournal;
using testing::UpdateOnly;

// Names in the order of AllFields, which puts inherited fields first: FixedDerived gives "power"
// from its base and then its own "extra".
std::vector<std::string> FieldNames(const TypeInfo& t) {
    std::vector<std::string> names;
    for (const FieldInfo* f : t.AllFields())
        names.push_back(f->name);
    return names;
}

using ReflectTest = SceneTest;

TEST_F(ReflectTest, FieldsCarryTheirTypeAndDefault) {
    const TypeInfo* probe = Types::Find("Probe");
    ASSERT_NE(probe, nullptr);
    // Both lookups must give the same TypeInfo object, since types are compared by pointer in
    // these tests.
    EXPECT_EQ(probe, Types::Find<Probe>());
    EXPECT_EQ(probe->kind, TypeKind::Component);
    EXPECT_THAT(FieldNames(*probe), ElementsAre("count", "speed", "label", "target", "buddy", "onSignal"));

    struct Expect {
        const char* field;
        const char* type_name;
        nlohmann::json value;
    };
    const Expect expected[] = {
        {"count", "int", 3},
        {"speed", "float", 1.5},
        {"label", "string", "probe"},
        {"target", "object", nullptr},
        {"buddy", "component Probe", nullptr},
        {"onSignal", "event", nlohmann::json::array()},
    };
    // default_json is a function that produces the value, so it is checked before it is called.
    // References without a target give null, and an event without bindings gives an empty array.
    // The 1.5 of speed is exact as a float, so it can be compared with the JSON number directly.
    for (const Expect& e : expected) {
        const FieldInfo* f = probe->FindField(e.field);
        ASSERT_NE(f, nullptr) << e.field;
        EXPECT_EQ(f->type_name, e.type_name) << e.field;
        ASSERT_TRUE(f->default_json) << e.field;
        EXPECT_EQ(f->default_json(), e.value) << e.field;
    }
    EXPECT_EQ(probe->FindField("nope"), nullptr);
}

TEST_F(ReflectTest, DerivedTypeSeesTheFieldsAndMethodsOfItsBase) {
    const TypeInfo* derived = Types::Find("FixedDerived");
    const TypeInfo* base = Types::Find("FixedBase");
    ASSERT_NE(derived, nullptr);
    EXPECT_EQ(derived->base, base);
    EXPECT_TRUE(derived->IsA(*base));
    EXPECT_FALSE(base->IsA(*derived));
    EXPECT_THAT(FieldNames(*derived), ElementsAre("power", "extra"));
    EXPECT_NE(derived->FindField("power"), nullptr);
    // The inherited method is the same entry, not a copy made for the derived type.
    EXPECT_EQ(derived->FindMethod("Boost"), base->FindMethod("Boost"));

    Scene& scene = RunEmpty();
    FixedDerived& d = scene.CreateObject("D").AddComponent<FixedDerived>();
    EXPECT_EQ(d.TypeName(), "FixedDerived");
    EXPECT_TRUE(CallMethod(d, "Boost"));
    EXPECT_FLOAT_EQ(d.power, 1.0f);
}

TEST_F(ReflectTest, RegisteringATypeAgainChangesNothing) {
    // The type is already registered as "Probe". The call chain must still work, but the new name
    // is not entered and "count" is not added a second time, which would make seven fields.
    RegisterComponent<Probe>("ProbeAgain").Field("count", &Probe::count).Method("Ping", &Probe::Ping);
    EXPECT_EQ(Types::Find("ProbeAgain"), nullptr);
    EXPECT_EQ(Types::Find<Probe>()->name, "Probe");
    EXPECT_EQ(Types::Find<Probe>()->fields.size(), 6u);
}

TEST_F(ReflectTest, MethodsAreCalledByNameWithAConvertedArgument) {
    Scene& scene = RunEmpty();
    Probe& p = AddProbe(scene, "P");
    TakeJournal();
    struct Call {
        const char* method;
        Value argument;
        const char* entry;  // what the call writes, or nullptr
    };
    const Call calls[] = {
        {"Ping", {}, "P.Ping"},
        {"Add", 4, "P.Add 4"},
        {"Add", 2.9f, "P.Add 2"},  // float to int truncates
        {"Add", true, "P.Add 1"},
        {"Add", std::string("7"), "P.Add 0"},  // a string is not a number
        {"Say", std::string("hello there"), "P.Say hello there"},
        {"Say", 5, "P.Say "},
        {"Scale", 2, nullptr},
    };
    // The result says that the method was called, not that the argument had the right type: Say
    // with 5 returns true and passes an empty string. Scale writes no entry, so its effect is
    // checked through speed below.
    for (const Call& c : calls) {
        EXPECT_TRUE(CallMethod(p, c.method, c.argument)) << c.method;
        if (c.entry) {
            EXPECT_THAT(TakeJournal(), ElementsAre(c.entry)) << c.method;
        }
    }
    // The default 3, then 4, 2 from 2.9, 1 from true, and nothing from the string "7". Speed goes
    // from its default 1.5 to 3 through Scale with 2.
    EXPECT_EQ(p.count, 3 + 4 + 2 + 1);
    EXPECT_FLOAT_EQ(p.speed, 3.0f);
    EXPECT_FALSE(CallMethod(p, "Missing"));
    // Only methods of the component's own type are found, so a transform does not reach the Probe
    // on the same object.
    EXPECT_FALSE(CallMethod(p.object().transform(), "Ping"));

    const TypeInfo& t = *p.type();
    EXPECT_TRUE(t.FindMethod("Ping")->parameters.empty());
    EXPECT_EQ(t.FindMethod("Add")->parameters.at(0).kind, ParamKind::Int);
    EXPECT_EQ(t.FindMethod("Scale")->parameters.at(0).kind, ParamKind::Float);
    EXPECT_EQ(t.FindMethod("Say")->parameters.at(0).kind, ParamKind::String);
}

TEST_F(ReflectTest, ArgumentsThatAnIntegerCannotHoldAreNotPassed) {
    Scene& scene = RunEmpty();
    Probe& p = AddProbe(scene, "P");
    TakeJournal();
    // Converting these to an int would be undefined: the method is not called at all.
    for (const float f : {3e9f, -3e9f, std::numeric_limits<float>::infinity(), std::nanf("")})
        EXPECT_FALSE(CallMethod(p, "Add", f)) << f;
    EXPECT_THAT(TakeJournal(), IsEmpty());
    // The lowest int is exactly representable as a float, so this limit is still accepted and
    // arrives unchanged.
    EXPECT_TRUE(CallMethod(p, "Add", -2147483648.0f));
    EXPECT_THAT(TakeJournal(), ElementsAre("P.Add -2147483648"));
}

// The phases of a type are a set of bits worked out from the hooks it overrides. A private or an
// inherited override counts like any other, and a type without one gets 0.
TEST_F(ReflectTest, PhasesFollowTheHooksATypeOverrides) {
    struct Case {
        const char* type;
        std::uint8_t phases;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {"Probe", PhasesOf<Probe>(), Component::kAllPhases},
        {"UpdateOnly (private override)", PhasesOf<UpdateOnly>(), Component::kUpdate},
        {"LateOnly", PhasesOf<LateOnly>(), Component::kLateUpdate},
        {"FixedDerived (inherited override)", PhasesOf<FixedDerived>(), Component::kFixedUpdate},
        {"Quiet", PhasesOf<Quiet>(), 0},
        {"Transform", PhasesOf<Transform>(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.phases, c.expected) << c.type;
    // The registry must hold the same bits, because components made by name depend on them.
    EXPECT_EQ(Types::Find<UpdateOnly>()->phases, Component::kUpdate);
    EXPECT_EQ(Types::Find<FixedDerived>()->phases, Component::kFixedUpdate);
}

TEST_F(ReflectTest, SceneCallsOnlyThePhasesATypeTakesPartIn) {
    Scene& scene = RunEmpty();
    SceneObject& o = scene.CreateObject("O");
    UpdateOnly& u = o.AddComponent<UpdateOnly>();
    o.AddComponent<LateOnly>();
    o.AddComponent<FixedDerived>();
    o.AddComponent<Quiet>();
    // Made from the registry, as the content loader does.
    o.AddComponent(Types::Find("UpdateOnly")->CreateComponent());
    // One full step, so each phase runs once. Quiet.Awake stands first in the journal because it
    // was written when the component was added, before the frame. UpdateOnly writes no entry and
    // is checked through its counter.
    runtime_.Frame(0.02f);
    EXPECT_EQ(scene.PhaseCount(0), 2) << "updates";
    EXPECT_EQ(scene.PhaseCount(1), 1) << "physics steps";
    EXPECT_EQ(scene.PhaseCount(2), 1) << "late updates";
    EXPECT_EQ(u.updates, 1);
    EXPECT_THAT(TakeJournal(), ElementsAre("O.Quiet.Awake", "O.FixedBase", "O.LateOnly"));

    // Disabling takes u out of the update list at once, without a frame. The second UpdateOnly,
    // made from the registry, stays in it.
    u.SetEnabled(false);
    EXPECT_EQ(scene.PhaseCount(0), 1);
    scene.Destroy(o);
    runtime_.Frame(0.02f);
    for (int phase = 0; phase < 3; ++phase)
        EXPECT_EQ(scene.PhaseCount(phase), 0) << phase;
}

TEST_F(ReflectTest, BoundEventCallsBindingsInOrderThenCodeListeners) {
    Scene& scene = RunEmpty();
    Probe& a = AddProbe(scene, "A");
    Probe& b = AddProbe(scene, "B");
    SceneObject& bare = scene.CreateObject("Bare");  // no Probe: its binding is skipped
    const TypeInfo* probe = Types::Find("Probe");
    // Builds a binding to a Probe method. Without an argument of its own the binding passes on
    // what the event was raised with; with one it passes that fixed value.
    auto bind = [&](SceneObject& target, const char* method, Value arg = {}) {
        EventBinding e;
        e.target = &target;
        e.component = probe;
        e.method = probe->FindMethod(method);
        e.has_arguments = !std::holds_alternative<std::monostate>(arg);
        if (e.has_arguments) e.arguments = {std::move(arg)};
        return e;
    };
    struct Host {
        BoundEvent<Host, int> event;
        void Raise(int n) { event.Invoke(n); }
    } host;
    auto& event = host.event;
    EXPECT_FALSE(event.HasListeners());
    // Connected before the bindings are set, yet expected last: bindings run before code listeners
    // whatever the order of setup.
    const Connection code = event.Connect([](int n) { testing::Note("code " + std::to_string(n)); });
    event.bindings = {bind(b.object(), "Add"), bind(bare, "Ping"), bind(a.object(), "Ping"),
                      bind(a.object(), "Say", std::string("fixed"))};
    EXPECT_TRUE(event.HasListeners());
    TakeJournal();

    host.Raise(6);
    // Raising 6 reaches Add as 6, Ping takes no argument, and Say gets "fixed" and not 6. Bare has
    // no Probe, so its binding is passed over and the ones after it still run.
    EXPECT_THAT(TakeJournal(), ElementsAre("B.Add 6", "A.Ping", "A.Say fixed", "code 6"));

    scene.Destroy(b.object());
    runtime_.Frame(0.005f);
    TakeJournal();
    // The binding to the destroyed B stays in the list and is skipped.
    host.Raise(1);
    EXPECT_THAT(TakeJournal(), ElementsAre("A.Ping", "A.Say fixed", "code 1"));
}

// Reads fields the way a content file does; object references are looked up in one scene once
// every field was read.
class SceneReadContext : public ReadContext {
public:
    explicit SceneReadContext(Scene& scene) : scene_(scene) {}
    void DeferObjectRef(std::string path, std::string location,
                        std::function<Status(SceneObject&)> bind) override {
        // Nothing is looked up yet. The location is stored with the request, because the reading
        // has moved on by the time the reference is resolved and an error must still name the
        // field.
        deferred_.push_back({std::move(path), std::move(location), std::move(bind)});
    }
    Expected<Asset*> LoadAsset(std::string_view path) override {
        // These tests use no assets or templates, so both loads report an error.
        return MakeError("no asset " + std::string(path));
    }
    Expected<const SceneObject*> LoadTemplate(std::string_view path) override {
        return MakeError("no template " + std::string(path));
    }

    /// Reads every member of `j` into the component's fields, then resolves the references.
    Status ReadFields(Component& c, const nlohmann::json& j) {
        // The first error ends the reading, and fields read before it keep their new values. A
        // wrong value is therefore reported before any reference that leads nowhere.
        for (auto it = j.begin(); it != j.end(); ++it) {
            // Adds the key to the location for this turn of the loop, which gives messages their
            // start, such as "/count".
            Scope s(*this, it.key());
            const FieldInfo* f = c.type()->FindField(it.key());
            if (!f) return Fail("no such field");
            // The reader gets an untyped pointer, so the field has to come from the type of this
            // very component, as it does through c.type().
            if (Status st = f->read(static_cast<void*>(&c), it.value(), *this); !st) return st;
        }
        // The list is not emptied afterwards, so a context serves one call of ReadFields. Each
        // test makes its own.
        for (auto& d : deferred_) {
            SceneObject* o = scene_.Find(d.path);
            if (!o) return MakeError(d.location + ": nothing at " + d.path);
            // Finding the object is not enough: bind can still refuse it, for example when a field
            // wants a Probe and the object has none.
            if (Status st = d.bind(*o); !st) return MakeError(d.location + ": " + st.message());
        }
        return {};
    }

private:
    struct Deferred {
        std::string path, location;
        std::function<Status(SceneObject&)> bind;
    };
    Scene& scene_;
    std::vector<Deferred> deferred_;
};

struct ReadCase {
    const char* name;
    const char* json;
    const char* error;  // a part of the message, or nullptr when the read succeeds
};

class FieldReadTest : public SceneTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(FieldReadTest, ReadsAuthoredValuesAndRefusesWrongOnes) {
    Scene& scene = RunEmpty();
    // The JSON of the cases depends on these names: World has a Probe, Bare exists without one,
    // and "Nowhere" must not exist.
    AddProbe(scene, "World");
    scene.CreateObject("Bare");
    Probe& p = AddProbe(scene, "Reader");
    SceneReadContext ctx(scene);
    const Status st = ctx.ReadFields(p, nlohmann::json::parse(GetParam().json));
    if (GetParam().error) {
        ASSERT_FALSE(st.ok());
        // Only a part of the message is compared, so a case fixes the location and the reason but
        // not the full wording.
        EXPECT_THAT(st.message(), ::testing::HasSubstr(GetParam().error));
    } else {
        ASSERT_TRUE(st.ok()) << st.message();
    }
}

// A whole number is accepted for a float, but a fraction is refused for an int. 1e12 is whole and
// fails on its range instead. References work with and without the leading slash. Errors inside a
// binding carry its index, so "/onSignal/0/method" is the method of the first one.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldReadTest,
    ::testing::Values(
        ReadCase{"Plain", R"({"count": 5, "speed": 2, "label": "x", "target": null})", nullptr},
        ReadCase{"IntegerFromAFraction", R"({"count": 2.5})", "/count: expected an integer, got 2.5"},
        ReadCase{"IntegerOutOfRange", R"({"count": 1e12})", "/count: integer out of range"},
        ReadCase{"StringFromANumber", R"({"label": 3})", "/label: expected a string, got an integer"},
        ReadCase{"NumberFromAString", R"({"speed": "fast"})", "/speed: expected a number"},
        ReadCase{"ObjectRef", R"({"target": {"ref": "/World"}, "buddy": {"ref": "World"}})", nullptr},
        ReadCase{"RefToNothing", R"({"target": {"ref": "/Nowhere"}})", "/target: nothing at /Nowhere"},
        ReadCase{"RefWithoutTheComponent", R"({"buddy": {"ref": "/Bare"}})",
                 "/buddy: /Bare has no component Probe"},
        ReadCase{"RefMalformed", R"({"target": "/World"})", "/target: expected {\"ref\""},
        ReadCase{"Bindings",
                 R"({"onSignal": [{"target": {"ref": "/World"}, "component": "Probe", "method": "Add",
                                               "argument": 2}]})",
                 nullptr},
        ReadCase{"BindingToAnUnknownMethod",
                 R"({"onSignal": [{"target": {"ref": "/World"}, "component": "Probe", "method": "Fly"}]})",
                 "/onSignal/0/method: Probe has no method \"Fly\""},
        ReadCase{"BindingToAnObjectWithoutTheComponent",
                 R"({"onSignal": [{"target": {"ref": "/Bare"}, "component": "Probe", "method": "Ping"}]})",
                 "/onSignal/0/target: /Bare has no Probe"},
        ReadCase{
            "BindingWithAStrayKey",
            R"({"onSignal": [{"target": {"ref": "/World"}, "component": "Probe", "method": "Ping", "x": 1}]})",
            "/onSignal/0/x: a binding has no field"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(ReflectTest, ReadValuesLandInTheFields) {
    Scene& scene = RunEmpty();
    Probe& world = AddProbe(scene, "World");
    Probe& p = AddProbe(scene, "Reader");
    SceneReadContext ctx(scene);
    ASSERT_TRUE(ctx.ReadFields(p, nlohmann::json::parse(R"({"count": 5, "speed": 0.25, "label": "read",
        "target": {"ref": "/World"}, "buddy": {"ref": "/World"},
        "onSignal": [{"target": {"ref": "/World"}, "component": "Probe", "method": "Say", "argument": "hi"}]})"))
                    .ok());
    EXPECT_EQ(p.count, 5);
    EXPECT_FLOAT_EQ(p.speed, 0.25f);
    EXPECT_EQ(p.label, "read");
    // The same path gives the object for target and its Probe for buddy, as the type of each field
    // asks.
    EXPECT_EQ(p.target.get(), &world.object());
    EXPECT_EQ(p.buddy.get(), &world);
    TakeJournal();
    // The signal is raised with 0, but the binding read from JSON has its own argument, so Say
    // receives "hi".
    p.RaiseSignal(0);
    EXPECT_THAT(TakeJournal(), ElementsAre("World.Say hi"));
}

}  // namespace
}  // namespace engine
