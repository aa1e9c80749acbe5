#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/Handle.h"
#include "engine/input/Input.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

class UiLayout {
public:
    static void Place(RectTransform& rt, const Rect& r, std::vector<Ref<RectTransform>>& placed) {
        rt.screen_rect_ = r;
        rt.has_layout_ = true;
        placed.emplace_back(&rt);
    }
    static void Clear(RectTransform& rt) { rt.has_layout_ = false; }
    // A label on the element lays its text out in the element's rectangle.
    static void LayOutText(const SceneObject& o, const Rect& r, float scale) {
        Text* text = o.GetComponent<Text>();
        if (text && text->enabled()) text->LayOut(r, scale);
    }
};

namespace {

struct State {
    Ref<Button> hovered;
    Ref<Button> pressed;
    std::uint64_t laid_revision = 0;
    int laid_width = -1;
    int laid_height = -1;
    const Scene* laid_scene = nullptr;
    const Scene* hover_scene = nullptr;
    std::uint64_t hover_revision = 0;
    Vector2 hover_point;
    bool hover_valid = false;
    std::vector<Ref<RectTransform>> placed;
    // The root canvases and their rectangles at the last layout; a camera's rectangle may change
    // without any element changing.
    std::vector<Canvas*> roots;
    std::vector<Rect> frames;
    std::vector<Rect> next_frames;
};

State& GetState() {
    static State s;
    return s;
}

void LayOutChildren(const SceneObject& o, const Rect& rect, float scale,
                    std::vector<Ref<RectTransform>>& placed) {
    const GridLayoutGroup* grid = o.GetComponent<GridLayoutGroup>();
    if (grid && !grid->enabled()) grid = nullptr;
    int count = 0;
    if (grid)
        for (const auto& child : o.children())
            if (child->active_self() && child->GetComponent<RectTransform>()) ++count;
    int index = 0;
    for (const auto& child : o.children()) {
        if (!child->active_self()) continue;
        RectTransform* rt = child->GetComponent<RectTransform>();
        if (!rt) continue;  // not UI, and nothing below it is laid out
        const Rect r = grid ? grid->Cell(index++, count, rect, scale) : rt->Compute(rect, scale);
        UiLayout::Place(*rt, r, placed);
        UiLayout::LayOutText(*child, r, scale);
        LayOutChildren(*child, r, scale, placed);
    }
}

// Groups above the root were checked by the caller; each object checks only its own.
void CollectHits(const SceneObject& o, Vector2 p, std::vector<RectTransform*>& hits) {
    if (!o.active_in_hierarchy()) return;
    const CanvasGroup* group = o.GetComponent<CanvasGroup>();
    if (group && group->enabled() && !group->blocks_raycasts) return;  // neither it nor anything below
    RectTransform* rt = o.GetComponent<RectTransform>();
    if (!rt) return;  // not UI
    if (rt->has_layout()) {
        const Image* image = o.GetComponent<Image>();
        const Text* text = o.GetComponent<Text>();
        const bool target = (image && image->enabled() && image->raycast_target) ||
                            (text && text->enabled() && text->raycast_target);
        const Rect& r = rt->screen_rect();
        if (target && p.x >= r.x && p.x < r.x_max() && p.y >= r.y && p.y < r.y_max()) hits.push_back(rt);
    }
    for (const auto& child : o.children())
        CollectHits(*child, p, hits);
}

Button* ButtonOf(RectTransform* rt) {
    return rt ? rt->object().GetComponentInParent<Button>() : nullptr;
}

}  // namespace

namespace {
// Camera canvases draw with their camera's picture, under every overlay.
bool DrawsBefore(const Canvas& a, const Canvas& b) {
    const Camera* ca = a.camera();
    const Camera* cb = b.camera();
    if (!ca != !cb) return ca != nullptr;
    if (ca && ca->depth != cb->depth) return ca->depth < cb->depth;
    return a.sort_order < b.sort_order;
}
}  // namespace

void EventSystem::RootCanvases(const Scene& scene, std::vector<Canvas*>& out) {
    out.clear();
    for (Canvas* c : Canvas::canvas_list) {
        if (c->scene() != &scene || !c->enabled() || !c->object().active_in_hierarchy()) continue;
        const SceneObject* p = c->object().parent();
        bool nested = false;
        for (; p && !nested; p = p->parent())
            nested = p->GetComponent<Canvas>() != nullptr;
        if (nested) continue;
        // Insertion keeps equal canvases in list order and, unlike std::stable_sort, needs no buffer.
        out.push_back(c);
        for (std::size_t i = out.size() - 1; i > 0 && DrawsBefore(*out[i], *out[i - 1]); --i)
            std::swap(out[i], out[i - 1]);
    }
}

std::vector<RectTransform*> EventSystem::Raycast(const Scene& scene, Vector2 screen_point) {
    std::vector<RectTransform*> hits;
    // Kept between calls: the frame after a layout change raycasts, and should not allocate for it.
    static thread_local std::vector<Canvas*> roots;
    RootCanvases(scene, roots);
    const auto w = static_cast<float>(Input::ScreenWidth());
    const auto h = static_cast<float>(Input::ScreenHeight());
    for (Canvas* c : roots) {
        const SceneObject* above = c->object().parent();
        if (above && !CanvasGroup::BlocksRaycastsAt(*above)) continue;
        if (c->camera() && !c->LayoutRect(w, h).Contains(screen_point)) continue;
        CollectHits(c->object(), screen_point, hits);
    }
    std::reverse(hits.begin(), hits.end());
    return hits;
}

void EventSystem::OnEnable() {
    systems_.Add(*this, slot_);
}

void EventSystem::OnDisable() {
    systems_.Remove(slot_);
}

bool EventSystem::PresentIn(const Scene& scene) {
    for (EventSystem* e : systems_)
        if (e->scene() == &scene) return true;
    return false;
}

bool EventSystem::IsPointerOverUI() {
    const Scene* s = ActiveScene();
    return s && PresentIn(*s) && !Raycast(*s, Input::MousePosition()).empty();
}

void EventSystem::Dispatch(Scene& scene) {
    State& st = GetState();
    if (!PresentIn(scene)) {
        // The pointer reaches no element: whatever was hovered or held is let go.
        if (Button* b = st.hovered.get()) b->hovered_ = false;
        if (Button* b = st.pressed.get()) b->pressed_ = false;
        st.hovered = nullptr;
        st.pressed = nullptr;
        st.hover_scene = nullptr;
        return;
    }
    const Vector2 pointer = Input::MousePosition();
    const bool down = Input::GetMouseButtonDown(0);
    const bool up = Input::GetMouseButtonUp(0);
    // A still pointer over an unchanged layout keeps what it hovers; a press or release always asks
    // afresh. (A raycast target or a group's flag changed under a still pointer shows in the hover
    // once the pointer moves.)
    if (!down && !up && st.hover_scene == &scene && st.hover_revision == RectTransform::revision() &&
        st.hover_point.x == pointer.x && st.hover_point.y == pointer.y &&
        st.hover_valid == !!st.hovered.get())
        return;
    const auto hits = Raycast(scene, pointer);
    Button* under = ButtonOf(hits.empty() ? nullptr : hits.front());
    st.hover_scene = &scene;
    st.hover_revision = RectTransform::revision();
    st.hover_point = pointer;
    if (st.hovered.get() != under) {
        if (Button* old = st.hovered.get()) old->hovered_ = false;
        st.hovered = under;
    }
    if (under) under->hovered_ = true;
    st.hover_valid = under != nullptr;
    if (down) {
        if (Button* old = st.pressed.get()) old->pressed_ = false;
        st.pressed = under && under->IsInteractable() ? under : nullptr;
        if (Button* b = st.pressed.get()) b->pressed_ = true;
    }
    // A press and a release between two frames show in the same frame: the press above, then this.
    if (up) {
        Button* pressed = st.pressed.get();
        st.pressed = nullptr;
        if (pressed) {
            pressed->pressed_ = false;
            if (pressed == under && pressed->IsInteractable()) pressed->Click();
        }
    }
}

void EventSystem::Layout(Scene& scene) {
    State& st = GetState();
    const int w = Input::ScreenWidth();
    const int h = Input::ScreenHeight();
    const bool same_elements = st.laid_scene == &scene && st.laid_revision == RectTransform::revision() &&
                               st.laid_width == w && st.laid_height == h;
    RootCanvases(scene, st.roots);
    st.next_frames.clear();
    for (const Canvas* c : st.roots)
        st.next_frames.push_back(c->LayoutRect(static_cast<float>(w), static_cast<float>(h)));
    if (same_elements && st.next_frames == st.frames) return;
    std::swap(st.frames, st.next_frames);
    for (const auto& ref : st.placed)
        if (RectTransform* rt = ref.get()) UiLayout::Clear(*rt);
    st.placed.clear();
    for (std::size_t i = 0; i < st.roots.size(); ++i) {
        Canvas* c = st.roots[i];
        const Rect& frame = st.frames[i];
        const float scale = c->ScaleFor(frame.width, frame.height);
        if (RectTransform* rt = c->object().GetComponent<RectTransform>()) {
            UiLayout::Place(*rt, frame, st.placed);
            UiLayout::LayOutText(c->object(), frame, scale);
        }
        LayOutChildren(c->object(), frame, scale, st.placed);
    }
    st.laid_scene = &scene;
    st.hover_scene = nullptr;  // what is under the pointer is asked again of the new layout
    st.laid_revision = RectTransform::revision();
    st.laid_width = w;
    st.laid_height = h;
}

void EventSystem::Reset() {
    State& st = GetState();
    st.hovered = nullptr;
    st.pressed = nullptr;
    st.laid_scene = nullptr;
    st.hover_scene = nullptr;
    st.placed.clear();
    st.roots.clear();
    st.frames.clear();
}

}  // namespace engine
