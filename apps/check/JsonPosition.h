#pragma once
// Where a JSON pointer lands in the text of a file, for findings that editors can jump to. The JSON
// library keeps no positions in the values it builds, so the text is walked again along the pointer.
#include <string_view>

namespace check {

struct TextPosition {
    int line = 0;    // 1-based
    int column = 0;  // 1-based, in bytes
};

/// The position of what `pointer` names in the JSON `text`: the key of an object's member, the first
/// character of an array's element, the document for "/" or "". When a step of the pointer is not
/// there (a member a message says is missing), the position of the last value that is. {0, 0} when
/// the text is not JSON up to there.
TextPosition PointerPosition(std::string_view text, std::string_view pointer);

}  // namespace check
