// Feeds a whole content folder to the loader: build list, scenes, templates, data assets and textures
// (PNG files, the settings beside them), packed into one input (see tests/engine/content/ContentBundle.h),
// so that files referring to each other are mutated together. Whatever the files say, loading must not
// crash, overrun or hang; every refusal names its file and where in it (a JSON location, or the byte
// offset in a PNG file); and a scene loaded twice comes out the same both times.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "apps/demo/DemoComponents.h"
#include "character/Registration.h"
#include "engine/core/Log.h"
#include "fuzz/FuzzFolder.h"
#include "game/Registration.h"
#include "narrative/Registration.h"
#include "narrative/flow/NarrativeTypes.h"
#include "tests/engine/content/ContentBundle.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    demo::RegisterDemoTypes();
    Yarnwick::RegisterNarrativeTypes();
    Yarnwick::Demo::RegisterCharacterTypes();
    RegisterGameTypes();
    engine::Log::SetFallback(nullptr);  // the warnings of files skipped are not what is checked
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path folder = fuzz_support::ProcessFolder("yw-content-fuzz");
    const std::string_view bundle(reinterpret_cast<const char*>(data), size);
    const content_test::LoadReport report = content_test::LoadBundle(bundle, folder);
    if (!report.faults.empty()) {
        for (const std::string& f : report.faults)
            std::fprintf(stderr, "%s\n", f.c_str());
        std::abort();
    }
    return 0;
}
