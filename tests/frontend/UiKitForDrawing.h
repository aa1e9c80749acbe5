#pragma once
// A running scene with the UI's phases, a canvas one pixel per unit, and helpers that build elements,
// for the UI drawing's tests with and without a window.
#include <memory>
#include <string>

#include "engine/input/Input.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTypes.h"

namespace yw_test {

class UiScene {
public:
    UiScene(int width, int height) {
        engine::RegisterRenderTypes();
        engine::RegisterUiTypes();
        engine::EventSystem::Reset();
        engine::Input::SetScreenSize(width, height);
        runtime_ = std::make_unique<engine::Runtime>();
        runtime_->SetScene(std::make_unique<engine::Scene>("Ui"));
        canvas_ = &MakeCanvas("Canvas");
    }
    ~UiScene() {
        runtime_.reset();
        engine::EventSystem::Reset();
        engine::Input::SetScreenSize(engine::Input::kDefaultScreenWidth, engine::Input::kDefaultScreenHeight);
    }

    engine::Scene& scene() { return *runtime_->scene(); }
    engine::Canvas& canvas() { return *canvas_; }
    void Frame() { runtime_->Frame(1.0f / 60); }

    /// A canvas of one pixel per unit whatever the screen.
    engine::Canvas& MakeCanvas(const std::string& name, int sort_order = 0) {
        engine::SceneObject& o = scene().CreateObject(name);
        o.AddComponent<engine::RectTransform>();
        auto& c = o.AddComponent<engine::Canvas>();
        c.SetScaleWithScreenSize(false);
        c.SetScaleFactor(1);
        c.sort_order = sort_order;
        return c;
    }
    /// An element of `size` pixels centred `position` pixels from its parent's centre, with an image
    /// of `color` unless `image` is false.
    engine::SceneObject& Element(const std::string& name, engine::SceneObject& parent,
                                 engine::Vector2 position, engine::Vector2 size, engine::Color color,
                                 bool image = true) {
        engine::SceneObject& o = scene().CreateObject(name, &parent);
        auto& rt = o.AddComponent<engine::RectTransform>();
        rt.SetAnchoredPosition(position);
        rt.SetSizeDelta(size);
        if (image) o.AddComponent<engine::Image>().color = color;
        return o;
    }

private:
    std::unique_ptr<engine::Runtime> runtime_;
    engine::Canvas* canvas_ = nullptr;
};

}  // namespace yw_test
