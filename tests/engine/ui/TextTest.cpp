/*
 * Checks text labels: where their glyphs stand, when they are laid out again, how a text is
 * revealed bit by bit, and how fonts come from content files. The reference is a TextLayout built
 * in the test from the same font, text and pixel sizes, compared glyph by glyph with the label's.
 * A label takes its style from setters or from a scene file and turns it into glyphs in the layout
 * phase of a frame, counting each new layout in layout_version(). The content tests share the
 * global Resources root and cache, so their fixture unloads and restores both.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/content/Resources.h"
#include "engine/headless/HeadlessRunner.h"
#include "engine/text/Font.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiKit.h"
#include "tests/support/TempFolder.h"

namespace engine::testing {
namespace {

// Gives null after recording the failure, so the caller runs on and the message about the font is
// kept.
std::shared_ptr<const Font> DefaultFont() {
    auto f = Font::System(Font::kDefaultSystemName);
    EXPECT_TRUE(f) << f.message();
    return f ? *f : nullptr;
}

void ExpectSameGlyphs(std::span<const Glyph> got, std::span<const Glyph> want, const std::string& what) {
    // A fatal check, since the loop indexes both spans by the size of the first. It leaves this
    // helper only; the calling test goes on.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].id, want[i].id) << what << " glyph " << i;
        EXPECT_FLOAT_EQ(got[i].x, want[i].x) << what << " glyph " << i;
        EXPECT_FLOAT_EQ(got[i].y, want[i].y) << what << " glyph " << i;
        // The line is compared as well as the place, so a glyph with the right position but put on
        // the wrong line is still noticed.
        EXPECT_EQ(got[i].line, want[i].line) << what << " glyph " << i;
    }
}

class TextTest : public UiTest {
protected:
    Text& MakeLabel(const std::string& name, SceneObject& parent, Vector2 position, Vector2 size,
                    std::string_view text) {
        // The last argument leaves out the image, so a hit on the element can come from its text
        // alone.
        RectTransform& rt = MakeElement(name, parent, position, size, false);
        Text& label = rt.object().AddComponent<Text>();
        label.SetText(text);
        return label;
    }
};

// Plain ASCII, so its 56 characters are also its 56 bytes and units, and size() can stand for the
// full number of units. It is long enough to wrap in the boxes used below.
constexpr std::string_view kPhrase = "The lantern keeper waits by the northern gate until dawn";

TEST_F(TextTest, ALabelsGlyphsStandWhereTextLayoutPutsThemAtEachCanvasScale) {
    Canvas& canvas = MakeCanvas("Canvas");
    Text& label = MakeLabel("Label", canvas.object(), {0, 0}, {200, 80}, kPhrase);
    label.SetFontSize(18);
    label.SetAlignment(TextAnchor::MiddleCenter);
    for (auto [w, h, scale] : {std::tuple{1280, 720, 1.0f}, std::tuple{2560, 1440, 2.0f}}) {
        Input::SetScreenSize(w, h);
        Frame();
        TextStyle style;
        // Text is shaped at its final pixel size: on the doubled screen that is 36 in a box of 400
        // × 160, not the layout for 18 enlarged.
        style.size = 18 * scale;
        style.width = 200 * scale;
        style.height = 80 * scale;
        style.horizontal = HorizontalAlign::Center;
        style.vertical = VerticalAlign::Middle;
        const TextLayout want(DefaultFont(), kPhrase, style);
        // Guards the comparison: with a single line, it would say nothing about where lines break.
        ASSERT_GT(want.Lines().size(), 1u) << "the phrase wraps in the box";
        EXPECT_FLOAT_EQ(label.laid_pixel_size(), 18 * scale);
        EXPECT_EQ(label.laid_font(), DefaultFont());
        ExpectSameGlyphs(label.layout().Glyphs(), want.Glyphs(), "scale " + std::to_string(scale));
        // Asking for all units must give the full set of glyphs, so an unrevealed label and a
        // fully revealed one look the same.
        ExpectSameGlyphs(label.VisibleGlyphs(), want.Revealed(Text::kAllUnits), "all visible");
    }
}

TEST_F(TextTest, ALabelIsLaidOutAgainOnlyWhenItsTextStyleOrBoxChanged) {
    Canvas& canvas = MakeCanvas("Canvas");
    Text& label = MakeLabel("Label", canvas.object(), {0, 0}, {200, 80}, kPhrase);
    Text& other = MakeLabel("Other", canvas.object(), {0, 200}, {200, 80}, "Still here");
    RectTransform& rt = *label.object().GetComponent<RectTransform>();
    // Before the first frame no layout has been made: the version is 0 and there are no glyphs,
    // yet reading them is allowed.
    EXPECT_EQ(label.layout_version(), 0u);
    EXPECT_TRUE(label.layout().Glyphs().empty());
    Frame();
    const std::uint64_t first = label.layout_version();
    const std::uint64_t other_first = other.layout_version();
    EXPECT_EQ(first, 1u);
    // Copied, since Glyphs() gives a view of the label's current layout and the comparison comes
    // several frames later.
    const std::vector<Glyph> before(label.layout().Glyphs().begin(), label.layout().Glyphs().end());
    Frame();
    EXPECT_EQ(label.layout_version(), first) << "an unchanged frame";

    label.SetText(kPhrase);  // the same text
    // Writes back the value just read, so setters are expected to compare before they mark the
    // label as changed.
    label.SetFontSize(label.font_size());
    Frame();
    EXPECT_EQ(label.layout_version(), first) << "setting the same values";

    // Moved, same size: the glyphs are relative to the rectangle's top-left corner.
    rt.SetAnchoredPosition({40, -30});
    Frame();
    // Centre 640, moved by 40, less half of the 200-unit width: 580. The rectangle follows the
    // move while the glyphs, kept relative to it, stay as they were.
    EXPECT_FLOAT_EQ(rt.screen_rect().x, 640 + 40 - 100);
    EXPECT_EQ(label.layout_version(), first) << "a move does not shape again";
    ExpectSameGlyphs(label.layout().Glyphs(), before, "after the move");

    label.SetText("A short line");
    EXPECT_EQ(label.layout_version(), first) << "laid out in the layout phase, not by the setter";
    Frame();
    EXPECT_EQ(label.layout_version(), first + 1);
    // Spaces count as units: 1 + 1 + 5 + 1 + 4 = 12.
    EXPECT_EQ(label.layout().Units(), 12u);
    EXPECT_EQ(other.layout_version(), other_first) << "another label's change leaves this one be";

    // Unlike a move, a new width can change where lines break, so the text must be shaped again.
    rt.SetSizeDelta({300, 80});
    Frame();
    EXPECT_EQ(label.layout_version(), first + 2) << "a new box width";

    label.SetHorizontalOverflow(HorizontalWrap::Overflow);
    Frame();
    EXPECT_EQ(label.layout_version(), first + 3);
    label.color = Color::Black();
    // Both settings come together before one frame, and neither may raise the version: they change
    // how finished glyphs are drawn.
    label.SetVisibleUnits(3);
    Frame();
    EXPECT_EQ(label.layout_version(), first + 3) << "colour and revealed units are drawing only";
}

TEST_F(TextTest, ATypedPrefixKeepsEveryGlyphWhereTheWholeTextPutsIt) {
    Canvas& canvas = MakeCanvas("Canvas");
    Text& label = MakeLabel("Label", canvas.object(), {0, 0}, {160, 120}, kPhrase);
    // Centring makes a wrong approach visible: if the prefix were laid out by itself, its lines
    // would be centred anew and the glyphs would shift as letters are added.
    label.SetAlignment(TextAnchor::UpperCenter);
    Frame();
    const std::uint64_t version = label.layout_version();
    const std::vector<Glyph> whole(label.layout().Glyphs().begin(), label.layout().Glyphs().end());
    std::size_t last = 0;
    // Starts with nothing, stops inside a word at 9 and behind a space at 25, and ends with the
    // whole phrase.
    for (std::uint32_t units : {0u, 1u, 9u, 25u, static_cast<std::uint32_t>(kPhrase.size())}) {
        label.SetVisibleUnits(units);
        Frame();
        const auto shown = label.VisibleGlyphs();
        // The count may stay the same but never fall, so revealing more units takes no glyph away.
        EXPECT_GE(shown.size(), last) << units;
        last = shown.size();
        for (const Glyph& g : shown) {
            // A glyph shows once the last unit it stands for is revealed, so one that covers
            // several units waits for all of them.
            EXPECT_LE(g.end, units);
            // The same glyph of the whole layout, at the same place.
            bool found = false;
            // Exact comparison of floats is right here: shown glyphs are taken from the same
            // layout and not computed again.
            for (const Glyph& w : whole)
                found = found || (w.begin == g.begin && w.id == g.id && w.x == g.x && w.y == g.y);
            EXPECT_TRUE(found) << "glyph of unit " << g.begin << " at " << units << " units";
        }
    }
    EXPECT_EQ(label.VisibleGlyphs().size(), whole.size());
    // Five different prefixes were shown without a single new layout.
    EXPECT_EQ(label.layout_version(), version);
}

TEST_F(TextTest, ALabelIsHitOnlyWithItsRaycastTarget) {
    Canvas& canvas = MakeCanvas("Canvas");
    Text& label = MakeLabel("Label", canvas.object(), {0, 0}, {200, 80}, "Press me");
    RectTransform& rt = *label.object().GetComponent<RectTransform>();
    Frame();
    EXPECT_EQ(TopAt({640, 360}), &rt);
    // The label ends at 640 + 100 = 740, so 741 is just past its right edge.
    EXPECT_EQ(TopAt({640 + 101, 360}), nullptr) << "outside its rectangle";
    label.raycast_target = false;
    // No frame runs between the switches and the checks: the raycast reads both the flag and the
    // enabled state when it is called.
    EXPECT_EQ(TopAt({640, 360}), nullptr);
    label.raycast_target = true;
    label.SetEnabled(false);
    EXPECT_EQ(TopAt({640, 360}), nullptr) << "a disabled label";
}

TEST_F(TextTest, ALabelWithoutARectangleReadsAsNothing) {
    Canvas& canvas = MakeCanvas("Canvas");
    SceneObject& loose = scene().CreateObject("Loose", &canvas.object());
    Text& label = loose.AddComponent<Text>();
    label.SetText("Nowhere");
    // And one under it that has a rectangle: nothing below a non-UI object is laid out.
    Text& below = MakeLabel("Below", loose, {0, 0}, {100, 40}, "Below");
    Frame();
    // A second frame, in case the first merely put the work off.
    Frame();
    EXPECT_EQ(label.layout_version(), 0u);
    EXPECT_TRUE(label.VisibleGlyphs().empty());
    EXPECT_EQ(label.laid_font(), nullptr);
    // It has a rectangle and a text of its own, so the object above it is what keeps it out of the
    // layout.
    EXPECT_EQ(below.layout_version(), 0u);
    EXPECT_TRUE(EventSystem::Raycast(scene(), {640, 360}).empty());
}

// A content folder with font assets, a font file, and a scene of labels.
class TextContent : public ::testing::Test {
protected:
    // The UI types are registered before a file is read, as scenes and assets name them by
    // "$type". Cached assets are dropped first, so that a name like Fonts/Serif is read from this
    // folder and not answered from an earlier load.
    TextContent() {
        RegisterUiTypes();
        Resources::UnloadAllForTests();
        const auto content = folder_.path() / "Content";
        std::filesystem::create_directories(content / "Resources" / "Fonts");
        std::filesystem::create_directories(content / "Fonts");
        std::filesystem::copy_file(Font::SystemFolder() / "DejaVuSerif.ttf", content / "Fonts" / "Serif.ttf");
        // A real font one level above the content folder, so the refusal of Outside.json is about
        // where the path leads and not about a missing file.
        std::filesystem::copy_file(Font::SystemFolder() / "DejaVuSerif.ttf", folder_.path() / "Outside.ttf");
        Write("Resources/Fonts/Serif.json", R"({ "$type": "FontAsset", "file": "Fonts/Serif.ttf" })");
        Write("Resources/Fonts/Mono.json", R"({ "$type": "FontAsset", "system": "DejaVuSansMono" })");
        Write("Resources/Fonts/Both.json",
              R"({ "$type": "FontAsset", "system": "DejaVuSans", "file": "Fonts/Serif.ttf" })");
        Write("Resources/Fonts/Neither.json", R"({ "$type": "FontAsset" })");
        Write("Resources/Fonts/Outside.json", R"({ "$type": "FontAsset", "file": "../Outside.ttf" })");
        Write("Resources/Fonts/Unknown.json", R"({ "$type": "FontAsset", "system": "../DejaVuSans" })");
    }
    // Assets loaded from the temporary folder are dropped before the old root returns, so later
    // tests meet neither of them.
    ~TextContent() override {
        Resources::UnloadAllForTests();
        Resources::SetRoot(previous_root_);
    }
    // The path is relative to the content folder. An ofstream makes no folders, so those the files
    // go into are created first in the constructor.
    void Write(const std::string& file, const std::string& text) {
        std::ofstream(folder_.path() / "Content" / file) << text;
    }
    // Asset names are looked up below Resources, while the "file" inside a font asset counts from
    // the content folder above it: Fonts/Serif names the JSON, Fonts/Serif.ttf the font.
    std::filesystem::path Root() const { return folder_.path() / "Content" / "Resources"; }

    yw_test::TempFolder folder_{"yw-text"};
    // Read by its initializer, before the constructor's body and before a test sets its own root,
    // so the value to go back to is the original one.
    std::filesystem::path previous_root_ = Resources::Root();
};

TEST_F(TextContent, LabelsFromContentTakeTheirAlignmentWrapAndFont) {
    Write("Menu.json", R"({
  "scene": "Menu",
  "objects": [
    { "name": "Canvas",
      "components": [ { "$type": "RectTransform" },
                      { "$type": "Canvas", "reference_resolution": [640, 360] } ],
      "children": [
        { "name": "Title",
          "components": [ { "$type": "RectTransform", "size_delta": [120, 90] },
                          { "$type": "Text", "text": "The keeper of the northern gate", "font": { "asset": "Fonts/Serif" },
                            "font_size": 12, "alignment": "LowerRight", "line_spacing": 1.5,
                            "color": [1, 0, 0, 1], "raycast_target": false } ] },
        { "name": "Line",
          "components": [ { "$type": "RectTransform", "size_delta": [60, 20] },
                          { "$type": "Text", "text": "One line that runs past its box", "font": { "asset": "Fonts/Mono" },
                            "alignment": "MiddleCenter", "horizontal_overflow": "Overflow",
                            "vertical_overflow": "Truncate" } ] } ] } ]
})");
    HeadlessRunner run;
    // Set before the scene is loaded, because the labels in it name their fonts relative to this
    // root.
    Resources::SetRoot(Root());
    Status st = run.LoadSceneFile(folder_.path() / "Content" / "Menu.json");
    ASSERT_TRUE(st) << st.message();
    run.Step();
    const Text& title = *run.scene()->Find("/Canvas/Title")->GetComponent<Text>();
    const Text& line = *run.scene()->Find("/Canvas/Line")->GetComponent<Text>();
    EXPECT_EQ(title.alignment(), TextAnchor::LowerRight);
    EXPECT_FALSE(title.raycast_target);
    EXPECT_FLOAT_EQ(title.color.r, 1);
    // Checked before the laid font is used through its pointer in the next lines.
    ASSERT_NE(title.font(), nullptr);
    EXPECT_EQ(title.laid_font()->Path().filename(), "Serif.ttf");
    EXPECT_EQ(line.laid_font()->Path().filename(), "DejaVuSansMono.ttf");

    // 1280 × 720 over 640 × 360: two pixels a unit.
    TextStyle title_style;
    // The file's units doubled: 12 becomes 24 and the 120 × 90 box 240 × 180. The line spacing is
    // a factor and stays 1.5.
    title_style.size = 24;
    title_style.width = 240;
    title_style.height = 180;
    title_style.horizontal = HorizontalAlign::Right;
    title_style.vertical = VerticalAlign::Bottom;
    title_style.line_spacing = 1.5f;
    const TextLayout want_title(title.laid_font(), title.text(), title_style);
    ASSERT_GT(want_title.Lines().size(), 1u);
    ExpectSameGlyphs(title.layout().Glyphs(), want_title.Glyphs(), "title");
    // Right-aligned lines end at the box's right edge, so the bounds reach exactly 240 whatever
    // the length of the lines.
    EXPECT_FLOAT_EQ(title.layout().Bounds().x + title.layout().Bounds().width, 240);

    TextStyle line_style;
    // The file gives this label no font size, so the default of 14 applies, doubled to 28.
    line_style.size = 28;
    line_style.width = 120;
    line_style.height = 40;
    line_style.horizontal = HorizontalAlign::Center;
    line_style.vertical = VerticalAlign::Middle;
    // The overflow setting in the file means no wrapping, so the text stays on one line and its
    // width may pass the 120-pixel box.
    line_style.wrap = false;
    line_style.vertical_overflow = VerticalOverflow::Truncate;
    const TextLayout want_line(line.laid_font(), line.text(), line_style);
    EXPECT_EQ(line.layout().Lines().size(), 1u) << "no wrapping";
    EXPECT_GT(line.layout().Bounds().width, 120) << "runs past its box";
    ExpectSameGlyphs(line.layout().Glyphs(), want_line.Glyphs(), "line");
}

TEST_F(TextContent, FontAssetRefusalsNameTheFileAndTheField) {
    Resources::SetRoot(Root());
    struct Case {
        const char* asset;
        // The place in the JSON that the message must point at. It is the bare root when neither
        // field is given and there is no single one to blame.
        const char* location;
        const char* words;
    };
    const Case cases[] = {
        {"Fonts/Both", "/file: ", "not both"},
        {"Fonts/Neither", "/: ", "names a system font"},
        {"Fonts/Outside", "/file: ", "leaves the content folder"},
        {"Fonts/Unknown", "/system: ", "../DejaVuSans"},
    };
    // Each message has to carry three things for the author of a file: the asset's own file name,
    // the field and the reason.
    for (const Case& c : cases) {
        auto asset = Resources::LoadAsset(c.asset);
        ASSERT_FALSE(asset) << c.asset;
        const std::string& m = asset.message();
        EXPECT_NE(m.find(std::string(c.asset) + ".json"), std::string::npos) << m;
        EXPECT_NE(m.find(c.location), std::string::npos) << m;
        EXPECT_NE(m.find(c.words), std::string::npos) << m;
    }
    for (auto [asset, family] :
         {std::pair{"Fonts/Serif", "DejaVu Serif"}, std::pair{"Fonts/Mono", "DejaVu Sans Mono"}}) {
        auto loaded = Resources::LoadAsset(asset);
        ASSERT_TRUE(loaded) << loaded.message();
        // LoadAsset() hands out a general asset pointer; the cast gives null for another type,
        // which is checked before use.
        auto* font = dynamic_cast<FontAsset*>(*loaded);
        ASSERT_NE(font, nullptr);
        ASSERT_NE(font->font(), nullptr);
        // The family name differs from the file and asset names, so it shows that the intended
        // font was really opened, both by file and by system name.
        EXPECT_EQ(font->font()->FamilyName(), family);
    }
}

}  // namespace
}  // namespace engine::testing
