// The follow camera's late update while the player turns and zooms it: a walking target, the keyboard
// and pointer controls beside it (Q held, the wheel rolled back and forth), frames of 1/64 s. Orbiting,
// zooming, easing and smooth-damping are arithmetic on values and transforms, so a steady frame should
// allocate nothing.
// Reported: the median of the whole frame and of the camera's own late update, and heap allocations
// per call (malloc counted as well as new).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/AllocCounter.h"
#include "bench/MedianReporter.h"
#include "character/PlayerControlsDemo.h"
#include "character/PlayerControlsMouseDemo.h"
#include "character/Registration.h"
#include "character/TheCameraDemo.h"
#include "engine/content/ContentFiles.h"
#include "engine/input/Input.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace {

using namespace Yarnwick::Demo;

constexpr float kFrame = 1.0f / 64;

struct Stage {
    engine::Runtime runtime;
    TheCameraDemo* camera = nullptr;
    engine::SceneObject* target = nullptr;
    bool ok = false;
    int frame = 0;

    Stage() {
        RegisterCharacterTypes();
        auto scene = engine::LoadSceneText(R"({ "scene": "Bench", "objects": [
            { "name": "Wren", "position": [0, 0, 0] },
            { "name": "Controls", "components": [ { "$type": "PlayerControlsDemo" },
                                                  { "$type": "PlayerControlsMouseDemo" } ] },
            { "name": "Eye", "tag": "MainCamera", "position": [0, 5, -10], "rotation": { "euler": [20, 0, 0] },
              "components": [ { "$type": "Camera" },
                              { "$type": "TheCameraDemo", "follow_target": { "ref": "/Wren" },
                                "follow_offset": [0, 5, -10] } ] } ] })",
                                           "bench");
        if (!scene) {
            std::fprintf(stderr, "%s\n", scene.message().c_str());
            return;
        }
        runtime.SetScene(std::move(scene).value());
        engine::Input::SetKey(engine::Key::Q, true);
        for (int i = 0; i < 64; ++i)
            Frame();
        camera = TheCameraDemo::Get();
        target = runtime.scene()->Find("/Wren");
        ok = camera && target && PlayerControlsDemo::Get() && PlayerControlsMouseDemo::Get() &&
             PlayerControlsDemo::Get()->rotate_cam == -1;
    }

    // The target walks a square and the wheel rolls in and out, so every frame has something to do.
    void Frame() {
        ++frame;
        if (target) {
            const float x = static_cast<float>(frame % 256) * 0.02f;
            target->transform().SetPosition({x, 0, x * 0.5f});
        }
        engine::Input::AddScroll({0, (frame / 32) % 2 == 0 ? 0.25f : -0.25f});
        runtime.Frame(kFrame);
    }
};

Stage& TheStage() {
    return bench::KeptStage<Stage>();
}

bool Ready(benchmark::State& state, const Stage& s) {
    return bench::ReadyToCount(state, s.ok, "the camera scene did not start with its controls");
}

void BM_FrameWithCamera(benchmark::State& state) {
    Stage& s = TheStage();
    if (!Ready(state, s)) return;
    bench::TimeCountingAllocations(state, [&] { s.Frame(); });
}

void BM_CameraLateUpdate(benchmark::State& state) {
    Stage& s = TheStage();
    if (!Ready(state, s)) return;
    bench::TimeCountingAllocations(state, [&] { s.camera->LateUpdate(); });
}

BENCHMARK(BM_FrameWithCamera)->Unit(benchmark::kNanosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_CameraLateUpdate)->Unit(benchmark::kNanosecond)->Repetitions(15)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    bench::MedianReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    bench::PrintMedians(reporter, "ns");
    bench::PrintNoAllocationFloor(reporter, "BM_CameraLateUpdate", "follow camera's late update", "frame");
    if (const auto* frame = bench::Median(reporter, "BM_FrameWithCamera"))
        std::printf("frame with the camera and its controls: allocations per frame %.3f\n",
                    frame->mean_allocs);
    return 0;
}
