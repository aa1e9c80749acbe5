/*
 * Binds the character room's component classes to the type and member names that content files
 * use, with one chain of calls per component. The engine's and renderer's own types go in first,
 * then the controls, the camera, the character and the rest. A chain lists authored values and
 * callable methods, while run-time state such as the camera's zoom or the pointer's readings stays
 * out of it. The strings are the contract with content, so a C++ member can be renamed freely as
 * long as its string stays the same.
 */
#include "character/Registration.h"

#include <string>

#include "character/DemoUI.h"
#include "character/ExitZoneDemo.h"
#include "character/PlayerCharacterAnimDemo.h"
#include "character/PlayerCharacterDemo.h"
#include "character/PlayerControlsDemo.h"
#include "character/PlayerControlsMouseDemo.h"
#include "character/TheCameraDemo.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Runtime.h"

namespace Yarnwick::Demo {

void RegisterCharacterTypes() {
    engine::RegisterEngineTypes();
    engine::RegisterRenderTypes();
    engine::RegisterComponent<PlayerControlsDemo>("PlayerControlsDemo")
        .Field("action_key1", &PlayerControlsDemo::action_key1)
        .Field("action_key2", &PlayerControlsDemo::action_key2)
        .Field("cam_rotate_left", &PlayerControlsDemo::cam_rotate_left)
        .Field("cam_rotate_right", &PlayerControlsDemo::cam_rotate_right)
        .Field("gamepad_linked", &PlayerControlsDemo::gamepad_linked);
    engine::RegisterComponent<PlayerControlsMouseDemo>("PlayerControlsMouseDemo")
        .Field("floor_layer", &PlayerControlsMouseDemo::floor_layer)
        .Method("RaycastFloorPos", &PlayerControlsMouseDemo::RaycastFloorPos);
    // Values arrive here unchecked. LateUpdate divides by move_speed and clamps the zoom to
    // [-zoom_out_max, zoom_in_max], so content must keep move_speed above 0 and that range in
    // order.
    engine::RegisterComponent<TheCameraDemo>("TheCameraDemo")
        .Field("move_speed", &TheCameraDemo::move_speed)
        .Field("rotate_speed", &TheCameraDemo::rotate_speed)
        .Field("zoom_speed", &TheCameraDemo::zoom_speed)
        .Field("zoom_in_max", &TheCameraDemo::zoom_in_max)
        .Field("zoom_out_max", &TheCameraDemo::zoom_out_max)
        .Field("follow_target", &TheCameraDemo::follow_target)
        .Field("follow_offset", &TheCameraDemo::follow_offset);
    // TriggerAnim goes through a lambda that spells out its argument types, text and then seconds
    // as a float, while StopMove is bound directly.
    engine::RegisterComponent<PlayerCharacterDemo>("PlayerCharacterDemo")
        .Field("move_speed", &PlayerCharacterDemo::move_speed)
        .Field("move_accel", &PlayerCharacterDemo::move_accel)
        .Field("rotate_speed", &PlayerCharacterDemo::rotate_speed)
        .Field("fall_speed", &PlayerCharacterDemo::fall_speed)
        .Field("ground_detect_dist", &PlayerCharacterDemo::ground_detect_dist)
        .Field("ground_layer", &PlayerCharacterDemo::ground_layer)
        .Method("StopMove", &PlayerCharacterDemo::StopMove)
        .Function<std::string, float>("TriggerAnim", [](PlayerCharacterDemo& c, const std::string& anim,
                                                        float duration) { c.TriggerAnim(anim, duration); });
    engine::RegisterComponent<PlayerCharacterAnimDemo>("PlayerCharacterAnimDemo")
        .Field("move_anim", &PlayerCharacterAnimDemo::move_anim);
    engine::RegisterComponent<DemoUI>("DemoUI").Method("OnClickJournal", &DemoUI::OnClickJournal);
    engine::RegisterComponent<ExitZoneDemo>("ExitZoneDemo").Field("scene", &ExitZoneDemo::scene);
}

}  // namespace Yarnwick::Demo
