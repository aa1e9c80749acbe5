#pragma once
// Runs scenes without a window: frames of chosen durations, with scripted input. The tests of every
// subsystem and the command-line runner drive the game through it, deterministically.
//
//   engine::HeadlessRunner run;
//   run.OpenContent("content");             // build list, scenes, resources
//   run.LoadScene("Demo");
//   run.Press(engine::Key::E);
//   run.Step();                              // one frame of frame_duration seconds
//   run.RunFor(2.0);                         // two seconds of frames
//
// It is the one game loop: the window (apps/yw-play) runs the same Run() with hooks that feed the
// platform's events in before each frame and draw after it, so that a script plays alike in both. The
// script's clock is the sum of the frames' durations, never the wall clock.
#include <filesystem>
#include <memory>

#include "engine/content/ContentFiles.h"
#include "engine/headless/InputScript.h"
#include "engine/scene/Runtime.h"

namespace engine {

/// How long Run() goes on: a number of frames, or seconds of summed frame time, or until a hook stops it.
struct RunLimit {
    long frames = 0;     // > 0: this many frames
    double seconds = 0;  // > 0 (and no frames): until this much frame time has passed
    /// The frames when there are any, else the seconds when there are any, else `otherwise` seconds
    /// (0: no limit).
    static RunLimit Of(long frames, double seconds, double otherwise = 5.0) {
        if (frames > 0) return {frames, 0};
        return {0, seconds > 0 ? seconds : otherwise};
    }
    bool bounded() const { return frames > 0 || seconds > 0; }
};

/// What a front end does around each frame of Run().
class FrameHooks {
public:
    virtual ~FrameHooks() = default;
    /// Before a frame: report the input gathered since the last one, and choose the frame's duration
    /// (`duration` comes in as the runner's frame_duration). false ends the run before the frame.
    virtual bool BeforeFrame(float& duration) = 0;
    /// After a frame: draw it.
    virtual void AfterFrame() {}
};

class HeadlessRunner {
public:
    /// Starts with no input held and a screen of Input::kDefaultScreenWidth × kDefaultScreenHeight, so
    /// that every run begins alike.
    HeadlessRunner();
    ~HeadlessRunner();

    /// Opens a content folder (build.json, Scenes/, Resources/) as the source of scenes.
    Status OpenContent(const std::filesystem::path& root);
    /// Loads a scene from the content at once and starts it.
    Status LoadScene(std::string_view name);
    /// Loads a scene file that need not be in the build list.
    Status LoadSceneFile(const std::filesystem::path& file);
    /// Runs a scene made in code.
    void SetScene(std::unique_ptr<Scene> scene) { runtime_.SetScene(std::move(scene)); }

    Runtime& runtime() { return runtime_; }
    Scene* scene() const { return runtime_.scene(); }

    /// Seconds of real time per frame (1/60 unless changed).
    float frame_duration = 1.0f / 60.0f;

    /// One frame; the script's due actions are applied first.
    void Step() { Step(frame_duration); }
    void Step(float duration);
    void StepFrames(int frames);
    /// Frames until `seconds` of real time have passed (the last frame may end a little later).
    void RunFor(double seconds);
    /// The game loop: frames until `limit` is reached, a hook ends the run, or the script faults.
    void Run(const RunLimit& limit, FrameHooks* hooks = nullptr);
    /// Real time since the runner started (the sum of the frames' durations).
    double elapsed() const { return elapsed_; }
    long frames() const { return frames_; }

    void SetScript(InputScript script) { script_ = std::move(script); }
    InputScript& script() { return script_; }
    /// Why the script stopped the run (an element click with nothing to click), naming its line.
    const Status& script_fault() const { return script_.fault(); }

    // Input applied before the next frame.
    void Press(Key key) { Input::SetKey(key, true); }
    void Release(Key key) { Input::SetKey(key, false); }
    void Tap(Key key);
    void Pointer(Vector2 position) { Input::SetPointer(position); }
    void MouseDown(int button) { Input::SetMouseButton(button, true); }
    void MouseUp(int button) { Input::SetMouseButton(button, false); }
    void Click(int button, Vector2 position);
    void Scroll(Vector2 delta) { Input::AddScroll(delta); }
    void SetScreenSize(int width, int height) { Input::SetScreenSize(width, height); }
    void TouchDown(int finger, Vector2 position) { Input::TouchDown(finger, position); }
    void TouchMove(int finger, Vector2 position) { Input::TouchMove(finger, position); }
    void TouchUp(int finger, Vector2 position) { Input::TouchUp(finger, position); }
    void TouchTap(int finger, Vector2 position);
    void Stick(GamepadStick stick, Vector2 position) { Input::SetGamepadStick(stick, position); }
    void GamepadPress(GamepadButton button) { Input::SetGamepadButton(button, true); }
    void GamepadRelease(GamepadButton button) { Input::SetGamepadButton(button, false); }
    void Type(std::string_view text) { Input::AddText(text); }

private:
    Runtime runtime_;
    std::unique_ptr<ContentLibrary> content_;
    InputScript script_;
    double elapsed_ = 0;
    long frames_ = 0;
};

}  // namespace engine
