// Cost of one physics step of a scene with 500 kinematic capsules moving through a field of 50 static
// trigger boxes, split into Bullet's stepSimulation alone and everything else the world does in the
// step (filters, pushing moved transforms, trigger-pair tests, contact buffering and delivery), and the
// heap allocations of a steady frame.
//
// Frames are 0.02 s, so every frame runs exactly one physics step. The capsules move in their
// FixedUpdate along lines that cross the boxes, so enter and exit contacts happen every frame; each
// contact is delivered to a counting component on both objects. The moving itself is game code and is
// not in either share. Allocations are counted through the replaced operator new, inside the timed
// frames only, after warm-up frames.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/AllocCounter.h"
#include "bench/MedianReporter.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"

namespace {

constexpr int kCapsules = 500;
constexpr int kBoxes = 50;
constexpr float kFrame = 0.02f;
constexpr int kWarmUpFrames = 100;

long long g_contacts = 0;

class Counter : public engine::Component {
public:
    void OnTriggerEnter(engine::Collider&) override { ++g_contacts; }
    void OnTriggerExit(engine::Collider&) override { ++g_contacts; }
};

// Runs back and forth along x through a row of boxes.
class Runner : public engine::Component {
public:
    float phase = 0;
    float z = 0;
    void FixedUpdate() override {
        phase += engine::Time::StepDuration() * 0.5f;
        transform().SetPosition({std::sin(phase) * 30.0f, 0, z});
    }
};

struct Field {
    engine::Runtime runtime;
    Field() {
        engine::RegisterPhysicsTypes();
        engine::RegisterComponent<Counter>("BenchCounter");
        engine::RegisterComponent<Runner>("BenchRunner");
        auto scene = std::make_unique<engine::Scene>("Field");
        for (int i = 0; i < kBoxes; ++i) {
            engine::SceneObject& o = scene->CreateObject("Box" + std::to_string(i));
            o.transform().SetPosition(
                {static_cast<float>(i % 10) * 6.0f - 27.0f, 0, static_cast<float>(i / 10) * 10.0f});
            auto& box = o.AddComponent<engine::BoxCollider>();
            box.size = {2, 2, 8};
            box.is_trigger = true;
            o.AddComponent<Counter>();
        }
        for (int i = 0; i < kCapsules; ++i) {
            engine::SceneObject& o = scene->CreateObject("Capsule" + std::to_string(i));
            auto& rb = o.AddComponent<engine::Rigidbody>();
            rb.is_kinematic = true;
            auto& capsule = o.AddComponent<engine::CapsuleCollider>();
            capsule.radius = 0.3f;
            capsule.height = 1.8f;
            auto& runner = o.AddComponent<Runner>();
            runner.phase = static_cast<float>(i) * 0.37f;
            runner.z = static_cast<float>(i % 50) - 2.0f;
            o.AddComponent<Counter>();
        }
        runtime.SetScene(std::move(scene));
    }
    engine::PhysicsWorld& world() { return *engine::PhysicsWorld::Of(runtime.scene()); }
};

void BM_PhysicsStep(benchmark::State& state) {
    Field field;
    for (int i = 0; i < kWarmUpFrames; ++i)
        field.runtime.Frame(kFrame);
    if (field.world().body_count() != kCapsules || field.world().shape_count() != kCapsules + kBoxes) {
        state.SkipWithError("the world does not hold every capsule and box");
        return;
    }
    const double sim_before = field.world().simulation_seconds();
    const double step_before = field.world().step_seconds();
    const long long contacts_before = g_contacts;
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = bench::Allocations();
        field.runtime.Frame(kFrame);
        allocations += bench::Allocations() - before;
    }
    const double frames = static_cast<double>(state.iterations());
    const double sim = field.world().simulation_seconds() - sim_before;
    const double ours = field.world().step_seconds() - step_before - sim;
    if (g_contacts == contacts_before) {
        state.SkipWithError("no contact happened: the benchmark measures nothing of the contacts");
        return;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
    state.counters["sim_us"] = sim / frames * 1e6;
    state.counters["ours_us"] = ours / frames * 1e6;
    state.counters["contacts_per_frame"] = static_cast<double>(g_contacts - contacts_before) / frames;
    state.counters["pairs"] = field.world().contact_count();
}

BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    bench::MedianReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    const auto r = reporter.results.find("BM_PhysicsStep");
    if (r == reporter.results.end() || !r->second.has_median || r->second.Counter("sim_us") <= 0) return 0;
    const double sim_us = r->second.Counter("sim_us"), ours_us = r->second.Counter("ours_us");
    const double contacts = r->second.Counter("contacts_per_frame", 0);
    std::printf(
        "BM_PhysicsStep: median frame %.1f us, stepSimulation %.1f us, ours %.1f us, "
        "contacts per frame %.1f, allocations per frame %.3f\n",
        r->second.median, sim_us, ours_us, contacts, r->second.mean_allocs);
    std::printf("ratio ours/stepSimulation: %.2f\n", ours_us / sim_us);
    return 0;
}
