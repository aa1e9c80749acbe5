#include "game/CheckpointGamemanager.h"

#include "engine/input/Input.h"
#include "game/CheckpointHandler.h"

// Without a handler in the scene there is nothing to restart or reset: the keys do nothing.
void CheckpointGamemanager::Start() {
    if (CheckpointHandler* handler = CheckpointHandler::instance.get()) handler->Restart();
}

void CheckpointGamemanager::Update() {
    if (engine::Input::GetKeyDown(engine::Key::R))
        if (CheckpointHandler* handler = CheckpointHandler::instance.get()) handler->Restart();
    if (engine::Input::GetKeyDown(engine::Key::Q))
        if (CheckpointHandler* handler = CheckpointHandler::instance.get()) handler->ResetLevelCheckpoints();
}
