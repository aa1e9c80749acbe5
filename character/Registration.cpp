#include "character/Registration.h"

#include "engine/scene/Runtime.h"

namespace Yarnwick::Demo {

void RegisterCharacterTypes() {
    engine::RegisterEngineTypes();
}

}  // namespace Yarnwick::Demo
