// yw-run: plays a scene headless and prints what happens, one line per log line, stamped with the
// game time. Used by scripts/play when there is no display, and by authors to check a scene.
#include "apps/check/ContentCheck.h"
#include "apps/yw-run/Session.h"

static int Run(int argc, char** argv) {
    CLI::App app{"Plays a scene without a window and prints what happens."};
    apps::PlayOptions options;
    options.AddTo(app);
    bool check = false;
    bool strict = false;
    app.add_flag("--check", check,
                 "check every scene, template and asset of the content folder without playing: print the "
                 "first fault of each file that is refused, then the author's warnings");
    app.add_flag("--strict", strict, "with --check: exit with status 1 when there is a warning too");
    CLI11_PARSE(app, argc, argv);
    // Nothing is played, so nothing of the session is started: no data folder, locale or scene. Only
    // --strict makes a warning fail, so that content still being written can be checked in a build.
    if (check) return check::RunContentCheck(options.content, stdout, strict);

    apps::PlaySession session("yw-run");
    if (const std::optional<int> code = session.Start(options, app)) return *code;
    session.RunHeadless();
    return session.Finish();
}

int main(int argc, char** argv) {
    return apps::GuardedMain("yw-run", Run, argc, argv);
}
