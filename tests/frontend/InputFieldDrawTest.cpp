// The text input field as the window draws it: its label, and the caret over it while focused.
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/Input.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "frontend/UiBatcher.h"
#include "tests/frontend/UiKitForDrawing.h"

namespace {

using engine::Color;

// Goes through the vertices the batcher makes, without drawing them: each quad is six unindexed
// vertices, so the last six are whatever is drawn on top.
TEST(InputFieldDrawing, TheCaretIsDrawnLastInItsColourWhereTheFieldPutsItAndOnlyWhileItShows) {
    yw_test::UiScene ui(400, 300);
    engine::SceneObject& box = ui.Element("Field", ui.canvas().object(), {0, 0}, {200, 40}, Color::White());
    engine::SceneObject& label_object = ui.Element("Text", box, {0, 0}, {180, 30}, Color::White(), false);
    auto& label = label_object.AddComponent<engine::Text>();
    label.color = Color::Black();
    auto& field = box.AddComponent<engine::InputField>();
    field.text_component = &label;
    field.caret_color = Color{1, 0, 0, 1};
    // The samples below need the caret to be showing in the frame they look at.
    field.caret_blink_rate = 0;
    ui.Frame();
    field.ActivateInputField();
    engine::Input::AddText("ab");
    ui.Frame();
    ASSERT_EQ(label.text(), "ab");

    // The second frame has carried the typed text into the label, so Prepare batches both glyphs.
    frontend::UiBatcher b;
    b.Prepare(&ui.scene());
    const auto v = b.vertices();
    ASSERT_GE(v.size(), 6u * 4);  // the box, two glyphs and the caret
    // First corner of the last quad; the vertex two further on lies on its right side, so their x
    // differ by the caret's width.
    const frontend::UiVertex& corner = v[v.size() - 6];
    const auto caret = field.CaretRect();
    ASSERT_TRUE(caret);
    EXPECT_FLOAT_EQ(corner.r, 1);
    EXPECT_FLOAT_EQ(corner.g, 0);
    EXPECT_FLOAT_EQ(corner.x, caret->x);
    EXPECT_FLOAT_EQ(corner.y, caret->y);
    EXPECT_FLOAT_EQ(v[v.size() - 4].x - corner.x, 2) << "two pixels wide";
    const std::size_t focused = v.size();

    field.DeactivateInputField();
    // No frame runs in between: Prepare alone must drop the caret's six vertices and keep the
    // rest.
    b.Prepare(&ui.scene());
    EXPECT_EQ(b.vertices().size(), focused - 6) << "no caret once the editing ended";
}

}  // namespace
