#pragma once
// A running scene whose frames end with the draw-lists phase, one draw list on a view the test
// moves, and helpers that place mesh renderers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render/DrawLists.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace engine::testing {

class RenderTest : public ::testing::Test {
protected:
    RenderTest() {
        RegisterRenderTypes();
        runtime_.SetScene(std::make_unique<Scene>("Render"));
        list_ = &DrawLists::Add(this, [](const void* owner, DrawView& view) {
            const auto* self = static_cast<const RenderTest*>(owner);
            view = self->view_;
            return self->drawing_;
        });
    }
    ~RenderTest() override { DrawLists::Remove(this); }

    Scene& scene() { return *runtime_.scene(); }
    void Frame() { runtime_.Frame(1.0f / 64); }

    MeshRenderer& Add(const std::string& name, Vector3 position, PrimitiveType mesh = PrimitiveType::Box,
                      Material* material = nullptr, SceneObject* parent = nullptr) {
        SceneObject& o = scene().CreateObject(name, parent);
        o.transform().SetPosition(position);
        auto& r = o.AddComponent<MeshRenderer>();
        r.SetPrimitive(mesh);
        r.SetSharedMaterial(material);
        return r;
    }
    /// A material made in code, as content would make one.
    Material& NewMaterial(Color color, RenderQueue queue = RenderQueue::Opaque) {
        auto& m = *materials_.emplace_back(std::make_unique<Material>());
        m.color = color;
        m.SetQueue(queue);
        return m;
    }

    const DrawList& list() const { return *list_; }

    Runtime runtime_;
    DrawView view_;
    bool drawing_ = true;
    DrawList* list_ = nullptr;
    std::vector<std::unique_ptr<Material>> materials_;
};

}  // namespace engine::testing
