#include "game/Registration.h"

#include "engine/scene/Runtime.h"
#include "game/AdsManager.h"

void RegisterGameTypes() {
    engine::RegisterEngineTypes();
    RegisterAdsTypes();
}
