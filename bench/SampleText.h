#pragma once
// The 1,000-character message the text benchmarks lay out and type.
#include <string>

namespace bench {

inline const std::string& ThousandCharacterMessage() {
    static const std::string text = [] {
        const std::string sentence =
            "The road from the mill runs along the river, past the old stones and the orchard, and the "
            "keeper says it is a fair walk on a dry day. ";
        std::string t;
        while (t.size() + sentence.size() <= 1000)
            t += sentence;
        t += sentence.substr(0, 1000 - t.size());
        return t;
    }();
    return text;
}

}  // namespace bench
