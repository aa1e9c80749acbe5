/*
 * Checks which UI element the pointer meets and what the buttons under it do: order of hits, what
 * lets a ray through, hover, press and click. Each test builds a canvas with elements around the
 * screen centre at (640, 360), runs a Frame() so that they have rectangles, then either raycasts
 * directly or moves the pointer and the mouse button through Input. Buttons react while frames
 * run, so pointer input set between two frames is seen in the next one. The layout comes at the
 * end of a frame, which is why a change of position takes one frame more to reach the hover state.
 */
#include <gtest/gtest.h>

#include "tests/engine/ui/UiKit.h"

namespace engine::testing {
namespace {

TEST_F(UiTest, RaycastPutsLaterSiblingsChildrenAndHigherSortOrdersInFront) {
    Canvas& high = MakeCanvas("High");
    high.sort_order = 1;
    Canvas& low = MakeCanvas("Low");  // joins later, still behind
    // Back and Front both cover 540 to 740 across, so the later sibling wins. Child lies inside
    // Back and goes with it: in front of Back, yet behind Front.
    RectTransform& back = MakeElement("Back", low.object(), {0, 0}, {200, 200});
    RectTransform& front = MakeElement("Front", low.object(), {0, 0}, {200, 200});
    RectTransform& child = MakeElement("Child", back.object(), {0, 0}, {50, 50});
    // Covers 700 to 740 across, clear of the centre, so it is missing from the three hits there
    // and is met at 720.
    RectTransform& over = MakeElement("Over", high.object(), {80, 0}, {40, 40});
    Frame();
    auto hits = EventSystem::Raycast(scene(), {640, 360});
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0], &front);
    EXPECT_EQ(hits[1], &child);
    EXPECT_EQ(hits[2], &back);
    EXPECT_EQ(TopAt({720, 360}), &over);
    high.sort_order = -1;
    // No frame runs after the sort order changes: the raycast reads it at the time of the call.
    EXPECT_EQ(TopAt({720, 360}), &front);
    EXPECT_EQ(TopAt({100, 100}), nullptr);
}

TEST_F(UiTest, WhatBlocksTheRaycast) {
    // A panel over a button: the button is clicked only when the panel lets the pointer through.
    struct Case {
        const char* name;
        float alpha;
        bool blocks;
        bool active;
        bool raycast_target;
        bool button_clicked;
    };
    const Case cases[] = {
        {"opaque panel", 1, true, true, true, false},
        {"invisible panel still blocks", 0, true, true, true, false},
        {"group lets rays through", 1, false, true, true, true},
        {"inactive panel", 1, true, false, true, true},
        {"image not a raycast target", 1, true, true, false, true},
    };
    Canvas& canvas = MakeCanvas("Canvas");
    Button& button = MakeButton("Button", canvas.object(), {0, 0}, {100, 100});
    RectTransform& panel = MakeElement("Panel", canvas.object(), {0, 0}, {300, 300});
    // One panel and one group serve the whole table, so each pass must write all four settings or
    // it would inherit those of the case before.
    auto& group = panel.object().AddComponent<CanvasGroup>();
    int clicks = 0;
    auto c = button.onClick.Connect([&] { ++clicks; });
    for (const Case& k : cases) {
        group.alpha = k.alpha;
        group.blocks_raycasts = k.blocks;
        panel.object().SetActive(k.active);
        panel.object().GetComponent<Image>()->raycast_target = k.raycast_target;
        // The panel that was inactive in the fourth case is active again in the fifth and needs a
        // layout pass before it can count.
        Frame();
        clicks = 0;
        ClickAt({640, 360});
        EXPECT_EQ(clicks == 1, k.button_clicked) << k.name;
        // Holds in every case, since the button lies under the pointer even when the panel is out
        // of the way.
        EXPECT_TRUE(EventSystem::IsPointerOverUI()) << k.name;
    }
}

TEST_F(UiTest, AlphaMultipliesDownTheTreeAndInteractableIsItsOwnFlag) {
    Canvas& canvas = MakeCanvas("Canvas");
    RectTransform& outer = MakeElement("Outer", canvas.object(), {0, 0}, {300, 300});
    auto& og = outer.object().AddComponent<CanvasGroup>();
    og.alpha = 0.5f;
    Button& button = MakeButton("Button", outer.object(), {0, 0}, {100, 100});
    button.object().AddComponent<CanvasGroup>().alpha = 0.5f;
    // Read before a frame has run: the product 0.5 × 0.5 is taken from the groups on the button
    // and above it, not from a layout result.
    EXPECT_FLOAT_EQ(CanvasGroup::AlphaOf(button.object()), 0.25f);
    int clicks = 0;
    auto c = button.onClick.Connect([&] { ++clicks; });
    Frame();
    // The group's flag is switched off while the button's own stays on, and further down the other
    // way round. Either one alone is enough to stop the click.
    og.interactable = false;
    ClickAt({640, 360});
    EXPECT_EQ(clicks, 0);
    // Not being interactable doesn't take the button out of the raycast, so it goes on covering
    // what lies behind it.
    EXPECT_EQ(TopAt({640, 360}), button.object().GetComponent<RectTransform>()) << "still hit";
    EXPECT_EQ(button.current_tint().a, button.disabled_color.a);
    og.interactable = true;
    button.interactable = false;
    ClickAt({640, 360});
    EXPECT_EQ(clicks, 0);
    button.interactable = true;
    ClickAt({640, 360});
    EXPECT_EQ(clicks, 1);
}

// Reads the left button in its frame update and in the click.
class MouseReader : public Component {
public:
    bool down_in_update = false;
    // Overwritten on every update, so the value checked after the click is the one from the last
    // update that ran.
    void Update() override { down_in_update = Input::GetMouseButtonDown(0); }
};

TEST_F(UiTest, AClickLeavesTheMouseButtonToGameCode) {
    Canvas& canvas = MakeCanvas("Canvas");
    Button& button = MakeButton("Button", canvas.object(), {0, 0}, {100, 100});
    auto& reader = scene().CreateObject("Reader").AddComponent<MouseReader>();
    bool down_in_click = false;
    int clicks = 0;
    // The handler asks the same question as the component, and both must get true: the UI handling
    // a press doesn't use it up.
    auto c = button.onClick.Connect([&] {
        ++clicks;
        down_in_click = Input::GetMouseButtonDown(0);
    });
    Frame();
    ClickAt({640, 360});
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(reader.down_in_update);
    EXPECT_TRUE(down_in_click);
}

TEST_F(UiTest, OneClickPerPressAndReleaseOverTheSameButton) {
    Canvas& canvas = MakeCanvas("Canvas");
    // Centres at 640 − 200 = 440 and 640 + 200 = 840, with 640 between them free of buttons.
    Button& a = MakeButton("A", canvas.object(), {-200, 0}, {100, 100});
    Button& b = MakeButton("B", canvas.object(), {200, 0}, {100, 100});
    int ca = 0;
    int cb = 0;
    auto c1 = a.onClick.Connect([&] { ++ca; });
    auto c2 = b.onClick.Connect([&] { ++cb; });
    Frame();
    // Held over several frames, released over it: one click, on the release.
    Input::SetPointer({440, 360});
    Input::SetMouseButton(0, true);
    Frame();
    EXPECT_TRUE(a.pressed());
    EXPECT_EQ(a.current_tint().r, a.pressed_color.r);
    Frame();
    EXPECT_EQ(ca, 0);
    Input::SetMouseButton(0, false);
    Frame();
    // The extra frame after the release would show a click that is reported twice.
    Frame();
    EXPECT_EQ(ca, 1);
    // Pressed on A, released on B: neither.
    Input::SetMouseButton(0, true);
    Frame();
    // The pointer moves and the button is released before the same frame, so that frame sees the
    // release over B while the press still belongs to A.
    Input::SetPointer({840, 360});
    Input::SetMouseButton(0, false);
    Frame();
    EXPECT_EQ(ca, 1);
    EXPECT_EQ(cb, 0);
    EXPECT_TRUE(b.hovered());
    EXPECT_FALSE(a.hovered());
    // Pressed beside every button, released on B: none.
    Input::SetPointer({640, 100});
    Input::SetMouseButton(0, true);
    Frame();
    Input::SetPointer({840, 360});
    Input::SetMouseButton(0, false);
    Frame();
    EXPECT_EQ(cb, 0);
    ClickAt({840, 360});
    EXPECT_EQ(cb, 1);
}

TEST_F(UiTest, HoverFollowsAStillPointerWhenTheUiUnderItChanges) {
    Canvas& canvas = MakeCanvas("Canvas");
    Button& back = MakeButton("Back", canvas.object(), {0, 0}, {100, 100});
    Button& front = MakeButton("Front", canvas.object(), {0, 0}, {100, 100});
    Input::SetPointer({640, 360});
    Frame();
    // The first frame lays the buttons out at its end, too late for its own hover check; the
    // second one finds them.
    Frame();
    EXPECT_TRUE(front.hovered());
    front.object().SetActive(false);
    // One frame is enough here because Back already had its rectangle and was merely covered.
    Frame();
    EXPECT_TRUE(back.hovered());
    back.GetComponent<RectTransform>()->SetAnchoredPosition({300, 0});
    Frame();  // laid out elsewhere at the end of this frame
    Frame();
    EXPECT_FALSE(back.hovered());
}

TEST_F(UiTest, ACoveredImageChildClicksItsButton) {
    Canvas& canvas = MakeCanvas("Canvas");
    Button& button = MakeButton("Button", canvas.object(), {0, 0}, {100, 100});
    // The icon carries an image of its own and is the front hit at the centre, so the click has to
    // find its way up from the child to the button.
    MakeElement("Icon", button.object(), {0, 0}, {20, 20});
    int clicks = 0;
    auto c = button.onClick.Connect([&] { ++clicks; });
    Frame();
    ClickAt({640, 360});
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace engine::testing
