// yw-run --trace with sounds: the shipped clips played on the audio channels by a scene's effects, each
// start and stop a line of the trace, and nothing in the log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Picks the lines of `text` in which one of `starts` follows a space, in their original order. In
// a trace line such as "t=0.250 music theme", the word after the time is what matches.
std::vector<std::string> Lines(const std::string& text, const std::vector<std::string>& starts) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // A last line without a newline still counts; `at` then moves past the end and the loop
        // stops.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        // "music" also finds "music-stop", while the space in "sound " keeps longer words out. The
        // break below adds a line once even if several starts match it.
        for (const std::string& s : starts)
            if (line.find(" " + s) != std::string::npos) {
                out.push_back(line);
                break;
            }
        at = end + 1;
    }
    return out;
}

TEST(RunnerSound, TheTraceHasALineForEverySoundAndPieceOfMusicStartedOrStopped) {
    yw_test::TempFolder temp("yw-run-sound");
    const fs::path root = temp.path();
    fs::create_directories(root / "Scenes");
    fs::create_directories(root / "Resources");
    // Recursive, so the whole folder comes along under Resources, where the scene's asset names
    // such as "Sounds/blip" are looked up.
    fs::copy(fs::path(YW_CONTENT_DIR) / "Resources" / "Sounds", root / "Resources" / "Sounds",
             fs::copy_options::recursive);
    // The unnamed stream is destroyed at the end of the statement, which closes the file before
    // the runner reads it. The scene file below relies on the same.
    std::ofstream(root / "build.json") << R"({"scenes": ["Sounds"]})";
    // The volumes differ so that the trace shows which are scaled: sfx_volume 0.5 turns the blip's
    // 0.8 into 0.40 and the chime's 1 into 0.50, while the music keeps its 0.4.
    std::ofstream(root / "Scenes" / "Sounds.json") << R"({"scene": "Sounds", "objects": [
        { "name": "Narrative", "components": [ { "$type": "NarrativeManager" } ] },
        { "name": "Audio", "components": [ { "$type": "TheAudio", "sfx_volume": 0.5 } ] },
        { "name": "Tune", "components": [
            { "$type": "NarrativeEvent", "trigger_type": "AtStart", "dialogue_type": "InGame" },
            { "$type": "NarrativeEffect", "type": "PlaySFX", "value_string": "dialogue",
              "value_audio": { "asset": "Sounds/blip" }, "value_float": 0.8 },
            { "$type": "NarrativeEffect", "type": "PlayMusic", "value_string": "theme",
              "value_audio": { "asset": "Sounds/loop" }, "value_float": 0.4 } ],
          "children": [
            { "name": "Say", "components": [ { "$type": "DialogueMessage", "text": "Hear it.", "duration": 0.5 } ] },
            { "name": "Hush", "components": [
                { "$type": "NarrativeEffect", "type": "StopMusic", "value_string": "theme" },
                { "$type": "NarrativeEffect", "type": "PlaySFX", "value_string": "quest",
                  "value_audio": { "asset": "Sounds/chime" }, "value_float": 1 },
                { "$type": "DialogueMessage", "text": "Quiet.", "duration": 0.25 } ] } ] }
    ]})";
    // Steps of 0.25 are exact in binary, so the times in the trace add up without rounding and can
    // be compared as text. Three seconds leave room after the last expected line at 1.750.
    const yw_test::ProgramResult r =
        yw_test::RunProgram({YW_RUN_TOOL, "--content", root.string(), "--scene", "Sounds", "--seconds", "3",
                             "--frame-time", "0.25", "--trace", "--data-dir", (root / "data").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    // ElementsAre fixes both order and number, so a sound traced twice or a stop left out fails
    // too. At 0.250 the sounds come before the line of the event that starts them.
    EXPECT_THAT(Lines(r.out, {"sound ", "music", "onEventStart", "onDialogueMessageStart"}),
                ElementsAre("t=0.250 sound dialogue Sounds/blip 0.40", "t=0.250 music theme Sounds/loop 0.40",
                            "t=0.250 onEventStart /Tune", "t=0.500 onDialogueMessageStart - \"Hear it.\"",
                            "t=1.750 music-stop theme", "t=1.750 sound quest Sounds/chime 0.50",
                            "t=1.750 onDialogueMessageStart - \"Quiet.\""))
        << r.out;
    EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;

    // Without --trace there is not a word of it.
    const yw_test::ProgramResult quiet =
        yw_test::RunProgram({YW_RUN_TOOL, "--content", root.string(), "--scene", "Sounds", "--seconds", "3",
                             "--frame-time", "0.25", "--data-dir", (root / "data").string()});
    // Checked first, because a run that failed early would also have no sound lines and would pass
    // the check below.
    ASSERT_EQ(quiet.exit_code, 0) << quiet.err;
    EXPECT_TRUE(Lines(quiet.out, {"sound ", "music"}).empty()) << quiet.out;
}

}  // namespace
