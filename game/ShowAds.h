#pragma once
// Sits on a button and shows the live AdsManager's interstitial when the button is clicked.
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/ui/Button.h"

class ShowAds : public engine::Component {
public:
    engine::Ref<engine::Button> ShowButton;

    void Start() override;
    /// Shows the interstitial of the live AdsManager; with none live, nothing happens.
    void ShowAdsFunc();
};
