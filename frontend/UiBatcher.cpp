/*
 * Turns a scene's UI tree into one vertex list, cut into runs and grouped by canvas. Prepare
 * empties the buffers and calls Walk on each root canvas; Walk goes down the tree carrying alpha
 * and scale, and hands each rectangle to Quad, which extends the last run or opens a new one. Walk
 * passes the scale to Quad through scaling_, so that member must be set before an element's quads
 * are added.
 */
#include "frontend/UiBatcher.h"

#include <cmath>

#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace frontend {

// Room for 1024 quads at six vertices each; the buffers still grow beyond that.
UiBatcher::UiBatcher() {
    vertices_.reserve(6 * 1024);
    runs_.reserve(256);
    canvases_.reserve(16);
    parts_.reserve(16);
}

// Spans taken from vertices(), runs() and parts() are valid only until the next call, which
// refills the same buffers. A null scene leaves them empty, since they are cleared first.
void UiBatcher::Prepare(const engine::Scene* scene) {
    vertices_.clear();
    runs_.clear();
    parts_.clear();
    elements_ = 0;
    glyphs_ = 0;
    atlas_.BeginFrame();
    if (!scene) return;
    engine::EventSystem::RootCanvases(*scene, canvases_);
    for (engine::Canvas* canvas : canvases_) {
        const auto first = static_cast<std::uint32_t>(runs_.size());
        split_ = true;  // no run reaches from one canvas into the next: they may be drawn apart
        // The parent is asked, not the canvas object, because Walk itself multiplies in the group
        // on the canvas object.
        const engine::SceneObject* above = canvas->object().parent();
        Walk(canvas->object(), above ? engine::CanvasGroup::AlphaOf(*above) : 1.0f, true, Scaling{});
        const auto count = static_cast<std::uint32_t>(runs_.size()) - first;
        // A part covers the runs added since `first`; a canvas that added none gets no part.
        if (count) parts_.push_back({canvas->camera(), first, count});
    }
}

void UiBatcher::Quad(const engine::Rect& r, float u0, float v0, float u1, float v1, const engine::Color& c,
                     UiFill fill, const engine::Texture* texture, int page) {
    // Only the last run can be extended, as joining an earlier one would change the drawing order.
    // A plain panel, a picture with texture A and a label on page 0 share one run; a picture with
    // texture B then opens the next.
    UiRun* last = runs_.empty() || split_ ? nullptr : &runs_.back();
    // A quad joins the last run unless that run has another texture or another page bound.
    if (last && fill == UiFill::Texture && last->texture && last->texture != texture) last = nullptr;
    if (last && fill == UiFill::Glyphs && last->page >= 0 && last->page != page) last = nullptr;
    if (!last) {
        // `first` is taken before the vertices are added: with 12 in the list, the run starts at
        // 12 and this quad brings its count to 6.
        runs_.push_back({nullptr, -1, static_cast<std::uint32_t>(vertices_.size()), 0});
        last = &runs_.back();
        split_ = false;
    }
    // A run begun by a plain quad has no texture or page yet; the first quad that needs one sets
    // it for the whole run.
    if (fill == UiFill::Texture) last->texture = texture;
    if (fill == UiFill::Glyphs) last->page = page;
    const float f = static_cast<float>(fill);
    const Scaling& k = scaling_;
    const float x0 = k.ox + k.sx * r.x;
    const float y0 = k.oy + k.sy * r.y;
    const float x1 = k.ox + k.sx * (r.x + r.width);
    const float y1 = k.oy + k.sy * (r.y + r.height);
    const UiVertex a{x0, y0, u0, v0, c.r, c.g, c.b, c.a, f};
    const UiVertex b{x1, y0, u1, v0, c.r, c.g, c.b, c.a, f};
    const UiVertex d{x1, y1, u1, v1, c.r, c.g, c.b, c.a, f};
    const UiVertex e{x0, y1, u0, v1, c.r, c.g, c.b, c.a, f};
    // Two triangles that share the diagonal from bottom-left (a) to top-right (d).
    vertices_.push_back(a);
    vertices_.push_back(b);
    vertices_.push_back(d);
    vertices_.push_back(a);
    vertices_.push_back(d);
    vertices_.push_back(e);
    last->count += 6;
}

namespace {
engine::Color Times(engine::Color c, const engine::Color& tint, float alpha) {
    return {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a * alpha};
}
}  // namespace

// `alpha` and `scaling` are passed by value, so what an object changes reaches its children but
// not its siblings.
void UiBatcher::Walk(const engine::SceneObject& object, float alpha, bool root, Scaling scaling) {
    if (!object.active_self()) return;
    const engine::RectTransform* rt = object.GetComponent<engine::RectTransform>();
    // A root canvas without a rect transform still lays out its children over its rectangle.
    if (!rt && !root) return;
    // Nested groups multiply: 0.5 inside 0.5 gives 0.25. A disabled group changes nothing.
    if (const engine::CanvasGroup* group = object.GetComponent<engine::CanvasGroup>();
        group && group->enabled())
        alpha *= group->alpha;
    if (alpha <= 0) return;  // nothing below it shows
    // Without a layout, an object is dropped with its whole subtree; a root canvas only skips its
    // own drawing and goes on to its children.
    if (rt && !rt->has_layout() && !root) return;
    if (rt && rt->has_layout()) {
        const engine::Rect& r = rt->screen_rect();
        const engine::Vector3 scale = object.transform().local_scale();
        if (scale.x != 1 || scale.y != 1) {
            // About the pivot: p ↦ pivot + scale × (p − pivot), then the scalings above.
            const float px = r.x + rt->pivot().x * r.width;
            const float py = r.y + rt->pivot().y * r.height;
            // The offsets must change before the scales, as they need the scale from above. With
            // pivot x at 100, scale 2 and nothing above, ox becomes -100 and sx 2: x = 100 stays
            // at 100 and x = 110 moves to 120.
            scaling.ox += scaling.sx * (1 - scale.x) * px;
            scaling.oy += scaling.sy * (1 - scale.y) * py;
            scaling.sx *= scale.x;
            scaling.sy *= scale.y;
        }
        scaling_ = scaling;
        bool drew = false;
        if (const engine::Image* image = object.GetComponent<engine::Image>(); image && image->enabled()) {
            engine::Color tint = engine::Color::White();
            if (const engine::Button* button = object.GetComponent<engine::Button>();
                button && button->enabled())
                tint = button->current_tint();
            const engine::Color c = Times(image->color, tint, alpha);
            const engine::Sprite* sprite = image->sprite;
            const engine::Texture* texture = sprite ? sprite->texture : nullptr;
            if (texture && texture->width() > 0 && texture->height() > 0) {
                // For a 64-pixel-high texture, a sprite in its top 16 rows gets v from 0.75 to 1.
                const engine::SpriteRect& s = sprite->rect;
                const auto tw = static_cast<float>(texture->width());
                const auto th = static_cast<float>(texture->height());
                // The sprite's rectangle counts rows from the image's top; v from its bottom.
                Quad(r, static_cast<float>(s.x) / tw, 1.0f - static_cast<float>(s.y + s.height) / th,
                     static_cast<float>(s.x + s.width) / tw, 1.0f - static_cast<float>(s.y) / th, c,
                     UiFill::Texture, texture, 0);
            } else {
                // An image without a sprite, or whose texture is missing or empty, is drawn as a
                // plain rectangle.
                Quad(r, 0, 0, 1, 1, c, UiFill::Colour, nullptr, 0);
            }
            drew = true;
        }
        if (const engine::Text* text = object.GetComponent<engine::Text>(); text && text->enabled()) {
            const auto& font = text->laid_font();
            const engine::Color c = Times(text->color, engine::Color::White(), alpha);
            const float size = text->laid_pixel_size();
            const float top = r.y + r.height;
            for (const engine::Glyph& g : text->VisibleGlyphs()) {
                const GlyphAtlas::Entry* e = atlas_.Find(font, g.id, size);
                if (!e || e->width <= 0 || e->height <= 0) continue;
                // Whole pixels, so that the coverage lands on the screen's pixels one to one.
                const float pen_x = std::floor(r.x + g.x + 0.5f);
                // g.y counts down from the rectangle's top: with top 200 and g.y 18.2, 181.8
                // rounds to a baseline of 182.
                const float baseline = std::floor(top - g.y + 0.5f);
                // e->top is the ink's upper edge above the baseline: with baseline 182, top 9 and
                // height 12, the ink spans 179 to 191.
                const engine::Rect ink{pen_x + static_cast<float>(e->left),
                                       baseline + static_cast<float>(e->top - e->height),
                                       static_cast<float>(e->width), static_cast<float>(e->height)};
                constexpr float n = GlyphAtlas::kPageSize;
                // v is swapped against the screen because the page's rows run downwards: the
                // quad's bottom edge takes the larger v.
                Quad(ink, static_cast<float>(e->x) / n, static_cast<float>(e->y + e->height) / n,
                     static_cast<float>(e->x + e->width) / n, static_cast<float>(e->y) / n, c, UiFill::Glyphs,
                     nullptr, e->page);
                ++glyphs_;
            }
            drew = true;
        }
        // An object with both an image and a text counts once.
        if (drew) ++elements_;
    }
    for (const auto& child : object.children())
        Walk(*child, alpha, false, scaling);
    // The caret goes over the field's labels, which are drawn as its children.
    if (const engine::InputField* field = object.GetComponent<engine::InputField>();
        field && field->enabled() && field->caret_visible()) {
        if (const auto caret = field->CaretRect()) {
            // The children have overwritten scaling_ with their own, so this field's scaling is
            // put back before the caret is drawn.
            scaling_ = scaling;
            Quad(*caret, 0, 0, 1, 1, Times(field->caret_color, engine::Color::White(), alpha), UiFill::Colour,
                 nullptr, 0);
        }
    }
}

}  // namespace frontend
