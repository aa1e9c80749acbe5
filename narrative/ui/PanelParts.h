#pragma once
// Small helpers the panels share for their optional parts.
#include <unicode/utf8.h>

#include <cstdint>
#include <string_view>

#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace Yarnwick {

/// Switches the part's object on or off; nothing for a part that is not set. A part already in
/// that state is left alone, so a panel that draws the same every frame changes no layout.
inline void SwitchOn(engine::Component* part, bool on) {
    if (part && part->object().active_self() != on) part->object().SetActive(on);
}

/// The length of UTF-8 text in UTF-16 units, counted as the label's layout counts them (an ill-formed
/// sequence is one unit, as the replacement character it shows as), so typing ends where the text does.
inline std::uint32_t Utf16Units(std::string_view utf8) {
    std::uint32_t units = 0;
    const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = static_cast<std::int32_t>(utf8.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        units += c > 0xFFFF ? 2 : 1;
    }
    return units;
}

}  // namespace Yarnwick
