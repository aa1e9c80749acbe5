// Builds a story from the input and plays it: a scene with a manager, actors, regions and narrative
// events (every trigger kind) with their lines, messages, choices, conditions and effects (every type,
// enumeration numbers inside and outside their tables, ids empty, blank or not ASCII, huge numbers),
// the actor, quest and custom assets they name, and bound-event bindings to every method that the
// type registry offers to content, with arguments of every kind. The input is decoded field by field,
// so that mutations change the story's shape rather than its JSON syntax; the story goes through the
// content loader (a refused one is skipped) and then a bounded number of frames of the headless
// runner with scripted input (talk presses, clicks, choices taken through the manager, the panel
// closed, actors moved into regions and out). Nothing it does may crash, trip a sanitizer or keep a
// frame from ending.
//
//   YW_STORY_FUZZ_PRINT=1 story_fuzzer <input>  prints an input's story bundle (for fuzz/regressions/story)
//   YW_STORY_FUZZ_AVOID_KNOWN=1                 generates none of the shapes of faults being mended
//   YW_STORY_FUZZ_STATS=1                       at exit, how many stories loaded and the commonest refusals
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/demo/DemoComponents.h"
#include "apps/story/StoryExtensions.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/TypeRegistry.h"
#include "fuzz/FuzzFolder.h"
#include "narrative/Registration.h"
#include "narrative/conditions/NarrativeCondition.h"
#include "narrative/definitions/ActorData.h"
#include "narrative/definitions/QuestData.h"
#include "narrative/effects/NarrativeEffect.h"
#include "narrative/flow/NarrativeTypes.h"
#include "tests/narrative/support/StoryPlay.h"

namespace {

using content_test::BundleFile;
using nlohmann::json;

// Unset, empty and exactly "0" count as off; any other value, "false" included, counts as on.
bool EnvFlag(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && std::string_view(v) != "0";
}

// The shapes of faults that are being mended elsewhere; generated unless asked not to.
bool AvoidKnown() {
    // Read once per process, so the same bytes decode the same way for every input of a run, even
    // if the environment is changed later.
    static const bool avoid = EnvFlag("YW_STORY_FUZZ_AVOID_KNOWN");
    return avoid;
}

// Random text is not always UTF-8: its bad bytes are written as U+FFFD, so that the file stays JSON.
std::string Dump(const json& j, int indent = -1) {
    // An indent of -1 gives the compact form on one line. Valid text outside ASCII is written as
    // it is, because the third argument turns escaping off. Without the replacing handler, dump
    // would throw on the first bad byte that a random string brings in.
    return j.dump(indent, ' ', false, json::error_handler_t::replace);
}

// A method together with the type it was found on. Both pointers borrow from the type registry, so
// they hold only while its types and their method lists stay in place.
struct Bindable {
    const engine::TypeInfo* type;
    const engine::MethodInfo* method;
};

// What the registry offers, read once after the types are registered: component types that content
// can place, and every method callable by name (on a component type or one of its bases).
struct Catalogue {
    // Types without a factory are left out here, since a scene cannot place them. Their methods
    // are still listed below and are reached through a derived component.
    std::vector<const engine::TypeInfo*> components;
    // These point into the method lists of the registered types; a method added to a type after
    // the catalogue is built could move that list and leave them dangling.
    std::vector<Bindable> methods;
};

// Built on the first call and kept, so the types must be registered by then; a type added later
// would not be seen. Inputs pick from these lists by position, so adding or reordering types
// changes which method a saved input binds.
const Catalogue& Registry() {
    static const Catalogue catalogue = [] {
        Catalogue c;
        // Every bindable operation: of components, of the scene object itself, of assets and the
        // static ones of any type.
        for (const auto& t : engine::Types::All()) {
            // Both tests are needed: the kind alone would let in component types that cannot be
            // created, and a prop naming one could not be built.
            if (t->kind == engine::TypeKind::Component && t->create_component)
                c.components.push_back(t.get());
            // A struct is neither a scene object, a component nor an asset, so a binding would
            // have no target to write for it. This skips its static methods too.
            if (t->kind == engine::TypeKind::Struct) continue;
            for (const engine::MethodInfo& m : t->methods)
                c.methods.push_back({t.get(), &m});
        }
        // The raw pointers stay good after the loop because the registry, not this function, owns
        // the types.
        return c;
    }();
    return catalogue;
}

// The names and numbers of a registered enumeration.
std::vector<std::pair<std::string, int>> EnumValues(std::type_index type) {
    // A type that was not registered as an enumeration gives an empty list rather than an error;
    // Enum then falls back to its table of odd numbers.
    const engine::Types::EnumInfo* e = engine::Types::FindEnum(type);
    return e ? e->values : std::vector<std::pair<std::string, int>>{};
}

// An object of the scene being built, with the component types it carries.
struct Planned {
    // The full path from the scene's root, such as "/Group1/E3". References are written from it,
    // so it has to match the names and nesting that Build gives the objects.
    std::string path;
    // Searched when a binding or an argument needs a carrier of some component type.
    std::vector<const engine::TypeInfo*> types;
    // Marks the objects that AnEvent may choose from.
    bool event = false;
};

class StoryBuilder {
public:
    // Keeps a reference, so the provider must outlive the builder.
    explicit StoryBuilder(FuzzedDataProvider& in) : in_(in) {}

    // Meant for one call per builder: Plan appends to the lists it fills, so a second call would
    // list the objects twice.
    std::vector<BundleFile> Build();

private:
    // --- values -------------------------------------------------------------------------------
    bool Chance(int in_n) { return in_.ConsumeIntegralInRange(0, in_n - 1) == 0; }
    // A value that the loader refuses, now and then in a story that is allowed them: most stories
    // load, so that they play.
    bool Refusable(int in_n) { return wild_ && Chance(in_n); }
    // The list must not be empty: size() - 1 would wrap round and the index would fall outside it.
    // Callers test for this or pass a fixed table. The result refers into the list and lives no
    // longer than it does.
    template <class T>
    const T& Pick(const std::vector<T>& v) {
        return v[in_.ConsumeIntegralInRange<std::size_t>(0, v.size() - 1)];
    }

    // Events, regions, quests, conditions and effects all draw their ids here. The table is short,
    // so two separate draws often give the same id, and a condition or quest can then name
    // something that exists. Duplicate ids arise in the same way.
    std::string Id() {
        // The last entry gives its length because it holds a zero byte, at which a plain literal
        // would be cut short.
        static const std::vector<std::string> ids = {"a",
                                                     "b",
                                                     "lamp",
                                                     "",
                                                     " ",
                                                     "\t \n",
                                                     "gate",
                                                     "é",
                                                     "\xe6\x97\xa5\xe6\x9c\xac",
                                                     "\xf0\x9f\x94\xa5",
                                                     "a b",
                                                     "a/b",
                                                     "../x",
                                                     "{q:a}",
                                                     "[b]x[/b]",
                                                     std::string(300, 'x'),
                                                     "0",
                                                     "-1",
                                                     "%s%n",
                                                     std::string("n\0ul", 4)};
        // These bytes need not be UTF-8, nor match any other id; the string may also be empty.
        if (Chance(12)) return in_.ConsumeRandomLengthString(24);
        return Pick(ids);
    }
    std::string Text() {
        // Two draws in three go through Id, so displayed text also gets blanks, markup, format
        // signs and the 300-character string.
        if (Chance(3)) return in_.ConsumeRandomLengthString(40);
        return Id();
    }
    // Returns JSON rather than an int, because how the number is written is part of what is tried.
    // Four cases in sixteen are special and the rest come from the table, which includes both ends
    // of the int range. Fractions and numbers beyond an int come up only in a wild story.
    json Int() {
        static const std::vector<std::int64_t> ints = {0,  1,   -1, 2,    3,          5,          16,
                                                       17, 100, 7,  1000, 2147483647, -2147483648};
        switch (in_.ConsumeIntegralInRange(0, 15)) {
            case 0:
                return in_.ConsumeIntegral<std::int32_t>();
            case 1:
                return 3.0;  // an integer written as a number with a point
            case 2:
                if (Refusable(2)) return 2.5;  // a fraction
                // Reached in every story that is not wild, where Refusable answers no without
                // using any input.
                return -7;
            case 3:
                if (Refusable(2))
                    return Chance(2) ? json(std::int64_t{4294967296}) : json(-3e9);  // out of range
                return 1;
            default:
                return Pick(ints);
        }
    }
    // Returns a double so that values a float cannot hold, such as 1e39, reach the JSON unchanged.
    // The table includes negative zero, a number near the smallest a float can hold, and
    // magnitudes far beyond an int.
    double Float() {
        static const std::vector<double> floats = {0,    -0.0, 0.25, 0.5, 1,   2,    -1,     -0.5,    1e-45,
                                                   1e-3, 10,   100,  1e9, 3e9, -3e9, 3.4e38, -3.4e38, 1.5e38};
        switch (in_.ConsumeIntegralInRange(0, 15)) {
            case 0:
                return in_.ConsumeFloatingPointInRange<float>(-1e6f, 1e6f);
            case 1:
                if (Refusable(2)) return 1e39;  // too large for a float
                // Just below the largest finite float, about 3.40282347e38, so it still fits.
                return 3.4028234e38;
            default:
                return Pick(floats);
        }
    }
    // A small time: most stories should get through their lines within the frames played.
    double Seconds() {
        static const std::vector<double> seconds = {0, 0.01, 0.1, 0.25, 0.5, 1, 2, -1};
        // One draw in six takes the whole range of Float, so a time can still be enormous or well
        // below zero.
        return Chance(6) ? Float() : Pick(seconds);
    }
    json Vec3() {
        // Zero is listed twice, so a coordinate is zero in two draws of seven. As a size, this
        // also yields flat and negative boxes.
        static const std::vector<double> coords = {0, 0, 1, -1, 2, 3, 0.5};
        // A braced list is evaluated from left to right, so x, y and z take their input in that
        // order with every compiler. Arguments of a plain function call would carry no such
        // promise.
        return json::array({Pick(coords), Pick(coords), Pick(coords)});
    }
    // An enumeration by name or number; now and then a number outside its table.
    json Enum(std::type_index type) {
        const auto values = EnumValues(type);
        // An enumeration with no registered values gets a number from the odd table even in a
        // story that is not wild, since there is no name to give.
        if (values.empty() || Refusable(4)) {
            static const std::vector<int> odd = {-1, 3, 7, 13, 26, 50, 96, 98, 100, 255, 1000};
            return Pick(odd);
        }
        // Both names refer into the local list, so they are copied into the returned JSON before
        // it goes away.
        const auto& [name, number] = Pick(values);
        if (Chance(3)) return number;
        return name;
    }

    // --- references ---------------------------------------------------------------------------
    json RefTo(const std::vector<const Planned*>& candidates) {
        // Null stands for "no object" and comes up in one draw of twelve, or whenever there is
        // nothing to choose from. Only a wild story may get the path "/Nowhere", which no planned
        // object has.
        if (candidates.empty() || Chance(12)) return Refusable(3) ? json{{"ref", "/Nowhere"}} : json(nullptr);
        return json{{"ref", Pick(candidates)->path}};
    }
    // Any planned object may come up: the holders of managers and events, the lines within an
    // event, and the very object being written, so references can form loops.
    json AnyObject() {
        std::vector<const Planned*> all;
        for (const Planned& p : plan_)
            all.push_back(&p);
        return RefTo(all);
    }
    // Events inside templates are not planned objects and so are never chosen here.
    json AnEvent() {
        std::vector<const Planned*> events;
        for (const Planned& p : plan_)
            if (p.event) events.push_back(&p);
        return RefTo(events);
    }
    json Asset(const std::string& folder, int count) {
        // The first test also guards the range below: with a count of 0 its upper end would be -1,
        // and the provider aborts on a range that is upside down.
        if (count == 0 || Chance(12)) return Refusable(3) ? json{{"asset", folder + "/none"}} : json(nullptr);
        // Indices run from 0 to count - 1, the same as the files that Assets writes. With three
        // quests, "Quests/2" is the last and stands for Resources/Quests/2.json.
        return json{{"asset", folder + "/" + std::to_string(in_.ConsumeIntegralInRange(0, count - 1))}};
    }
    json ActorAsset() { return Asset("Actors", actors_); }
    json QuestAsset() { return Asset("Quests", quests_); }
    // An actor or a quest, either being asked for where the other is expected.
    json Definition() { return Chance(2) ? ActorAsset() : QuestAsset(); }

    // --- bound events ---------------------------------------------------------------------
    // An argument for a parameter of kind `kind`; sometimes of another kind, which the loader refuses.
    // An argument for `p`: references mostly to something of the parameter's own type.
    json Argument(const engine::ParameterInfo& p) {
        // Handing over just the kind loses the parameter's exact type, so an asset or a component
        // of the wrong type may come back.
        if (Refusable(10)) return Argument(p.kind);
        if (p.kind == engine::ParamKind::Asset) {
            if (p.type == std::type_index(typeid(engine::AudioClip))) return Asset("Sounds", 1);
            if (p.type == std::type_index(typeid(Yarnwick::ActorData))) return ActorAsset();
            if (p.type == std::type_index(typeid(Yarnwick::QuestData))) return QuestAsset();
        }
        if (p.kind == engine::ParamKind::Component) {
            std::vector<const Planned*> carriers;
            // If the parameter's type is not registered, no carrier is found and the argument is
            // null or, in a wild story, an arbitrary reference.
            if (const engine::TypeInfo* wanted = engine::Types::Find(p.type))
                for (const Planned& planned : plan_)
                    for (const engine::TypeInfo* t : planned.types)
                        if (t->IsA(*wanted)) {
                            // The break after this lists an object once even when several of its
                            // components fit, so it is no likelier to be picked than others.
                            carriers.push_back(&planned);
                            break;
                        }
            if (!carriers.empty() && !Chance(8)) return json{{"ref", Pick(carriers)->path}};
            // Null is the usual answer when nothing fits. In a wild story one draw in three goes
            // on to the general method, which ignores the component type.
            if (!Refusable(3)) return nullptr;
        }
        return Argument(p.kind);
    }
    json Argument(engine::ParamKind kind) {
        using K = engine::ParamKind;
        // The range takes Asset as the highest kind. A kind numbered above it would not be drawn
        // here, nor for the surplus arguments in Binding.
        if (Refusable(10)) kind = static_cast<K>(in_.ConsumeIntegralInRange(0, static_cast<int>(K::Asset)));
        switch (kind) {
            case K::Bool:
                return in_.ConsumeBool();
            case K::Int:
                return Int();
            case K::Enum:
                // The enumeration itself is not known from the kind, so the value is any number or
                // any text, with no regard to its table.
                return Chance(2) ? Int() : json(Text());
            case K::Float:
                return Float();
            case K::String:
                return Text();
            case K::Object:
                return AnyObject();
            case K::Component:
                return Chance(2) ? AnEvent() : AnyObject();
            case K::Asset:
                switch (in_.ConsumeIntegralInRange(0, 3)) {
                    case 0:
                        return ActorAsset();
                    case 1:
                        return Asset("Sounds", 1);
                    // Covers the draws 2 and 3, so half of these arguments are quests.
                    default:
                        return QuestAsset();
                }
        }
        // A kind without a case above gets null.
        return nullptr;
    }
    // An argument whose shape was once mended: a number beyond an int for an int parameter.
    static bool KnownBadArgument(engine::ParamKind kind, const json& a) {
        // Concerns just numbers stored as floating point: -3e9 counts, while 3.0 and the whole
        // number 4294967296 do not. Written as a negated "less than", the test also holds for a
        // value that is not a number.
        return kind == engine::ParamKind::Int && a.is_number_float() &&
               !(std::fabs(a.get<double>()) < 2147483648.0);
    }

    // Draws one binding, or returns an empty object to say that there is none, which Bindings
    // leaves out. The argument tells where the binding will hang; it serves the test for known
    // shapes and is not written to the story.
    json Binding(const std::string& raised_by) {
        const Catalogue& reg = Registry();
        if (reg.methods.empty()) return json::object();
        // A copy, because the loop below may replace it with another method.
        Bindable b = Pick(reg.methods);
        std::vector<const Planned*> carriers;
        // Looks for a method that some planned object can answer, redrawing after each failure.
        // After the fourth failure the method is a fifth one that has not been searched for, and
        // carriers is empty; the branches below must cope with that, whatever its kind.
        for (int attempt = 0; attempt < 4; ++attempt) {
            // Cleared on every turn, so that carriers of a rejected method are not taken for those
            // of the next.
            carriers.clear();
            // Static, object and asset operations need no component to carry them.
            if (b.method->is_static || b.type->kind != engine::TypeKind::Component) break;
            for (const Planned& p : plan_)
                for (const engine::TypeInfo* t : p.types)
                    if (t->IsA(*b.type)) {
                        carriers.push_back(&p);
                        break;
                    }
            if (!carriers.empty()) break;
            b = Pick(reg.methods);
        }
        const std::string method = b.method->name;
        // The manager's stops and choice raise the message's onEnd and the choice's onSelect: bound
        // back to them, they recurse (being mended in the manager).
        if (AvoidKnown() && b.type->name == "NarrativeManager" &&
            (raised_by == "message.onEnd" || raised_by == "choice.onSelect") &&
            (method == "StopEvent" || method == "StopDialogue" || method == "SelectChoice"))
            return json::object();
        json binding;
        // A static method needs no target, only the name of its type.
        if (b.method->is_static) {
            binding = {{"static", b.type->name}, {"method", method}};
        } else if (b.type->kind == engine::TypeKind::Object) {
            // An operation of the scene object itself, so no component is named. The target may be
            // null.
            binding = {{"target", AnyObject()}, {"method", method}};
        } else if (b.type->kind == engine::TypeKind::Asset) {
            // Mostly an asset of the method's own type; sometimes another, which the loader refuses.
            json asset = b.type->name == "ActorData" ? ActorAsset() : QuestAsset();
            // Both outcomes are possible here, so the asset may still turn out to be of the right
            // type.
            if (Refusable(10)) asset = Chance(2) ? QuestAsset() : ActorAsset();
            binding = {{"target", asset}, {"method", method}};
        } else {
            // Outside a wild story a component method without a carrier is dropped, as its target
            // would lack the component.
            if (carriers.empty() && !wild_) return json::object();
            json target =
                carriers.empty() || Refusable(10) ? AnyObject() : json{{"ref", Pick(carriers)->path}};
            // Names the type the method was registered on, which may be a base of the component
            // the target really has.
            binding = {{"target", target}, {"component", b.type->name}, {"method", method}};
        }
        const std::vector<engine::ParameterInfo>& params = b.method->parameters;
        // Most bindings give the arguments the method takes; some give none (a one-parameter method
        // then takes the event's own value), some too few or too many.
        const int shape = in_.ConsumeIntegralInRange(0, 19);
        // In a story that is not wild, a method with parameters always gets its full list. In a
        // wild one, a draw of 18 gives arbitrary arguments and 19 gives none. A method without
        // parameters gets an argument only through the draw of 18.
        if ((shape < 18 || !wild_) && !params.empty()) {
            json args = json::array();
            for (const engine::ParameterInfo& p : params) {
                json a = Argument(p);
                // Replaced after it has been drawn, so this step takes the same input whether or
                // not the known shapes are avoided.
                if (AvoidKnown() && KnownBadArgument(p.kind, a)) a = 1;
                args.push_back(std::move(a));
            }
            // A single argument may be written alone or as a list of one, so both spellings reach
            // the loader.
            if (args.size() == 1 && in_.ConsumeBool())
                binding["argument"] = args[0];
            else
                binding["arguments"] = args;
        } else if (shape == 18 && wild_) {
            json args = json::array();
            // One to four arguments of arbitrary kinds, chosen without looking at the parameters;
            // even a method that takes none may get them.
            for (int i = in_.ConsumeIntegralInRange(1, 4); i > 0; --i)
                args.push_back(Argument(static_cast<engine::ParamKind>(
                    in_.ConsumeIntegralInRange(0, static_cast<int>(engine::ParamKind::Asset)))));
            binding["arguments"] = args;
        }
        return binding;
    }
    json Bindings(const std::string& raised_by) {
        json out = json::array();
        // Draws up to two bindings. Fewer may come out, since the empty ones are skipped.
        for (int i = in_.ConsumeIntegralInRange(0, 2); i > 0; --i) {
            json b = Binding(raised_by);
            if (!b.empty()) out.push_back(std::move(b));
        }
        return out;
    }

    // --- story components ---------------------------------------------------------------------
    json Condition() {
        // Only the type is always written. Each other field is left out in part of the draws, so
        // that the component's own default is played too, and fields are set whether or not the
        // chosen type has a use for them.
        json c = {{"$type", "NarrativeCondition"}, {"type", Enum(typeid(Yarnwick::NarrativeConditionType))}};
        if (Chance(4)) c["enabled"] = false;
        if (in_.ConsumeBool()) c["oper"] = Enum(typeid(Yarnwick::NarrativeConditionOperator));
        if (in_.ConsumeBool()) c["oper2"] = Enum(typeid(Yarnwick::NarrativeConditionOperator2));
        if (Chance(3)) c["target_type"] = Enum(typeid(Yarnwick::NarrativeConditionTargetType));
        if (in_.ConsumeBool()) c["target_id"] = Id();
        if (Chance(3)) c["other_target_id"] = Id();
        if (Chance(3)) c["value_object"] = Chance(2) ? AnEvent() : AnyObject();
        if (in_.ConsumeBool()) c["value_data"] = Definition();
        // With no custom conditions in this story the value is null, or in a wild story sometimes
        // a path that has no file.
        if (Chance(3)) c["value_custom"] = Asset("Conditions", conditions_);
        if (in_.ConsumeBool()) c["value_int"] = Int();
        if (Chance(3)) c["value_float"] = Float();
        if (Chance(3)) c["value_string"] = Id();
        return c;
    }

    // Works like Condition: the fields are drawn independently of the effect's type, so an effect
    // may lack the value it needs or carry one of the wrong sort.
    json Effect() {
        json e = {{"$type", "NarrativeEffect"}, {"type", Enum(typeid(Yarnwick::NarrativeEffectType))}};
        if (Chance(5)) e["enabled"] = false;
        if (in_.ConsumeBool()) e["target_id"] = Id();
        if (Chance(3)) e["oper"] = Enum(typeid(Yarnwick::NarrativeEffectOperator));
        switch (in_.ConsumeIntegralInRange(0, 3)) {
            case 0:
                e["value_object"] = AnEvent();
                break;
            case 1:
                e["value_object"] = AnyObject();
                break;
            case 2:
                // With no templates the field stays unset, just as in the default case. The test
                // is needed because the range below would otherwise end at -1.
                if (templates_ > 0)
                    e["value_object"] = {
                        {"template",
                         "Templates/" + std::to_string(in_.ConsumeIntegralInRange(0, templates_ - 1))}};
                break;
            default:
                break;
        }
        if (in_.ConsumeBool()) e["value_data"] = Definition();
        if (Chance(4)) e["value_audio"] = Asset("Sounds", 1);
        if (Chance(4)) e["value_custom"] = Asset("Effects", effects_);
        if (in_.ConsumeBool()) e["value_int"] = Int();
        // Half of the values are mostly short times, so that an effect which waits can end within
        // the frames played; the other half cover the whole range.
        if (in_.ConsumeBool()) e["value_float"] = Chance(2) ? Seconds() : Float();
        if (Chance(3)) e["value_string"] = Id();
        // Added whatever the effect's type is, so bindings also sit on effects of other types.
        if (Chance(2)) e["callfunc_evt"] = Bindings("effect.callfunc_evt");
        return e;
    }

    // The actor field is always present but may be null, which gives a line without a speaker. A
    // missing duration leaves the component's default in force.
    json Message() {
        json m = {{"$type", "DialogueMessage"}, {"actor", ActorAsset()}, {"text", Text()}};
        if (in_.ConsumeBool()) m["duration"] = Seconds();
        if (Chance(3)) m["pause"] = Seconds();
        if (Chance(5)) m["anim"] = Id();
        if (Chance(2)) m["onStart"] = Bindings("message.onStart");
        if (Chance(2)) m["onEnd"] = Bindings("message.onEnd");
        return m;
    }

    // A spawner of one of the templates, making one copy: a copy that spawns copies of itself then
    // adds one a frame. (More than one copy each would double them every frame.)
    json Spawner() {
        return {
            {"$type", "Spawner"},
            {"prefab",
             {{"template", "Templates/" + std::to_string(in_.ConsumeIntegralInRange(0, templates_ - 1))}}},
            {"count", 1},
            {"interval", Seconds()}};
    }

    json Choice() {
        json c = {{"$type", "DialogueChoice"}, {"text", Text()}};
        // May lead to any planned event, the one that holds this choice included, so dialogues can
        // loop. The script's frame limit is what bounds such a story.
        if (in_.ConsumeBool()) c["go_to"] = AnEvent();
        if (in_.ConsumeBool()) c["onSelect"] = Bindings("choice.onSelect");
        return c;
    }

    json Event() {
        // An event refers to its target and its actor separately, and the two need not have
        // anything to do with each other or with the trigger type.
        json e = {{"$type", "NarrativeEvent"}, {"trigger_type", Enum(typeid(Yarnwick::NarrativeEventType))}};
        if (Chance(3)) e["event_id"] = Id();
        // One draw in five names an event, two name any object, and two leave the target out.
        switch (in_.ConsumeIntegralInRange(0, 4)) {
            case 0:
                e["trigger_target"] = AnEvent();
                break;
            case 1:
            case 2:
                e["trigger_target"] = AnyObject();
                break;
            default:
                break;
        }
        if (Chance(3)) e["trigger_actor"] = ActorAsset();
        if (Chance(3)) e["trigger_value"] = Seconds();
        if (in_.ConsumeBool())
            e["trigger_limit"] = Chance(4) ? Int() : json(in_.ConsumeIntegralInRange(-1, 3));
        // When left out, as in half of the events, the component's own default decides.
        if (in_.ConsumeBool()) e["dialogue_type"] = Enum(typeid(Yarnwick::DialogueMessageType));
        if (Chance(3)) e["pause_gameplay"] = in_.ConsumeBool();
        if (Chance(4)) e["skipable"] = in_.ConsumeBool();
        if (Chance(6)) e["comment"] = Text();
        if (Chance(3)) e["onStart"] = Bindings("event.onStart");
        if (Chance(3)) e["onEnd"] = Bindings("event.onEnd");
        // Like the other switches of this kind, it is written only to turn the component off.
        if (Chance(8)) e["enabled"] = false;
        return e;
    }

    // --- the scene ----------------------------------------------------------------------------
    struct EventShape {
        int parent = -1;  // -1: under /Events; otherwise that group
        int conditions = 0, effects = 0;
        struct Line {
            bool message = false;
            int effects = 0, conditions = 0, choices = 0;
        };
        // One entry for each child object of the event, in order; an entry's position gives the
        // child's name, "L0", "L1" and so on.
        std::vector<Line> lines;
    };

    void Plan();
    json ActorObject(int index);
    json RegionObject(int index);
    json EventObject(int index, const std::string& name);
    json PropObject(int index);
    std::vector<BundleFile> Assets();
    std::string Script();

    // Records an object under the path it will have once Build writes it. It adds nothing to the
    // scene by itself, so every call here needs an object of the same path there.
    void Place(const std::string& path, std::vector<std::string> types, bool event = false) {
        Planned p{path, {}, event};
        // Names that the registry does not know are skipped silently; no binding then looks for
        // that component on the object.
        for (const std::string& t : types)
            if (const engine::TypeInfo* info = engine::Types::Find(t)) p.types.push_back(info);
        plan_.push_back(std::move(p));
    }

    // Not owned; each draw moves it forward.
    FuzzedDataProvider& in_;
    // Set for about one story in four. It unlocks the values that the loader refuses; while it is
    // false, Refusable is always false.
    bool wild_ = false;
    // Complete once Plan returns and not changed after that. The candidate lists hold pointers
    // into it, which an insertion could leave dangling.
    std::vector<Planned> plan_;
    // Each count sets both how many files Assets writes and the range that references are drawn
    // from, so the two agree.
    int actors_ = 0, quests_ = 0, conditions_ = 0, effects_ = 0, templates_ = 0, dialogues_ = 0;
    int managers_ = 1, actor_objects_ = 0, regions_ = 0, groups_ = 0, props_ = 0;
    bool loader_ = false, controls_ = false;
    std::vector<EventShape> events_;
    // The components drawn for each prop, by its number. They are kept so that PropObject writes
    // exactly what the plan says the prop carries.
    std::vector<std::vector<const engine::TypeInfo*>> prop_types_;
};

// Runs before anything is written, and in two steps: first the counts and the shape of every
// event, then the list of objects with their paths.
void StoryBuilder::Plan() {
    wild_ = Chance(4);
    actors_ = in_.ConsumeIntegralInRange(0, 4);
    quests_ = in_.ConsumeIntegralInRange(0, 3);
    conditions_ = in_.ConsumeIntegralInRange(0, 2);
    effects_ = in_.ConsumeIntegralInRange(0, 2);
    templates_ = in_.ConsumeIntegralInRange(0, 2);
    dialogues_ = in_.ConsumeIntegralInRange(0, 2);
    // One manager in most stories. One draw in twelve allows none or two, so that a missing and a
    // doubled manager are both played.
    managers_ = Chance(12) ? in_.ConsumeIntegralInRange(0, 2) : 1;
    loader_ = in_.ConsumeBool();
    controls_ = !Chance(4);
    actor_objects_ = in_.ConsumeIntegralInRange(0, 4);
    regions_ = in_.ConsumeIntegralInRange(0, 3);
    groups_ = in_.ConsumeIntegralInRange(0, 2);
    props_ = in_.ConsumeIntegralInRange(0, 3);
    events_.resize(in_.ConsumeIntegralInRange(0, 6));
    for (EventShape& e : events_) {
        // The group is drawn only if there is one: with none, the range would end at -1. The
        // second test is skipped then and takes no input.
        e.parent = groups_ > 0 && in_.ConsumeBool() ? in_.ConsumeIntegralInRange(0, groups_ - 1) : -1;
        e.conditions = Chance(2) ? in_.ConsumeIntegralInRange(0, 3) : 0;
        e.effects = Chance(2) ? in_.ConsumeIntegralInRange(0, 3) : 0;
        e.lines.resize(in_.ConsumeIntegralInRange(0, 4));
        for (EventShape::Line& l : e.lines) {
            // One line in four has no message; it may still hold effects, conditions or choices,
            // or nothing at all.
            l.message = !Chance(4);
            l.effects = Chance(2) ? in_.ConsumeIntegralInRange(0, 2) : 0;
            l.conditions = Chance(3) ? in_.ConsumeIntegralInRange(0, 2) : 0;
            l.choices = Chance(2) ? in_.ConsumeIntegralInRange(0, 3) : 0;
        }
    }

    std::vector<std::string> narrative;
    for (int i = 0; i < managers_; ++i)
        narrative.push_back("NarrativeManager");
    if (loader_) narrative.push_back("TheLoader");
    if (controls_) narrative.push_back("NarrativeControls");
    // The components are listed here and written in Build from the same counts and switches. A
    // component added to one of the two places must be added to the other.
    Place("/Narrative", narrative);
    for (int i = 0; i < actor_objects_; ++i)
        Place("/Actor" + std::to_string(i), {"Actor", "Mover", "Rigidbody", "CapsuleCollider"});
    for (int i = 0; i < regions_; ++i)
        Place("/Region" + std::to_string(i), {"Region", "BoxCollider"});
    Place("/Events", {});
    for (int g = 0; g < groups_; ++g)
        Place("/Group" + std::to_string(g), {"NarrativeGroup"});
    // Events are numbered through the whole story, not within their group: event 3 in group 1 is
    // "/Group1/E3", even if it is the only one there.
    for (std::size_t i = 0; i < events_.size(); ++i) {
        const EventShape& e = events_[i];
        const std::string path =
            (e.parent < 0 ? "/Events" : "/Group" + std::to_string(e.parent)) + "/E" + std::to_string(i);
        // Conditions and effects are listed for every event, and messages and choices for every
        // line, whatever the shape holds. A binding may therefore name a component that its target
        // does not have.
        Place(path, {"NarrativeEvent", "NarrativeCondition", "NarrativeEffect"}, true);
        for (std::size_t l = 0; l < e.lines.size(); ++l)
            Place(path + "/L" + std::to_string(l), {"DialogueMessage", "NarrativeEffect", "DialogueChoice"});
    }
    // Props carry components of any registered type, so that the methods of types added later are
    // bound too: mostly types that offer methods.
    const Catalogue& reg = Registry();
    for (int i = 0; i < props_; ++i) {
        std::vector<const engine::TypeInfo*> types;
        // Up to two components. A Transform that is skipped uses up its turn, so a prop may end
        // with fewer, and the same type may come up twice.
        for (int k = in_.ConsumeIntegralInRange(0, 2); k > 0 && !reg.components.empty(); --k) {
            const engine::TypeInfo* t = Pick(reg.components);
            if (t->name == "Transform" && !wild_) continue;  // every object has its own
            if (!Chance(3) && !reg.methods.empty()) {
                // Drawn from the methods, not the types, so a type with ten methods is ten times
                // as likely as a type with one.
                const engine::TypeInfo* with = Pick(reg.methods).type;
                // The method may belong to an asset, to the scene object or to a type that cannot
                // be created. The component drawn first is kept then.
                if (with->create_component) t = with;
            }
            types.push_back(t);
        }
        prop_types_.push_back(types);
        Planned p{"/Prop" + std::to_string(i), types, false};
        plan_.push_back(std::move(p));
    }
}

json StoryBuilder::ActorObject(int index) {
    json components = json::array();
    json actor = {{"$type", "Actor"}, {"data", ActorAsset()}};
    // When written, two values in three are small whole distances from 0 to 4; the rest may be
    // negative or huge.
    if (in_.ConsumeBool())
        actor["trigger_range"] = Chance(3) ? json(Float()) : json(in_.ConsumeIntegralInRange(0, 4));
    if (Chance(4)) actor["auto_interact_enabled"] = false;
    if (Chance(6)) actor["enabled"] = false;
    components.push_back(actor);
    // Walking through the regions: a mover on a kinematic body with a shape.
    if (in_.ConsumeBool()) {
        json waypoints = json::array();
        // One to three points, each a region's centre or an arbitrary place. Regions stand 3 apart
        // on x, so region 2 is aimed at with x = 6; this factor must match the positions in
        // RegionObject.
        for (int w = in_.ConsumeIntegralInRange(1, 3); w > 0; --w)
            waypoints.push_back(regions_ > 0 && in_.ConsumeBool()
                                    ? json::array({3.0 * in_.ConsumeIntegralInRange(0, regions_ - 1), 0, 0})
                                    : Vec3());
        components.push_back({{"$type", "Mover"},
                              {"waypoints", waypoints},
                              {"speed", Chance(4) ? json(Float()) : json(in_.ConsumeIntegralInRange(1, 12))},
                              {"loop", in_.ConsumeBool()}});
    }
    // Three actors in four get a body, and four of five such bodies are kinematic. It is drawn
    // apart from the mover and the collider, so each may occur without the others.
    if (!Chance(4)) components.push_back({{"$type", "Rigidbody"}, {"is_kinematic", !Chance(5)}});
    switch (in_.ConsumeIntegralInRange(0, 3)) {
        case 0:
            break;
        case 1:
            components.push_back({{"$type", "BoxCollider"}, {"size", {0.5, 1, 0.5}}});
            break;
        case 2:
            // An actor with two-dimensional parts may have three-dimensional ones as well, since
            // the body above was drawn before.
            components.push_back({{"$type", "BoxCollider2D"}});
            components.push_back({{"$type", "Rigidbody2D"}});
            break;
        default:
            components.push_back({{"$type", "CapsuleCollider"}, {"radius", 0.3}, {"height", 1.8}});
            break;
    }
    // Actors start 1 apart from x = -2, so actor 2 begins at x = 0, where region 0 stands; an
    // actor can thus be in a region from the first frame.
    return {{"name", "Actor" + std::to_string(index)},
            {"position", json::array({-2.0 + index, 0, in_.ConsumeIntegralInRange(-1, 1)})},
            {"components", components}};
}

// The id comes from the same table as the region ids of quests and the targets of conditions, so
// they often meet.
json StoryBuilder::RegionObject(int index) {
    json region = {{"$type", "Region"}, {"region_id", Id()}};
    if (Chance(3)) region["player_only"] = in_.ConsumeBool();
    if (Chance(2)) region["trigger_event"] = AnEvent();
    json components = json::array({region});
    switch (in_.ConsumeIntegralInRange(0, 4)) {
        case 0:
            break;  // no volume: an empty box
        case 1:
            components.push_back({{"$type", "BoxCollider2D"}, {"is_trigger", true}, {"size", {2, 2}}});
            break;
        case 2:
            // The size may be zero or negative along any axis.
            components.push_back({{"$type", "BoxCollider"}, {"is_trigger", true}, {"size", Vec3()}});
            break;
        default:
            // Two units wide with positions 3 apart, so these ordinary boxes do not overlap and an
            // actor can stand between them.
            components.push_back({{"$type", "BoxCollider"}, {"is_trigger", true}, {"size", {2, 2, 2}}});
            break;
    }
    return {{"name", "Region" + std::to_string(index)},
            {"position", json::array({3.0 * index, 0, 0})},
            {"components", components}};
}

// The index must be that of an event planned earlier, and the name must be the last part of its
// planned path. The event comes first among the components, then its conditions and effects; each
// line becomes a child object.
json StoryBuilder::EventObject(int index, const std::string& name) {
    const EventShape& shape = events_[static_cast<std::size_t>(index)];
    json components = json::array({Event()});
    for (int i = 0; i < shape.conditions; ++i)
        components.push_back(Condition());
    for (int i = 0; i < shape.effects; ++i)
        components.push_back(Effect());
    json children = json::array();
    for (std::size_t l = 0; l < shape.lines.size(); ++l) {
        const EventShape::Line& line = shape.lines[l];
        // Conditions and effects come before the message and the choices. A line whose shape is
        // empty gives a child without components.
        json lc = json::array();
        for (int i = 0; i < line.conditions; ++i)
            lc.push_back(Condition());
        for (int i = 0; i < line.effects; ++i)
            lc.push_back(Effect());
        if (line.message) lc.push_back(Message());
        for (int i = 0; i < line.choices; ++i)
            lc.push_back(Choice());
        json child = {{"name", "L" + std::to_string(l)}, {"components", lc}};
        // One line in ten starts inactive, and below one event in twelve, which puts its lines out
        // of play with it.
        if (Chance(10)) child["active"] = false;
        children.push_back(child);
    }
    json o = {{"name", name}, {"components", components}, {"children", children}};
    if (Chance(12)) o["active"] = false;
    return o;
}

json StoryBuilder::PropObject(int index) {
    json components = json::array();
    // Nothing but the type is written, so each component starts with its defaults and is changed
    // only by what bindings do to it.
    for (const engine::TypeInfo* t : prop_types_[static_cast<std::size_t>(index)])
        components.push_back({{"$type", t->name}});
    json o = {{"name", "Prop" + std::to_string(index)}, {"components", components}};
    if (in_.ConsumeBool()) o["tag"] = Id();
    if (Chance(4)) o["active"] = false;
    return o;
}

std::vector<BundleFile> StoryBuilder::Assets() {
    std::vector<BundleFile> files;
    auto add = [&](const std::string& path, const json& j) {
        files.push_back({"Resources/" + path + ".json", Dump(j) + "\n"});
    };
    for (int i = 0; i < actors_; ++i) {
        json a = {{"$type", "ActorData"}, {"actor_id", Id()}, {"title", Text()}};
        // The first actor is most often the player.
        if (i == 0 ? !Chance(4) : Chance(4)) a["is_player"] = true;
        if (Chance(3)) a["show_bubble"] = in_.ConsumeBool();
        if (dialogues_ > 0 && Chance(3))
            a["load_dialogue"] = {
                {"template", "Dialogues/" + std::to_string(in_.ConsumeIntegralInRange(0, dialogues_ - 1))}};
        add("Actors/" + std::to_string(i), a);
    }
    for (int i = 0; i < quests_; ++i) {
        json q = {
            {"$type", Chance(2) ? "QuestAutoData" : "QuestData"}, {"quest_id", Id()}, {"title", Text()}};
        if (Chance(3)) q["desc"] = Text();
        if (Chance(3)) q["sort_order"] = Int();
        if (q["$type"] == "QuestAutoData") {
            if (in_.ConsumeBool()) q["region_start"] = Id();
            if (in_.ConsumeBool()) q["region_end"] = Id();
        }
        add("Quests/" + std::to_string(i), q);
    }
    for (int i = 0; i < conditions_; ++i) {
        json c = in_.ConsumeBool() ? json{{"$type", "CustomCondition"}}
                                   : json{{"$type", "PlayTimeCondition"}, {"seconds", Seconds()}};
        if (Chance(4)) c["inited"] = in_.ConsumeBool();
        add("Conditions/" + std::to_string(i), c);
    }
    for (int i = 0; i < effects_; ++i)
        add("Effects/" + std::to_string(i), in_.ConsumeBool()
                                                ? json{{"$type", "CustomEffect"}}
                                                : json{{"$type", "NoteEffect"}, {"text", Text()}});
    add("Sounds/0", {{"$type", "AudioClip"}, {"file", Id()}});
    // Templates that effects spawn: an actor, an event that plays at once, a spawner of a template
    // (perhaps its own), or a plain object.
    for (int i = 0; i < templates_; ++i) {
        json root = {{"name", "T" + std::to_string(i)}};
        switch (in_.ConsumeIntegralInRange(0, 3)) {
            case 0:
                root["components"] = json::array({{{"$type", "Actor"}, {"data", ActorAsset()}}});
                break;
            case 1:
                root["components"] =
                    json::array({{{"$type", "NarrativeEvent"},
                                  {"trigger_type", Enum(typeid(Yarnwick::NarrativeEventType))}}});
                root["children"] = json::array({{{"name", "Say"},
                                                 {"components", json::array({{{"$type", "DialogueMessage"},
                                                                              {"text", Text()},
                                                                              {"duration", Seconds()}}})}}});
                break;
            case 2:
                root["components"] = json::array({Spawner()});
                break;
            default:
                if (Chance(2))
                    root["components"] = json::array({{{"$type", "Lifetime"}, {"seconds", Seconds()}}});
                break;
        }
        add("Templates/" + std::to_string(i), {{"template", root}});
    }
    // Dialogue templates that actors copy on creation: events hooked to an actor definition (perhaps
    // the very one that copies them, perhaps holding another actor).
    for (int i = 0; i < dialogues_; ++i) {
        json ev = {{"$type", "NarrativeEvent"},
                   {"trigger_type", Enum(typeid(Yarnwick::NarrativeEventType))},
                   {"trigger_actor", ActorAsset()}};
        json root = {{"name", "D" + std::to_string(i)},
                     {"components", json::array({ev})},
                     {"children", json::array({{{"name", "Say"},
                                                {"components", json::array({{{"$type", "DialogueMessage"},
                                                                             {"actor", ActorAsset()},
                                                                             {"text", Text()},
                                                                             {"duration", Seconds()}}})}}})}};
        // Either an actor of its own or a spawner (perhaps of a template holding the actor that copies
        // this dialogue), never both: a copy then leads to one spawner at most, so the copies grow
        // with the frames played, not as a power of them.
        if (templates_ > 0 && Chance(4))
            root["components"].push_back(Spawner());
        else if (Chance(3))
            root["children"].push_back(
                {{"name", "Who"},
                 {"components", json::array({{{"$type", "Actor"}, {"data", ActorAsset()}}})}});
        add("Dialogues/" + std::to_string(i), {{"template", root}});
    }
    return files;
}

// Writes the scripted input as text with one command to a line. The frames asked for are counted
// along the way, which keeps one input from running for long.
std::string StoryBuilder::Script() {
    // Repeats raise the odds: Space is three draws in seven.
    static const std::vector<std::string> keys = {"Space", "Space", "Space", "J", "Backspace", "Return", "E"};
    std::string out;
    long frames = 0;
    // The limit is tested before each command, so the last may pass it: 239 frames plus 30 gives
    // 269, and the closing 20 make 289 at most.
    for (int n = in_.ConsumeIntegralInRange(0, 48); n > 0 && frames < 240; --n) {
        switch (in_.ConsumeIntegralInRange(0, 11)) {
            case 0:
            case 1:
            case 2: {
                const int k = in_.ConsumeIntegralInRange(1, 30);
                frames += k;
                out += "steps " + std::to_string(k) + "\n";
                break;
            }
            case 3: {
                // Includes a frame in which no time passes and one of three seconds, in which a
                // short line would run out at once.
                static const std::vector<std::string> lengths = {"0", "0.5", "1", "3", "0.001"};
                ++frames;
                out += "step " + Pick(lengths) + "\n";
                break;
            }
            case 4:
            case 5:
                out += "tap " + Pick(keys) + "\n";
                break;
            case 6:
                out += "click " + std::to_string(in_.ConsumeIntegralInRange(0, 1)) + "\n";
                break;
            case 7:
            case 8:
                // Mostly -1 to 3, which reaches just outside the up to three choices drawn for a
                // line. One draw in six is any int.
                out += "choose " +
                       std::to_string(Chance(6) ? in_.ConsumeIntegral<int>()
                                                : in_.ConsumeIntegralInRange(-1, 3)) +
                       "\n";
                break;
            case 9:
                out += "stop\n";
                break;
            default:
                // Without actors the command writes nothing, but its turn is still used up.
                if (actor_objects_ > 0) {
                    // Into a region (they lie 3 apart on x) or somewhere else.
                    const int who = in_.ConsumeIntegralInRange(0, actor_objects_ - 1);
                    // Gives x from -3 to 9 in steps of 3. At most three regions stand at 0, 3 and
                    // 6, so both ends lie outside them all.
                    const int where = in_.ConsumeIntegralInRange(-1, 3);
                    out += "move /Actor" + std::to_string(who) + " " + std::to_string(3 * where) + " 0 " +
                           std::to_string(in_.ConsumeIntegralInRange(0, 1)) + "\n";
                }
                break;
        }
    }
    // Whatever the input says, the story runs for a while after its script.
    return out + "steps 20\n";
}

// The order of the steps matters: Plan before everything else, then the objects, the assets and
// the script. Each takes its input from where the one before stopped.
std::vector<BundleFile> StoryBuilder::Build() {
    Plan();
    json objects = json::array();
    json narrative = json::array();
    for (int i = 0; i < managers_; ++i)
        narrative.push_back({{"$type", "NarrativeManager"}});
    if (loader_) narrative.push_back({{"$type", "TheLoader"}});
    if (controls_) {
        json c = {{"$type", "NarrativeControls"}};
        // May be any registered key, including one the script never presses; the story then goes
        // on without talk presses.
        if (Chance(4)) c["talk_key"] = Enum(typeid(engine::Key));
        if (Chance(6)) c["keyboard_controls"] = false;
        if (Chance(6)) c["mouse_controls"] = false;
        narrative.push_back(c);
    }
    objects.push_back({{"name", "Narrative"}, {"components", narrative}});
    for (int i = 0; i < actor_objects_; ++i)
        objects.push_back(ActorObject(i));
    for (int i = 0; i < regions_; ++i)
        objects.push_back(RegionObject(i));
    json loose = json::array();
    // Each group starts as an empty array, so a group without events is written with an empty list
    // of children and not with null.
    std::vector<json> groups(static_cast<std::size_t>(groups_), json::array());
    // Events are decoded in order of their number and sorted into their parents afterwards, so the
    // parent does not affect which input an event gets.
    for (std::size_t i = 0; i < events_.size(); ++i) {
        json e = EventObject(static_cast<int>(i), "E" + std::to_string(i));
        if (events_[i].parent < 0)
            loose.push_back(e);
        else
            groups[static_cast<std::size_t>(events_[i].parent)].push_back(e);
    }
    objects.push_back({{"name", "Events"}, {"children", loose}});
    for (int g = 0; g < groups_; ++g) {
        json group = {{"$type", "NarrativeGroup"}};
        if (!AvoidKnown() && Chance(4)) group["priority"] = Int();
        json components = json::array({group});
        // Half of the groups get one or two conditions. The plan does not list these, so no
        // binding looks for a condition on a group.
        for (int c = Chance(2) ? in_.ConsumeIntegralInRange(1, 2) : 0; c > 0; --c)
            components.push_back(Condition());
        objects.push_back({{"name", "Group" + std::to_string(g)},
                           {"components", components},
                           {"children", groups[static_cast<std::size_t>(g)]}});
    }
    for (int i = 0; i < props_; ++i)
        objects.push_back(PropObject(i));

    std::vector<BundleFile> files;
    files.push_back({"build.json", json{{"scenes", {story_test::kSceneName}}}.dump() + "\n"});
    // Goes through Dump because the objects hold random text. The build file above has only fixed
    // text and can be dumped directly.
    files.push_back({std::string("Scenes/") + story_test::kSceneName + ".json",
                     Dump(json{{"scene", story_test::kSceneName}, {"objects", objects}}) + "\n"});
    for (BundleFile& f : Assets())
        files.push_back(std::move(f));
    // The script travels in the same list as the content, under a path without an ending.
    files.push_back({"play", Script()});
    return files;
}

// For tuning the decoder: a story that the loader refuses plays nothing, so most of them should load.
void CountOutcome(const story_test::PlayReport& report) {
    // Kept for the whole process and added to on every run.
    static long runs = 0, loaded = 0, frames = 0;
    // Must be declared before the exit handler is registered below. Cleanup at exit runs in
    // reverse order, so the handler prints first and the map is destroyed after it; the other way
    // round it would read a dead map.
    static std::map<std::string, long> refusals;
    // Its initializer runs on the first call alone, so the handler is registered once however many
    // stories are counted.
    static const bool registered = [] {
        std::atexit([] {
            std::fprintf(stderr, "stories: %ld, loaded %ld, frames %ld\n", runs, loaded, frames);
            std::vector<std::pair<long, std::string>> top;
            for (const auto& [why, n] : refusals)
                top.push_back({n, why});
            // Sorting through reverse iterators puts the highest counts first.
            std::sort(top.rbegin(), top.rend());
            for (std::size_t i = 0; i < top.size() && i < 25; ++i)
                std::fprintf(stderr, "%8ld  %s\n", top[i].first, top[i].second.c_str());
        });
        return true;
    }();
    (void)registered;
    ++runs;
    // Added before the test, so frames of a story reported as not loaded would count too.
    frames += report.frames;
    if (report.loaded) {
        ++loaded;
        return;
    }
    // The message without the place, which differs from story to story.
    std::string why = report.refusal;
    // Keeps what follows the last ": ", so "a: b: reason" becomes "reason". A message without that
    // mark is kept whole.
    if (const std::size_t at = why.rfind(": "); at != std::string::npos) why = why.substr(at + 2);
    // The cut at 90 bytes also counts together long messages that differ only towards their end.
    ++refusals[why.substr(0, 90)];
}

}  // namespace

// Runs once before the first input. The registrations belong here because the catalogue and the
// lists of enumeration values are read from the registry while a story is built.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    demo::RegisterDemoTypes();
    Yarnwick::RegisterNarrativeTypes();
    story::RegisterStoryExtensions();
    engine::Log::SetFallback(nullptr);  // the story's own log lines are not what is checked
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One folder for the whole process, handed to every story in turn.
    static const std::filesystem::path folder = fuzz_support::ProcessFolder("yw-story-fuzz");
    FuzzedDataProvider in(data, size);
    // The builder is gone at the end of this line; the files own their text, so nothing refers
    // back to it.
    const std::vector<BundleFile> files = StoryBuilder(in).Build();
    // Printing does not replace playing: the story still runs afterwards, so an input that crashes
    // shows its bundle first if the output is flushed.
    if (EnvFlag("YW_STORY_FUZZ_PRINT"))
        for (const BundleFile& f : files)
            std::printf("== %s\n%s", f.path.c_str(), f.text.c_str());
    const story_test::PlayReport report = story_test::Play(files, folder);
    // The report is used for nothing else: a refused story counts as a normal run, and a fault
    // shows itself only by stopping the process.
    if (EnvFlag("YW_STORY_FUZZ_STATS")) CountOutcome(report);
    return 0;
}
