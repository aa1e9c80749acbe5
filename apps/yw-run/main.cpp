// yw-run: plays a scene headless and prints what happens, one line per log line, stamped with the
// game time. Used by scripts/play when there is no display, and by authors to check a scene.
#include "apps/yw-run/Session.h"

static int Run(int argc, char** argv) {
    CLI::App app{"Plays a scene without a window and prints what happens."};
    apps::PlayOptions options;
    options.AddTo(app);
    CLI11_PARSE(app, argc, argv);

    apps::PlaySession session("yw-run");
    if (const std::optional<int> code = session.Start(options, app)) return *code;
    session.RunHeadless();
    return session.Finish();
}

int main(int argc, char** argv) {
    return apps::GuardedMain("yw-run", Run, argc, argv);
}
