#pragma once
// A 4 × 4 RGB texture whose byte x of row y is (13x + 7y) mod 256 (PngWriter's pattern), written to a
// temporary PNG file and drawn with point filtering, so a test can tell its texels apart on screen.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/render/PngHeader.h"
#include "engine/render/Texture.h"
#include "tests/support/PngWriter.h"
#include "tests/support/TempFolder.h"

namespace yw_test {

class PatternTexture {
public:
    /// Fails the test (and leaves texture() null) when the file cannot be written or read back.
    explicit PatternTexture(const std::string& folder_name) : folder_(folder_name) {
        const std::string png = PngFile(4, 4, 2);
        const auto path = folder_.path() / "pattern.png";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) {
            ADD_FAILURE() << "cannot write " << path;
            return;
        }
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
        auto header = engine::ReadPngHeader(png);
        if (!header) {
            ADD_FAILURE() << header.message();
            return;
        }
        texture_ = std::make_unique<engine::Texture>(path, header.value(), png.size());
        texture_->filter = engine::TextureFilter::Point;
    }

    engine::Texture* texture() const { return texture_.get(); }

    /// The colour of texel (x, row), row 0 at the top of the picture.
    static std::array<float, 3> Texel(int x, int row) {
        return {((3 * x) * 13 + row * 7) % 256 / 255.0f, ((3 * x + 1) * 13 + row * 7) % 256 / 255.0f,
                ((3 * x + 2) * 13 + row * 7) % 256 / 255.0f};
    }

private:
    TempFolder folder_;
    std::unique_ptr<engine::Texture> texture_;
};

}  // namespace yw_test
