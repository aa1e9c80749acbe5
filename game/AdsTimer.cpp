/*
 * Runs one counter, Timer, through a repeating cycle: Update adds the frame's time, switches the
 * loading text on near the end, then swaps it for the panel and starts again. ResetAds cuts the
 * cycle short from any point in it.
 */
#include "game/AdsTimer.h"

#include "engine/core/Log.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Time.h"

namespace {
// A reference left unauthored, or to an object gone, is skipped.
void SetActive(const engine::Ref<engine::SceneObject>& object, bool on) {
    if (engine::SceneObject* o = object.get()) o->SetActive(on);
}
bool Up(const engine::Ref<engine::SceneObject>& object) {
    const engine::SceneObject* o = object.get();
    return o && o->active_self();
}
}  // namespace

void AdsTimer::Update() {
    if (Timer < AdsTime) Timer += engine::Time::FrameDuration();
    // With AdsTime 30 the text is switched on in each frame where Timer is above 28, until the
    // panel replaces it at 30.
    if (Timer > AdsTime - 2) SetActive(AdsLoadingText, true);
    if (Timer >= AdsTime) {
        SetActive(AdsLoadingText, false);
        const bool was_up = Up(AdsTimePanel);
        SetActive(AdsTimePanel, true);
        Timer = 0;
        engine::Log::Info("AdsTime");
        // Up is asked again after the switch because an unassigned panel stays down; a panel still
        // up from the last cycle raises nothing.
        if (!was_up && Up(AdsTimePanel)) onPanelShowHide.Invoke(this, true);
    }
}

void AdsTimer::ResetAds() {
    const bool was_up = Up(AdsTimePanel);
    SetActive(AdsTimePanel, false);
    if (was_up) onPanelShowHide.Invoke(this, false);
    SetActive(AdsLoadingText, false);
    engine::Time::SetScale(1);
    Timer = 0;
}

void AdsTimer::ReturnToHome() {
    if (engine::Runtime* r = engine::Runtime::Get()) r->LoadScene(0);
}
