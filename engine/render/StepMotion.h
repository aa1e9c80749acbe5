#pragma once
// Smooth drawing of what physics steps move. Steps run at their own fixed rate, so a frame sees a
// body where the last step left it, and at any refresh rate that is not a multiple of the step rate
// the motion judders. StepMotion keeps, for every transform that moved in a physics step (a dynamic
// body, what rides on one, what FixedUpdate code moves), its world pose after each of the last two
// steps, and draws it between them: blended by Time::StepInterpolation(), the part of a step the
// frame has got through since the last one. What is drawn is thus up to one step behind the
// simulation, always between two poses the simulation really reached.
//
// A transform written after the frame's steps (by an update, a routine, a late update) is drawn
// where it is, as are transforms no step moved: only a pose a step left untouched is blended.
#include <cstdint>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Handle.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

class DrawList;
class Runtime;
class Scene;
class Transform;

class StepMotion {
public:
    /// Follows the steps of `runtime` for as long as it lives (it must not outlive the runtime).
    explicit StepMotion(Runtime& runtime);
    StepMotion(const StepMotion&) = delete;
    StepMotion& operator=(const StepMotion&) = delete;

    /// Takes the frame's blend factor and works out the blended pose of each followed transform. A
    /// device calls it before it draws; further calls in the same frame do nothing.
    void Prepare();

    /// What to draw item `index` of `list` with: its matrix, moved from the transform's pose after
    /// the last step to its blended pose when a step moved it and nothing moved it since.
    Matrix4x4 Matrix(const DrawList& list, std::size_t index) const;

    /// Transforms followed now (for tests and statistics).
    std::size_t followed() const { return entries_.size(); }

    /// After a step of `scene`: takes the poses of what moved in it. The runtime's step hook.
    void AfterStep(const Scene& scene);

private:
    struct Pose {
        Vector3 position;
        Quaternion rotation;
    };
    struct Entry {
        const Transform* key;  // ordered by it; compared only, `ref` tells whether it lives
        Ref<Transform> ref;
        std::uint64_t version;  // the transform's version after the last step
        Pose previous;
        Pose current;
        Matrix4x4 correction;  // world pose after the last step to the blended one
        bool blended;          // correction applies this frame
    };
    static Pose PoseOf(const Transform& t);
    const Entry* Find(const Transform* t) const;

    std::vector<Entry> entries_;
    std::vector<Entry> added_;
    Connection hook_;
    std::int64_t prepared_frame_ = -1;
};

}  // namespace engine
