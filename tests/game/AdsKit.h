#pragma once
// A running scene for the ads wrapper: the SDK given to it made current, frames of 1/64 s through the
// headless runner, an event system for clicks, and an AdsManager with its three authored keys.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ads/MobileAds.h"
#include "engine/headless/HeadlessRunner.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiTypes.h"
#include "game/AdsManager.h"
#include "game/AdsRegistration.h"

namespace adskit {

class AdsScene {
public:
    explicit AdsScene(ads::MobileAds& sdk) {
        RegisterAdsTypes();
        engine::RegisterUiTypes();
        engine::EventSystem::Reset();
        ads::SetCurrent(&sdk);
        run.frame_duration = 1.0f / 64;
        run.SetScene(std::make_unique<engine::Scene>("Level"));
        scene().CreateObject("EventSystem").AddComponent<engine::EventSystem>();
    }
    ~AdsScene() { ads::SetCurrent(nullptr); }
    AdsScene(const AdsScene&) = delete;
    AdsScene& operator=(const AdsScene&) = delete;

    engine::Scene& scene() { return *run.scene(); }
    AdsManager& MakeManager(const std::string& name = "Ads") {
        auto& m = scene().CreateObject(name).AddComponent<AdsManager>();
        m.BannerKey = "banner-unit";
        m.InterstitialAdsKey = "inter-unit";
        m.RewardedKey = "rewarded-unit";
        return m;
    }
    engine::SceneObject* Root(const std::string& name) {
        for (const auto& r : scene().roots())
            if (r->name() == name) return r.get();
        return nullptr;
    }

    engine::HeadlessRunner run;
};

}  // namespace adskit
