#pragma once
// The CPU side of drawing the UI, GL-free: walks the root canvases of a scene in drawing order and
// turns their elements into quads in screen pixels (origin bottom-left), grouped in runs that one
// draw call each can take. The window's device draws the runs after the cameras' 3D drawing.
//
// A canvas drawn by a camera is drawn right after that camera's draw list, clipped to its pixel
// rectangle; the overlays after every camera.
//
// The walk goes in child order, a parent before its children (so a child draws over its parent and a
// later sibling over an earlier one, as the pointer hits them), and leaves out inactive objects,
// objects without a RectTransform (with everything below them) and elements without a layout. The
// alphas of enabled CanvasGroups multiply down the walk.
//
// What an element draws, in this order: its enabled Image (the sprite's part of its texture times
// the colour, or a plain rectangle of the colour), then its enabled Text (the visible glyphs in the
// text's colour), and after its children, for an InputField whose caret shows, the caret in its
// colour. Colour = the component's colour × the tint × the group alpha, where the tint is
// the current_tint() of an enabled Button on the same object as the Image, and white otherwise: a
// button colours its own background and nothing else (an icon or a label on it keeps its colours).
//
// An element's transform scale (x and y; an Animator sets it) scales what it and everything below it
// draw about its rectangle's pivot; layout and the pointer's hits go by the unscaled rectangles.
//
// A steady frame (the same elements, glyphs already in the atlas) allocates nothing once the
// buffers have grown.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "frontend/GlyphAtlas.h"

namespace engine {
class Camera;
class Canvas;
class Scene;
class SceneObject;
class Texture;
}  // namespace engine

namespace frontend {

/// How a quad is filled.
enum class UiFill : std::uint8_t {
    Colour,   // the vertex colour
    Texture,  // the run's texture's texel × the vertex colour; v = 0 is the image's bottom row
    Glyphs,   // the vertex colour, its alpha × the run's atlas page's coverage; v = 0 is the page's top row
};

struct UiVertex {
    float x, y;  // pixels, origin bottom-left
    float u, v;
    float r, g, b, a;
    float fill;  // a UiFill
};

/// One run: `count` vertices from `first`, two triangles per quad, one draw call. Each quad says how
/// it is filled, so plain quads, one texture's quads and one atlas page's glyphs share a run: a
/// panel, its picture and its label need no draw call each.
struct UiRun {
    const engine::Texture* texture = nullptr;  // of its Texture quads; nullptr: none
    int page = -1;                             // the atlas page of its glyphs; -1: none
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

/// The runs of one root canvas, and the camera that draws it (nullptr: an overlay).
struct UiCanvasPart {
    const engine::Camera* camera = nullptr;
    std::uint32_t first_run = 0;
    std::uint32_t run_count = 0;
};

class UiBatcher {
public:
    UiBatcher();

    /// The quads and runs of every root canvas of `scene` (nothing for nullptr), in drawing order
    /// (EventSystem::RootCanvases: the cameras' canvases, then the overlays).
    void Prepare(const engine::Scene* scene);

    std::span<const UiVertex> vertices() const { return vertices_; }
    std::span<const UiRun> runs() const { return runs_; }
    /// One part per root canvas that drew something, in drawing order.
    std::span<const UiCanvasPart> parts() const { return parts_; }
    GlyphAtlas& atlas() { return atlas_; }
    const GlyphAtlas& atlas() const { return atlas_; }

    /// Of the last Prepare: elements that drew something, glyph quads.
    int elements() const { return elements_; }
    int glyphs() const { return glyphs_; }

private:
    /// Screen point = origin + scale × laid-out point, per axis: the scales of the elements above.
    struct Scaling {
        float ox = 0, sx = 1, oy = 0, sy = 1;
    };
    void Walk(const engine::SceneObject& object, float alpha, bool root, Scaling scaling);
    void Quad(const engine::Rect& r, float u0, float v0, float u1, float v1, const engine::Color& c,
              UiFill fill, const engine::Texture* texture, int page);

    std::vector<UiVertex> vertices_;
    std::vector<UiRun> runs_;
    std::vector<UiCanvasPart> parts_;
    std::vector<engine::Canvas*> canvases_;
    GlyphAtlas atlas_;
    Scaling scaling_;  // of the element being drawn
    bool split_ = false;
    int elements_ = 0;
    int glyphs_ = 0;
};

}  // namespace frontend
