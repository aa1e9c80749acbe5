#pragma once
// A text label: a font, a size in canvas units, a colour, an alignment inside its rectangle,
// wrapping, line spacing and vertical overflow. The layout phase lays its whole text out once, in
// pixels, whenever the text, the style, the rectangle's size or the canvas's scale changed;
// `visible_units` then shows only the first N UTF-16 units of it, at the places the whole text gives
// them, so a message being typed out never moves a word. The text is shown as written: no markup.
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/scene/Asset.h"
#include "engine/scene/Component.h"
#include "engine/text/TextLayout.h"

namespace engine {

/// A font named by content (see engine/text/Font.h): exactly one of `system` ("DejaVuSans") and
/// `file` (a font file inside the content folder) is set. Its file is opened when it is read; a
/// name that is refused, or a file that cannot be opened, refuses the asset's file.
class FontAsset : public Asset {
public:
    std::string system;
    std::string file;

    /// Never null once the asset has loaded.
    const std::shared_ptr<const Font>& font() const { return font_; }

    Status OnAssetRead() override;

private:
    std::shared_ptr<const Font> font_;
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class HorizontalWrap { Wrap, Overflow };

class Text : public Component {
public:
    /// Every unit of the text.
    static constexpr std::uint32_t kAllUnits = std::numeric_limits<std::uint32_t>::max();

    // Authored. Each setter that changes a value asks for a new layout.
    const std::string& text() const { return text_; }
    void SetText(std::string_view utf8);
    /// nullptr: the engine's default system font (Font::kDefaultSystemName).
    FontAsset* font() const { return font_; }
    void SetFont(FontAsset* font);
    /// In canvas units: the pixel size is this times the canvas's scale.
    float font_size() const { return font_size_; }
    void SetFontSize(float size);
    TextAnchor alignment() const { return alignment_; }
    void SetAlignment(TextAnchor a);
    HorizontalWrap horizontal_overflow() const { return horizontal_overflow_; }
    void SetHorizontalOverflow(HorizontalWrap w);
    VerticalOverflow vertical_overflow() const { return vertical_overflow_; }
    void SetVerticalOverflow(VerticalOverflow v);
    float line_spacing() const { return line_spacing_; }
    void SetLineSpacing(float s);
    /// Drawing only: changing it lays nothing out again.
    Color color = Color::White();
    /// Whether the pointer hits the label's rectangle (as an Image's raycast_target).
    bool raycast_target = true;

    /// How many UTF-16 units are shown (kAllUnits: all). Changing it lays nothing out again.
    std::uint32_t visible_units() const { return visible_units_; }
    void SetVisibleUnits(std::uint32_t units) { visible_units_ = units; }

    /// The last layout, in pixels, with the origin at the top-left corner of the element's screen
    /// rectangle and y growing downward (see TextLayout). Empty before the first layout.
    const TextLayout& layout() const { return layout_; }
    /// The glyphs of the visible units, where the whole layout puts them.
    std::span<const Glyph> VisibleGlyphs() const { return layout_.Revealed(visible_units_); }
    /// The font and pixel size of the last layout (nullptr before it).
    const std::shared_ptr<const Font>& laid_font() const { return laid_font_; }
    float laid_pixel_size() const { return laid_pixel_size_; }
    /// Bumped by every new layout: a drawer may keep what it built from the last one.
    std::uint64_t layout_version() const { return layout_version_; }

private:
    friend class UiLayout;
    // Lays the text out again if the text, style, box or scale differ from the last layout's.
    void LayOut(const Rect& box, float scale);
    void MarkChanged();

    std::string text_;
    FontAsset* font_ = nullptr;
    float font_size_ = 14;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    HorizontalWrap horizontal_overflow_ = HorizontalWrap::Wrap;
    VerticalOverflow vertical_overflow_ = VerticalOverflow::Overflow;
    float line_spacing_ = 1;
    std::uint32_t visible_units_ = kAllUnits;

    TextLayout layout_;
    std::shared_ptr<const Font> laid_font_;
    float laid_pixel_size_ = 0;
    float laid_width_ = -1;
    float laid_height_ = -1;
    bool dirty_ = true;
    std::uint64_t layout_version_ = 0;
};

}  // namespace engine
