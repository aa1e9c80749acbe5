// yw-run: plays a scene headless and prints what happens, one line per log line, stamped with the
// game time. Used by scripts/play when there is no display, and by authors to check a scene.
#include <cstdio>

#include "apps/check/StoryWarnings.h"
#include "apps/yw-run/Session.h"

// The author's warnings: nothing is played, and only --strict makes a warning fail the run, so that
// content still being written can be checked without stopping a build.
static int CheckContent(const apps::PlayOptions& options, bool strict) {
    const std::vector<check::Finding> findings = check::FindWarnings(options.content);
    for (const check::Finding& f : findings)
        std::printf("%s\n", check::Format(f).c_str());
    std::printf("%s\n", check::Summary(findings, check::CountCheckedFiles(options.content)).c_str());
    return strict && !findings.empty() ? 1 : 0;
}

static int Run(int argc, char** argv) {
    CLI::App app{"Plays a scene without a window and prints what happens."};
    apps::PlayOptions options;
    options.AddTo(app);
    bool check = false;
    bool strict = false;
    app.add_flag("--check", check,
                 "check the content folder instead of playing: print the author's warnings");
    app.add_flag("--strict", strict, "with --check: exit with status 1 when there is a warning");
    CLI11_PARSE(app, argc, argv);
    if (check) return CheckContent(options, strict);

    apps::PlaySession session("yw-run");
    if (const std::optional<int> code = session.Start(options, app)) return *code;
    session.RunHeadless();
    return session.Finish();
}

int main(int argc, char** argv) {
    return apps::GuardedMain("yw-run", Run, argc, argv);
}
