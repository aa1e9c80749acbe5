#pragma once
// What the author's checks report: a fault that refuses a file, or a warning about content that loads but
// cannot do what it says. One line each, in the form compilers and editors read:
//
//   Scenes/Farm.json:41:27: error: /objects/23/children/0/components/0/trigger_type: unknown ...
//   Scenes/Farm.json:88:9: warning: /objects/30/components/0: the Manual event "EggD" is started by ...
//
// The file is relative to the content folder; line and column are 1-based and left out (with their
// colons) when the file gives none; the JSON pointer is left out when the finding is about a whole file.
#include <string>
#include <vector>

namespace check {

enum class Severity { Error, Warning };

struct Finding {
    Severity severity = Severity::Error;
    std::string file;     // relative to the content folder, '/' separated
    std::string pointer;  // JSON pointer inside the file, or empty
    int line = 0;         // 1-based, 0 when unknown
    int column = 0;       // 1-based, 0 when unknown
    std::string message;  // what is wrong, with a suggestion where there is one
};

/// The finding's line, without a newline.
std::string Format(const Finding& finding);

/// The closing line of a check: "3 files refused, 2 warnings (41 files checked)" and the like.
std::string Summary(const std::vector<Finding>& findings, int files_checked);

}  // namespace check
