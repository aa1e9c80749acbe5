// yw-run: plays a scene headless and prints what happens, one line per log line, stamped with the
// game time. Used by scripts/play when there is no display, and by authors to check a scene.
#include "apps/check/ContentCheck.h"
#include "apps/yw-run/Session.h"

static int Run(int argc, char** argv) {
    CLI::App app{"Plays a scene without a window and prints what happens."};
    apps::PlayOptions options;
    options.AddTo(app);
    bool check = false;
    app.add_flag("--check", check,
                 "check every scene, template and asset of the content folder without playing, and print "
                 "the first fault of each file that is refused");
    CLI11_PARSE(app, argc, argv);
    // Nothing is played, so nothing of the session is started: no data folder, locale or scene.
    if (check) return check::RunContentCheck(options.content, stdout);

    apps::PlaySession session("yw-run");
    if (const std::optional<int> code = session.Start(options, app)) return *code;
    session.RunHeadless();
    return session.Finish();
}

int main(int argc, char** argv) {
    return apps::GuardedMain("yw-run", Run, argc, argv);
}
