/*
 * Draws a frame with OpenGL 3.3: meshes, sprites and the UI. DrawFrame prepares the UI on the CPU,
 * draws each camera, then makes a last UI pass without a camera. For a camera, Prepare turns the
 * draw list into instances and into batches that index them, SplitByDetail regroups round meshes
 * by their size on the screen, and Submit uploads the instances and makes one instanced call per
 * batch. Meshes and textures reach GL at their first use and stay until the device goes. The GL
 * context must be current throughout, the destructor included.
 */
#include "frontend/GlDevice.h"

#include <SDL.h>
#include <SDL_image.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/render/Camera.h"
#include "engine/render/DrawLists.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Sprite.h"
#include "engine/render/StepMotion.h"
#include "engine/render/Texture.h"
#include "engine/scene/Runtime.h"

namespace frontend {

namespace {

// Locations 0 to 2 must match MeshOf's vertex layout and 3 to 7 the pointers set in Submit. For
// the normal, a model column of length 2 divides its component by 4 and then multiplies it by 2,
// leaving the half that such a stretch needs. The 1e-12 keeps an axis scaled to zero from dividing
// by zero.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
layout(location = 3) in mat4 model;   // per instance; takes locations 3 to 6
layout(location = 7) in vec4 color;   // per instance
uniform mat4 view_projection;
uniform vec4 uv_rect;                 // offset and size of the texture's part that 0..1 maps to
out vec3 world_normal;
out vec2 texcoord;
out vec4 tint;
void main() {
    gl_Position = view_projection * (model * vec4(position, 1.0));  // two matrix-vector products, not a matrix product
    // The inverse transpose of a rotation R times a scale S is R S^-1, and the model's columns are
    // R's times S's factors: dividing by their squared lengths gives it without an inverse.
    mat3 m = mat3(model);
    vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    world_normal = m * (normal / max(s2, vec3(1e-12)));
    texcoord = uv_rect.xy + uv * uv_rect.zw;
    tint = color;
}
)";

// The normal is brought to unit length here, as scaling and interpolation change it. With an
// ambient of 0.3, a surface facing the light gets 1 and one turned away 0.3; a zero normal, which
// MeshOf gives meshes without normals, gets the ambient share alone.
constexpr const char* kFragmentShader = R"(#version 330 core
in vec3 world_normal;
in vec2 texcoord;
in vec4 tint;
uniform sampler2D albedo;
uniform bool textured;
uniform bool lit;
uniform vec3 light_direction;         // unit, where the light goes
uniform float ambient;
out vec4 fragment;
void main() {
    vec4 c = tint;
    if (textured) c *= texture(albedo, texcoord);
    float light = 1.0;
    if (lit) {
        float len = length(world_normal);
        vec3 n = len > 0.0 ? world_normal / len : vec3(0.0);
        light = ambient + (1.0 - ambient) * max(0.0, dot(n, -light_direction));
    }
    fragment = vec4(c.rgb * light, c.a);
}
)";

}  // namespace

// Returns 0 on failure, with the stage and GL's log (cut to 1023 characters) in `error` and the
// shader already deleted. On success the caller owns the shader.
unsigned GlDevice::CompileShader(unsigned kind, const char* source, std::string& error) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

namespace {

// Triangles that run counter-clockwise on the screen count as the front; Submit culls opaque ones
// that run the other way.
constexpr GLenum kFrontFace = GL_CCW;

void PutMatrix(float* out, const engine::Matrix4x4& m) {
    // Both column-major: the engine's layout is GL's.
    std::memcpy(out, m.m, sizeof m.m);
}

// Coarser versions of the round built-in meshes, the same shapes in fewer segments, for items that
// are small on the screen: a software renderer's cost follows the triangles, and a sphere far away
// needs no 720 of them for its few pixels.
struct Tessellation {
    int segments;
    int rings_per_half;
};

std::unique_ptr<engine::Mesh> CoarseMesh(engine::PrimitiveType type, Tessellation t) {
    return engine::Mesh::Tessellated(type, t.segments, t.rings_per_half);
}

constexpr float kPi = 3.14159265358979f;

// Radius of the sphere around a built-in mesh's origin that holds it, in object units.
float BoundingRadius(engine::PrimitiveType type) {
    switch (type) {
        case engine::PrimitiveType::Sphere:
            return 0.5f;
        case engine::PrimitiveType::Capsule:
            return 1.0f;
        case engine::PrimitiveType::Cylinder:
            return 1.118f;
        default:
            // No coarser versions exist for other meshes: SplitByDetail passes their batches on
            // unchanged.
            return 0;
    }
}

}  // namespace

// Builds the whole device or returns an error, so a caller gets no half-made one.
engine::Expected<std::unique_ptr<GlDevice>> GlDevice::Create() {
    // Both start at 0 because a context too old to know these queries leaves them untouched, and
    // is then refused below.
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Version 3.3 becomes 33 and 4.1 becomes 41, so one comparison covers both numbers.
    if (major * 10 + minor < 33)
        return engine::MakeError("OpenGL 3.3 is needed, the context has " + std::to_string(major) + "." +
                                 std::to_string(minor));
    std::string error;
    const unsigned vs = CompileShader(GL_VERTEX_SHADER, kVertexShader, error);
    if (!vs) return engine::MakeError(error);
    const unsigned fs = CompileShader(GL_FRAGMENT_SHADER, kFragmentShader, error);
    if (!fs) {
        glDeleteShader(vs);
        return engine::MakeError(error);
    }
    // From here the device owns what is created, and its destructor frees it on the early returns
    // below.
    std::unique_ptr<GlDevice> device(new GlDevice());
    device->program_ = glCreateProgram();
    glAttachShader(device->program_, vs);
    glAttachShader(device->program_, fs);
    glLinkProgram(device->program_);
    // A shader attached to a program is only marked by this and goes with the program, so linking
    // failures need no extra cleanup.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(device->program_, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[1024] = {};
        glGetProgramInfoLog(device->program_, sizeof log, nullptr, log);
        return engine::MakeError(std::string("shader program: ") + log);
    }
    const unsigned p = device->program_;
    // Looked up once, as locations stay fixed after linking. A uniform the linker dropped gives
    // -1, which the glUniform calls ignore.
    device->u_view_projection_ = glGetUniformLocation(p, "view_projection");
    device->u_uv_rect_ = glGetUniformLocation(p, "uv_rect");
    device->u_textured_ = glGetUniformLocation(p, "textured");
    device->u_lit_ = glGetUniformLocation(p, "lit");
    device->u_light_ = glGetUniformLocation(p, "light_direction");
    device->u_ambient_ = glGetUniformLocation(p, "ambient");
    device->u_texture_ = glGetUniformLocation(p, "albedo");
    glGenBuffers(1, &device->instance_buffer_);
    if (!device->CreateUi(error)) return engine::MakeError(error);
    for (const auto type :
         {engine::PrimitiveType::Sphere, engine::PrimitiveType::Capsule, engine::PrimitiveType::Cylinder}) {
        // Index 0 holds the medium version and index 1 the coarsest, that is DetailOf's level
        // minus one.
        device->coarse_[static_cast<int>(type)][0] = CoarseMesh(type, {12, 4});
        device->coarse_[static_cast<int>(type)][1] = CoarseMesh(type, {6, 2});
    }
    // Room up front, so that ordinary frames do not allocate. Submit sizes its GL buffer by the
    // capacity of instances_, which therefore starts at 4096 instances or more.
    device->split_.reserve(256);
    device->scratch_.reserve(4096);
    device->detail_.reserve(4096);
    device->instances_.reserve(4096);
    device->batches_.reserve(256);
    return device;
}

// Also runs for a device that Create gave up on halfway, hence the checks for names that were not
// generated yet.
GlDevice::~GlDevice() {
    for (auto& [id, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vertex_buffer);
        glDeleteBuffers(1, &m.index_buffer);
    }
    for (auto& [texture, t] : textures_)
        if (t.id) glDeleteTextures(1, &t.id);
    if (instance_buffer_) glDeleteBuffers(1, &instance_buffer_);
    if (!atlas_pages_.empty())
        glDeleteTextures(static_cast<GLsizei>(atlas_pages_.size()), atlas_pages_.data());
    if (ui_buffer_) glDeleteBuffers(1, &ui_buffer_);
    if (ui_vao_) glDeleteVertexArrays(1, &ui_vao_);
    if (ui_program_) glDeleteProgram(ui_program_);
    if (program_) glDeleteProgram(program_);
}

// The GL copy is made once per mesh id: vertices changed later under the same id are not uploaded
// again. Building one ends with no vertex array bound.
const GlDevice::GpuMesh& GlDevice::MeshOf(const engine::Mesh& mesh) {
    auto it = meshes_.find(mesh.id());
    if (it != meshes_.end()) return it->second;
    GpuMesh g;
    std::vector<float> vertices;
    vertices.reserve(mesh.vertices.size() * 8);
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const engine::Vector3 p = mesh.vertices[i];
        // Missing normals and texture coordinates become zeros, so the vertex layout is the same
        // for all meshes.
        const engine::Vector3 n = i < mesh.normals.size() ? mesh.normals[i] : engine::Vector3{};
        const engine::Vector2 t = i < mesh.uv.size() ? mesh.uv[i] : engine::Vector2{};
        vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
    }
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vertex_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, g.vertex_buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    // Eight floats make 32 bytes: the position at 0, the normal at 12 and the texture coordinates
    // at 24.
    constexpr GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glGenBuffers(1, &g.index_buffer);
    // The vertex array records this binding, so it has to happen while g.vao is bound; the draw
    // call then finds the indices through the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.index_buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)), mesh.indices.data(),
                 GL_STATIC_DRAW);
    g.index_count = static_cast<int>(mesh.indices.size());
    // The per-instance attributes read the shared instance buffer; Submit points them at each run.
    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer_);
    // A divisor of 1 steps these attributes once per instance. With the default 0 they would step
    // per vertex, and one item's corners would read other items' matrices.
    for (GLuint a = 3; a <= 7; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    return meshes_.emplace(mesh.id(), g).first->second;
}

// Returns the GL name with the texture bound on the active unit, or 0 when its file could not be
// loaded, in which case Submit draws with the plain tint.
unsigned GlDevice::TextureOf(const engine::Texture& texture) {
    auto it = textures_.find(&texture);
    if (it == textures_.end()) {
        GpuTexture g;
        SDL_Surface* loaded = IMG_Load(texture.file().string().c_str());
        // On a little-endian machine this packed format lies in memory as R, G, B, A bytes, the
        // order that GL_RGBA with unsigned bytes reads.
        SDL_Surface* rgba = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0) : nullptr;
        if (loaded) SDL_FreeSurface(loaded);
        if (!rgba) {
            ++stats_.texture_failures;
            texture_error_ = texture.file().string() + ": " + IMG_GetError();
        } else {
            // GL's first row is the bottom one, where texture coordinates have v = 0.
            const std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
            flipped_.resize(row * static_cast<std::size_t>(rgba->h));
            const auto* pixels = static_cast<const unsigned char*>(rgba->pixels);
            // Surface rows lie `pitch` bytes apart, which can be more than their pixels take, so
            // they are copied one at a time. Of 4 rows, row 0 goes to row 3.
            for (int y = 0; y < rgba->h; ++y)
                std::memcpy(&flipped_[static_cast<std::size_t>(rgba->h - 1 - y) * row],
                            pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->pitch),
                            row);
            glGenTextures(1, &g.id);
            glBindTexture(GL_TEXTURE_2D, g.id);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         flipped_.data());
            SDL_FreeSurface(rgba);
        }
        // A failure is stored too, with id 0, so a bad file is tried and counted once rather than
        // at every draw.
        it = textures_.emplace(&texture, g).first;
    }
    GpuTexture& g = it->second;
    if (!g.id) return 0;
    glBindTexture(GL_TEXTURE_2D, g.id);
    // Settings are read when drawn, as the material's are: a change shows at the next drawing.
    const int filter = texture.filter == engine::TextureFilter::Point ? GL_NEAREST : GL_LINEAR;
    const int wrap = texture.wrap == engine::TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    // No mipmaps are uploaded, so the minifying filter must be one of these two; GL's default one
    // needs mipmaps and would leave the texture incomplete.
    if (filter != g.filter) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        g.filter = filter;
    }
    if (wrap != g.wrap) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        g.wrap = wrap;
    }
    return g.id;
}

void GlDevice::DrawFrame(int width, int height) {
    // While this is set, Draw adds to the preparation time instead of starting it again.
    in_frame_ = true;
    stats_.prepare = {};
    glViewport(0, 0, width, height);
    // Pixels no camera covers are black, as a frame without cameras is.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    frame_width_ = width;
    frame_height_ = height;
    // The UI first, on the CPU: a camera's canvases are drawn with it.
    const auto start = std::chrono::steady_clock::now();
    ui_.Prepare(engine::ActiveScene());
    stats_.prepare += std::chrono::steady_clock::now() - start;
    stats_.ui_draw_calls = 0;
    // A quad is two triangles of three vertices: 12 vertices count as 2 quads.
    stats_.ui_quads = static_cast<int>(ui_.vertices().size() / 6);
    // The vertices just prepared are new, so any earlier upload no longer counts.
    ui_uploaded_ = false;
    engine::Camera::all_cameras(cameras_);
    // Where camera rectangles overlap, the later camera in the list clears and covers the earlier
    // one.
    for (const engine::Camera* camera : cameras_)
        DrawCamera(*camera);
    DrawUi(nullptr);
    in_frame_ = false;
}

void GlDevice::DrawCamera(const engine::Camera& camera) {
    const engine::Rect r = camera.pixel_rect();
    const auto x = static_cast<GLint>(std::lround(r.x));
    const auto y = static_cast<GLint>(std::lround(r.y));
    // At least one pixel each way, so a rectangle that rounds to nothing still gives a usable
    // viewport.
    const auto w = static_cast<GLsizei>(std::max(1L, std::lround(r.width)));
    const auto h = static_cast<GLsizei>(std::max(1L, std::lround(r.height)));
    glViewport(x, y, w, h);
    // glClear ignores the viewport but keeps to the scissor rectangle; without it, this camera's
    // clear would wipe the pictures of the cameras before it.
    glScissor(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    const engine::Color c = camera.clear_color;
    glClearColor(c.r, c.g, c.b, c.a);
    // The mask governs glClear as well: while it is off, old depths would survive the clear.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The matrix, the projection kind and the pixels per unit are set before Draw, as Prepare and
    // Submit read them from the members.
    view_projection_ = camera.view_projection_matrix();
    perspective_ = !camera.orthographic;
    // Dividing by 360 rather than 180 halves the angle while turning degrees into radians. A field
    // of 60 degrees over 600 pixels gives about 520 pixels per unit at depth 1; an orthographic
    // size of 5 gives 60 at any depth. A result of 0 turns the detail levels off.
    const float tan_half = std::tan(camera.field_of_view * kPi / 360);
    pixels_per_unit_ = perspective_ ? (tan_half > 0 ? static_cast<float>(h) / (2 * tan_half) : 0)
                                    : static_cast<float>(h) / (2 * std::max(camera.orthographic_size, 1e-6f));
    // Remembered so that a call from outside DrawFrame draws no UI and leaves the flag as it was.
    const bool whole_frame = in_frame_;
    in_frame_ = true;  // the camera's list adds to the frame's preparation time
    Draw(engine::DrawLists::Of(camera), engine::DrawLists::ViewOf(camera));
    in_frame_ = whole_frame;
    if (whole_frame) DrawUi(&camera);  // still clipped to the camera's rectangle
    glDisable(GL_SCISSOR_TEST);
}

// Fills instances_ and batches_ from the list, a batch being a run of neighbouring instances given
// by its first index and count. Items without a mesh or a material are left out.
void GlDevice::Prepare(const engine::DrawList& list, const engine::DrawView& view) {
    instances_.clear();
    batches_.clear();
    if (motion_) motion_->Prepare();
    const auto items = list.items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const engine::DrawItem& item = items[i];
        if (!item.mesh || !item.material) continue;
        const engine::Texture* texture = item.sprite ? item.sprite->texture : item.material->texture;
        // A run goes on while material, mesh and sprite stay; transparent items are drawn one by one
        // in the list's back-to-front order.
        Batch* last = batches_.empty() ? nullptr : &batches_.back();
        // Just the previous batch is looked at, so items with materials A, A, B, A make three
        // batches of 2, 1 and 1.
        const bool joins = last && !item.transparent && !last->transparent && last->mesh == item.mesh &&
                           last->material == item.material && last->sprite == item.sprite;
        if (joins) {
            ++last->count;
        } else {
            // The batch's first index is the current size of instances_, so this must come before
            // the item's own instance is appended. Items with a sprite are unlit, and the
            // rectangle starts as the whole texture.
            Batch b{item.mesh, item.material,    item.sprite,
                    texture,   {0, 0, 1, 1},     static_cast<std::uint32_t>(instances_.size()),
                    1,         item.transparent, item.sprite == nullptr};
            if (item.sprite && texture && texture->width() > 0 && texture->height() > 0) {
                const engine::SpriteRect& s = item.sprite->rect;
                const auto tw = static_cast<float>(texture->width());
                const auto th = static_cast<float>(texture->height());
                // The rectangle counts rows from the top; texture coordinates from the bottom.
                b.uv_rect[0] = static_cast<float>(s.x) / tw;
                // In a texture 100 rows high, a sprite at y 10 with height 20 starts at 1 - 30/100
                // = 0.7 and spans 0.2.
                b.uv_rect[1] = 1.0f - static_cast<float>(s.y + s.height) / th;
                b.uv_rect[2] = static_cast<float>(s.width) / tw;
                b.uv_rect[3] = static_cast<float>(s.height) / th;
            }
            batches_.push_back(b);
        }
        Instance& in = instances_.emplace_back();
        // The motion is asked with the item's index in the list, which runs ahead of the
        // instance's index once an item has been skipped.
        PutMatrix(in.model, motion_ ? motion_->Matrix(list, i) : item.matrix);
        const engine::Color m = item.material->color;
        in.color[0] = item.color.r * m.r;
        in.color[1] = item.color.g * m.g;
        in.color[2] = item.color.b * m.b;
        in.color[3] = item.color.a * m.a;
    }
    if (pixels_per_unit_ > 0) SplitByDetail(view);
}

// Picks the level from the item's approximate diameter in pixels: 0 is the full mesh, 1 the medium
// and 2 the coarsest. A sphere of radius 0.5 scaled by 2, at depth 10 with 520 pixels per unit,
// measures 2 * 0.5 * 2 * 520 / 10 = 104 pixels.
int GlDevice::DetailOf(const Instance& in, float radius, const engine::DrawView& view) const {
    const engine::Vector3 position{in.model[12], in.model[13], in.model[14]};
    // Holds the largest squared column length, so a stretched item is judged by its longest axis;
    // the root is taken later.
    float scale = 0;
    for (int c = 0; c < 3; ++c) {
        const float* col = in.model + 4 * c;
        scale = std::max(scale, col[0] * col[0] + col[1] * col[1] + col[2] * col[2]);
    }
    float diameter = 2 * radius * std::sqrt(scale) * pixels_per_unit_;
    if (perspective_) {
        // Depth runs along the view direction. Items behind the camera come out negative and take
        // the return below, so the division sees a positive depth.
        const float depth = engine::Vector3::Dot(position - view.position, view.forward);
        // Reaching to the camera's plane: as near as can be, so drawn in full.
        if (depth <= radius * std::sqrt(scale)) return 0;
        diameter /= depth;
    }
    return diameter >= kFullDetailPixels ? 0 : diameter >= kMediumDetailPixels ? 1 : 2;
}

// Rewrites the batches so that each has a single detail level. Instances move within their own
// run, so the ranges of other batches stay valid.
void GlDevice::SplitByDetail(const engine::DrawView& view) {
    split_.clear();
    for (const Batch& b : batches_) {
        const engine::PrimitiveType type = b.mesh->primitive();
        const float radius = BoundingRadius(type);
        if (b.transparent || radius == 0) {
            split_.push_back(b);
            continue;
        }
        // Grouped by level within the run (the order of opaque items does not show), one draw each.
        detail_.resize(b.count);
        std::uint32_t counts[3] = {};
        for (std::uint32_t i = 0; i < b.count; ++i) {
            detail_[i] = static_cast<std::uint8_t>(DetailOf(instances_[b.first + i], radius, view));
            ++counts[detail_[i]];
        }
        // The run is rewritten in place below, so it is read from a copy; otherwise instances
        // would be overwritten before they were moved.
        scratch_.assign(instances_.begin() + b.first, instances_.begin() + b.first + b.count);
        // A run starting at 10 with levels 0, 2, 0, 1 becomes three batches: 2 instances from 10,
        // 1 from 12 and 1 from 13.
        std::uint32_t at = b.first;
        for (int level = 0; level < 3; ++level) {
            if (!counts[level]) continue;
            Batch part = b;
            part.first = at;
            part.count = counts[level];
            if (level > 0) part.mesh = coarse_[static_cast<int>(type)][level - 1].get();
            for (std::uint32_t i = 0; i < b.count; ++i)
                if (detail_[i] == level) instances_[at++] = scratch_[i];
            split_.push_back(part);
        }
    }
    // Swapping keeps the storage of both lists for the next call.
    batches_.swap(split_);
}

// Uses the view projection already set in the members. Outside a frame the preparation time starts
// from zero here.
void GlDevice::Draw(const engine::DrawList& list, const engine::DrawView& view) {
    const auto start = std::chrono::steady_clock::now();
    if (!in_frame_) stats_.prepare = {};
    Prepare(list, view);
    stats_.prepare += std::chrono::steady_clock::now() - start;
    // These two start again with each list, even within a frame.
    stats_.draw_calls = 0;
    stats_.items = static_cast<int>(instances_.size());
    if (instances_.empty()) return;
    Submit();
}

// Uploads the instances of all batches in one go, then draws the batches in order, changing the
// blend state just where opaque and transparent ones meet.
void GlDevice::Submit() {
    glUseProgram(program_);
    glUniformMatrix4fv(u_view_projection_, 1, GL_FALSE, view_projection_.m);
    engine::Vector3 l = lighting.direction;
    const float len = std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
    // A direction of zero length cannot be normalised and falls back to straight down.
    l = len > 0 ? engine::Vector3{l.x / len, l.y / len, l.z / len} : engine::Vector3{0, -1, 0};
    glUniform3f(u_light_, l.x, l.y, l.z);
    glUniform1f(u_ambient_, lighting.ambient);
    glUniform1i(u_texture_, 0);
    glActiveTexture(GL_TEXTURE0);

    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer_);
    const std::size_t bytes = instances_.size() * sizeof(Instance);
    // Orphaned each time, so the driver need not wait for the last frame's draws that still read it.
    instance_capacity_ = std::max(instance_capacity_, instances_.capacity());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity_ * sizeof(Instance)), nullptr,
                 GL_STREAM_DRAW);
    // The buffer above is sized by capacity, not by this frame's count, so its size changes only
    // when the list's storage grows.
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances_.data());

    glEnable(GL_DEPTH_TEST);
    // Accepting equal depths lets a later item show over an earlier one in the same plane.
    glDepthFunc(GL_LEQUAL);
    // Back faces of closed meshes are hidden anyway; not shading them halves a software renderer's
    // work. Sprites and quads are seen from both sides (a flipped sprite is mirrored), so
    // transparent items are drawn without culling.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(kFrontFace);
    bool blending = false;
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    for (const Batch& b : batches_) {
        if (b.transparent != blending) {
            blending = b.transparent;
            if (blending) {
                glEnable(GL_BLEND);
                // Alpha has its own factors so that coverage adds up: 0.5 drawn over 1 stays 1,
                // where the colour factors would give 0.75.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                // Transparent items are still tested against the depths of opaque ones but write
                // none, so they cannot hide what is drawn after them.
                glDepthMask(GL_FALSE);
                glDisable(GL_CULL_FACE);
            } else {
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
                glEnable(GL_CULL_FACE);
            }
        }
        const GpuMesh& mesh = MeshOf(*b.mesh);
        glBindVertexArray(mesh.vao);
        // glVertexAttribPointer takes the buffer bound at the time of the call, so this binding
        // must come before the pointers.
        glBindBuffer(GL_ARRAY_BUFFER, instance_buffer_);
        // OpenGL 3.3 has no draw call that starts at a given instance, so the pointers themselves
        // move to the run's first instance.
        const std::size_t base = static_cast<std::size_t>(b.first) * sizeof(Instance);
        for (GLuint col = 0; col < 4; ++col)
            glVertexAttribPointer(3 + col, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(base + col * 4 * sizeof(float)));
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + offsetof(Instance, color)));
        const unsigned texture = b.texture ? TextureOf(*b.texture) : 0;
        // A texture name of 0 covers both an item without a texture and a file that failed to
        // load.
        glUniform1i(u_textured_, texture ? 1 : 0);
        glUniform1i(u_lit_, b.lit ? 1 : 0);
        glUniform4fv(u_uv_rect_, 1, b.uv_rect);
        glDrawElementsInstanced(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(b.count));
        ++stats_.draw_calls;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    // Writing is left on, as a later depth clear would otherwise have no effect.
    glDepthMask(GL_TRUE);
}

}  // namespace frontend
