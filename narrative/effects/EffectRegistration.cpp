/*
 * Describes effects to the content system: the names of their enumerations, the custom asset base
 * and the fields a content file may set. Most fields are bound straight to a member.
 * `value_object` gets a descriptor built by hand, because one authored key feeds two members; its
 * read and copy functions handle both of them together.
 */
#include "narrative/effects/EffectRegistration.h"

#include <nlohmann/json.hpp>

#include "engine/scene/Reflect.h"
#include "narrative/effects/CustomEffect.h"
#include "narrative/effects/NarrativeEffect.h"

namespace Yarnwick {

namespace {

// `value_object` is an object of the scene ({"ref": ...}) or, for Spawn, a template
// ({"template": ...}); the template goes to `value_template`, so that no other type can act on it.
engine::FieldInfo ValueObjectField() {
    // The read and copy functions receive untyped pointers, so each casts to the effect before it
    // touches a member.
    engine::FieldInfo f;
    f.name = "value_object";
    f.type_name = "object or template";
    f.read = [](void* object, const nlohmann::json& j, engine::ReadContext& ctx) -> engine::Status {
        auto& effect = *engine::reflect::Cast<NarrativeEffect>(object);
        // Both members are cleared before the form is examined, so at most one is set afterwards.
        // Reading {"template": ...} into an effect that held a scene object leaves that object
        // null, and input of an unknown form leaves both null.
        effect.value_object = nullptr;
        effect.value_template = nullptr;
        // The size test demands a single key: an object with both "ref" and "template" has size 2,
        // matches neither branch and ends in the error below.
        if (j.is_object() && j.size() == 1 && j.contains("template"))
            return engine::reflect::Read(effect.value_template, j, ctx);
        // Null is valid input and takes the same path as a scene reference.
        if (j.is_null() || (j.is_object() && j.size() == 1 && j.contains("ref")))
            return engine::reflect::Read(effect.value_object, j, ctx);
        return ctx.Fail(
            "expected {\"ref\": \"/Path/To/Object\"}, {\"template\": \"Folder/name\"} or null, got " +
            j.dump());
    };
    // The object reference is copied through the copy context, while the template is a plain
    // pointer, so the source and its copy share one template. Leaving out either member would lose
    // that form of the field in copied effects.
    f.copy = [](void* target, const void* source, engine::CopyContext& ctx) {
        auto& to = *engine::reflect::Cast<NarrativeEffect>(target);
        const auto& from = *engine::reflect::Cast<NarrativeEffect>(source);
        engine::reflect::Copy(to.value_object, from.value_object, ctx);
        to.value_template = from.value_template;
    };
    f.default_json = [] { return nlohmann::json(nullptr); };
    return f;
}

}  // namespace

void RegisterEffectTypes() {
    using T = NarrativeEffectType;
    // Content refers to types by these names, so renaming one breaks the files that use it. A new
    // type needs an entry here and, if it acts in Trigger(), one in the action table of
    // NarrativeEffect.cpp; None and Wait are named here but have no action there.
    engine::RegisterEnum<NarrativeEffectType>("NarrativeEffectType", {{"None", T::None},
                                                                      {"Move", T::Move},
                                                                      {"Show", T::Show},
                                                                      {"Hide", T::Hide},
                                                                      {"Spawn", T::Spawn},
                                                                      {"Destroy", T::Destroy},
                                                                      {"StartEvent", T::StartEvent},
                                                                      {"StartEventIfMet", T::StartEventIfMet},
                                                                      {"ActorRelation", T::ActorRelation},
                                                                      {"StartQuest", T::StartQuest},
                                                                      {"CancelQuest", T::CancelQuest},
                                                                      {"CompleteQuest", T::CompleteQuest},
                                                                      {"FailQuest", T::FailQuest},
                                                                      {"QuestProgress", T::QuestProgress},
                                                                      {"PlaySFX", T::PlaySFX},
                                                                      {"PlayMusic", T::PlayMusic},
                                                                      {"StopMusic", T::StopMusic},
                                                                      {"RollRandomValue", T::RollRandomValue},
                                                                      {"CustomInt", T::CustomInt},
                                                                      {"CustomFloat", T::CustomFloat},
                                                                      {"CustomString", T::CustomString},
                                                                      {"Wait", T::Wait},
                                                                      {"CustomEffect", T::CustomEffect},
                                                                      {"CallFunction", T::CallFunction}});
    engine::RegisterEnum<NarrativeEffectOperator>(
        "NarrativeEffectOperator",
        {{"Add", NarrativeEffectOperator::Add}, {"Set", NarrativeEffectOperator::Set}});

    // `inited` is run-time state, not authored.
    engine::RegisterAsset<CustomEffect>("CustomEffect");

    // The builder is kept in a variable because the hand-built field has to go in between two runs
    // of Field() calls.
    auto effect = engine::RegisterComponent<NarrativeEffect>("NarrativeEffect");
    effect.Field("type", &NarrativeEffect::type)
        .Field("target_id", &NarrativeEffect::target_id)
        .Field("oper", &NarrativeEffect::oper);
    // Appended straight to the field list at this point, `value_object` comes fourth, after `oper`
    // and before `value_data`, which matches the authored order of the class. `value_template`
    // gets no field of its own, as it is set only through this one.
    effect.info().fields.push_back(ValueObjectField());
    effect.Field("value_data", &NarrativeEffect::value_data)
        .Field("value_audio", &NarrativeEffect::value_audio)
        .Field("value_custom", &NarrativeEffect::value_custom)
        .Field("value_int", &NarrativeEffect::value_int)
        .Field("value_float", &NarrativeEffect::value_float)
        .Field("value_string", &NarrativeEffect::value_string)
        .Field("callfunc_evt", &NarrativeEffect::callfunc_evt);
}

}  // namespace Yarnwick
