#include "game/SplashLoadManager.h"

#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"

void SplashLoadManager::Start() {
    Invoke("SplashNextScene", _nextTime);
}

void SplashLoadManager::SplashNextScene() {
    engine::Runtime* runtime = engine::Runtime::Get();
    engine::Scene* active = engine::ActiveScene();
    if (!runtime || !active) return;
    // -1 + 1 would be the first scene of the build list: a splash played from a loose file would
    // start the game over instead of going on.
    if (active->build_index() < 0) return;
    runtime->LoadScene(active->build_index() + 1);
}
