/*
 * Turns findings into the text that a check prints: one line for each finding, then a closing line
 * that tallies errors and warnings over the list it is given.
 */
#include "apps/check/Finding.h"

#include <string>

namespace check {

std::string Format(const Finding& finding) {
    std::string out = finding.file;
    if (finding.line > 0) {
        out += ':' + std::to_string(finding.line);
        if (finding.column > 0) out += ':' + std::to_string(finding.column);
    }
    out += finding.severity == Severity::Error ? ": error: " : ": warning: ";
    if (!finding.pointer.empty()) out += finding.pointer + ": ";
    out += finding.message;
    return out;
}

namespace {
std::string Count(int n, const char* one, const char* many) {
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}
}  // namespace

std::string Summary(const std::vector<Finding>& findings, int files_checked) {
    int errors = 0;
    int warnings = 0;
    for (const Finding& f : findings)
        (f.severity == Severity::Error ? errors : warnings)++;
    return Count(errors, "file refused", "files refused") + ", " + Count(warnings, "warning", "warnings") +
           " (" + Count(files_checked, "file checked", "files checked") + ")";
}

}  // namespace check
