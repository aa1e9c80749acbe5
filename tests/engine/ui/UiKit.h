#pragma once
// A running scene with the UI's phases in its frames and helpers that build canvases and elements.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/input/Input.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTypes.h"

namespace engine::testing {

class UiTest : public ::testing::Test {
protected:
    UiTest() {
        RegisterUiTypes();
        EventSystem::Reset();
        Input::SetScreenSize(1280, 720);
        runtime_.SetScene(std::make_unique<Scene>("Ui"));
        scene().CreateObject("EventSystem").AddComponent<EventSystem>();
    }
    ~UiTest() override { Input::SetScreenSize(1280, 720); }

    Scene& scene() { return *runtime_.scene(); }
    void Frame() { runtime_.Frame(1.0f / 64); }

    Canvas& MakeCanvas(const std::string& name, Vector2 reference = {1280, 720}, float match = 0) {
        SceneObject& o = scene().CreateObject(name);
        o.AddComponent<RectTransform>();
        auto& c = o.AddComponent<Canvas>();
        c.SetReferenceResolution(reference);
        c.SetMatch(match);
        return c;
    }
    /// An element centred on its anchors' centre; an image makes it hit by the pointer.
    RectTransform& MakeElement(const std::string& name, SceneObject& parent, Vector2 position, Vector2 size,
                               bool image = true) {
        SceneObject& o = scene().CreateObject(name, &parent);
        auto& rt = o.AddComponent<RectTransform>();
        rt.SetAnchoredPosition(position);
        rt.SetSizeDelta(size);
        if (image) o.AddComponent<Image>();
        return rt;
    }
    Button& MakeButton(const std::string& name, SceneObject& parent, Vector2 position, Vector2 size) {
        return MakeElement(name, parent, position, size).object().AddComponent<Button>();
    }
    /// Pressed and released between two frames, then the frame that sees it.
    void ClickAt(Vector2 p) {
        Input::SetPointer(p);
        Input::SetMouseButton(0, true);
        Input::SetMouseButton(0, false);
        Frame();
    }
    RectTransform* TopAt(Vector2 p) {
        auto hits = EventSystem::Raycast(scene(), p);
        return hits.empty() ? nullptr : hits.front();
    }

    Runtime runtime_;
};

}  // namespace engine::testing
