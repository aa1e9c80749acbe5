#pragma once
// The render device of the window: draws the engine's draw lists with OpenGL 3.3 core. It needs a
// current GL 3.3 context on the calling thread for its whole life (the platform side makes one).
//
// Per camera (in depth order): the viewport is the camera's pixel rectangle, cleared to its clear
// colour; opaque items are drawn first, one instanced draw for each run of items that share a
// material, a mesh and a sprite (the draw list already groups them so), then transparent items one
// by one, back to front, blended over what is there and without writing depth.
//
// Colour of a pixel of a mesh: c × (a + (1 − a) × max(0, n · (−l))), with c the item's colour times
// its material's (times the texture's texel when the material has a texture), a the ambient term,
// l the light's unit direction (where its light goes) and n the surface's unit normal in the world.
// Sprites are not lit: their colour is c alone. Alpha is c's alpha.
//
// What the device keeps: one vertex and index buffer per mesh (uploaded the first time it draws the
// mesh), one GL texture per texture asset (decoded from its PNG file the first time it draws it;
// assets live for the whole process, so the pointer is the key). A steady frame allocates nothing.
//
// The UI of the active scene (see UiBatcher): each root canvas in drawing order, in screen pixels
// through an orthographic projection, blended, with no depth test; a camera's canvas right after
// that camera's draw list and clipped to its rectangle, the overlays after every camera. Images with sprites
// share the 3D drawing's textures; glyphs come from the atlas, one single-channel GL texture per page,
// updated in the rows and columns that changed.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Expected.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderDevice.h"
#include "frontend/UiBatcher.h"

namespace engine {
class Camera;
class Scene;
class Material;
class Mesh;
class Sprite;
class StepMotion;
class Texture;
}  // namespace engine

namespace frontend {

/// The one directional light and the ambient term.
struct Lighting {
    /// Where the light goes, from above and a little from the front left. Normalized when drawn.
    engine::Vector3 direction{0.3f, -1.0f, 0.5f};
    /// 0 lights only the faces towards the light; 1 draws every colour as it is (unlit).
    float ambient = 0.4f;
};

class GlDevice final : public engine::RenderDevice {
public:
    /// Compiles the shaders: needs a current GL 3.3 core context. The message tells what failed.
    static engine::Expected<std::unique_ptr<GlDevice>> Create();
    ~GlDevice() override;
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    Lighting lighting;

    /// Blends what physics steps move between their last two step poses; nullptr draws every item
    /// at its matrix. The motion must outlive its use here.
    void SetMotion(engine::StepMotion* motion) { motion_ = motion; }

    /// Draws every camera of engine::Camera::all_cameras(), lowest depth first, into the drawable
    /// of `width` × `height` pixels (the engine's screen size; Input::ScreenWidth/Height).
    void DrawFrame(int width, int height);
    /// The UI's quads and glyph atlas (the CPU side of DrawUi).
    UiBatcher& ui() { return ui_; }
    /// One camera: its viewport cleared to its clear colour, then its draw list.
    void DrawCamera(const engine::Camera& camera);

    /// Draws `list` with the view and projection of the last DrawCamera (or of SetViewProjection)
    /// into the current viewport.
    void Draw(const engine::DrawList& list, const engine::DrawView& view) override;
    /// The view and projection that Draw uses after this (instead of a camera's), with every item in
    /// full detail.
    void SetViewProjection(const engine::Matrix4x4& view_projection) {
        view_projection_ = view_projection;
        pixels_per_unit_ = 0;
    }

    /// Round built-in meshes (sphere, capsule, cylinder) that are small on the screen are drawn in
    /// fewer segments: in full from this diameter in pixels, in 12 segments from the next, in 6
    /// below it. The silhouette then differs from the full mesh's by under a pixel.
    static constexpr float kFullDetailPixels = 48;
    static constexpr float kMediumDetailPixels = 12;

    /// The CPU side of Draw alone: the instance data and runs of `list`, with no GL call. Draw runs
    /// it first; exposed so that a benchmark can count what it allocates.
    void Prepare(const engine::DrawList& list, const engine::DrawView& view);

    struct Stats {
        /// Of the last Draw: GL draw calls, items drawn.
        int draw_calls = 0;
        int items = 0;
        /// CPU time of the last frame (DrawFrame, or the last Draw alone) from reading the draw lists
        /// to the first GL call of each list's drawing, added up.
        std::chrono::nanoseconds prepare{0};
        /// Of the last DrawUi: GL draw calls and quads.
        int ui_draw_calls = 0;
        int ui_quads = 0;
        /// Textures whose file could not be decoded: drawn as plain colour.
        int texture_failures = 0;
    };
    const Stats& stats() const { return stats_; }
    /// Why the last texture failed, or empty.
    const std::string& texture_error() const { return texture_error_; }

private:
    GlDevice() = default;
    struct GpuMesh {
        unsigned vao = 0;
        unsigned vertex_buffer = 0;
        unsigned index_buffer = 0;
        int index_count = 0;
    };
    struct GpuTexture {
        unsigned id = 0;  // 0: could not be decoded
        int filter = -1;
        int wrap = -1;
    };
    // One instance as the vertex shader reads it.
    struct Instance {
        float model[16];
        float color[4];
    };
    struct Batch {
        const engine::Mesh* mesh;
        const engine::Material* material;
        const engine::Sprite* sprite;
        const engine::Texture* texture;
        float uv_rect[4];
        std::uint32_t first;
        std::uint32_t count;
        bool transparent;
        bool lit;
    };

    void Submit();
    int DetailOf(const Instance& in, float radius, const engine::DrawView& view) const;
    void SplitByDetail(const engine::DrawView& view);
    const GpuMesh& MeshOf(const engine::Mesh& mesh);
    unsigned TextureOf(const engine::Texture& texture);
    static unsigned CompileShader(unsigned kind, const char* source, std::string& error);
    bool CreateUi(std::string& error);
    void UploadAtlas();
    // The UI's canvases drawn by `camera` (nullptr: the overlays), over the frame's drawable.
    void DrawUi(const engine::Camera* camera);

    unsigned program_ = 0;
    int u_view_projection_ = -1;
    int u_uv_rect_ = -1;
    int u_textured_ = -1;
    int u_lit_ = -1;
    int u_light_ = -1;
    int u_ambient_ = -1;
    int u_texture_ = -1;
    unsigned instance_buffer_ = 0;
    std::size_t instance_capacity_ = 0;  // of the GL buffer, in instances

    engine::Matrix4x4 view_projection_;
    engine::StepMotion* motion_ = nullptr;
    std::vector<Instance> instances_;
    std::vector<Batch> batches_;
    std::vector<engine::Camera*> cameras_;
    std::vector<Batch> split_;
    std::vector<Instance> scratch_;
    std::vector<std::uint8_t> detail_;
    // Of each primitive type: the 12- and 6-segment versions, for the round ones.
    std::unique_ptr<engine::Mesh> coarse_[8][2];
    // Pixels a unit spans at depth 1 (perspective) or at any depth (orthographic) in the current
    // camera's viewport; 0 draws everything in full.
    float pixels_per_unit_ = 0;
    bool perspective_ = true;
    std::unordered_map<std::uint32_t, GpuMesh> meshes_;
    std::unordered_map<const engine::Texture*, GpuTexture> textures_;
    std::vector<unsigned char> flipped_;  // rows of a texture being uploaded, bottom first
    // The UI's program, its stream of vertices, and one GL texture per atlas page.
    unsigned ui_program_ = 0;
    int u_ui_screen_ = -1;
    int u_ui_fill_ = -1;
    int u_ui_texture_ = -1;
    int u_ui_glyphs_ = -1;
    unsigned ui_vao_ = 0;
    unsigned ui_buffer_ = 0;
    std::size_t ui_capacity_ = 0;  // of the GL buffer, in vertices
    std::vector<unsigned> atlas_pages_;
    std::uint64_t atlas_generation_ = 0;
    bool ui_uploaded_ = false;  // this frame's vertices and glyphs are in GL
    int frame_width_ = 0;
    int frame_height_ = 0;
    UiBatcher ui_;
    Stats stats_;
    std::string texture_error_;
    bool in_frame_ = false;
};

}  // namespace frontend
