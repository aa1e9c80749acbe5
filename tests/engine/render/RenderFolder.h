#pragma once
// A resource folder of its own for each test, with the texture types registered and nothing loaded.
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/content/Resources.h"
#include "engine/render/Texture.h"
#include "tests/support/TempFolder.h"

namespace render_test {

class ResourceFolder : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RegisterTextureTypes();
        engine::Resources::UnloadAllForTests();
        previous_root_ = engine::Resources::Root();
        engine::Resources::SetRoot(Root());
    }
    void TearDown() override {
        engine::Resources::UnloadAllForTests();
        engine::Resources::SetRoot(previous_root_);
    }

    std::filesystem::path Root() const { return folder_.path() / "Resources"; }
    /// Writes `bytes` to the resource file `file` ("Sprites/flag.png").
    void Write(const std::string& file, std::string_view bytes) const {
        std::filesystem::create_directories((Root() / file).parent_path());
        std::ofstream(Root() / file, std::ios::binary) << bytes;
    }
    /// The name refusals give the resource file `file`.
    std::string Path(const std::string& file) const { return (Root() / file).string(); }

    yw_test::TempFolder folder_{"yw-render"};
    std::filesystem::path previous_root_;
};

}  // namespace render_test
