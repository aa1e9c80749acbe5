// Frames per second of the window's drawing under a real GL 3.3 context, and the CPU time and heap
// allocations per frame of the device's preparation (from the draw list to the first GL call).
// Not part of the suite; run by hand, for the software renderer under Xvfb:
//
//   xvfb-run -a -s "-screen 0 1280x720x24" build/default/bench/bench_window_draw [SECONDS [FOLDER]]
//
// With a FOLDER, the last frame of each run is saved there as a PNG, to look at.
// Five runs, uncapped (no vsync), at 1280 × 720, each SECONDS long (3 by default) after warm-up
// frames: a bare loop that only clears and swaps; 2,000 primitives (boxes, spheres, capsules and
// cylinders alike) in four materials, a tenth of them turning every frame; the same with boxes
// only; the shipped Story scene; the Story scene with the 2,000 mixed primitives added. A software
// renderer's cost grows with triangles, and a sphere or capsule has 60 times a box's.
// The engine runs one frame of the measured frame time before each drawing.
#include <SDL.h>
#include <SDL_image.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "apps/demo/DemoComponents.h"
#include "apps/story/StoryExtensions.h"
#include "bench/AllocCounter.h"
#include "engine/core/BuildInfo.h"
#include "engine/headless/HeadlessRunner.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawLists.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/StepMotion.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"
#include "frontend/GlDevice.h"
#include "narrative/Registration.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kPrimitives = 2000;
constexpr int kWarmUpFrames = 30;

using Clock = std::chrono::steady_clock;

struct Result {
    long frames = 0;
    double seconds = 0;
    double prepare_median_us = 0;
    double prepare_max_us = 0;
    double allocations_per_frame = 0;
    double drawing_allocations_per_frame = 0;
    int draw_calls = 0;
    int items = 0;
};

// Turns its object a little every frame, as game code moves things in updates.
class Spin : public engine::Component {
public:
    void Update() override {
        transform().SetRotation(
            transform().rotation() *
            engine::Quaternion::AngleAxis(90 * engine::Time::FrameDuration(), engine::Vector3::Up()));
    }
};

std::vector<std::unique_ptr<engine::Material>>& Materials() {
    static std::vector<std::unique_ptr<engine::Material>> materials;
    if (materials.empty()) {
        const engine::Color colours[] = {
            {0.8f, 0.3f, 0.2f, 1}, {0.2f, 0.6f, 0.3f, 1}, {0.3f, 0.4f, 0.8f, 1}, {0.9f, 0.8f, 0.4f, 1}};
        for (const engine::Color& c : colours) {
            auto& m = *materials.emplace_back(std::make_unique<engine::Material>());
            m.color = c;
        }
    }
    return materials;
}

void AddPrimitives(engine::Scene& scene, engine::Vector3 centre, bool boxes_only) {
    const engine::PrimitiveType meshes[] = {engine::PrimitiveType::Box, engine::PrimitiveType::Sphere,
                                            engine::PrimitiveType::Capsule, engine::PrimitiveType::Cylinder};
    engine::SceneObject& root = scene.CreateObject("Primitives");
    root.transform().SetPosition(centre);
    for (int i = 0; i < kPrimitives; ++i) {
        engine::SceneObject& o = scene.CreateObject("P", &root);
        const int x = i % 50;
        const int z = i / 50;
        o.transform().SetLocalPosition({(x - 25) * 1.2f, 0.5f * static_cast<float>(i % 3), z * 1.2f});
        o.transform().SetLocalScale({0.6f, 0.6f, 0.6f});
        auto& r = o.AddComponent<engine::MeshRenderer>();
        r.SetPrimitive(boxes_only ? engine::PrimitiveType::Box : meshes[(i / 7) % 4]);
        r.SetSharedMaterial(Materials()[static_cast<std::size_t>(i % 4)].get());
        if (i % 10 == 0) o.AddComponent<Spin>();
    }
}

void EnsureCamera(engine::Scene& scene, engine::Vector3 at) {
    if (engine::Camera::main()) return;
    engine::SceneObject& eye = scene.CreateObject("BenchCamera");
    eye.SetTag(engine::Camera::kMainCameraTag);
    eye.transform().SetPosition(at + engine::Vector3{0, 18, -22});
    eye.transform().LookAt(at + engine::Vector3{0, 0, 20});
    auto& camera = eye.AddComponent<engine::Camera>();
    camera.clear_color = {0.45f, 0.6f, 0.75f, 1};
    camera.far_clip_plane = 300;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The back buffer of the frame just drawn, as a PNG file.
void SaveFrame(const std::string& folder, const char* name) {
    if (folder.empty()) return;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!image) return;
    // GL's rows go up from the bottom, an image's down from the top.
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(
            static_cast<unsigned char*>(image->pixels) + static_cast<std::ptrdiff_t>(y) * image->pitch,
            &pixels[static_cast<std::size_t>(kHeight - 1 - y) * kWidth * 4], kWidth * 4);
    std::string file = folder + "/";
    for (const char* c = name; *c; ++c)
        file += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    IMG_SavePNG(image, (file + ".png").c_str());
    SDL_FreeSurface(image);
}

Result Run(SDL_Window* window, double seconds, engine::HeadlessRunner* run, frontend::GlDevice* device,
           const std::string& folder, const char* name) {
    Result r;
    std::vector<double> prepare;
    prepare.reserve(100000);
    long long allocations = 0;
    long long frame_allocations = 0;  // of the whole drawing, the GL driver's included
    auto last = Clock::now();
    Clock::time_point start;
    std::vector<engine::Camera*> cameras;
    for (long frame = 0;; ++frame) {
        if (frame == kWarmUpFrames) start = Clock::now();
        const auto now = Clock::now();
        const float dt = std::min(std::chrono::duration<float>(now - last).count(), 0.1f);
        last = now;
        if (run) {
            run->Step(dt);
            // The CPU side alone, counted for allocations; then the whole drawing.
            engine::Camera::all_cameras(cameras);
            const long long before = bench::Allocations();
            for (const engine::Camera* camera : cameras)
                device->Prepare(engine::DrawLists::Of(*camera), engine::DrawLists::ViewOf(*camera));
            const long long prepared = bench::Allocations();
            device->DrawFrame(kWidth, kHeight);
            if (frame >= kWarmUpFrames) {
                allocations += prepared - before;
                frame_allocations += bench::Allocations() - prepared;
            }
            if (frame >= kWarmUpFrames)
                prepare.push_back(std::chrono::duration<double, std::micro>(device->stats().prepare).count());
        } else {
            glViewport(0, 0, kWidth, kHeight);
            glClearColor(0.1f, 0.1f, 0.1f, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        const bool last_frame =
            frame >= kWarmUpFrames && std::chrono::duration<double>(Clock::now() - start).count() >= seconds;
        if (last_frame) SaveFrame(folder, name);
        SDL_GL_SwapWindow(window);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        if (frame >= kWarmUpFrames) {
            ++r.frames;
            r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (last_frame) break;
        }
    }
    r.prepare_median_us = Median(prepare);
    r.prepare_max_us = prepare.empty() ? 0 : *std::max_element(prepare.begin(), prepare.end());
    if (r.frames) {
        r.allocations_per_frame = static_cast<double>(allocations) / static_cast<double>(r.frames);
        r.drawing_allocations_per_frame =
            static_cast<double>(frame_allocations) / static_cast<double>(r.frames);
    }
    if (device) {
        r.draw_calls = device->stats().draw_calls;
        r.items = device->stats().items;
    }
    return r;
}

void Print(const char* name, const Result& r) {
    std::printf(
        "%-24s %8.1f fps  %6ld frames  prepare median %7.1f us  max %7.1f us  "
        "allocations/frame %.2f (whole drawing %.2f)  draw calls %d  items %d\n",
        name, static_cast<double>(r.frames) / r.seconds, r.frames, r.prepare_median_us, r.prepare_max_us,
        r.allocations_per_frame, r.drawing_allocations_per_frame, r.draw_calls, r.items);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const std::string folder = argc > 2 ? argv[2] : "";
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bench_window_draw: no display: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("bench_window_draw", SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "bench_window_draw: no GL 3.3 core context: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);  // uncapped
    std::printf("renderer: %s, GL %s, %d x %d, %.1f s a run\n", glGetString(GL_RENDERER),
                glGetString(GL_VERSION), kWidth, kHeight, seconds);

    Print("bare clear and swap", Run(window, seconds, nullptr, nullptr, folder, "bare"));

    demo::RegisterDemoTypes();
    story::RegisterStoryExtensions();
    Yarnwick::RegisterNarrativeTypes();
    engine::RegisterRenderTypes();
    engine::RegisterComponent<Spin>("BenchSpin");
    {
        auto made = frontend::GlDevice::Create();
        if (!made) {
            std::fprintf(stderr, "bench_window_draw: %s\n", made.error().message.c_str());
            return 1;
        }
        std::unique_ptr<frontend::GlDevice> device = std::move(made).value();
        struct Case {
            const char* name;
            bool story;
            bool primitives;
            bool boxes_only;
        } cases[] = {{"2,000 primitives", false, true, false},
                     {"2,000 boxes", false, true, true},
                     {"Story", true, false, false},
                     {"Story + 2,000 primitives", true, true, false}};
        for (const Case& c : cases) {
            engine::HeadlessRunner run;
            run.SetScreenSize(kWidth, kHeight);
            engine::StepMotion motion(run.runtime());
            device->SetMotion(&motion);
            if (c.story) {
                if (engine::Status st = run.OpenContent(engine::build::kContentDir); !st) {
                    std::fprintf(stderr, "bench_window_draw: %s\n", st.message().c_str());
                    return 1;
                }
                if (engine::Status st = run.LoadScene("Story"); !st) {
                    std::fprintf(stderr, "bench_window_draw: %s\n", st.message().c_str());
                    return 1;
                }
            } else {
                run.SetScene(std::make_unique<engine::Scene>("Primitives"));
            }
            if (c.primitives) AddPrimitives(*run.scene(), {0, 0, 10}, c.boxes_only);
            EnsureCamera(*run.scene(), {0, 0, 10});
            Print(c.name, Run(window, seconds, &run, device.get(), folder, c.name));
            device->SetMotion(nullptr);
        }
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
