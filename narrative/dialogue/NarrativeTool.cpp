#include "narrative/dialogue/NarrativeTool.h"

#include <vector>

#include "engine/text/Locale.h"
#include "engine/text/NumberText.h"
#include "engine/text/Regex.h"
#include "narrative/state/NarrativeData.h"

namespace Yarnwick {
namespace {

// Compiled once per thread, with its match data; the buffers keep their capacity between calls.
struct CodeSearch {
    engine::Regex pattern{NarrativeTool::kCodePattern};
    std::vector<engine::Regex::Span> matches;
    std::string work;
    std::string next;
    std::string value;
};

CodeSearch& Search() {
    thread_local CodeSearch search;
    return search;
}

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Bytes of the UTF-8 character that starts `text` / ends `text` (1 for a stray byte).
std::size_t FirstCharLength(std::string_view text) {
    std::size_t n = 1;
    while (n < text.size() && n < 4 && IsContinuationByte(text[n]))
        ++n;
    return n;
}

std::size_t LastCharLength(std::string_view text) {
    std::size_t n = 1;
    while (n < text.size() && n < 4 && IsContinuationByte(text[text.size() - n]))
        ++n;
    return n;
}

std::size_t CharCount(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        if (!IsContinuationByte(c)) ++n;
    return n;
}

void AppendCodeValue(std::string_view code, std::string& out) {
    if (CharCount(code) < 3 || code.find(':') == std::string_view::npos) return;
    const std::size_t first = FirstCharLength(code);
    const std::string_view inner = code.substr(first, code.size() - first - LastCharLength(code));
    const std::size_t colon = inner.find(':');
    if (colon == std::string_view::npos) return;  // the colon was one of the dropped characters
    const std::string_view kind = inner.substr(0, colon);
    std::string_view id = inner.substr(colon + 1);
    id = id.substr(0, id.find(':'));
    // Only one-letter ASCII kinds mean anything, so lower-casing that letter is enough.
    if (kind.size() != 1) return;
    const char k = (kind[0] >= 'A' && kind[0] <= 'Z') ? static_cast<char>(kind[0] - 'A' + 'a') : kind[0];
    const NarrativeData* data = NarrativeData::Get();
    switch (k) {
        case 'i':
            engine::AppendInteger(out, data ? data->GetCustomInt(id) : 0);
            break;
        case 'f':
            engine::AppendGeneralFloat(out, data ? data->GetCustomFloat(id) : 0.0f,
                                       engine::Locale::DecimalSeparator());
            break;
        case 's':
            if (data) out += data->GetCustomString(id);
            break;
        default:
            break;
    }
}

// Replaces every occurrence of `from` in `text`, left to right, with `to`; `next` is scratch space.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to, std::string& next) {
    std::size_t at = text.find(from);
    if (at == std::string::npos) return;
    next.clear();
    std::size_t done = 0;
    while (at != std::string::npos) {
        next.append(text, done, at - done);
        next.append(to);
        done = at + from.size();
        at = text.find(from, done);
    }
    next.append(text, done);
    text.swap(next);
}

}  // namespace

bool NarrativeTool::ReplaceCodesInto(std::string_view txt, std::string& out) {
    CodeSearch& s = Search();
    engine::Regex::Span match;
    if (!s.pattern.Find(txt, 0, match)) return false;
    // All codes of the text as given, then each one's value in turn over the text as it has become, so
    // a repeated code takes its first value everywhere and a value holding a later code is replaced too.
    s.matches.clear();
    do {
        s.matches.push_back(match);
    } while (s.pattern.Find(txt, match.end, match));
    s.work.assign(txt);
    for (const engine::Regex::Span& m : s.matches) {
        const std::string_view code = txt.substr(m.begin, m.end - m.begin);
        s.value.clear();
        AppendCodeValue(code, s.value);
        ReplaceAll(s.work, code, s.value, s.next);
    }
    // `txt` may lie in `out`; it is not read after this.
    out.swap(s.work);
    return true;
}

std::string NarrativeTool::ReplaceCodes(std::string_view txt) {
    std::string out;
    if (!ReplaceCodesInto(txt, out)) out.assign(txt);
    return out;
}

std::string NarrativeTool::GetCodeValue(std::string_view code) {
    std::string out;
    AppendCodeValue(code, out);
    return out;
}

}  // namespace Yarnwick
