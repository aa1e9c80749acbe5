/*
 * Turns what the panels and speech bubbles do into trace lines. AttachPanelTrace walks the scene
 * once and hangs observers on what it finds; from then on each line is written from inside a
 * signal. The text helpers read the panel as it stands when the signal fires, so a line shows the
 * state at that moment. Panels and bubbles added to the scene later get no observers, so the call
 * belongs after they exist.
 */
#include "narrative/ui/PanelTrace.h"

#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "narrative/definitions/QuestData.h"
#include "narrative/dialogue/DialogueChoice.h"
#include "narrative/flow/NarrativeEventLine.h"
#include "narrative/flow/NarrativeTrace.h"
#include "narrative/ui/ChatBubbleFX.h"
#include "narrative/ui/DialoguePanel.h"
#include "narrative/ui/QuestBox.h"
#include "narrative/ui/QuestPanel.h"
#include "narrative/ui/UIPanel.h"

namespace Yarnwick {

namespace {
std::string TextLine(const DialoguePanel& p) {
    const engine::Text* title = p.title.get();
    return "panelText " + p.object().Path() + " " + TraceQuoted(title ? title->text() : std::string()) + " " +
           TraceQuoted(p.current_text);
}

std::string ChoicesLine(const DialoguePanel& p) {
    std::string out = "panelChoices " + p.object().Path();
    // With no current line the output holds just the path and the highlighted index.
    if (const NarrativeEventLine* line = p.current_line.get()) {
        for (std::size_t i = 0; i < line->choices.size(); ++i) {
            const DialogueChoice* c = line->choices[i].get();
            // An empty slot keeps its number and writes empty quoted text, so the numbers stay
            // positions in the line's own choices.
            out += " " + std::to_string(i) + ":" + TraceQuoted(c ? c->GetText() : std::string());
        }
    }
    return out + " highlighted " + std::to_string(p.selected_arrow);
}

const char* FilterName(QuestFilter f) {
    switch (f) {
        case QuestFilter::Active:
            return "Active";
        case QuestFilter::Completed:
            return "Completed";
        case QuestFilter::Failed:
            return "Failed";
        default:
            return "None";
    }
}

std::string JournalLine(const QuestPanel& p) {
    std::string out = "journal " + p.object().Path() + " filter=" + FilterName(p.GetFilter()) + ":";
    const std::vector<const QuestData*> shown = p.ShownQuests();
    if (shown.empty()) return out + " (none)";
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const QuestData& q = *shown[i];
        // Completed is asked first, and a quest that is neither completed nor failed is marked
        // active.
        const char* mark = q.IsCompleted() ? "[completed]" : q.IsFailed() ? "[failed]" : "[active]";
        // The first row follows the colon after a space and later ones after "; ", as in: "A"
        // [active]; "B" [failed].
        out += std::string(i ? "; " : " ") + TraceQuoted(q.GetTitle()) + " " + mark;
    }
    return out;
}
}  // namespace

// The observers hold `trace` by reference, so it must outlive every signal they can still receive.
void AttachPanelTrace(NarrativeTrace& trace, engine::Scene& scene) {
    std::vector<UIPanel*> panels;
    scene.FindAll(panels, true);
    for (UIPanel* panel : panels) {
        panel->onShowHide.AddObserver(*panel, [&trace](UIPanel* p, bool shown) {
            trace.Write((shown ? "panelShow " : "panelHide ") + p->object().Path());
        });
        if (auto* box = dynamic_cast<QuestBox*>(panel))
            box->onBoxShown.AddObserver(
                *box, [&trace](QuestBox* b, QuestData* q, const std::string& heading) {
                    // The quest needs no null check here: ShowBox returns before raising this
                    // signal when it has none.
                    trace.Write("questBox " + b->object().Path() + " " + TraceQuoted(heading) + " " +
                                TraceQuoted(q->GetTitle()));
                });
        if (auto* journal = dynamic_cast<QuestPanel*>(panel)) {
            // A hidden journal rebuilds on arrow presses too; only what the player sees is traced.
            journal->onRefresh.AddObserver(*journal, [&trace](QuestPanel* p) {
                if (p->IsVisible()) trace.Write(JournalLine(*p));
            });
            // A journal needs none of the dialogue observers below.
            continue;
        }
        auto* dialogue = dynamic_cast<DialoguePanel*>(panel);
        if (!dialogue) continue;
        dialogue->onTextShown.AddObserver(*dialogue,
                                          [&trace](DialoguePanel* p) { trace.Write(TextLine(*p)); });
        dialogue->onChoicesShown.AddObserver(*dialogue,
                                             [&trace](DialoguePanel* p) { trace.Write(ChoicesLine(*p)); });
        if (engine::Animator* a = dialogue->portrait_animator.get()) {
            // The path is taken once, at attach time, so the callback needs only the animator and
            // not the panel.
            const std::string path = dialogue->object().Path();
            a->onStateChanged.AddObserver(*a, [&trace, path](engine::Animator* animator) {
                trace.Write("panelPortrait " + path + " " + std::string(animator->state_name()));
            });
        }
    }
    std::vector<ChatBubbleFX*> bubbles;
    scene.FindAll(bubbles, true);
    for (ChatBubbleFX* bubble : bubbles)
        bubble->onShowHide.AddObserver(*bubble, [&trace](ChatBubbleFX* b, bool shown) {
            // A bubble without a target is written as over "-".
            const engine::SceneObject* over = b->target.get();
            trace.Write(shown ? "bubbleShow " + b->object().Path() + " over " + (over ? over->Path() : "-")
                              : "bubbleHide " + b->object().Path());
        });
}

}  // namespace Yarnwick
