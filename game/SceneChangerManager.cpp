/*
 * The delayed start and the button calls both end in SceneChangerWithValue, which does nothing
 * when there is no runtime.
 */
#include "game/SceneChangerManager.h"

#include "engine/scene/Runtime.h"

void SceneChangerManager::Start() {
    if (isAutoNext) Invoke("SceneChanger", autoNextTime);
}

void SceneChangerManager::SceneChanger() {
    SceneChangerWithValue(sceneNumber);
}

void SceneChangerManager::SceneChangerWithValue(int sceneValue) {
    if (engine::Runtime* runtime = engine::Runtime::Get()) runtime->LoadScene(sceneValue);
}
