// The GL side of the UI: the quads of UiBatcher drawn over the whole drawable after the cameras.
#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>

#include "frontend/GlDevice.h"

namespace frontend {

namespace {

// Positions arrive in pixels and leave in clip space: on a drawable 800 wide, x = 200 gives 200 /
// 800 * 2 - 1 = -0.5. The fill code travels as a float like the rest of the vertex, so 0.5 is
// added before the truncating int(). It is passed on flat, so a triangle takes it from one vertex,
// and all three should carry the same code.
constexpr const char* kUiVertexShader = R"(#version 330 core
layout(location = 0) in vec2 position;   // pixels, origin bottom-left
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
layout(location = 3) in float fill_in;    // 0 colour, 1 texture, 2 glyph coverage
uniform vec2 screen;                      // the drawable in pixels
out vec2 texcoord;
out vec4 tint;
flat out int fill;
void main() {
    gl_Position = vec4(position / screen * 2.0 - 1.0, 0.0, 1.0);
    texcoord = uv;
    tint = color;
    fill = int(fill_in + 0.5);
}
)";

// A fill of 1 without a picture fails both tests and keeps the plain tint. Glyph coverage scales
// alpha alone, so the edges of a letter fade without darkening its colour.
constexpr const char* kUiFragmentShader = R"(#version 330 core
in vec2 texcoord;
in vec4 tint;
flat in int fill;
uniform sampler2D picture;                // unit 0: the run's texture
uniform bool has_picture;                 // false: it could not be decoded, and shows its colour
uniform sampler2D glyphs;                 // unit 1: the run's atlas page
out vec4 fragment;
void main() {
    vec4 c = tint;
    if (fill == 1 && has_picture) c *= texture(picture, texcoord);
    else if (fill == 2) c.a *= texture(glyphs, texcoord).r;
    fragment = c;
}
)";

}  // namespace

// Runs once, before any DrawUi. On failure it returns false with the reason in error; on success
// the vertex array holds the whole vertex layout, so drawing only has to bind it.
bool GlDevice::CreateUi(std::string& error) {
    const unsigned vs = CompileShader(GL_VERTEX_SHADER, kUiVertexShader, error);
    if (!vs) return false;
    const unsigned fs = CompileShader(GL_FRAGMENT_SHADER, kUiFragmentShader, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    ui_program_ = glCreateProgram();
    glAttachShader(ui_program_, vs);
    glAttachShader(ui_program_, fs);
    glLinkProgram(ui_program_);
    // A shader attached to a program is only marked for deletion here; GL frees it along with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(ui_program_, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[1024] = {};
        glGetProgramInfoLog(ui_program_, sizeof log, nullptr, log);
        error = std::string("UI shader program: ") + log;
        return false;
    }
    u_ui_screen_ = glGetUniformLocation(ui_program_, "screen");
    u_ui_fill_ = glGetUniformLocation(ui_program_, "has_picture");
    u_ui_texture_ = glGetUniformLocation(ui_program_, "picture");
    u_ui_glyphs_ = glGetUniformLocation(ui_program_, "glyphs");
    glGenVertexArrays(1, &ui_vao_);
    glBindVertexArray(ui_vao_);
    glGenBuffers(1, &ui_buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, ui_buffer_);
    // Each glVertexAttribPointer call records the buffer bound at that moment, so ui_buffer_ must
    // be bound first. The offsets rely on x, u and r each being followed directly by the other
    // floats of their group.
    constexpr GLsizei stride = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, r)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, fill)));
    glBindVertexArray(0);
    return true;
}

void GlDevice::UploadAtlas() {
    const GlyphAtlas& atlas = ui_.atlas();
    // Emptying the list sends every page of the new generation through the creation branch below.
    if (atlas.generation() != atlas_generation_) {
        // The atlas started over: its old pages are gone, and the new ones are dirty whole.
        if (!atlas_pages_.empty())
            glDeleteTextures(static_cast<GLsizei>(atlas_pages_.size()), atlas_pages_.data());
        atlas_pages_.clear();
        atlas_generation_ = atlas.generation();
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Makes GL step a whole page row in memory even when the uploaded rectangle is narrower.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GlyphAtlas::kPageSize);
    for (std::size_t p = 0; p < atlas.pages().size(); ++p) {
        const GlyphAtlas::Page& page = atlas.pages()[p];
        // Pages are visited in ascending order, so appending keeps each texture at the index of
        // its page.
        if (p == atlas_pages_.size()) {
            unsigned id = 0;
            glGenTextures(1, &id);
            glBindTexture(GL_TEXTURE_2D, id);
            // Glyph quads stand on whole pixels at the atlas's own scale: each texel is one pixel.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // An earlier page in this loop may have left its own offsets set.
            glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
            glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::kPageSize, GlyphAtlas::kPageSize, 0, GL_RED,
                         GL_UNSIGNED_BYTE, page.pixels.data());
            atlas_pages_.push_back(id);
            ui_.atlas().TakeDirty(static_cast<int>(p));
            continue;
        }
        const GlyphAtlas::Dirty d = page.dirty;
        if (d.empty()) continue;
        glBindTexture(GL_TEXTURE_2D, atlas_pages_[p]);
        // The far edges are exclusive: x 10 to 30 and y 5 to 8 uploads 20 by 3 texels, read from
        // row 5, column 10 of the page.
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, d.x0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, d.y0);
        glTexSubImage2D(GL_TEXTURE_2D, 0, d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0, GL_RED, GL_UNSIGNED_BYTE,
                        page.pixels.data());
        ui_.atlas().TakeDirty(static_cast<int>(p));
    }
    // Unpack settings belong to the context, so leftovers would shift the next texture upload made
    // elsewhere.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
}

// Can run several times a frame, once per camera and once with nullptr. With no matching canvas it
// returns before touching any GL state.
void GlDevice::DrawUi(const engine::Camera* camera) {
    const UiCanvasPart* first = nullptr;
    for (const UiCanvasPart& part : ui_.parts())
        if (part.camera == camera) {
            first = &part;
            break;
        }
    if (!first || frame_width_ <= 0 || frame_height_ <= 0) return;
    glUseProgram(ui_program_);
    glBindVertexArray(ui_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, ui_buffer_);
    // The first call of a frame uploads the vertices of all canvases; later calls reuse them,
    // since runs index into that one buffer.
    if (!ui_uploaded_) {
        UploadAtlas();
        const auto vertices = ui_.vertices();
        // Orphaned each frame, as the instance buffer is.
        ui_capacity_ = std::max(ui_capacity_, vertices.size());
        // Fresh storage spares waiting for draws that still read the old one. Capacity only grows:
        // with 600 held and 240 needed, 600 are allocated and 240 written.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_capacity_ * sizeof(UiVertex)), nullptr,
                     GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices.size() * sizeof(UiVertex)),
                        vertices.data());
        ui_uploaded_ = true;
    }
    // The vertices are in the drawable's pixels; a camera's canvas keeps the camera's scissor.
    glViewport(0, 0, frame_width_, frame_height_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha has its own source factor of ONE so that an opaque target stays opaque: 0.5 over 1
    // gives 0.5 + 0.5 = 1, where SRC_ALPHA would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUniform2f(u_ui_screen_, static_cast<float>(frame_width_), static_cast<float>(frame_height_));
    glUniform1i(u_ui_texture_, 0);
    glUniform1i(u_ui_glyphs_, 1);
    const auto runs = ui_.runs();
    for (const UiCanvasPart& part : ui_.parts()) {
        if (part.camera != camera) continue;
        for (std::uint32_t i = part.first_run; i < part.first_run + part.run_count; ++i) {
            const UiRun& run = runs[i];
            // The cast keeps the comparison signed. A negative page, meaning no glyphs, would
            // otherwise turn into a huge number and the run would be skipped.
            if (run.page >= static_cast<int>(atlas_pages_.size())) continue;
            glActiveTexture(GL_TEXTURE0);
            const unsigned id = run.texture ? TextureOf(*run.texture) : 0;
            // Zero, from a run without a texture or one that failed to decode, makes the shader
            // show the vertex colour.
            glUniform1i(u_ui_fill_, id ? 1 : 0);
            if (run.page >= 0) {
                glActiveTexture(GL_TEXTURE1);
                glBindTexture(GL_TEXTURE_2D, atlas_pages_[static_cast<std::size_t>(run.page)]);
            }
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(run.count));
            ++stats_.ui_draw_calls;
        }
    }
    // Depth writes must come back on because glClear obeys the depth mask. The viewport, depth
    // test and culling stay as set above, so later drawing has to set its own.
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

}  // namespace frontend
