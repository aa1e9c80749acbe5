#pragma once
// Places the active children of its element in a grid of equal cells, overriding their own anchors;
// switched-off children take no cell, so the active ones fill cells 0 … n−1 in child order.
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"

namespace engine {

class GridLayoutGroup : public Component {
public:
    enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
    enum class Axis { Horizontal, Vertical };

    Vector2 cell_size() const { return cell_size_; }
    void SetCellSize(Vector2 v);
    Vector2 spacing() const { return spacing_; }
    void SetSpacing(Vector2 v);
    Corner start_corner() const { return start_corner_; }
    void SetStartCorner(Corner c);
    Axis start_axis() const { return start_axis_; }
    void SetStartAxis(Axis a);
    /// Columns; 0 fits as many as the element's width takes.
    int column_count() const { return column_count_; }
    void SetColumnCount(int n);

    /// The pixel rectangle of cell `index` of `count` inside `parent` at `scale` pixels per unit.
    Rect Cell(int index, int count, const Rect& parent, float scale) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    Vector2 cell_size_{100, 100};
    Vector2 spacing_{0, 0};
    Corner start_corner_ = Corner::UpperLeft;
    Axis start_axis_ = Axis::Horizontal;
    int column_count_ = 0;
};

}  // namespace engine
