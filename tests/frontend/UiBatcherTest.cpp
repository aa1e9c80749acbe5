// The UI drawing's CPU side, without a window: what the walk draws, in which order and colour, the
// glyph atlas, and the window's resize reaching the UI.
#include <SDL.h>
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "engine/render/PngHeader.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/text/Font.h"
#include "engine/ui/Text.h"
#include "frontend/GlyphAtlas.h"
#include "frontend/InputMapping.h"
#include "frontend/UiBatcher.h"
#include "tests/frontend/UiKitForDrawing.h"

namespace {

using engine::Color;
using frontend::GlyphAtlas;
using frontend::UiBatcher;
using frontend::UiRun;

// One drawn rectangle in screen pixels, with x and y at its bottom-left corner and y counting
// upwards.
struct QuadSeen {
    float x, y, width, height;
    Color color;
};

// Turns the vertex list back into rectangles. Each quad is six vertices, of which the first is the
// bottom-left corner and the third the top-right; the colour is read from the first alone. The i +
// 5 test leaves out an incomplete tail and copes with an empty list.
std::vector<QuadSeen> Quads(const UiBatcher& b) {
    std::vector<QuadSeen> out;
    const auto v = b.vertices();
    for (std::size_t i = 0; i + 5 < v.size(); i += 6)
        out.push_back({v[i].x, v[i].y, v[i + 2].x - v[i].x, v[i + 2].y - v[i].y,
                       Color{v[i].r, v[i].g, v[i].b, v[i].a}});
    return out;
}

// Builds one tree holding each case the walk must tell apart, then checks which quads come out, in
// what order, and with what alpha.
TEST(UiBatcher, WalksInChildOrderLeavingOutWhatIsOffOrNotUiAndMultipliesGroupAlphasDown) {
    yw_test::UiScene ui(400, 300);
    engine::SceneObject& root = ui.canvas().object();
    ui.Element("First", root, {0, 0}, {100, 50}, Color::Red());
    // Switching this element off must also hide the child below it, which is itself still on.
    engine::SceneObject& off = ui.Element("Off", root, {0, 0}, {10, 10}, Color::Green());
    ui.Element("UnderOff", off, {0, 0}, {10, 10}, Color::Green());
    off.SetActive(false);
    // A plain scene object stands between the canvas and a proper element; the walk does not go on
    // past it.
    engine::SceneObject& plain = ui.scene().CreateObject("NotUi", &root);
    ui.Element("UnderNotUi", plain, {0, 0}, {10, 10}, Color::Green());
    // The last argument leaves the group without an image, so it adds no quad of its own and only
    // fades what is below it.
    engine::SceneObject& group = ui.Element("Group", root, {50, 50}, {200, 100}, Color::White(), false);
    group.AddComponent<engine::CanvasGroup>().alpha = 0.5f;
    engine::SceneObject& faded = ui.Element("Faded", group, {0, 0}, {40, 20}, Color{0, 0, 1, 0.8f});
    engine::SceneObject& inner = ui.Element("Inner", faded, {0, 0}, {20, 10}, Color::White());
    // A group also fades the image on its own object, so this white element gets its own 0.5 times
    // the outer 0.5.
    inner.AddComponent<engine::CanvasGroup>().alpha = 0.5f;
    // A switched-off group fades nothing.
    auto& unused =
        ui.Element("Last", root, {-100, 0}, {30, 30}, Color::Black()).AddComponent<engine::CanvasGroup>();
    unused.alpha = 0;
    unused.SetEnabled(false);
    // Layout happens in the frame, and Prepare reads its results, so a change to the tree needs a
    // frame before it shows in the quads.
    ui.Frame();

    UiBatcher b;
    b.Prepare(&ui.scene());
    const auto q = Quads(b);
    // The four are First, Faded, Inner and Last.
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0].color, Color::Red());
    // Elements sit at the centre of the 400 × 300 screen: (400 - 100) / 2 = 150 across and (300 -
    // 50) / 2 = 125 up.
    EXPECT_FLOAT_EQ(q[0].x, 150);
    EXPECT_FLOAT_EQ(q[0].y, 125);
    EXPECT_FLOAT_EQ(q[0].width, 100);
    EXPECT_FLOAT_EQ(q[0].height, 50);
    EXPECT_FLOAT_EQ(q[1].color.a, 0.4f);  // 0.8 × 0.5
    // A group's alpha changes only the alpha; the blue stays at 1.
    EXPECT_FLOAT_EQ(q[1].color.b, 1);
    EXPECT_FLOAT_EQ(q[2].color.a, 0.25f);  // 0.5 × 0.5 down the tree
    EXPECT_FLOAT_EQ(q[3].color.a, 1);
    EXPECT_FLOAT_EQ(q[3].x, 200 - 100 - 15);
    // All plain colour: one run.
    ASSERT_EQ(b.runs().size(), 1u);
    // A null texture together with page -1 marks a run that samples neither a picture nor the
    // glyph atlas. Its count is in vertices: 4 quads × 6 = 24.
    EXPECT_EQ(b.runs()[0].texture, nullptr);
    EXPECT_EQ(b.runs()[0].page, -1);
    EXPECT_EQ(b.runs()[0].count, 24u);
    EXPECT_EQ(b.vertices()[0].fill, static_cast<float>(frontend::UiFill::Colour));

    // An element made after the last layout has none yet: it waits for the next.
    ui.Element("Late", root, {0, 0}, {5, 5}, Color::Green());
    b.Prepare(&ui.scene());
    EXPECT_EQ(Quads(b).size(), 4u);
    ui.Frame();
    b.Prepare(&ui.scene());
    EXPECT_EQ(Quads(b).size(), 5u);
    // A group at alpha 0 draws nothing of its part.
    group.GetComponent<engine::CanvasGroup>()->alpha = 0;
    b.Prepare(&ui.scene());
    // Of the five quads, Faded and Inner are gone; First, Last and Late remain.
    EXPECT_EQ(Quads(b).size(), 3u);
}

// The canvases are made in a different order from the one they draw in, so creation order alone
// would give a wrong result.
TEST(UiBatcher, CanvasesDrawByLowerSortOrderFirstAndAnInactiveOneNotAtAll) {
    yw_test::UiScene ui(200, 200);
    ui.canvas().sort_order = 5;
    ui.Element("Top", ui.canvas().object(), {0, 0}, {10, 10}, Color::Red());
    engine::Canvas& back = ui.MakeCanvas("Back", -1);
    ui.Element("Bottom", back.object(), {0, 0}, {10, 10}, Color::Green());
    engine::Canvas& same = ui.MakeCanvas("Same", 5);  // equal order: after the one switched on first
    ui.Element("Later", same.object(), {0, 0}, {10, 10}, Color::Blue());
    // Sort order 0 would put this canvas between the green and the red, so its absence comes from
    // being inactive.
    engine::Canvas& hidden = ui.MakeCanvas("Hidden", 0);
    ui.Element("Hidden", hidden.object(), {0, 0}, {10, 10}, Color::Black());
    hidden.object().SetActive(false);
    ui.Frame();
    UiBatcher b;
    b.Prepare(&ui.scene());
    const auto q = Quads(b);
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].color, Color::Green());
    EXPECT_EQ(q[1].color, Color::Red());
    EXPECT_EQ(q[2].color, Color::Blue());
    // Preparing with no scene also clears what the previous call had built.
    b.Prepare(nullptr);
    EXPECT_TRUE(b.vertices().empty());
}

// The image is not white, so a tint that replaced its colour instead of multiplying it would show
// up in every state.
TEST(UiBatcher, AButtonTintsTheImageOnItsObjectInEachStateAndNothingBelowIt) {
    yw_test::UiScene ui(200, 200);
    engine::SceneObject& o =
        ui.Element("Button", ui.canvas().object(), {0, 0}, {100, 40}, Color{1, 1, 0.5f, 1});
    auto& button = o.AddComponent<engine::Button>();
    button.normal_color = {1, 0.5f, 1, 1};
    button.highlighted_color = {0.5f, 1, 1, 1};
    button.pressed_color = {1, 1, 0.25f, 1};
    button.disabled_color = {0.5f, 0.5f, 0.5f, 0.5f};
    ui.Element("Icon", o, {0, 0}, {10, 10}, Color{0.2f, 0.4f, 0.6f, 1});
    UiBatcher b;
    // Draws the scene afresh and returns the button's colour, checking on the way that the icon
    // kept its own. The size checks do not stop the test, so reads of a missing quad fall back to
    // a default colour.
    auto colours = [&] {
        b.Prepare(&ui.scene());
        const auto q = Quads(b);
        EXPECT_EQ(q.size(), 2u);
        EXPECT_EQ(q.size() > 1 ? q[1].color : Color{}, (Color{0.2f, 0.4f, 0.6f, 1}))
            << "the icon keeps its colour";
        return q.empty() ? Color{} : q[0].color;
    };
    struct Case {
        const char* state;
        std::function<void()> make;
        Color want;
    };
    // The cases run in order and build on each other: the pointer stays at (100, 100), the middle
    // of the button, from the second one on. Each wanted colour is the image's times the state's,
    // so pressed gives a blue of 0.5 × 0.25 = 0.125.
    const Case cases[] = {
        {"normal",
         [&] {
             engine::Input::SetPointer({0, 0});
         },
         {1, 0.5f, 0.5f, 1}},
        {"highlighted",
         [&] {
             engine::Input::SetPointer({100, 100});
         },
         {0.5f, 1, 0.5f, 1}},
        {"pressed", [&] { engine::Input::SetMouseButton(0, true); }, {1, 1, 0.125f, 1}},
        {"disabled",
         [&] {
             // Letting go first leaves no button held in the shared input state. The pointer is
             // still over the button, so this case also shows that disabled wins over highlighted.
             engine::Input::SetMouseButton(0, false);
             button.interactable = false;
         },
         {0.5f, 0.5f, 0.25f, 0.5f}},
    };
    for (const Case& c : cases) {
        c.make();
        // The button picks up the new input during a frame, so the quads are read only after one
        // has run.
        ui.Frame();
        EXPECT_EQ(colours(), c.want) << c.state;
    }
}

// Cuts a part out of an 8 × 4 picture that touches none of its edges, so a flipped axis or a wrong
// origin gives different coordinates.
TEST(UiBatcher, ASpriteDrawsItsPartOfTheTextureUpright) {
    yw_test::UiScene ui(200, 200);
    engine::PngHeader header;
    header.width = 8;
    header.height = 4;
    engine::Texture texture("unused.png", header, 100);
    engine::Sprite sprite;
    sprite.texture = &texture;
    // Covers columns 2 to 6 and rows 1 to 3 counted from the top. Measured from the bottom row, v
    // runs from 1 - 3/4 = 0.25 to 1 - 1/4 = 0.75.
    sprite.rect = {2, 1, 4, 2};  // from the top-left corner
    engine::SceneObject& o = ui.Element("Picture", ui.canvas().object(), {0, 0}, {40, 20}, Color::White());
    o.GetComponent<engine::Image>()->sprite = &sprite;
    ui.Frame();
    UiBatcher b;
    b.Prepare(&ui.scene());
    ASSERT_EQ(b.runs().size(), 1u);
    EXPECT_EQ(b.runs()[0].texture, &texture);
    const auto v = b.vertices();
    EXPECT_EQ(v[0].fill, static_cast<float>(frontend::UiFill::Texture));
    // Bottom-left and top-right corners: v counts from the image's bottom row.
    EXPECT_FLOAT_EQ(v[0].u, 2.0f / 8);
    EXPECT_FLOAT_EQ(v[0].v, 1 - 3.0f / 4);
    EXPECT_FLOAT_EQ(v[2].u, 6.0f / 8);
    EXPECT_FLOAT_EQ(v[2].v, 1 - 1.0f / 4);
}

// A run is a stretch of quads drawn with one texture. Plain quads need none, so they fit into
// whichever run is open, even when the plain quad came first and the texture only arrived with the
// next.
TEST(UiBatcher, PlainQuadsJoinAnyRunAndAnotherTextureOrAnotherCanvasStartsANewOne) {
    yw_test::UiScene ui(200, 200);
    engine::PngHeader header;
    header.width = 4;
    header.height = 4;
    engine::Texture first("first.png", header, 100);
    engine::Texture second("second.png", header, 100);
    engine::Sprite a;
    a.texture = &first;
    a.rect = {0, 0, 4, 4};
    engine::Sprite b2;
    b2.texture = &second;
    b2.rect = {0, 0, 4, 4};
    engine::SceneObject& root = ui.canvas().object();
    ui.Element("Plain", root, {0, 0}, {10, 10}, Color::Red());
    ui.Element("A", root, {0, 0}, {10, 10}, Color::White()).GetComponent<engine::Image>()->sprite = &a;
    ui.Element("Plain2", root, {0, 0}, {10, 10}, Color::Red());
    ui.Element("A2", root, {0, 0}, {10, 10}, Color::White()).GetComponent<engine::Image>()->sprite = &a;
    ui.Element("B", root, {0, 0}, {10, 10}, Color::White()).GetComponent<engine::Image>()->sprite = &b2;
    ui.Element("Plain3", root, {0, 0}, {10, 10}, Color::Red());
    engine::Canvas& other = ui.MakeCanvas("Other", 1);
    ui.Element("Plain4", other.object(), {0, 0}, {10, 10}, Color::Red());
    ui.Frame();
    UiBatcher b;
    b.Prepare(&ui.scene());
    ASSERT_EQ(b.runs().size(), 3u);
    EXPECT_EQ(b.runs()[0].texture, &first);
    // Plain, A, Plain2 and A2 share the first run, 4 × 6 = 24 vertices; B and Plain3 make up the
    // second with 12.
    EXPECT_EQ(b.runs()[0].count, 24u);
    EXPECT_EQ(b.runs()[1].texture, &second);
    EXPECT_EQ(b.runs()[1].count, 12u);
    EXPECT_EQ(b.runs()[2].count, 6u);  // the other canvas's, which may be drawn apart
    // There is one part for each canvas, naming the run it starts at; the second canvas begins at
    // run 2, after the two runs of the first.
    ASSERT_EQ(b.parts().size(), 2u);
    EXPECT_EQ(b.parts()[1].first_run, 2u);
    EXPECT_EQ(b.parts()[1].camera, nullptr);
}

// Follows a resize from the SDL event through the shared input state and the layout to the quads.
TEST(UiBatcher, AResizedWindowReachesTheLayoutAndTheQuadsFollow) {
    yw_test::UiScene ui(640, 480);
    auto& rt = *ui.Element("Corner", ui.canvas().object(), {-10, -10}, {50, 20}, Color::Red())
                    .GetComponent<engine::RectTransform>();
    // With anchors and pivot all at the top-right corner, the element keeps its distance to that
    // corner: its left edge is at the width - 10 - 50 and its bottom at the height - 10 - 20.
    rt.SetAnchorMin({1, 1});
    rt.SetAnchorMax({1, 1});
    rt.SetPivot({1, 1});
    frontend::InputMapping mapping;
    mapping.SetSizes({640, 480, 640, 480});
    ui.Frame();
    UiBatcher b;
    b.Prepare(&ui.scene());
    ASSERT_EQ(Quads(b).size(), 1u);
    EXPECT_FLOAT_EQ(Quads(b)[0].x, 640 - 60);
    EXPECT_FLOAT_EQ(Quads(b)[0].y, 480 - 30);

    SDL_Event e{};
    // SDL sends the new width in data1 and the new height in data2.
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.data1 = 300;
    e.window.data2 = 200;
    mapping.Handle(e);
    // The event changes only the recorded screen size; the element moves with the next frame's
    // layout, and the quads with the Prepare after that.
    EXPECT_EQ(engine::Input::ScreenWidth(), 300);
    ui.Frame();
    b.Prepare(&ui.scene());
    ASSERT_EQ(Quads(b).size(), 1u);
    EXPECT_FLOAT_EQ(Quads(b)[0].x, 300 - 60);
    EXPECT_FLOAT_EQ(Quads(b)[0].y, 200 - 30);
}

// The glyph index of a character in the default font.
std::uint32_t GlyphOf(const engine::Font& font, char32_t c) {
    // FreeType returns 0 for a character the face does not have, which is why the callers check
    // for it.
    return FT_Get_Char_Index(font.Face(), c);
}

// Checks the rounding of sizes, then fills the atlas with several glyphs at several sizes and
// compares the entries with the page's pixels and with each other.
TEST(GlyphAtlas, KeepsEachGlyphOncePerQuarterPixelAndPacksThemApart) {
    auto font = engine::Font::System(engine::Font::kDefaultSystemName);
    ASSERT_TRUE(font) << font.error().message;
    GlyphAtlas atlas;
    const std::uint32_t a = GlyphOf(**font, U'A');
    const std::uint32_t alpha = GlyphOf(**font, U'Ω');
    const std::uint32_t ya = GlyphOf(**font, U'Я');
    ASSERT_NE(a, 0u);
    ASSERT_NE(alpha, 0u);
    const GlyphAtlas::Entry* at16 = atlas.Find(*font, a, 16);
    ASSERT_TRUE(at16);
    // Comparing the pointers shows that both sizes lead to the very same entry, not merely to an
    // equal one.
    EXPECT_EQ(atlas.Find(*font, a, 16.1f), at16);  // 64.4 quarters: 64
    EXPECT_NE(atlas.Find(*font, a, 16.2f), at16);  // 64.8: 65
    // 16.2 × 4 = 64.8 rounds to 65 quarters, which is 16.25.
    EXPECT_FLOAT_EQ(GlyphAtlas::RoundedSize(16.2f), 16.25f);
    // Unhinted at 16 px: a capital stands some 12 px tall and sits on the baseline.
    EXPECT_GE(at16->height, 11);
    EXPECT_LE(at16->height, 13);
    EXPECT_GE(at16->top, 11);
    EXPECT_LE(at16->top, 13);

    // These pointers are kept while more glyphs are added, so the test relies on entries staying
    // where they are as the atlas grows.
    std::vector<const GlyphAtlas::Entry*> all;
    for (float size : {10.0f, 16.0f, 24.0f, 48.0f, 96.0f})
        for (std::uint32_t g : {a, alpha, ya, 0u})
            all.push_back(atlas.Find(*font, g, size));
    // Taken once every glyph and size is in, so any rise after this point means a glyph was drawn
    // a second time.
    const long rasterised = atlas.rasterised();
    for (const auto* e : all) {
        ASSERT_TRUE(e);
        ASSERT_GT(e->width, 0);  // glyph 0 too: the font's box
        EXPECT_GE(e->x, 0);
        EXPECT_LE(e->x + e->width, GlyphAtlas::kPageSize);
        EXPECT_LE(e->y + e->height, GlyphAtlas::kPageSize);
        // Some ink, and all of it inside the page's dirty region.
        const auto& page = atlas.pages()[static_cast<std::size_t>(e->page)];
        // Counts the pixels more than about half covered; each comparison adds 0 or 1.
        int ink = 0;
        for (int y = e->y; y < e->y + e->height; ++y)
            for (int x = e->x; x < e->x + e->width; ++x)
                ink += page.pixels[static_cast<std::size_t>(y) * GlyphAtlas::kPageSize +
                                   static_cast<std::size_t>(x)] > 128;
        EXPECT_GT(ink, 0);
        // Nothing has taken the dirty region yet, so it must still span every glyph added since
        // the start.
        EXPECT_LE(page.dirty.x0, e->x);
        EXPECT_LE(page.dirty.y0, e->y);
        EXPECT_GE(page.dirty.x1, e->x + e->width);
        EXPECT_GE(page.dirty.y1, e->y + e->height);
    }
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            const auto& p = *all[i];
            const auto& q = *all[j];
            // Positions can be compared only within one page, and an entry is not compared with
            // itself.
            if (&p == &q || p.page != q.page) continue;
            const bool apart = p.x + p.width < q.x + 1 || q.x + q.width < p.x + 1 ||
                               p.y + p.height < q.y + 1 || q.y + q.height < p.y + 1;
            EXPECT_TRUE(apart) << "glyphs " << i << " and " << j << " overlap or touch";
        }
    // Asked again, nothing is rasterised.
    for (float size : {10.0f, 16.0f, 24.0f, 48.0f, 96.0f})
        atlas.Find(*font, a, size);
    EXPECT_EQ(atlas.rasterised(), rasterised);
    // Taking the dirty region of a page also empties it, so the next caller gets only what has
    // changed since.
    atlas.TakeDirty(0);
    EXPECT_TRUE(atlas.pages()[0].dirty.empty());
}

// Fills the atlas past its page limit within one frame, then starts a new frame and checks that it
// begins again from nothing.
TEST(GlyphAtlas, OpensPagesWhenFullAndStartsOverOnceTooManyWereOpen) {
    auto font = engine::Font::System(engine::Font::kDefaultSystemName);
    ASSERT_TRUE(font) << font.error().message;
    GlyphAtlas atlas;
    const std::uint32_t w = GlyphOf(**font, U'W');
    float size = 200;
    // Each quarter-pixel step is a new size and so a new entry. The loop ends at kMaxPages + 1
    // pages: Find goes past the limit, and the starting over waits for BeginFrame.
    while (static_cast<int>(atlas.pages().size()) <= GlyphAtlas::kMaxPages) {
        ASSERT_TRUE(atlas.Find(*font, w, size));
        size += 0.25f;
        // Bounds the loop at 800 steps, so an atlas that never opened enough pages fails the test
        // instead of running on.
        ASSERT_LT(size, 400) << "the pages never filled";
    }
    // The size was raised after the last Find, so one step back is the glyph that opened the
    // newest page. Pages count from 0, which makes its index kMaxPages.
    const GlyphAtlas::Entry* last = atlas.Find(*font, w, size - 0.25f);
    EXPECT_EQ(last->page, GlyphAtlas::kMaxPages);  // the newest page
    const auto generation = atlas.generation();
    atlas.BeginFrame();
    // The generation tells the new page 0 from the old page of the same number.
    EXPECT_EQ(atlas.generation(), generation + 1);
    EXPECT_TRUE(atlas.pages().empty());
    // The first glyph after starting over lands in the corner of the first page, as in a new
    // atlas.
    const GlyphAtlas::Entry* again = atlas.Find(*font, w, 200);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->page, 0);
    EXPECT_EQ(again->x, 0);
    EXPECT_EQ(again->y, 0);
    // A glyph larger than a page cannot be drawn, and says so.
    EXPECT_EQ(atlas.Find(*font, w, 3000), nullptr);
}

}  // namespace

namespace {

// Recomputes where each glyph should land from the text's own layout and the atlas entry, and
// compares that with the quads in order.
TEST(UiBatcher, ALabelDrawsItsVisibleGlyphsAtTheBoxCornerPlusPenAndBearingInItsColourTimesGroupAlpha) {
    yw_test::UiScene ui(400, 300);
    engine::SceneObject& o =
        ui.Element("Label", ui.canvas().object(), {0, 0}, {200, 60}, Color::White(), false);
    o.AddComponent<engine::CanvasGroup>().alpha = 0.5f;
    // On a button: the tint is the image's alone.
    o.AddComponent<engine::Button>().normal_color = {0, 0, 0, 1};
    auto& text = o.AddComponent<engine::Text>();
    text.SetText("Ab Я");
    text.SetFontSize(20);
    text.color = {1, 0.5f, 0.25f, 0.8f};
    ui.Frame();
    // The later atlas lookups use the font and pixel size chosen by the layout, so the layout must
    // have found a font.
    ASSERT_TRUE(text.laid_font());

    UiBatcher b;
    b.Prepare(&ui.scene());
    const auto glyphs = text.VisibleGlyphs();
    ASSERT_EQ(glyphs.size(), 4u);  // the space has no ink and no quad
    const auto q = Quads(b);
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(b.glyphs(), 3);
    ASSERT_EQ(b.runs().size(), 1u);
    EXPECT_EQ(b.runs()[0].page, 0);
    EXPECT_EQ(b.vertices()[0].fill, static_cast<float>(frontend::UiFill::Glyphs));
    const engine::Rect& r = o.GetComponent<engine::RectTransform>()->screen_rect();
    // Counts quads while the loop goes over glyphs; it moves on only for glyphs with ink, which
    // keeps the two lists in step across the space.
    std::size_t k = 0;
    for (const engine::Glyph& g : glyphs) {
        // The same glyph, font and size as in Prepare, so this finds the entry the quad was made
        // from.
        const GlyphAtlas::Entry* e = b.atlas().Find(text.laid_font(), g.id, text.laid_pixel_size());
        ASSERT_TRUE(e);
        if (e->width == 0) continue;
        ASSERT_LT(k, q.size());
        // The pen is rounded to a whole pixel before the bearing is added. The box starts at x =
        // 100, so a pen at 13.4 would give floor(113.9) = 113.
        EXPECT_FLOAT_EQ(q[k].x, std::floor(r.x + g.x + 0.5f) + static_cast<float>(e->left));
        // Glyph positions count down from the top of the box while the screen counts up, hence the
        // subtraction. The entry's top is the height of the bitmap's upper edge above the
        // baseline.
        EXPECT_FLOAT_EQ(q[k].y + q[k].height,
                        std::floor(r.y_max() - g.y + 0.5f) + static_cast<float>(e->top));
        EXPECT_FLOAT_EQ(q[k].width, static_cast<float>(e->width));
        // Only the alpha is faded, 0.8 × 0.5 = 0.4; the button's black tint leaves the text alone.
        EXPECT_EQ(q[k].color, (Color{1, 0.5f, 0.25f, 0.4f}));
        // Its ink lies inside the box (the text fits it).
        EXPECT_GE(q[k].x, r.x);
        EXPECT_LE(q[k].x + q[k].width, r.x_max());
        EXPECT_LE(q[k].y + q[k].height, r.y_max());
        EXPECT_GE(q[k].y, r.y);
        ++k;
    }
    // Typed out to its first unit: the first glyph alone, where it was.
    text.SetVisibleUnits(1);
    // No frame is needed here: the number of visible units only picks from glyphs already laid
    // out, whereas the new text set below has to be laid out first.
    b.Prepare(&ui.scene());
    const auto one = Quads(b);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_FLOAT_EQ(one[0].x, q[0].x);
    EXPECT_FLOAT_EQ(one[0].y, q[0].y);
    // A glyph the font lacks draws its box.
    text.SetVisibleUnits(engine::Text::kAllUnits);
    text.SetText("中");  // DejaVu Sans has no ideographs
    ui.Frame();
    b.Prepare(&ui.scene());
    ASSERT_EQ(text.VisibleGlyphs().size(), 1u);
    // Index 0 is the font's glyph for missing characters. It has ink, so it gets a quad like the
    // others.
    EXPECT_EQ(text.VisibleGlyphs()[0].id, 0u);
    EXPECT_EQ(Quads(b).size(), 1u);
}

}  // namespace

// Gives a parent and its child different pivots and scales, so that scaling about the wrong point
// or in the wrong order moves the child's quad.
TEST(UiBatcher, AnElementsScaleDrawsItAndWhatIsBelowItScaledAboutItsPivot) {
    yw_test::UiScene ui(400, 300);
    // 100 × 50 at the centre (200, 150); its pivot at its bottom-left corner (150, 125).
    engine::SceneObject& outer = ui.Element("Outer", ui.canvas().object(), {0, 0}, {100, 50}, Color::Red());
    // Moving the pivot to the corner would shift the element, so the anchored position is set back
    // by half its size: (200 - 50, 150 - 25) = (150, 125).
    outer.GetComponent<engine::RectTransform>()->SetPivot({0, 0});
    outer.GetComponent<engine::RectTransform>()->SetAnchoredPosition({-50, -25});
    engine::SceneObject& inner = ui.Element("Inner", outer, {0, 0}, {20, 10}, Color::Blue());
    ui.Element("Beside", ui.canvas().object(), {100, 0}, {10, 10}, Color::Green());
    outer.transform().SetLocalScale({2, 1.5f, 1});
    inner.transform().SetLocalScale({0.5f, 0.5f, 1});
    ui.Frame();
    UiBatcher b;
    b.Prepare(&ui.scene());
    const auto quads = Quads(b);
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_FLOAT_EQ(quads[0].x, 150);
    EXPECT_FLOAT_EQ(quads[0].y, 125);
    // The size is scaled on each axis, 100 × 2 and 50 × 1.5, while the corner stays put because it
    // is the pivot.
    EXPECT_FLOAT_EQ(quads[0].width, 200);
    EXPECT_FLOAT_EQ(quads[0].height, 75);
    // Laid out at (190, 145) 20 × 10 with its pivot at its centre (200, 150): halved there, then the
    // outer scaling maps (195, 147.5) to (150 + 2 × 45, 125 + 1.5 × 22.5).
    EXPECT_FLOAT_EQ(quads[1].x, 240);
    EXPECT_FLOAT_EQ(quads[1].y, 158.75f);
    // Both scales multiply: 20 × 0.5 × 2 = 20 across and 10 × 0.5 × 1.5 = 7.5 up.
    EXPECT_FLOAT_EQ(quads[1].width, 20);
    EXPECT_FLOAT_EQ(quads[1].height, 7.5f);
    // Beside is centred at 200 + 100 and 10 wide, so its left edge is at 300 - 5 = 295, untouched
    // by the scaling of Outer.
    EXPECT_FLOAT_EQ(quads[2].x, 295) << "a sibling keeps its size";
    EXPECT_FLOAT_EQ(quads[2].width, 10);
}
