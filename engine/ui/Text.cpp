#include "engine/ui/Text.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

#include "engine/content/Resources.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

// Font file paths are taken in the content folder, the folder that holds the resource folder.
std::filesystem::path ContentFolder() {
    std::filesystem::path root = Resources::Root();
    if (!root.has_filename()) root = root.parent_path();  // "Content/Resources/"
    return root.parent_path();
}

std::string WithoutPrefix(std::string message) {
    constexpr std::string_view kPrefix = "font asset: ";
    if (message.starts_with(kPrefix)) message.erase(0, kPrefix.size());
    return message;
}

}  // namespace

Status FontAsset::OnAssetRead() {
    if (!system.empty() && !file.empty())
        return MakeError("/file: a font asset names either a system font or a font file, not both");
    if (system.empty() && file.empty())
        return MakeError("/: a font asset names a system font (\"system\") or a font file (\"file\")");
    if (!system.empty()) {
        auto font = Font::System(system);
        if (!font) return MakeError("/system: " + WithoutPrefix(font.message()));
        font_ = std::move(*font);
        return {};
    }
    // The same checks as any font asset: the path must stay inside the content folder.
    auto font = Font::FromAsset(nlohmann::json{{"file", file}}.dump(), ContentFolder());
    if (!font) return MakeError("/file: " + WithoutPrefix(font.message()));
    font_ = std::move(*font);
    return {};
}

namespace {
template <class T>
bool Change(T& field, T value) {
    if (field == value) return false;
    field = std::move(value);
    return true;
}
}  // namespace

// Every change asks the layout phase to run; only the label that changed is shaped again, the
// other labels of the tree keep their layouts.
void Text::SetFont(FontAsset* font) {
    if (Change(font_, font)) MarkChanged();
}
void Text::SetFontSize(float size) {
    if (Change(font_size_, size)) MarkChanged();
}
void Text::SetAlignment(TextAnchor a) {
    if (Change(alignment_, a)) MarkChanged();
}
void Text::SetHorizontalOverflow(HorizontalWrap w) {
    if (Change(horizontal_overflow_, w)) MarkChanged();
}
void Text::SetVerticalOverflow(VerticalOverflow v) {
    if (Change(vertical_overflow_, v)) MarkChanged();
}
void Text::SetLineSpacing(float s) {
    if (Change(line_spacing_, s)) MarkChanged();
}

void Text::SetText(std::string_view utf8) {
    if (text_ == utf8) return;
    text_.assign(utf8);
    MarkChanged();
}

void Text::MarkChanged() {
    dirty_ = true;
    RectTransform::MarkLayoutDirty();
}

void Text::LayOut(const Rect& box, float scale) {
    const float pixel_size = font_size_ * scale;
    if (!dirty_ && laid_pixel_size_ == pixel_size && laid_width_ == box.width && laid_height_ == box.height)
        return;
    std::shared_ptr<const Font> font;
    if (font_) {
        font = font_->font();
    } else if (auto system = Font::System(Font::kDefaultSystemName)) {
        font = std::move(*system);
    }
    TextStyle style;
    style.size = pixel_size;
    // The box is kept for alignment even when lines do not wrap or may run past its bottom.
    style.width = box.width;
    style.height = box.height;
    const int anchor = static_cast<int>(alignment_);
    style.horizontal = static_cast<HorizontalAlign>(anchor % 3);
    style.vertical = static_cast<VerticalAlign>(anchor / 3);
    style.line_spacing = line_spacing_;
    style.wrap = horizontal_overflow_ == HorizontalWrap::Wrap;
    style.vertical_overflow = vertical_overflow_;
    // Without a font (the system's is not installed) or with no size, the label shows nothing.
    if (font && pixel_size > 0)
        layout_ = TextLayout(font, text_, style);
    else
        layout_ = TextLayout();
    laid_font_ = std::move(font);
    laid_pixel_size_ = pixel_size;
    laid_width_ = box.width;
    laid_height_ = box.height;
    dirty_ = false;
    ++layout_version_;
}

}  // namespace engine
