#include "game/Registration.h"

#include "engine/render/Material.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Runtime.h"
#include "game/CheckpointChangeColor.h"
#include "game/CheckpointChangeMaterial.h"
#include "game/CheckpointChangeScale.h"
#include "game/CheckpointGamemanager.h"
#include "game/CheckpointHandler.h"
#include "game/checkpoint.h"

void RegisterGameTypes() {
    engine::RegisterEngineTypes();

    // Checkpoints
    engine::RegisterRenderTypes();
    engine::RegisterEnum<checkpoint::state>("checkpoint.state", {{"Inactive", checkpoint::state::Inactive},
                                                                 {"Active", checkpoint::state::Active},
                                                                 {"Used", checkpoint::state::Used},
                                                                 {"Locked", checkpoint::state::Locked}});
    engine::RegisterEnum<CheckpointHandler::Mode>("CheckpointHandler.Mode",
                                                  {{"Regular", CheckpointHandler::Mode::Regular},
                                                   {"Locked", CheckpointHandler::Mode::Locked},
                                                   {"Ordered", CheckpointHandler::Mode::Ordered}});
    engine::RegisterComponent<checkpoint>("checkpoint").Field("status", &checkpoint::status);
    engine::RegisterComponent<CheckpointHandler>("CheckpointHandler")
        .Field("player", &CheckpointHandler::player)
        .Field("spawn", &CheckpointHandler::spawn)
        .Field("saveToSettings", &CheckpointHandler::saveToSettings)
        .Field("index", &CheckpointHandler::index)
        .Field("mode", &CheckpointHandler::mode)
        .Field("checkpoints", &CheckpointHandler::checkpoints)
        .Method("Restart", &CheckpointHandler::Restart)
        .Method("ResetLevelCheckpoints", &CheckpointHandler::ResetLevelCheckpoints);
    engine::RegisterComponent<CheckpointChangeColor>("CheckpointChangeColor")
        .Field("active", &CheckpointChangeColor::active)
        .Field("inactive", &CheckpointChangeColor::inactive)
        .Field("used", &CheckpointChangeColor::used)
        .Field("locked", &CheckpointChangeColor::locked);
    engine::RegisterComponent<CheckpointChangeMaterial>("CheckpointChangeMaterial")
        .Field("active", &CheckpointChangeMaterial::active)
        .Field("inactive", &CheckpointChangeMaterial::inactive)
        .Field("used", &CheckpointChangeMaterial::used)
        .Field("locked", &CheckpointChangeMaterial::locked);
    engine::RegisterComponent<CheckpointChangeScale>("CheckpointChangeScale")
        .Field("activeScale", &CheckpointChangeScale::activeScale)
        .Field("inactiveScale", &CheckpointChangeScale::inactiveScale)
        .Field("usedScale", &CheckpointChangeScale::usedScale);
    engine::RegisterComponent<CheckpointGamemanager>("CheckpointGamemanager");
}
