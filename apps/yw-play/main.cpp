// yw-play: plays a scene in a window: the 3D view, the keys, mouse and touch. It takes yw-run's
// options and prints the same lines, so a script traces alike in both; without a display or without
// OpenGL 3.3 it says so in one line and plays the run headless instead.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ads/DesktopAds.h"
#include "apps/yw-run/Session.h"
#include "engine/audio/AudioDevice.h"
#include "frontend/MixerDevice.h"
#include "frontend/Platform.h"
#include "frontend/RenderDevices.h"
#include "frontend/WindowLoop.h"

namespace {
/// "WxH" with both at least 1 and at most 16384.
bool ParseSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    const std::optional<std::uint64_t> w = apps::ParseSeed(text.substr(0, x));
    const std::optional<std::uint64_t> h = apps::ParseSeed(text.substr(x + 1));
    if (!w || !h || *w < 1 || *h < 1 || *w > 16384 || *h > 16384) return false;
    width = static_cast<int>(*w);
    height = static_cast<int>(*h);
    return true;
}
void PrintStats(frontend::WindowLoop& loop, const frontend::Platform& platform) {
    std::vector<double>& prepare = loop.prepare_us;
    double median = 0;
    if (!prepare.empty()) {
        std::nth_element(prepare.begin(), prepare.begin() + static_cast<long>(prepare.size() / 2),
                         prepare.end());
        median = prepare[prepare.size() / 2];
    }
    const double seconds = loop.drawn_seconds();
    std::fprintf(
        stderr,
        "yw-play: %ld frames at %dx%d in %.3f s: %.1f frames per second; preparation median %.1f us\n",
        loop.drawn_frames(), platform.sizes().drawable_width, platform.sizes().drawable_height, seconds,
        seconds > 0 ? static_cast<double>(loop.drawn_frames()) / seconds : 0.0, median);
}
}  // namespace

static int Run(int argc, char** argv) {
    CLI::App app{"Plays a scene in a window (headless when there is no display)."};
    apps::PlayOptions options;
    options.AddTo(app);
    std::string screenshot;
    std::string size_text;
    bool uncapped = false;
    bool bare = false;
    bool stats = false;
    app.add_option("--screenshot", screenshot,
                   "after the last frame (the first, unless --frames or --seconds say otherwise), save it "
                   "as a PNG file and exit");
    app.add_option("--size", size_text, "window size in points, WxH (default 1280x720)");
    app.add_flag("--uncapped", uncapped, "no vsync and no frame cap");
    app.add_flag("--stats", stats,
                 "at the end, print frames per second and the median CPU time of the device's preparation, "
                 "and what the sound device played");
    app.add_flag("--bare", bare, "draw nothing but the main camera's clear colour (to measure the loop)");
    std::string ads_kind = "desktop";
    app.add_option("--ads", ads_kind,
                   "the ads SDK in the window: desktop (placeholder panels, the default) or scripted (the "
                   "headless runner's, which answers at once: a scripted run then traces as in yw-run); "
                   "headless it is always scripted")
        ->check(CLI::IsMember({"desktop", "scripted"}));
    CLI11_PARSE(app, argc, argv);

    frontend::WindowOptions window;
    window.uncapped = uncapped;
    if (!size_text.empty() && !ParseSize(size_text, window.width, window.height)) {
        std::fprintf(stderr, "yw-play: --size \"%s\" is not WxH with each from 1 to 16384\n",
                     size_text.c_str());
        return 2;
    }

    // Made before the session, so that it outlives the scene and the ads the scene holds.
    std::unique_ptr<ads::DesktopAds> desktop_ads;
    struct UnsetAds {
        ~UnsetAds() { ads::SetCurrent(nullptr); }
    } unset_ads;
    apps::PlaySession session("yw-play");
    // The window first, so that the scene wakes with the screen size it will be drawn at.
    auto platform = frontend::Platform::Open(window);
    if (!platform)
        std::fprintf(stderr, "yw-play: %s: playing headless instead\n", platform.error().message.c_str());
    // With the window, ads come from the desktop SDK and show as placeholder panels, unless a scripted
    // run asks for the headless runner's SDK, whose answers come at once, so that its trace is yw-run's;
    // headless they stay scripted, as in yw-run.
    if (platform && ads_kind == "desktop") {
        desktop_ads = std::make_unique<ads::DesktopAds>();
        ads::SetCurrent(desktop_ads.get());
    }
    // Sound only with the window: a headless run stays as silent, and as quiet on stderr, as yw-run.
    std::unique_ptr<frontend::MixerDevice> sound;
    if (platform) {
        auto mixer = frontend::MixerDevice::Open();
        if (mixer) {
            sound = std::move(*mixer);
            engine::Audio::SetDevice(sound.get());
        } else {
            std::fprintf(stderr, "yw-play: %s: playing silent\n", mixer.message().c_str());
        }
    }
    struct Unset {
        ~Unset() { engine::Audio::SetDevice(nullptr); }
    } unset;
    if (const std::optional<int> code = session.Start(options, app)) return *code;

    if (!platform) {
        session.RunHeadless();
        const int code = session.Finish();
        if (!screenshot.empty()) {
            std::fprintf(stderr, "yw-play: --screenshot %s: not saved, there was no window\n",
                         screenshot.c_str());
            return 1;
        }
        return code;
    }

    std::string note;
    const std::unique_ptr<frontend::FrameDevice> device =
        frontend::MakeFrameDevice(session.runner().runtime(), bare, note);
    if (!note.empty()) std::fprintf(stderr, "yw-play: %s\n", note.c_str());
    frontend::WindowLoop loop(**platform, *device, options.frame_time_given(app));
    loop.keep_stats = stats;
    engine::RunLimit limit = engine::RunLimit::Of(options.frames, options.seconds, 0);
    if (!screenshot.empty() && !limit.bounded()) limit.frames = 1;
    session.runner().Run(limit, &loop);
    int code = 0;
    if (!screenshot.empty() && session.runner().frames() > 0) {
        if (engine::Status st = (*platform)->SaveScreenshot(screenshot); !st) {
            std::fprintf(stderr, "yw-play: %s\n", st.message().c_str());
            code = 1;
        }
    }
    loop.PresentLast();
    if (stats) PrintStats(loop, **platform);
    if (stats && sound)
        std::fprintf(
            stderr, "yw-play: sound at %d Hz, %d channels: %llu voices started, %llu stolen, %llu dropped\n",
            sound->frequency(), sound->output_channels(), static_cast<unsigned long long>(sound->started()),
            static_cast<unsigned long long>(sound->stolen()),
            static_cast<unsigned long long>(sound->dropped()));
    const int finished = session.Finish();
    return code != 0 ? code : finished;
}

int main(int argc, char** argv) {
    return apps::GuardedMain("yw-play", Run, argc, argv);
}
