#pragma once
// The quest journal: a fading panel listing the quests the player has met as a grid of lines,
// ordered by the authored sort order and then by title in the current locale's collation, and
// narrowed by a filter (all, active, completed, failed). The journal key toggles it, cancel closes it,
// the up and down arrows step through the filters, and filter buttons pick one by click.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Handle.h"
#include "engine/math/Vector2.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "narrative/ui/QuestFilter.h"
#include "narrative/ui/QuestPanelLine.h"
#include "narrative/ui/UIPanel.h"

namespace Yarnwick {

class QuestData;

class QuestPanel : public UIPanel {
public:
    QuestPanel();
    ~QuestPanel() override;

    bool show_failed = true;
    bool show_completed = true;
    /// Its height is fitted to the lines; without one no height is set.
    engine::Ref<engine::RectTransform> content;
    /// Lays the lines out; its object is their parent. Without one no line is made.
    engine::Ref<engine::GridLayoutGroup> grid;
    /// Copied once per line; switched off on creation. Without one no line is made.
    engine::Ref<QuestPanelLine> line_template;
    /// Lines per grid row, for the content height; below 1 counts as 1.
    int nb_per_row = 2;
    /// The lines on screen, in order.
    std::vector<engine::Ref<QuestPanelLine>> lines;
    QuestFilter filter = QuestFilter::None;
    /// The arrow selection: -1 all quests, 0 active, 1 completed, 2 failed.
    int filter_index = 0;

    /// Content height beyond the rows, and the arrow selection's bounds.
    static constexpr float kContentPadding = 20;
    static constexpr int kFirstIndex = -1;
    static constexpr int kLastIndex = 2;

    /// For traces and tools (observers only): the lines were rebuilt.
    engine::Signal<QuestPanel, QuestPanel*> onRefresh;

    /// Opens on the active quests: the base Show, then the filter reset and the lines rebuilt.
    void Show(bool instant) override;
    void TogglePanel();
    void ShowPanel();
    void HidePanel();
    /// The filter in force again switches to all quests; the arrow selection stays where it was.
    void Filter(QuestFilter f);
    QuestFilter GetFilter() const { return filter; }
    /// Runs for every arrow press, shown or not.
    void OnPressArrow(engine::Vector2 arrow);
    bool MatchFilter(const QuestData& quest) const;
    void RefreshPanel();
    /// The quests of the lines on screen, in order (for traces and tools).
    std::vector<const QuestData*> ShownQuests() const;

    /// The last created journal; none once it is destroyed.
    static QuestPanel* Get() { return _instance.get(); }

    void Awake() override;
    void Start() override;

private:
    struct Sorter;
    std::unique_ptr<Sorter> sorter_;
    std::vector<const QuestData*> shown_;

    static inline engine::Ref<QuestPanel> _instance;
};

}  // namespace Yarnwick
