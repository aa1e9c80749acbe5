#pragma once
// How a checkpoint shows its status. The handler finds one component implementing this on its own
// scene object and hands it every checkpoint whose status it sets.
namespace engine {
class SceneObject;
}

class ICheckpointChangeResponse {
public:
    virtual ~ICheckpointChangeResponse() = default;
    virtual void OnCheckpointInactive(engine::SceneObject& checkpoint) = 0;
    virtual void OnCheckpointActive(engine::SceneObject& checkpoint) = 0;
    virtual void OnCheckpointUsed(engine::SceneObject& checkpoint) = 0;
    virtual void OnCheckpointLocked(engine::SceneObject& checkpoint) = 0;
};
