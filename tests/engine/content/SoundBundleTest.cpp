// Content folders with sound files, loaded as the content fuzzer loads them: each clip asset is also
// decoded, and each refusal of a sound file names the file and, for a lying header, the byte offset.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ContentBundle.h"
#include "SoundBundle.h"

namespace content_test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;

// Each test process gets a folder of its own, since the process id is part of the name, so runs
// side by side do not overwrite each other. TearDown also runs after a failed expectation, so the
// unpacked files are removed either way.
class SoundBundles : public ::testing::Test {
protected:
    void TearDown() override { fs::remove_all(folder_); }
    const fs::path folder_ = fs::temp_directory_path() / ("yw-sound-bundle-" + std::to_string(getpid()));
    std::string File(const std::string& path) const { return (folder_ / path).string(); }
};

TEST_F(SoundBundles, ClipsAreDecodedAndTheirRefusalsNameTheFileAndTheByte) {
    // PackedFile ends every entry with a line end if it has none, and that byte becomes part of
    // the file: the four bytes "RIFF" load as the 5 bytes that the last refusal counts.
    const std::string bundle =
        SoundsBundle() +
        PackedFile("Resources/Sounds/gone.json", R"({"$type": "AudioClip", "file": "Sounds/x.wav"})") +
        PackedFile("Resources/Sounds/blank.json", R"({"$type": "AudioClip"})") +
        PackedFile("Resources/Sounds/other.json", R"({"$type": "AudioClip", "file": "Sounds/good.json"})") +
        PackedFile("Resources/Sounds/cut.wav", "RIFF") +
        PackedFile("Resources/Sounds/cut.json", R"({"$type": "AudioClip", "file": "Sounds/cut.wav"})");
    const LoadReport report = LoadBundle(bundle, folder_);
    EXPECT_THAT(report.faults, ::testing::IsEmpty());
    // The lying clip is fine as an asset, because its JSON is valid; only the separate "sound"
    // outcome, from decoding, refuses it.
    for (const std::string ok :
         {"scene Hall: ok", "asset Sounds/good: ok", "asset Sounds/lying: ok", "sound Sounds/good: ok"})
        EXPECT_THAT(report.outcomes, Contains(ok));
    // The path in a refusal is the file at fault. A missing or blank "file" field is blamed on the
    // clip's JSON, with the place /file, while a file that was found but cannot be decoded is
    // named itself, so "other" reports good.json and not other.json.
    for (const std::string& refused : {
             "sound Sounds/lying: " + File("Resources/Sounds/lying.wav") +
                 ": byte 40: chunk \"data\" of 65536 bytes runs past the end (128 bytes left)",
             "sound Sounds/gone: " + File("Resources/Sounds/gone.json") +
                 ": /file: no such sound file \"Sounds/x.wav\"",
             "sound Sounds/blank: " + File("Resources/Sounds/blank.json") + ": /file: names no sound file",
             "sound Sounds/other: " + File("Resources/Sounds/good.json") + ": not a .wav or .ogg file",
             "sound Sounds/cut: " + File("Resources/Sounds/cut.wav") +
                 ": byte 5: file of 5 bytes is cut short before the RIFF header ends",
         })
        EXPECT_THAT(report.outcomes, Contains(refused));
}

}  // namespace
}  // namespace content_test
