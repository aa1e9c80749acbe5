#include "apps/demo/DemoComponents.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"

namespace demo {

using engine::Log;

namespace {
engine::Routine SayLines(Announcer& self) {
    for (const std::string& line : self.lines) {
        Log::Info(self.object().name() + ": " + line);
        co_await engine::Wait(self.interval);
    }
}

engine::Routine SpawnAll(Spawner& self) {
    for (int i = 1; i <= self.count; ++i) {
        if (!self.prefab) co_return;
        engine::SceneObject* copy =
            engine::Instantiate(*self.prefab, self.transform().position(), self.transform().rotation());
        copy->SetName(self.prefab->name() + " " + std::to_string(i));
        Log::Info(self.object().name() + " made " + copy->name());
        co_await engine::Wait(self.interval);
    }
}
}  // namespace

void Announcer::Start() {
    StartRoutine(SayLines(*this));
}

void Walker::FixedUpdate() {
    engine::SceneObject* goal = target.get();
    if (!goal || arrived_) return;
    const engine::Vector3 to = goal->transform().position();
    const engine::Vector3 at = transform().position();
    transform().SetPosition(engine::Vector3::MoveTowards(at, to, speed * engine::Time::StepDuration()));
    if ((transform().position() - to).Length() < 1e-4f) {
        arrived_ = true;
        Log::Info(object().name() + " reached " + goal->name());
    }
}

void KeyListener::Update() {
    auto k = engine::KeyFromName(key);
    if (k && engine::Input::GetKeyDown(*k)) onPressed.Invoke();
}

void Counter::Increment() {
    ++count_;
    Log::Info(label + " is " + std::to_string(count_));
}

void Spawner::Start() {
    StartRoutine(SpawnAll(*this));
}

void Lifetime::Start() {
    Invoke("Expire", seconds);
}

void Lifetime::Expire() {
    Log::Info(object().name() + " fades away");
    engine::Destroy(&object());
}

void RegisterDemoTypes() {
    engine::RegisterEngineTypes();
    engine::RegisterComponent<Announcer>("Announcer")
        .Field("lines", &Announcer::lines)
        .Field("interval", &Announcer::interval);
    engine::RegisterComponent<Walker>("Walker")
        .Field("target", &Walker::target)
        .Field("speed", &Walker::speed);
    engine::RegisterComponent<KeyListener>("KeyListener")
        .Field("key", &KeyListener::key)
        .Field("onPressed", &KeyListener::onPressed);
    engine::RegisterComponent<Counter>("Counter")
        .Field("label", &Counter::label)
        .Method("Increment", &Counter::Increment);
    engine::RegisterComponent<Spawner>("Spawner")
        .Field("prefab", &Spawner::prefab)
        .Field("count", &Spawner::count)
        .Field("interval", &Spawner::interval);
    engine::RegisterComponent<Lifetime>("Lifetime")
        .Field("seconds", &Lifetime::seconds)
        .Method("Expire", &Lifetime::Expire);
}

}  // namespace demo
