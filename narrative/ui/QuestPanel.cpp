/*
 * Rebuilds the quest journal's lines and decides which quests they show. Opening, arrow presses
 * and filter clicks lead to RefreshPanel, which picks a source list by the two show flags, sorts
 * it, copies the line template for the quests the filter lets through and fits the content height.
 * The filter and the arrow index are separate: arrows move the index and derive the filter from
 * it, Filter changes the filter alone, and Show resets both. The collator cache is static and has
 * no lock, so refreshes must stay on one thread.
 */
#include "narrative/ui/QuestPanel.h"

#include <unicode/coll.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/Locale.h"
#include "narrative/definitions/QuestData.h"
#include "narrative/ui/NarrativeControls.h"

namespace Yarnwick {

namespace {

// One collator per locale for the life of the process: making one loads the locale's rules, far
// dearer than a refresh. A locale the player switched away from keeps its collator for the way back.
icu::Collator* CollatorForCurrentLocale() {
    static std::unordered_map<std::string, std::unique_ptr<icu::Collator>> collators;
    static std::uint64_t version = 0;
    static icu::Collator* current = nullptr;
    // Needed beside the version, since the real version could also be 0 on the first call.
    static bool looked_up = false;
    if (looked_up && version == engine::Locale::Version()) return current;
    version = engine::Locale::Version();
    looked_up = true;
    // A new locale gets an empty entry first. If making its collator fails the entry stays empty,
    // so null is returned for that locale and creation is not tried again.
    auto [it, inserted] = collators.try_emplace(engine::Locale::Current());
    if (inserted) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(engine::Locale::Icu(), status));
        // Without a collator titles fall back to their bytes, which still gives one order.
        if (U_SUCCESS(status)) it->second = std::move(c);
    }
    current = it->second.get();
    return current;
}

}  // namespace

// Scratch space kept between refreshes, so a rebuild of the same size allocates nothing for sorting.
struct QuestPanel::Sorter {
    struct Entry {
        const QuestData* quest;
        int sort_order;
        std::size_t key;  // offset of the title's sort key in `keys`, a zero-terminated byte string
    };
    std::vector<Entry> entries;
    // Entries hold offsets into this and not pointers, because it may move as it grows.
    std::string keys;
    icu::UnicodeString title;

    // Sort keys are computed once per quest, so the comparisons are plain byte compares.
    void Sort(std::vector<QuestData*>& quests) {
        entries.clear();
        keys.clear();
        icu::Collator* collator = CollatorForCurrentLocale();
        for (const QuestData* q : quests) {
            const std::size_t at = keys.size();
            if (collator) {
                title = icu::UnicodeString::fromUTF8(q->title);
                // Starts with the spare capacity or a guess, whichever is larger: a 10-byte title
                // guesses 4 * 10 + 16 = 56 bytes. getSortKey returns the size it needs even when
                // the key did not fit, so a second round has exactly enough room.
                std::size_t room = std::max<std::size_t>(keys.capacity() - at, 4 * q->title.size() + 16);
                for (;;) {
                    keys.resize(at + room);
                    const auto need = static_cast<std::size_t>(collator->getSortKey(
                        title, reinterpret_cast<uint8_t*>(keys.data() + at), static_cast<int32_t>(room)));
                    if (need <= room) {
                        keys.resize(at + need);  // the key's own terminating zero is included
                        break;
                    }
                    room = need;
                }
            } else {
                // Titles with a zero byte compare as far as it; the order is still a strict one.
                keys.append(q->title.c_str());
                keys.push_back('\0');
            }
            entries.push_back({q, q->sort_order, at});
        }
        // Taken only after the last key is in, since adding a key could move the buffer.
        const char* base = keys.data();
        std::sort(entries.begin(), entries.end(), [base](const Entry& a, const Entry& b) {
            if (a.sort_order != b.sort_order) return a.sort_order < b.sort_order;
            return std::strcmp(base + a.key, base + b.key) < 0;
        });
        for (std::size_t i = 0; i < entries.size(); ++i)
            quests[i] = const_cast<QuestData*>(entries[i].quest);
    }
};

QuestPanel::QuestPanel() : sorter_(std::make_unique<Sorter>()) {
    display_speed = 2.0f;
}

// Defined here because destroying the unique_ptr needs the complete Sorter, which the header only
// declares.
QuestPanel::~QuestPanel() = default;

void QuestPanel::Awake() {
    UIPanel::Awake();
    _instance = this;
    if (QuestPanelLine* t = line_template.get()) t->object().SetActive(false);
}

void QuestPanel::Start() {
    if (NarrativeControls* c = NarrativeControls::Get()) {
        c->onPressJournal.Add(*this, [this] { TogglePanel(); });
        c->onPressCancel.Add(*this, [this] { HidePanel(); });
        c->onPressArrow.Add(*this, [this](engine::Vector2 v) { OnPressArrow(v); });
    }
}

void QuestPanel::Show(bool instant) {
    UIPanel::Show(instant);
    filter = QuestFilter::Active;
    filter_index = 0;
    RefreshPanel();
}

void QuestPanel::TogglePanel() {
    if (visible)
        Hide(false);
    else
        Show(false);
}

void QuestPanel::ShowPanel() {
    Show(false);
}

void QuestPanel::HidePanel() {
    Hide(false);
}

// Example: after opening, a click on Failed sets Failed with the index still 0, and a second click
// gives None. A down press then moves the index to 1 and shows Completed.
void QuestPanel::Filter(QuestFilter f) {
    filter = f == filter ? QuestFilter::None : f;
    RefreshPanel();
}

void QuestPanel::OnPressArrow(engine::Vector2 arrow) {
    if (arrow.y < -0.5f)
        ++filter_index;
    else if (arrow.y > 0.5f)
        --filter_index;
    // There is no wrap-around: a down press at 2 stays at 2. A sideways press leaves the index
    // alone, but the index's filter is still applied below and replaces one picked by click.
    filter_index = std::clamp(filter_index, kFirstIndex, kLastIndex);
    // Handled before the table, which has no slot for -1.
    if (filter_index == kFirstIndex) {
        filter = QuestFilter::None;
        RefreshPanel();
        return;
    }
    static constexpr QuestFilter kByIndex[] = {QuestFilter::Active, QuestFilter::Completed,
                                               QuestFilter::Failed};
    const QuestFilter wanted = kByIndex[filter_index];
    if (filter == wanted) return;
    filter = wanted;
    RefreshPanel();
}

bool QuestPanel::MatchFilter(const QuestData& quest) const {
    switch (filter) {
        case QuestFilter::Active:
            return quest.IsActive();
        case QuestFilter::Completed:
            return quest.IsCompleted();
        case QuestFilter::Failed:
            return quest.IsFailed();
        default:
            return true;
    }
}

void QuestPanel::RefreshPanel() {
    // Destroyed objects go at the end of the frame; switched off, the old lines vanish now.
    for (const auto& l : lines)
        if (QuestPanelLine* line = l.get()) line->object().SetActive(false);

    // The flags choose the source list and the filter can only narrow it, so a quest left out here
    // appears under no filter.
    std::vector<QuestData*> quests = show_failed && show_completed ? QuestData::GetAllStarted()
                                     : show_failed                 ? QuestData::GetAllActiveOrFailed()
                                     : show_completed              ? QuestData::GetAllActiveOrCompleted()
                                                                   : QuestData::GetAllActive();
    sorter_->Sort(quests);

    for (const auto& l : lines)
        if (QuestPanelLine* line = l.get())
            if (engine::Scene* s = line->scene()) s->Destroy(line->object());
    lines.clear();
    shown_.clear();

    const QuestPanelLine* tmpl = line_template.get();
    engine::GridLayoutGroup* g = grid.get();
    engine::Scene* s = g ? g->scene() : nullptr;
    // Without a template or grid the old lines are still removed, and the height and the signal
    // below go by an empty list.
    if (tmpl && s) {
        for (const QuestData* quest : quests) {
            if (!MatchFilter(*quest)) continue;
            engine::SceneObject& copy = s->Instantiate(tmpl->object(), &g->object());
            QuestPanelLine* line = copy.GetComponent<QuestPanelLine>();
            if (!line) continue;
            lines.emplace_back(line);
            // Kept in step with `lines`: entry i is the quest of line i.
            shown_.push_back(quest);
            line->SetLine(quest);
        }
    }

    if (engine::RectTransform* c = content.get()) {
        const int per_row = std::max(nb_per_row, 1);
        const int count = static_cast<int>(lines.size());
        // Rounds up: 5 lines at 2 per row give (5 + 2 - 1) / 2 = 3 rows. No lines give 0 rows,
        // which leaves only the padding.
        const int rows = (count + per_row - 1) / per_row;
        const float row_height = g ? g->cell_size().y + g->spacing().y : 0;
        c->SetSizeDelta({c->size_delta().x, kContentPadding + row_height * static_cast<float>(rows)});
    }
    // Comes last, so observers find the new lines, their quests and the height in place.
    onRefresh.Invoke(this);
}

std::vector<const QuestData*> QuestPanel::ShownQuests() const {
    return shown_;
}

}  // namespace Yarnwick
