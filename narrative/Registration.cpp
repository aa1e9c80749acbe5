/*
 * Ties the story's C++ types to the names content files use, so that scenes and definitions can
 * create them, set their fields and bind events to their methods. RegisterNarrativeTypes brings in
 * the engine's types first, then registers the story's own enums, assets, components and one
 * utility, leaving conditions and effects to functions of their own. An entry pairs a string with
 * a member pointer: the compiler checks the pointer but not the string, so a changed string breaks
 * content without a build error. Run it before reading content that names these types.
 */
#include "narrative/Registration.h"

#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioTypes.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Runtime.h"
#include "engine/ui/UiTypes.h"
#include "narrative/audio/TheAudio.h"
#include "narrative/conditions/NarrativeCondition.h"
#include "narrative/definitions/ActorData.h"
#include "narrative/definitions/QuestAutoData.h"
#include "narrative/dialogue/DialogueChoice.h"
#include "narrative/dialogue/DialogueMessage.h"
#include "narrative/effects/EffectRegistration.h"
#include "narrative/flow/NarrativeEvent.h"
#include "narrative/flow/NarrativeGroup.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/ui/ChatBubbleFX.h"
#include "narrative/ui/DialogueChoiceButton.h"
#include "narrative/ui/DialoguePanel.h"
#include "narrative/ui/NarrativeControls.h"
#include "narrative/ui/QuestPanel.h"
#include "narrative/ui/QuestPanelFilter.h"
#include "narrative/ui/QuestPanelLine.h"
#include "narrative/ui/TheLoader.h"
#include "narrative/ui/TheUI.h"
#include "narrative/ui/UIPanel.h"
#include "narrative/world/Actor.h"
#include "narrative/world/Region.h"
#include "narrative/world/SceneNav.h"

namespace Yarnwick {

// A member without an entry stays out of content's reach, so a new authored field needs a line
// here besides its declaration. Where a type extends another registered one, the base is the
// second template argument and its entry comes earlier in the function.
void RegisterNarrativeTypes() {
    using engine::RegisterAsset;
    using engine::RegisterComponent;
    using engine::RegisterEnum;
    // RegisterGameTypes makes this call too, and those for the render and UI types, so a program
    // that runs both functions reaches them twice.
    engine::RegisterEngineTypes();
    // Definitions name sprites and clips and the panels are UI, so an actor or quest read on its own
    // (before any scene was built) must know those types as well.
    engine::RegisterRenderTypes();
    engine::RegisterUiTypes();
    engine::RegisterAudioTypes();
    engine::RegisterAnimationTypes();
    // The three volumes are data that content can author; RefreshVolume is there so that an event
    // can call it after they change.
    RegisterComponent<TheAudio>("TheAudio")
        .Field("master_volume", &TheAudio::master_volume)
        .Field("sfx_volume", &TheAudio::sfx_volume)
        .Field("music_volume", &TheAudio::music_volume)
        .Method("RefreshVolume", &TheAudio::RefreshVolume);

    // Content spells a trigger by these strings, so an enumerator added to NarrativeEventType
    // can't be named in content until it has a pair here. The order of the pairs carries no
    // meaning, since each one names its value.
    RegisterEnum<NarrativeEventType>("NarrativeEventType",
                                     {{"Manual", NarrativeEventType::Manual},
                                      {"AutoTrigger", NarrativeEventType::AutoTrigger},
                                      {"InteractActor", NarrativeEventType::InteractActor},
                                      {"NearActor", NarrativeEventType::NearActor},
                                      {"AtStart", NarrativeEventType::AtStart},
                                      {"Interval", NarrativeEventType::Interval},
                                      {"EnterRegion", NarrativeEventType::EnterRegion},
                                      {"LeaveRegion", NarrativeEventType::LeaveRegion},
                                      {"AfterEvent", NarrativeEventType::AfterEvent}});
    RegisterEnum<DialogueMessageType>(
        "DialogueMessageType",
        {{"DialoguePanel", DialogueMessageType::DialoguePanel}, {"InGame", DialogueMessageType::InGame}});
    // "None" is a value like the others and has its own string, so content can write it explicitly
    // instead of leaving the field out.
    RegisterEnum<QuestFilter>("QuestFilter", {{"None", QuestFilter::None},
                                              {"Active", QuestFilter::Active},
                                              {"Completed", QuestFilter::Completed},
                                              {"Failed", QuestFilter::Failed}});

    // Registered as an asset, not a component: a definition exists on its own, and scene actors
    // refer to it through Actor::data. Several actors can therefore share one definition, and a
    // change to it shows in all of them.
    RegisterAsset<ActorData>("ActorData")
        .Field("actor_id", &ActorData::actor_id)
        .Field("is_player", &ActorData::is_player)
        .Field("title", &ActorData::title)
        .Field("show_bubble", &ActorData::show_bubble)
        .Field("bubble_offset", &ActorData::bubble_offset)
        .Field("bubble_size", &ActorData::bubble_size)
        .Field("portrait", &ActorData::portrait)
        .Field("animation", &ActorData::animation)
        .Field("load_dialogue", &ActorData::load_dialogue);
    // The methods let an event binding act on the quest asset directly. "Start" here is an
    // operation on the quest, not the first-frame hook that components have under the same name.
    RegisterAsset<QuestData>("QuestData")
        .Field("quest_id", &QuestData::quest_id)
        .Field("title", &QuestData::title)
        .Field("desc", &QuestData::desc)
        .Field("sort_order", &QuestData::sort_order)
        .Field("icon", &QuestData::icon)
        .Method("Start", &QuestData::Start)
        .Method("Complete", &QuestData::Complete)
        .Method("Fail", &QuestData::Fail)
        .Method("Cancel", &QuestData::Cancel)
        .Method("AddQuestProgress", &QuestData::AddQuestProgress)
        .Method("SetQuestProgress", &QuestData::SetQuestProgress);
    // Names QuestData as its base, so only the two region fields that it adds are listed here.
    RegisterAsset<QuestAutoData, QuestData>("QuestAutoData")
        .Field("region_start", &QuestAutoData::region_start)
        .Field("region_end", &QuestAutoData::region_end);

    // Much of this list is the manager's side of calls that content can also make elsewhere:
    // StartQuest, CompleteQuest, FailQuest and CancelQuest stand beside the QuestData methods
    // Start, Complete, Fail and Cancel. Renaming a string on one side leaves bindings to the other
    // working, so check both when changing quest calls.
    RegisterComponent<NarrativeManager>("NarrativeManager")
        .Field("use_custom_audio", &NarrativeManager::use_custom_audio)
        .Method("AddToTriggerList", &NarrativeManager::AddToTriggerList)
        .Method("ClearGroup", &NarrativeManager::ClearGroup)
        .Method("StartEvent", &NarrativeManager::StartEvent)
        .Method("StopEvent", &NarrativeManager::StopEvent)
        .Method("StopEventLine", &NarrativeManager::StopEventLine)
        .Method("StopDialogue", &NarrativeManager::StopDialogue)
        .Method("SelectChoice", &NarrativeManager::SelectChoice)
        .Method("StartQuest", &NarrativeManager::StartQuest)
        .Method("CompleteQuest", &NarrativeManager::CompleteQuest)
        .Method("FailQuest", &NarrativeManager::FailQuest)
        .Method("CancelQuest", &NarrativeManager::CancelQuest)
        .Method("AddQuestProgress", &NarrativeManager::AddQuestProgress)
        .Method("SetQuestProgress", &NarrativeManager::SetQuestProgress)
        .Method("PlaySFX", &NarrativeManager::PlaySFX)
        .Method("PlayMusic", &NarrativeManager::PlayMusic)
        .Method("StopMusic", &NarrativeManager::StopMusic)
        .Method("RollRandomValue", &NarrativeManager::RollRandomValue)
        .Method("RefreshData", &NarrativeManager::RefreshData);
    // Trigger is overloaded, and a bare &NarrativeEvent::Trigger would not tell the compiler which
    // overload is meant; each static_cast picks one. Both go under the same string, one for
    // bindings without an argument and one for those that pass an Actor. ResetAll is registered as
    // static because it belongs to no single event and needs no target object.
    RegisterComponent<NarrativeEvent>("NarrativeEvent")
        .Field("event_id", &NarrativeEvent::event_id)
        .Field("trigger_type", &NarrativeEvent::trigger_type)
        .Field("trigger_target", &NarrativeEvent::trigger_target)
        .Field("trigger_actor", &NarrativeEvent::trigger_actor)
        .Field("trigger_value", &NarrativeEvent::trigger_value)
        .Field("trigger_limit", &NarrativeEvent::trigger_limit)
        .Field("dialogue_type", &NarrativeEvent::dialogue_type)
        .Field("pause_gameplay", &NarrativeEvent::pause_gameplay)
        .Field("skipable", &NarrativeEvent::skipable)
        .Field("comment", &NarrativeEvent::comment)
        .Field("onStart", &NarrativeEvent::onStart)
        .Field("onEnd", &NarrativeEvent::onEnd)
        .Method("Trigger", static_cast<void (NarrativeEvent::*)()>(&NarrativeEvent::Trigger))
        .Method("Trigger", static_cast<void (NarrativeEvent::*)(Actor*)>(&NarrativeEvent::Trigger))
        .Method("TriggerIfConditionsMet", &NarrativeEvent::TriggerIfConditionsMet)
        .Method("TriggerImmediately", &NarrativeEvent::TriggerImmediately)
        .StaticMethod("ResetAll", &NarrativeEvent::ResetAll);
    // The priority is the object's place among its siblings; an authored one is read and overwritten.
    RegisterComponent<NarrativeGroup>("NarrativeGroup").Field("priority", &NarrativeGroup::priority);
    // Conditions and effects register through their own functions, so a new kind of either belongs
    // there and not in this list.
    RegisterConditionTypes();
    RegisterEffectTypes();
    // The onStart and onEnd fields belong to this one message; NarrativeEvent has fields of the
    // same names for the event as a whole, so a binding must sit on the right object.
    RegisterComponent<DialogueMessage>("DialogueMessage")
        .Field("actor", &DialogueMessage::actor)
        .Field("text", &DialogueMessage::text)
        .Field("anim", &DialogueMessage::anim)
        .Field("audio_clip", &DialogueMessage::audio_clip)
        .Field("duration", &DialogueMessage::duration)
        .Field("pause", &DialogueMessage::pause)
        .Field("onStart", &DialogueMessage::onStart)
        .Field("onEnd", &DialogueMessage::onEnd);
    // What a choice leads to is authored in two ways side by side: go_to as a field of its own,
    // and onSelect for whatever else content binds.
    RegisterComponent<DialogueChoice>("DialogueChoice")
        .Field("text", &DialogueChoice::text)
        .Field("go_to", &DialogueChoice::go_to)
        .Field("onSelect", &DialogueChoice::onSelect);
    // The entry lists only authored settings. events_list and in_range are left out because they
    // are run-time state: the list, for one, is set on the first frame. Interact takes the actor
    // who interacts, so a binding to it has to supply one.
    RegisterComponent<Actor>("Actor")
        .Field("data", &Actor::data)
        .Field("trigger_range", &Actor::trigger_range)
        .Field("auto_interact_enabled", &Actor::auto_interact_enabled)
        .Method("Interact", &Actor::Interact)
        .Method("OnClick", &Actor::OnClick);
    // Settings only: no method is registered, so content can choose keys and switch control
    // schemes but can't bind an event to this component through this entry.
    RegisterComponent<NarrativeControls>("NarrativeControls")
        .Field("talk_key", &NarrativeControls::talk_key)
        .Field("journal_key", &NarrativeControls::journal_key)
        .Field("cancel_key", &NarrativeControls::cancel_key)
        .Field("mouse_controls", &NarrativeControls::mouse_controls)
        .Field("keyboard_controls", &NarrativeControls::keyboard_controls)
        .Field("gamepad_linked", &NarrativeControls::gamepad_linked);
    // Kept ahead of DialoguePanel and QuestPanel, which both name it as their base. The show and
    // hide members are listed here once and not repeated in those two entries.
    RegisterComponent<UIPanel>("UIPanel")
        .Field("display_speed", &UIPanel::display_speed)
        .Field("onShow", &UIPanel::onShow)
        .Field("onHide", &UIPanel::onHide)
        .Method("Show", &UIPanel::Show)
        .Method("Hide", &UIPanel::Hide)
        .Method("Toggle", &UIPanel::Toggle)
        .Method("SetVisible", &UIPanel::SetVisible)
        .Method("AfterHide", &UIPanel::AfterHide);
    // Registered by name alone, which lets content place the component but gives it no field to
    // set or method to bind.
    RegisterComponent<TheUI>("TheUI");
    // Lists what the dialogue panel adds to UIPanel. The click and cancel handlers are registered
    // so that the panel's controls can be wired to them in content.
    RegisterComponent<DialoguePanel, UIPanel>("DialoguePanel")
        .Field("type", &DialoguePanel::type)
        .Field("portrait", &DialoguePanel::portrait)
        .Field("portrait_animator", &DialoguePanel::portrait_animator)
        .Field("title_box", &DialoguePanel::title_box)
        .Field("title", &DialoguePanel::title)
        .Field("text", &DialoguePanel::text)
        .Field("arrow", &DialoguePanel::arrow)
        .Field("type_fx", &DialoguePanel::type_fx)
        .Field("type_fx_speed", &DialoguePanel::type_fx_speed)
        .Field("choices", &DialoguePanel::choices)
        .Method("OnClickChoice", &DialoguePanel::OnClickChoice)
        .Method("OnClickSkip", &DialoguePanel::OnClickSkip)
        .Method("OnPressCancel", &DialoguePanel::OnPressCancel)
        .Method("SkipTextAnim", &DialoguePanel::SkipTextAnim);
    RegisterComponent<ChatBubbleFX>("ChatBubbleFX")
        .Field("target", &ChatBubbleFX::target)
        .Field("offset", &ChatBubbleFX::offset)
        .Field("should_hide", &ChatBubbleFX::should_hide)
        .Field("timer", &ChatBubbleFX::timer);
    // Hide is this line's own method, registered separately because QuestPanelLine doesn't name
    // UIPanel as its base.
    RegisterComponent<QuestPanelLine>("QuestPanelLine")
        .Field("quest_title", &QuestPanelLine::quest_title)
        .Field("quest_text", &QuestPanelLine::quest_text)
        .Field("quest_icon", &QuestPanelLine::quest_icon)
        .Field("quest_completed", &QuestPanelLine::quest_completed)
        .Field("success_sprite", &QuestPanelLine::success_sprite)
        .Field("fail_sprite", &QuestPanelLine::fail_sprite)
        .Method("Hide", &QuestPanelLine::Hide);
    // ShowPanel, HidePanel and TogglePanel have names of their own, distinct from the base's Show,
    // Hide and Toggle, so a binding's string decides which is called. The field "filter" and the
    // method "Filter" differ only in their capital; take care not to swap them.
    RegisterComponent<QuestPanel, UIPanel>("QuestPanel")
        .Field("show_failed", &QuestPanel::show_failed)
        .Field("show_completed", &QuestPanel::show_completed)
        .Field("content", &QuestPanel::content)
        .Field("grid", &QuestPanel::grid)
        .Field("line_template", &QuestPanel::line_template)
        .Field("nb_per_row", &QuestPanel::nb_per_row)
        .Field("filter", &QuestPanel::filter)
        .Field("filter_index", &QuestPanel::filter_index)
        .Method("ShowPanel", &QuestPanel::ShowPanel)
        .Method("HidePanel", &QuestPanel::HidePanel)
        .Method("TogglePanel", &QuestPanel::TogglePanel)
        .Method("Filter", &QuestPanel::Filter)
        .Method("RefreshPanel", &QuestPanel::RefreshPanel);
    // quest_panel points the filter at its panel, so the two can be separate objects in the scene.
    RegisterComponent<QuestPanelFilter>("QuestPanelFilter")
        .Field("filter", &QuestPanelFilter::filter)
        .Field("highlight", &QuestPanelFilter::highlight)
        .Field("quest_panel", &QuestPanelFilter::quest_panel)
        .Method("OnClick", &QuestPanelFilter::OnClick);
    // index is authored on each button, so buttons copied from one another need their own value to
    // be told apart.
    RegisterComponent<DialogueChoiceButton>("DialogueChoiceButton")
        .Field("text", &DialogueChoiceButton::text)
        .Field("highlight", &DialogueChoiceButton::highlight)
        .Field("index", &DialogueChoiceButton::index)
        .Method("OnClick", &DialogueChoiceButton::OnClick);
    // region_id is the string that Region::Get searches by; where two regions share an id, it
    // returns the one registered first.
    RegisterComponent<Region>("Region")
        .Field("region_id", &Region::region_id)
        .Field("player_only", &Region::player_only)
        .Field("trigger_event", &Region::trigger_event);
    // A utility has no instance in the scene: both entries are static methods, so a binding calls
    // them by type name and needs no target object.
    engine::RegisterUtility<SceneNav>("SceneNav")
        .StaticMethod("GoTo", &SceneNav::GoTo)
        .StaticMethod("RestartLevel", &SceneNav::RestartLevel);
    // Configured wholly through these fields; with no method registered, events can't call the
    // loader through this entry.
    RegisterComponent<TheLoader>("TheLoader")
        .Field("ui_canvas", &TheLoader::ui_canvas)
        .Field("audio_manager", &TheLoader::audio_manager)
        .Field("event_system", &TheLoader::event_system)
        .Field("chat_bubble", &TheLoader::chat_bubble)
        .Field("actors_folder", &TheLoader::actors_folder)
        .Field("quests_folder", &TheLoader::quests_folder);
}

}  // namespace Yarnwick
