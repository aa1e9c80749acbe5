/*
 * Advances a Runtime frame by frame on a clock that is the sum of the frame durations. StepFrames
 * and RunFor turn their argument into a RunLimit for Run, which loops over Step; Step applies the
 * script's due actions and then runs one frame. Once the script has a fault, neither the clock nor
 * the frame count moves on.
 */
#include "engine/headless/HeadlessRunner.h"

namespace engine {

HeadlessRunner::HeadlessRunner() {
    Input::SetScreenSize(Input::kDefaultScreenWidth, Input::kDefaultScreenHeight);
}

HeadlessRunner::~HeadlessRunner() {
    // The scene goes before the content that described it.
    runtime_.SetScene(nullptr);
    // content_ is declared after runtime_ and so is destroyed before it; the runtime has to let go
    // of its pointer first.
    runtime_.SetSceneSource(nullptr);
}

Status HeadlessRunner::OpenContent(const std::filesystem::path& root) {
    auto lib = ContentLibrary::Open(root);
    if (!lib) return lib.error();
    content_ = std::move(lib).value();
    runtime_.SetSceneSource(content_.get());
    return {};
}

Status HeadlessRunner::LoadScene(std::string_view name) {
    return runtime_.LoadSceneNow(name);
}

Status HeadlessRunner::LoadSceneFile(const std::filesystem::path& file) {
    auto scene = engine::LoadSceneFile(file);
    if (!scene) return scene.error();
    runtime_.SetScene(std::move(scene).value());
    return {};
}

void HeadlessRunner::Step(float duration) {
    script_.ApplyDue(elapsed_);
    if (!script_.fault()) return;  // the frame the fault was meant for is not run
    runtime_.Frame(duration);
    elapsed_ += duration;
    ++frames_;
}

void HeadlessRunner::StepFrames(int frames) {
    // Run takes zero frames as no limit, hence the test.
    if (frames > 0) Run({frames, 0});
}

void HeadlessRunner::RunFor(double seconds) {
    if (seconds > 0) Run({0, seconds});
}

void HeadlessRunner::Run(const RunLimit& limit, FrameHooks* hooks) {
    const long first = frames_;
    const double end = elapsed_ + limit.seconds;
    for (;;) {
        if (!script_.fault()) break;
        // A frame count takes precedence over seconds. With 0.05 seconds and frames of 1/60, the
        // run ends after three frames.
        if (limit.frames > 0) {
            if (frames_ - first >= limit.frames) break;
        } else if (limit.seconds > 0 && elapsed_ + 1e-9 >= end) {
            break;
        }
        // Read anew for each frame, so a hook's change of duration holds for that frame only.
        float duration = frame_duration;
        if (hooks && !hooks->BeforeFrame(duration)) break;
        Step(duration);
        if (hooks) hooks->AfterFrame();
    }
}

void HeadlessRunner::Tap(Key key) {
    Input::SetKey(key, true);
    Input::SetKey(key, false);
}

void HeadlessRunner::TouchTap(int finger, Vector2 position) {
    Input::TouchDown(finger, position);
    Input::TouchUp(finger, position);
}

void HeadlessRunner::Click(int button, Vector2 position) {
    Input::SetPointer(position);
    Input::SetMouseButton(button, true);
    Input::SetMouseButton(button, false);
}

}  // namespace engine
