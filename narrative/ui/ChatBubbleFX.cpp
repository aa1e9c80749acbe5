/*
 * Keeps one bubble over the actor whose message is playing, driven by the narrative manager's
 * message signals. A message start picks the actor, places the bubble and switches it on; updates
 * then follow that actor. A message end only starts a countdown, which an update finishes by
 * switching the bubble off.
 */
#include "narrative/ui/ChatBubbleFX.h"

#include "engine/math/Quaternion.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"
#include "narrative/definitions/ActorData.h"
#include "narrative/dialogue/DialogueMessage.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/world/Actor.h"

namespace Yarnwick {

void ChatBubbleFX::Start() {
    object().SetActive(false);
    // Without a manager nothing ever places the bubble: it stays off for good.
    if (NarrativeManager* m = NarrativeManager::Get()) {
        m->onDialogueMessageStart.Add(*this,
                                      [this](NarrativeEventLine* l, DialogueMessage* msg) { OnMsg(l, msg); });
        m->onDialogueMessageEnd.Add(
            *this, [this](NarrativeEventLine* l, DialogueMessage* msg) { OnMsgEnd(l, msg); });
    }
}

void ChatBubbleFX::OnMsg(NarrativeEventLine* /*line*/, DialogueMessage* msg) {
    const ActorData* data = msg ? msg->actor : nullptr;
    // Returning here or below leaves a countdown from the previous message running, so the old
    // bubble still goes off.
    if (!data || !data->show_bubble) return;
    const Actor* player = Actor::GetPlayerActor();
    const engine::Vector3 from = player ? player->GetPosition() : transform().position();
    Actor* speaker = Actor::GetNearestActor(data, from, kSpeakerRange);
    if (!speaker) return;
    target = &speaker->object();
    offset = data->bubble_offset;
    // Placed before it is switched on, so it does not appear at the last speaker's spot.
    transform().SetPosition(speaker->transform().position() + offset);
    transform().SetLocalScale({data->bubble_size, data->bubble_size, data->bubble_size});
    timer = 0;
    should_hide = false;
    object().SetActive(true);
    onShowHide.Invoke(this, true);
}

void ChatBubbleFX::OnMsgEnd(NarrativeEventLine* /*line*/, DialogueMessage* /*msg*/) {
    timer = 0;
    should_hide = true;
}

void ChatBubbleFX::Update() {
    if (const engine::SceneObject* t = target.get())
        transform().SetPosition(t->transform().position() + offset);
    if (const engine::Camera* cam = engine::Camera::main())
        transform().SetRotation(
            engine::Quaternion::LookRotation(cam->transform().forward(), engine::Vector3::Up()));
    timer += engine::Time::FrameDuration();
    // The timer also runs while a message plays, so should_hide must hold too. With 0.04 s frames
    // it reads 0.04, 0.08, 0.12 after the end, and the third update hides the bubble.
    if (timer > kHideDelay && should_hide) {
        object().SetActive(false);
        onShowHide.Invoke(this, false);
    }
}

}  // namespace Yarnwick
