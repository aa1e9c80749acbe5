/*
 * Checks how anchors, canvas scale and grid groups turn UI units into screen rectangles, and when
 * that work is done again. A test sets up elements, picks a screen size where it matters, runs a
 * Frame() and compares screen_rect() with values worked out by hand; y grows upwards from the
 * bottom of the screen. Setters mark the UI as changed and the next frame lays it out, so
 * rectangles are read after a frame. The grid's cell arithmetic is also checked alone, without a
 * scene.
 */
#include <gtest/gtest.h>

#include "engine/ui/GridLayoutGroup.h"
#include "tests/engine/ui/UiKit.h"

namespace engine::testing {
namespace {

// Allows a thousandth of a pixel, since the expected values are rounded or computed in another
// order than the layout's. The sides are compared one by one so that a failure shows which is off.
void ExpectRect(const Rect& r, Rect e, const char* what) {
    EXPECT_NEAR(r.x, e.x, 1e-3f) << what;
    EXPECT_NEAR(r.y, e.y, 1e-3f) << what;
    EXPECT_NEAR(r.width, e.width, 1e-3f) << what;
    EXPECT_NEAR(r.height, e.height, 1e-3f) << what;
}

TEST_F(UiTest, AnchoredRectanglesFollowTheReferenceScaleOnEachScreen) {
    // Reference 1280 × 720 matched halfway between width and height.
    struct Case {
        int w, h;
        float scale;
    };
    // At 800 × 600 the two ratios differ, 0.625 and 0.8333, and the scale lies between them. The
    // other two screens have the reference's shape, so both ratios agree there.
    const Case cases[] = {{1280, 720, 1.0f}, {800, 600, 0.7216878f}, {2560, 1440, 2.0f}};
    Canvas& canvas = MakeCanvas("Canvas", {1280, 720}, 0.5f);
    RectTransform& panel = MakeElement("Panel", canvas.object(), {100, -50}, {200, 100});
    RectTransform& inset = MakeElement("Inset", panel.object(), {0, 0}, {-20, -20});
    // Anchors at opposite corners stretch the element with its parent, and the size then is a
    // difference: −20 makes it 20 units smaller, a margin of 10 on each side.
    inset.SetAnchorMin({0, 0});
    inset.SetAnchorMax({1, 1});
    RectTransform& corner = MakeElement("Corner", canvas.object(), {10, 20}, {30, 40});
    corner.SetAnchorMin({0, 0});
    corner.SetAnchorMax({0, 0});
    corner.SetPivot({0, 0});
    for (const Case& c : cases) {
        Input::SetScreenSize(c.w, c.h);
        Frame();
        const float s = c.scale;
        EXPECT_NEAR(canvas.ScaleFor(static_cast<float>(c.w), static_cast<float>(c.h)), s, 1e-5f);
        // Screen centre, plus the scaled offset, less half the scaled size. At scale 1 it is x 640
        // + 100 − 100 = 640 and y 360 − 50 − 50 = 260, with 200 × 100 in size.
        const Rect p{c.w / 2.0f + 100 * s - 100 * s, c.h / 2.0f - 50 * s - 50 * s, 200 * s, 100 * s};
        ExpectRect(panel.screen_rect(), p, "panel");
        ExpectRect(inset.screen_rect(), {p.x + 10 * s, p.y + 10 * s, p.width - 20 * s, p.height - 20 * s},
                   "inset");
        ExpectRect(corner.screen_rect(), {10 * s, 20 * s, 30 * s, 40 * s}, "corner");
        ExpectRect(canvas.object().GetComponent<RectTransform>()->screen_rect(),
                   {0, 0, static_cast<float>(c.w), static_cast<float>(c.h)}, "canvas");
    }
    // By number, the 800 × 600 panel: scale sqrt(0.625 · 0.8333).
    Input::SetScreenSize(800, 600);
    Frame();
    ExpectRect(panel.screen_rect(), {400, 227.83122f, 144.33757f, 72.16878f}, "panel at 800 x 600");
}

TEST_F(UiTest, ACornerAnchoredElementKeepsItsMarginWhenTheScreenChanges) {
    Canvas& canvas = MakeCanvas("Canvas");
    // Without scaling, one unit stays one pixel on every screen; otherwise the margin and the
    // badge would grow and shrink with it.
    canvas.SetScaleWithScreenSize(false);
    RectTransform& badge = MakeElement("Badge", canvas.object(), {-10, -10}, {50, 50});
    badge.SetAnchorMin({1, 1});
    badge.SetAnchorMax({1, 1});
    // With the pivot in the top-right corner too, the offset of −10 is measured from the badge's
    // own corner: on 800 × 600 it ends at 790 and 590.
    badge.SetPivot({1, 1});
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{800, 600}, std::pair{1920, 1080}}) {
        Input::SetScreenSize(w, h);
        Frame();
        EXPECT_FLOAT_EQ(badge.screen_rect().x_max(), w - 10.0f);
        EXPECT_FLOAT_EQ(badge.screen_rect().y_max(), h - 10.0f);
        EXPECT_FLOAT_EQ(badge.screen_rect().width, 50);
    }
}

// Switches an object off in its frame update.
class SwitchOff : public Component {
public:
    SceneObject* target = nullptr;
    // Starts as true, the failing answer, so the check below can't pass unless Update() really ran
    // its raycast.
    bool hit_after = true;
    Vector2 probe;
    void Update() override {
        // Idle until the test sets a target, which lets the component live through a frame before
        // it acts.
        if (!target) return;
        target->SetActive(false);
        // Asked right after the switch and within the same update, before the layout at the end of
        // the frame could drop the object.
        hit_after = !EventSystem::Raycast(*scene(), probe).empty();
        target = nullptr;
    }
};

TEST_F(UiTest, AGridPlacesItsActiveChildrenInCellsAndDropsOneSwitchedOffThatFrame) {
    Canvas& canvas = MakeCanvas("Canvas");
    RectTransform& grid_rt = MakeElement("Grid", canvas.object(), {0, 0}, {300, 200}, false);
    auto& grid = grid_rt.object().AddComponent<GridLayoutGroup>();
    grid.SetCellSize({100, 50});
    grid.SetSpacing({10, 5});
    grid.SetColumnCount(2);
    RectTransform* cells[4];
    // Each child's own position of 999 and size of 1 would stand out in the results: the grid has
    // to replace both.
    for (int i = 0; i < 4; ++i)
        cells[i] = &MakeElement("Cell" + std::to_string(i), grid_rt.object(), {999, 999}, {1, 1});
    SceneObject& plain = scene().CreateObject("NotUi", &grid_rt.object());  // no rect transform: no cell
    (void)plain;
    Frame();
    // Grid rectangle: x 490..790, y 260..460; cells from the upper left, two columns.
    ExpectRect(cells[0]->screen_rect(), {490, 410, 100, 50}, "cell 0");
    // Cell 1 starts at 490 + 100 + 10 = 600. The top row starts at 460 − 50 = 410 and the next
    // one, below a gap of 5, at 355.
    ExpectRect(cells[1]->screen_rect(), {600, 410, 100, 50}, "cell 1");
    ExpectRect(cells[2]->screen_rect(), {490, 355, 100, 50}, "cell 2");
    ExpectRect(cells[3]->screen_rect(), {600, 355, 100, 50}, "cell 3");

    auto& off = scene().CreateObject("Switcher").AddComponent<SwitchOff>();
    Frame();  // its Start
    off.target = &cells[1]->object();
    off.probe = cells[1]->screen_rect().center();
    Frame();
    EXPECT_FALSE(off.hit_after) << "an object switched off is out of the raycast at once";
    // The inactive child has lost its layout and its place in the count, so the later children
    // move up by one cell.
    EXPECT_FALSE(cells[1]->has_layout());
    ExpectRect(cells[0]->screen_rect(), {490, 410, 100, 50}, "cell 0 after");
    ExpectRect(cells[2]->screen_rect(), {600, 410, 100, 50}, "cell 2 takes cell 1");
    ExpectRect(cells[3]->screen_rect(), {490, 355, 100, 50}, "cell 3 takes cell 2");
}

TEST_F(UiTest, GridCornersAndAxes) {
    // Stands alone, attached to no object: Cell() works from the group's settings and its
    // arguments.
    GridLayoutGroup g;
    g.SetCellSize({10, 10});
    g.SetColumnCount(2);
    const Rect parent{0, 0, 20, 20};
    using C = GridLayoutGroup::Corner;
    struct Case {
        C corner;
        GridLayoutGroup::Axis axis;
        int index;
        Vector2 at;
    };
    const Case cases[] = {
        {C::UpperLeft, GridLayoutGroup::Axis::Horizontal, 1, {10, 10}},
        {C::UpperLeft, GridLayoutGroup::Axis::Vertical, 1, {0, 0}},
        {C::LowerRight, GridLayoutGroup::Axis::Horizontal, 1, {0, 0}},
        {C::UpperRight, GridLayoutGroup::Axis::Vertical, 2, {0, 10}},
    };
    for (const Case& c : cases) {
        g.SetStartCorner(c.corner);
        g.SetStartAxis(c.axis);
        // Four cells fill a 2 × 2 square of 10-unit cells. From the upper right going down, index
        // 0 is at {10, 10}, index 1 at {10, 0}, and index 2 starts the next column to the left at
        // {0, 10}.
        const Rect r = g.Cell(c.index, 4, parent, 1);
        EXPECT_FLOAT_EQ(r.x, c.at.x) << static_cast<int>(c.corner) << " " << c.index;
        EXPECT_FLOAT_EQ(r.y, c.at.y) << static_cast<int>(c.corner) << " " << c.index;
    }
    g.SetColumnCount(0);  // as many as fit: 35 wide, 10 + 2 spacing each
    g.SetSpacing({2, 2});
    g.SetStartCorner(C::UpperLeft);
    g.SetStartAxis(GridLayoutGroup::Axis::Horizontal);
    // Three columns need 3 × 10 + 2 × 2 = 34 and fit into 35; a fourth would need 46. Index 2 is
    // at 2 × 12 = 24 and index 3 wraps to the start of the next row.
    EXPECT_FLOAT_EQ(g.Cell(2, 5, {0, 0, 35, 40}, 1).x, 24);
    EXPECT_FLOAT_EQ(g.Cell(3, 5, {0, 0, 35, 40}, 1).x, 0);
}

TEST_F(UiTest, AnUnchangedUiIsNotLaidOutAgain) {
    Canvas& canvas = MakeCanvas("Canvas");
    RectTransform& panel = MakeElement("Panel", canvas.object(), {0, 0}, {100, 100});
    Frame();
    // The revision is shared by all rectangles, so an equal value after two frames means that none
    // of them was touched.
    const std::uint64_t before = RectTransform::revision();
    Frame();
    Frame();
    EXPECT_EQ(RectTransform::revision(), before);
    panel.SetAnchoredPosition({10, 0});
    // Raised by the setter at once, before the frame that moves the panel to 640 + 10 − 50 = 600.
    EXPECT_GT(RectTransform::revision(), before);
    Frame();
    EXPECT_FLOAT_EQ(panel.screen_rect().x, 600);
}

TEST_F(UiTest, MissingCompanionsReadAsNone) {
    // A canvas without a rect transform, a button without an image, an element under an object that
    // is not UI: laid out, hit and clicked where they can be, and nothing crashes.
    SceneObject& bare = scene().CreateObject("Bare");
    bare.AddComponent<Canvas>();
    Button& b = MakeElement("NoImage", bare, {0, 0}, {100, 100}, false).object().AddComponent<Button>();
    SceneObject& not_ui = scene().CreateObject("Plain", &bare);
    RectTransform& lost = MakeElement("Lost", not_ui, {0, 0}, {100, 100});
    int clicks = 0;
    auto c = b.onClick.Connect([&] { ++clicks; });
    Frame();
    EXPECT_TRUE(b.object().GetComponent<RectTransform>()->has_layout());
    // Having a rectangle isn't enough: its parent has none, so there is nothing to lay it out
    // against, even though a canvas stands further up.
    EXPECT_FALSE(lost.has_layout());
    ClickAt({640, 360});
    // The button has its place at the centre but no image to be hit, so the pointer passes through
    // it.
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(CanvasGroup::AlphaOf(b.object()), 1.0f);
    EXPECT_FALSE(EventSystem::IsPointerOverUI());
}

}  // namespace
}  // namespace engine::testing
