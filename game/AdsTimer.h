#pragma once
// Counts play time in scaled game time and, every AdsTime seconds, shows the ad-time panel, with the
// loading text two seconds ahead. The count goes on at once; the panel stays until something (normally
// ResetAds) switches it off. With AdsTime of 0 or less the panel is switched on in every frame.
#include "engine/core/Callback.h"
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

class AdsTimer : public engine::Component {
public:
    engine::Ref<engine::SceneObject> AdsTimePanel;
    engine::Ref<engine::SceneObject> AdsLoadingText;
    float Timer = 0;
    float AdsTime = 0;

    /// Raised when the ad-time panel goes up (true) or is switched off by ResetAds (false); not
    /// again while it stays as it was, nor when there is no panel.
    engine::Signal<AdsTimer, AdsTimer*, bool> onPanelShowHide;

    void Update() override;
    /// Switches the panel and the loading text off, the time scale to 1 and the count to 0.
    void ResetAds();
    /// Loads the build's first scene.
    void ReturnToHome();
};
