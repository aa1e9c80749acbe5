#include "game/Registration.h"

#include "engine/scene/Runtime.h"

void RegisterGameTypes() {
    engine::RegisterEngineTypes();
}
