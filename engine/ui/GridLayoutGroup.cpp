/*
 * Computes the rectangle of one grid cell from its index alone, so the layout pass can place
 * children one at a time. Setters and switching the component on or off mark the shared layout
 * dirty, since otherwise the pass would keep the old cells.
 */
#include "engine/ui/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/RectTransform.h"

namespace engine {

void GridLayoutGroup::SetCellSize(Vector2 v) {
    cell_size_ = v;
    RectTransform::MarkLayoutDirty();
}
void GridLayoutGroup::SetSpacing(Vector2 v) {
    spacing_ = v;
    RectTransform::MarkLayoutDirty();
}
void GridLayoutGroup::SetStartCorner(Corner c) {
    start_corner_ = c;
    RectTransform::MarkLayoutDirty();
}
void GridLayoutGroup::SetStartAxis(Axis a) {
    start_axis_ = a;
    RectTransform::MarkLayoutDirty();
}
void GridLayoutGroup::SetColumnCount(int n) {
    column_count_ = n;
    RectTransform::MarkLayoutDirty();
}
void GridLayoutGroup::OnEnable() {
    RectTransform::MarkLayoutDirty();
}
void GridLayoutGroup::OnDisable() {
    RectTransform::MarkLayoutDirty();
}

Rect GridLayoutGroup::Cell(int index, int count, const Rect& parent, float scale) const {
    const float cw = cell_size_.x * scale;
    const float ch = cell_size_.y * scale;
    const float sx = spacing_.x * scale;
    const float sy = spacing_.y * scale;
    int columns = column_count_;
    if (columns <= 0) {
        const float step = cw + sx;
        // The last column needs no gap after it, hence the added spacing: width 320, cells of 100
        // and spacing 10 give 330 / 110 = 3 columns.
        columns = step > 0 ? static_cast<int>(std::floor((parent.width + sx) / step)) : 1;
    }
    columns = std::max(columns, 1);
    int col = 0;
    int row = 0;
    if (start_axis_ == Axis::Horizontal) {
        col = index % columns;
        row = index / columns;
    } else {
        // Rounds up so that a partly filled column still counts: 7 cells in 3 columns need 3 rows,
        // and index 4 lands in row 1, column 1.
        const int rows = std::max(1, (count + columns - 1) / columns);
        row = index % rows;
        col = index / rows;
    }
    const bool right = start_corner_ == Corner::UpperRight || start_corner_ == Corner::LowerRight;
    const bool lower = start_corner_ == Corner::LowerLeft || start_corner_ == Corner::LowerRight;
    const float x = right ? parent.x_max() - (col + 1) * cw - col * sx : parent.x + col * (cw + sx);
    // Screen y grows upward, so the upper corners measure down from the parent's top edge.
    const float y = lower ? parent.y + row * (ch + sy) : parent.y_max() - (row + 1) * ch - row * sy;
    return {x, y, cw, ch};
}

}  // namespace engine
