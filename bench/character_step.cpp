// The walking character's physics step: her capsule on a real body in a yard of a floor and walls, the
// keyboard controls held forwards, the follow camera turned. The step is vector arithmetic and eight
// rays that only ask whether something is hit, so it should allocate nothing, and cost little more
// than the eight rays themselves.
// Reported: the median of her whole physics step, of the same eight Physics::Raycast calls alone, of a
// whole frame with her walking, the step's ratio to the rays (target: at most 1.5), and heap
// allocations per call (malloc counted as well as new). The frame's allocations are not hers: the same
// scene with her controller taken off allocates as many, and with her body made kinematic none, so
// they come with a dynamic body resting on the floor in the physics world's own step.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/AllocCounter.h"
#include "bench/MedianReporter.h"
#include "character/PlayerCharacterDemo.h"
#include "character/PlayerControlsDemo.h"
#include "character/Registration.h"
#include "engine/content/ContentFiles.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace {

using namespace Yarnwick::Demo;
using engine::Vector3;

constexpr float kFrame = 1.0f / 64;

struct Stage {
    engine::Runtime runtime;
    PlayerCharacterDemo* her = nullptr;
    bool ok = false;

    Stage() {
        RegisterCharacterTypes();
        auto scene = engine::LoadSceneText(R"({ "scene": "Bench", "objects": [
            { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "$type": "BoxCollider", "size": [200, 1, 200] } ] },
            { "name": "WallA", "position": [0, 1, 3], "components": [ { "$type": "BoxCollider", "size": [4, 2, 0.5] } ] },
            { "name": "WallB", "position": [3, 1, 0], "components": [ { "$type": "BoxCollider", "size": [0.5, 2, 4] } ] },
            { "name": "Crate", "position": [-2, 0.5, -2], "components": [ { "$type": "BoxCollider" } ] },
            { "name": "Her", "position": [0, 0, -50], "components": [
                { "$type": "Rigidbody", "use_gravity": false, "constraints": 112 },
                { "$type": "CapsuleCollider", "friction": 0, "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0] },
                { "$type": "PlayerCharacterDemo" } ] },
            { "name": "Controls", "components": [ { "$type": "PlayerControlsDemo" } ] },
            { "name": "Eye", "tag": "MainCamera", "position": [0, 5, -10], "rotation": { "euler": [20, 30, 0] },
              "components": [ { "$type": "Camera" }, { "$type": "TheCameraDemo" } ] } ] })",
                                           "bench");
        if (!scene) {
            std::fprintf(stderr, "%s\n", scene.message().c_str());
            return;
        }
        runtime.SetScene(std::move(scene).value());
        engine::Input::SetKey(engine::Key::W, true);
        for (int i = 0; i < 64; ++i)
            runtime.Frame(kFrame);
        her = PlayerCharacterDemo::Get();
        ok = her && her->collide && her->IsGrounded() && her->IsMoving();
    }
};

Stage& TheStage() {
    return bench::KeptStage<Stage>();
}

bool Ready(benchmark::State& state, const Stage& s) {
    return bench::ReadyToCount(state, s.ok, "the character is not walking on the floor");
}

void Report(benchmark::State& state, long long allocations) {
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

// Her step as the frame loop calls it, between two simulations; she stays where she is, so every call
// sees the same ground and walls.
void BM_CharacterStep(benchmark::State& state) {
    Stage& s = TheStage();
    if (!Ready(state, s)) return;
    bench::TimeCountingAllocations(state, [&] { s.her->FixedUpdate(); });
}

// The eight rays of her step with their origins, directions and lengths worked out beforehand.
void BM_EightRays(benchmark::State& state) {
    Stage& s = TheStage();
    if (!Ready(state, s)) return;
    const engine::CapsuleCollider& capsule = *s.her->collide;
    const Vector3 c = capsule.transform().position() + capsule.center;
    const float r = capsule.radius;
    const float half = capsule.height * 0.5f;
    const float down_length = s.her->ground_detect_dist + half;
    const Vector3 f = s.her->GetFacing();
    const engine::LayerMask ground = s.her->ground_layer;
    const Vector3 down = Vector3::Down();
    bench::TimeCountingAllocations(state, [&] {
        bool hit = engine::Physics::Raycast(c, down, down_length, ground);
        hit |= engine::Physics::Raycast(c + Vector3::Left() * r, down, down_length, ground);
        hit |= engine::Physics::Raycast(c + Vector3::Right() * r, down, down_length, ground);
        hit |= engine::Physics::Raycast(c + Vector3::Forward() * r, down, down_length, ground);
        hit |= engine::Physics::Raycast(c + Vector3::Back() * r, down, down_length, ground);
        hit |= engine::Physics::Raycast(c, f, r + 0.5f);
        hit |= engine::Physics::Raycast(c + Vector3::Up() * (half - 0.02f), f, r + 0.5f);
        hit |= engine::Physics::Raycast(c + Vector3::Down() * (half - 0.02f), f, r + 0.5f);
        benchmark::DoNotOptimize(hit);
    });
}

// A whole frame with her walking across the floor (a physics step in most frames).
void BM_FrameWalking(benchmark::State& state) {
    Stage& s = TheStage();
    if (!Ready(state, s)) return;
    long long allocations = 0;
    int frames = 0;
    for (auto _ : state) {
        if (++frames % 4096 == 0) {
            // Back to the start of her walk before she reaches the far side of the floor.
            state.PauseTiming();
            s.her->rigid->MovePosition({0, 0, -50});
            s.runtime.Frame(kFrame);
            state.ResumeTiming();
        }
        const long long before = bench::Allocations();
        s.runtime.Frame(kFrame);
        allocations += bench::Allocations() - before;
        benchmark::ClobberMemory();
    }
    Report(state, allocations);
}

BENCHMARK(BM_CharacterStep)->Unit(benchmark::kNanosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_EightRays)->Unit(benchmark::kNanosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_FrameWalking)->Unit(benchmark::kNanosecond)->Repetitions(15)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    bench::MedianReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    bench::PrintMedians(reporter, "ns");
    if (const auto ratio = bench::MedianRatio(reporter, "BM_CharacterStep", "BM_EightRays"))
        std::printf("character step against its eight rays alone: %.2fx (target: at most 1.5, %s)\n", *ratio,
                    *ratio <= 1.5 ? "met" : "NOT met");
    bench::PrintNoAllocationFloor(reporter, "BM_CharacterStep", "character step", "step");
    return 0;
}
