// Every marked example of docs/*.md and README.md runs as written, so the documents cannot drift from
// the code: scenes and objects through the real content loader, assets and templates as resources,
// build lists opened, input scripts parsed and played, save records through yw-save, and command lines
// run with their output compared where the document shows it. The marks are described in
// docs/README.md.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apps/demo/DemoComponents.h"
#include "apps/story/StoryExtensions.h"
#include "character/Registration.h"
#include "engine/content/ContentFiles.h"
#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "engine/headless/HeadlessRunner.h"
#include "engine/headless/InputScript.h"
#include "engine/scene/Time.h"
#include "engine/storage/DataFolder.h"
#include "narrative/Registration.h"
#include "narrative/audio/TheAudio.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/flow/NarrativeTrace.h"
#include "narrative/state/NarrativeData.h"
#include "narrative/ui/PanelTrace.h"
#include "tests/support/ReadFile.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using yw_test::TempFolder;

/// A fenced block of a document: ```LANG MARK ARGUMENT.
struct Block {
    std::string file;  // relative to the source folder
    int line = 0;      // of the opening fence
    std::string lang, mark, argument;
    std::string text;

    std::string where() const { return file + ":" + std::to_string(line); }
};

std::vector<std::string> SplitWords(std::string_view s) {
    std::vector<std::string> out;
    std::istringstream in{std::string(s)};
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

/// The fenced blocks of a Markdown text. A fence may be indented (inside a list item); the block's
/// lines lose that indentation.
std::vector<Block> ExtractBlocks(const std::string& text, const std::string& file) {
    std::vector<Block> blocks;
    std::istringstream lines(text);
    int number = 0;
    bool open = false;
    std::size_t indent = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        const std::size_t first = line.find_first_not_of(' ');
        const bool fence = first != std::string::npos && line.compare(first, 3, "```") == 0;
        if (!open && fence) {
            open = true;
            indent = first;
            Block b{file, number, "", "", "", ""};
            const auto words = SplitWords(std::string_view(line).substr(first + 3));
            if (!words.empty()) b.lang = words[0];
            if (words.size() > 1) b.mark = words[1];
            if (words.size() > 2) b.argument = words[2];
            blocks.push_back(b);
        } else if (open && fence && line.find_first_not_of(' ', first + 3) == std::string::npos) {
            open = false;
        } else if (open) {
            const std::size_t cut = std::min(indent, line.find_first_not_of(' ') == std::string::npos
                                                         ? line.size()
                                                         : line.find_first_not_of(' '));
            blocks.back().text += line.substr(cut) + "\n";
        }
    }
    return blocks;
}

/// Every block of every document, marked or not.
const std::vector<Block>& AllBlocks() {
    static const std::vector<Block> all = [] {
        std::vector<fs::path> docs{fs::path(YW_SOURCE_DIR) / "README.md"};
        for (const auto& entry : fs::directory_iterator(fs::path(YW_SOURCE_DIR) / "docs"))
            if (entry.path().extension() == ".md") docs.push_back(entry.path());
        std::sort(docs.begin(), docs.end());
        std::vector<Block> out;
        for (const fs::path& doc : docs) {
            auto blocks = ExtractBlocks(yw_test::ReadFile(doc), fs::relative(doc, YW_SOURCE_DIR).string());
            out.insert(out.end(), blocks.begin(), blocks.end());
        }
        return out;
    }();
    return all;
}

/// The marks and the language each goes with.
const std::map<std::string, std::set<std::string>> kMarks = {
    {"scene", {"json"}},           {"objects", {"json"}},      {"components", {"json"}},
    {"asset", {"json"}},           {"template", {"json"}},     {"build", {"json"}},
    {"save-record", {"json"}},     {"input-script", {"text"}}, {"run", {"sh", "console"}},
    {"excerpt", {"json", "text"}},
};

std::vector<Block> Marked(std::initializer_list<std::string_view> marks) {
    std::vector<Block> out;
    for (const Block& b : AllBlocks())
        if (std::find(marks.begin(), marks.end(), b.mark) != marks.end()) out.push_back(b);
    return out;
}

/// Where an asset or template block is put in the content: its argument, or a path of its own.
std::string ResourcePath(const Block& b) {
    if (!b.argument.empty()) return b.argument;
    std::string stem = fs::path(b.file).stem().string();
    return "DocExamples/" + stem + "_" + std::to_string(b.line);
}

/// The scene a scene, objects or components block stands for.
std::string SceneText(const Block& b) {
    if (b.mark == "scene") return b.text;
    if (b.mark == "objects") return "{ \"scene\": \"Example\", \"objects\": [\n" + b.text + "] }";
    // components: each on an object of its own.
    auto list = nlohmann::json::parse("[" + b.text + "]", nullptr, false);
    if (list.is_discarded()) return "not JSON: " + b.text;
    nlohmann::json scene = {{"scene", "Example"}, {"objects", nlohmann::json::array()}};
    for (std::size_t i = 0; i < list.size(); ++i)
        scene["objects"].push_back({{"name", "Example" + std::to_string(i + 1)}, {"components", {list[i]}}});
    return scene.dump();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

bool IsElision(const std::string& line) {
    const std::size_t first = line.find_first_not_of(' ');
    return first != std::string::npos && (line.compare(first, std::string::npos, "...") == 0 ||
                                          line.compare(first, std::string::npos, "\u2026") == 0);
}

std::size_t Indent(const std::string& line) {
    const std::size_t first = line.find_first_not_of(' ');
    return first == std::string::npos ? line.size() : first;
}

/// Whether `excerpt` is quoted from `file` as it stands: its lines are a run of the file's lines, the
/// whole run possibly indented deeper by the same amount (an excerpt of a nested object starts at its
/// own depth), and a line "..." stands for any number of lines left out. Every piece keeps the first
/// piece's shift, so a quote cannot flatten the nesting it shows.
bool PiecesFrom(const std::vector<std::vector<std::string>>& pieces, std::size_t piece,
                const std::vector<std::string>& lines, std::size_t from, std::optional<std::size_t> shift) {
    if (piece == pieces.size()) return true;
    const std::vector<std::string>& quoted = pieces[piece];
    for (std::size_t at = from; at + quoted.size() <= lines.size(); ++at) {
        if (Indent(lines[at]) < Indent(quoted[0])) continue;
        const std::size_t s = Indent(lines[at]) - Indent(quoted[0]);
        if (shift && *shift != s) continue;
        const bool same = std::equal(quoted.begin(), quoted.end(), lines.begin() + static_cast<long>(at),
                                     [s](const std::string& q, const std::string& actual) {
                                         if (q.find_first_not_of(' ') == std::string::npos)
                                             return actual.find_first_not_of(' ') == std::string::npos;
                                         return actual.size() == q.size() + s && Indent(actual) >= s &&
                                                actual.compare(s, std::string::npos, q) == 0;
                                     });
        if (same && PiecesFrom(pieces, piece + 1, lines, at + quoted.size(), s)) return true;
    }
    return false;
}

/// Whether `excerpt` is quoted from `file` as it stands: its lines are a run of the file's lines, the
/// whole run possibly indented deeper by the same amount (an excerpt of a nested object starts at its
/// own depth), and a line "..." stands for any number of lines left out. Every piece keeps the first
/// piece's shift, so a quote cannot flatten the nesting it shows.
bool ExcerptIsIn(const std::string& excerpt, const std::string& file) {
    std::vector<std::vector<std::string>> pieces(1);
    for (const std::string& line : Lines(excerpt)) {
        if (IsElision(line)) {
            if (!pieces.back().empty()) pieces.emplace_back();
        } else {
            pieces.back().push_back(line);
        }
    }
    if (pieces.back().empty()) pieces.pop_back();
    return !pieces.empty() && PiecesFrom(pieces, 0, Lines(file), 0, std::nullopt);
}

class DocExamples : public ::testing::Test {
protected:
    // One copy of the shipped content for the whole program, with every asset and template block of
    // the documents written into its Resources, so that the scenes of the documents can use them.
    static void SetUpTestSuite() {
        demo::RegisterDemoTypes();
        Yarnwick::RegisterNarrativeTypes();
        story::RegisterStoryExtensions();
        Yarnwick::Demo::RegisterCharacterTypes();
        folder_ = new TempFolder;
        content_ = folder_->path() / "content";
        fs::copy(YW_CONTENT_DIR, content_, fs::copy_options::recursive);
        for (const Block& b : Marked({"asset", "template"})) {
            const fs::path file = content_ / "Resources" / (ResourcePath(b) + ".json");
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << b.text;
        }
        engine::DataFolder::SetOverride(folder_->path() / "data");
        // Children (the command lines) keep their saves and settings here too.
        setenv("YW_DATA_DIR", (folder_->path() / "data").c_str(), 1);
        // scripts/play runs the programs of this build as they are: no setup, no configure, no build.
        setenv("YW_PLAY_BUILD_DIR", fs::path(YW_RUN_TOOL).parent_path().parent_path().c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(run_.OpenContent(content_).ok()); }
    void TearDown() override {
        run_.SetScene(nullptr);
        Yarnwick::NarrativeData::Unload();
    }

    static inline TempFolder* folder_ = nullptr;
    static inline fs::path content_;
    engine::HeadlessRunner run_;
};

TEST_F(DocExamples, EveryMarkIsKnownAndEveryKindIsUsed) {
    std::set<std::string> used;
    for (const Block& b : AllBlocks()) {
        if (b.mark.empty()) continue;
        auto it = kMarks.find(b.mark);
        EXPECT_TRUE(it != kMarks.end() && it->second.count(b.lang))
            << b.where() << ": \"```" << b.lang << " " << b.mark << "\" is not a known mark (docs/README.md)";
        used.insert(b.mark);
    }
    for (const auto& [mark, langs] : kMarks)
        EXPECT_TRUE(used.count(mark)) << "no document has a block marked " << mark;
    // The extraction itself: an indented fence inside a list item, its indentation removed.
    const auto blocks = ExtractBlocks("- a\n  ```json objects x\n  { }\n  ```\n```\nplain\n```\n", "t.md");
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].line, 2);
    EXPECT_EQ(blocks[0].mark + "|" + blocks[0].argument + "|" + blocks[0].text, "objects|x|{ }\n");
    EXPECT_EQ(blocks[1].mark + "|" + blocks[1].text, "|plain\n");
}

TEST_F(DocExamples, ScenesObjectsAndComponentsLoadAndPlayWithoutWarnings) {
    for (const Block& b : Marked({"scene", "objects", "components"})) {
        SCOPED_TRACE(b.where());
        auto scene = engine::LoadSceneText(SceneText(b), b.where());
        if (!scene.ok()) {
            ADD_FAILURE() << scene.message();
            continue;
        }
        engine::LogCapture log;
        run_.SetScene(std::move(scene).value());
        run_.RunFor(2.0);
        for (const engine::LogLine& line : log.lines())
            EXPECT_NE(line.level, engine::LogLevel::Warning) << line.text;
        run_.SetScene(nullptr);
        Yarnwick::NarrativeData::Unload();
    }
}

TEST_F(DocExamples, AssetsAndTemplatesLoad) {
    for (const Block& b : Marked({"asset"})) {
        auto asset = engine::Resources::LoadAsset(ResourcePath(b));
        EXPECT_TRUE(asset.ok()) << b.where() << ": " << asset.message();
    }
    for (const Block& b : Marked({"template"})) {
        auto t = engine::Resources::LoadTemplate(ResourcePath(b));
        if (!t.ok()) {
            ADD_FAILURE() << b.where() << ": " << t.message();
            continue;
        }
        // A template is for copying: a copy of it plays.
        run_.SetScene(std::make_unique<engine::Scene>());
        engine::LogCapture log;
        const engine::SceneObject& copy = run_.scene()->Instantiate(**t);
        EXPECT_EQ(copy.name(), (*t)->name()) << b.where();
        run_.RunFor(1.0);
        for (const engine::LogLine& line : log.lines())
            EXPECT_NE(line.level, engine::LogLevel::Warning) << b.where() << ": " << line.text;
    }
}

TEST_F(DocExamples, BuildListsOpen) {
    for (const Block& b : Marked({"build"})) {
        TempFolder build;
        std::ofstream(build.path() / "build.json", std::ios::binary) << b.text;
        auto lib = engine::ContentLibrary::Open(build.path());
        EXPECT_TRUE(lib.ok()) << b.where() << ": " << lib.message();
    }
}

TEST_F(DocExamples, InputScriptsParseAndPlay) {
    for (const Block& b : Marked({"input-script"})) {
        auto script = engine::InputScript::Parse(b.text, b.where());
        if (!script.ok() || script->actions().empty()) {
            ADD_FAILURE() << b.where() << ": " << (script.ok() ? "no actions" : script.message());
            continue;
        }
        const double last = script->actions().back().time;
        run_.SetScene(std::make_unique<engine::Scene>());
        run_.SetScript(std::move(script).value());
        run_.RunFor(last + 0.1);
        EXPECT_TRUE(run_.script().finished()) << b.where();
    }
}

TEST_F(DocExamples, SaveRecordsWriteThroughTheSaveToolAndDumpBack) {
    for (const Block& b : Marked({"save-record"})) {
        SCOPED_TRACE(b.where());
        TempFolder dir;
        std::ofstream(dir.path() / "record.json", std::ios::binary) << b.text;
        const std::string save = (dir.path() / "record.yw").string();
        auto write =
            yw_test::RunProgram({YW_SAVE_TOOL, "write", (dir.path() / "record.json").string(), save});
        EXPECT_EQ(write.exit_code, 0) << write.err;
        EXPECT_EQ(yw_test::RunProgram({YW_SAVE_TOOL, "check", save}).exit_code, 0);
        auto dump = yw_test::RunProgram({YW_SAVE_TOOL, "dump", save});
        EXPECT_EQ(dump.exit_code, 0) << dump.err;
        if (dump.exit_code == 0) {
            EXPECT_EQ(nlohmann::json::parse(dump.out), nlohmann::json::parse(b.text));
        }
    }
}

/// The argv of a documented command line: its words (double quotes group), up to a `#` comment; the
/// program named by the document replaced by the one built. Empty when the line names no program the
/// tests can run.
std::vector<std::string> CommandWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, in_word = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            in_word = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else if (!quoted && c == '#' && !in_word) {
            break;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    if (words.empty()) return words;
    if (words[0] == "yw-run") {
        words[0] = YW_RUN_TOOL;
    } else if (words[0] == "yw-save") {
        words[0] = YW_SAVE_TOOL;
    } else if (words[0] == "scripts/play") {
        // The script itself, as a reader would run it; a line that means the runner says so, or it
        // would open the window wherever there is a display.
        if (std::find(words.begin(), words.end(), "--headless") == words.end()) return {};
        words[0] = (fs::path(YW_SOURCE_DIR) / "scripts" / "play").string();
    } else {
        return {};
    }
    return words;
}

/// Paths in the documents are relative to the source folder: the commands run there.
struct InSourceFolder {
    InSourceFolder() { fs::current_path(YW_SOURCE_DIR); }
    ~InSourceFolder() { fs::current_path(was); }
    const fs::path was = fs::current_path();
};

TEST_F(DocExamples, CommandLinesRunAndPrintWhatTheDocumentShows) {
    const InSourceFolder here;
    for (const Block& b : Marked({"run"})) {
        SCOPED_TRACE(b.where());
        // Each block starts with no saves and no settings; its lines share them, in order.
        fs::remove_all(folder_->path() / "data");
        std::istringstream lines(b.text);
        std::string expected, actual;
        bool console_command = false;
        for (std::string line; std::getline(lines, line);) {
            if (b.lang == "console" && line.rfind("$ ", 0) != 0) {
                if (console_command) expected += line + "\n";
                continue;
            }
            const std::string command = b.lang == "console" ? line.substr(2) : line;
            if (command.find_first_not_of(' ') == std::string::npos ||
                command[command.find_first_not_of(' ')] == '#')
                continue;
            const auto words = CommandWords(command);
            if (words.empty()) {
                ADD_FAILURE() << "\"" << command << "\" is not a command the tests can run";
                continue;
            }
            auto r = yw_test::RunProgram(words);
            EXPECT_EQ(r.exit_code, 0) << command << "\n" << r.err;
            actual += r.out;
            console_command = true;
        }
        if (b.lang == "console") {
            EXPECT_EQ(actual, expected);
        }
    }
}

TEST_F(DocExamples, ExcerptsAreQuotedAsTheyStandInTheirFiles) {
    for (const Block& b : Marked({"excerpt"})) {
        const fs::path file = fs::path(YW_SOURCE_DIR) / b.argument;
        if (b.argument.empty() || !fs::is_regular_file(file)) {
            ADD_FAILURE() << b.where() << ": an excerpt names the file it quotes (\"" << b.argument << "\")";
            continue;
        }
        EXPECT_TRUE(ExcerptIsIn(b.text, yw_test::ReadFile(file)))
            << b.where() << ": not as it stands in " << b.argument << ":\n"
            << b.text;
    }
    // The matching itself, on a small file.
    const std::string file = "{\n  \"a\": {\n    \"b\": 1,\n    \"c\": 2\n  },\n  \"d\": 3\n}\n";
    struct Case {
        const char* excerpt;
        bool found;
    };
    const Case cases[] = {
        {"\"b\": 1,\n\"c\": 2\n", true},                      // nested lines, quoted at their own depth
        {"\"a\": {\n  \"b\": 1,\n...\n\"d\": 3\n", true},     // a line left out, the depth kept
        {"\"a\": {\n  \"b\": 1,\n...\n  \"d\": 3\n", false},  // the left-out part shifts the depth
        {"\"b\": 2,\n", false},                               // a changed value
        {"\"c\": 2\n\"b\": 1,\n", false},                     // lines out of order
        {"\"c\": 2\n...\n\"b\": 1,\n", false},                // pieces out of order
        {"\"b\": 1,\n  \"c\": 2\n", false},                   // uneven indentation
        {"...\n", false},                                     // nothing quoted
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExcerptIsIn(c.excerpt, file), c.found) << c.excerpt;
}

int CountObjects(const engine::SceneObject& o) {
    int n = 1;
    for (const auto& c : o.children())
        n += CountObjects(*c);
    return n;
}

/// The example scenes of the guide (docs/examples/NAME.json) are played with their input scripts
/// (NAME.input) and print, with the trace on, what their transcripts (NAME.trace) say, line for line:
/// the scene line, the story's and the panels' lines, the log, and the closing line.
TEST_F(DocExamples, ExampleScenesPlayAsTheirTranscriptsSay) {
    int played = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(YW_SOURCE_DIR) / "docs" / "examples")) {
        if (entry.path().extension() != ".json") continue;
        const fs::path scene = entry.path();
        SCOPED_TRACE(scene.string());
        fs::path script = scene, transcript = scene;
        script.replace_extension(".input");
        transcript.replace_extension(".trace");
        const std::vector<std::string> expected = Lines(yw_test::ReadFile(transcript));
        double seconds = 0;
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(std::sscanf(expected.back().c_str(), "t=%lf stopped after", &seconds), 1)
            << expected.back();

        fs::remove_all(folder_->path() / "data");
        std::string actual;
        const int sink = engine::Log::AddSink([&actual](engine::LogLevel level, std::string_view text) {
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "t=%.3f ", engine::Time::GameTime());
            actual += stamp + std::string(level == engine::LogLevel::Warning ? "warning: " : "") +
                      std::string(text) + "\n";
        });
        Yarnwick::NarrativeTrace trace([&actual](const std::string& line) { actual += line + "\n"; });
        {
            engine::HeadlessRunner run;
            ASSERT_TRUE(run.OpenContent(content_).ok());
            auto input = engine::InputScript::Load(script.string());
            ASSERT_TRUE(input.ok()) << input.message();
            run.SetScript(std::move(input).value());
            const engine::Status loaded = run.LoadSceneFile(scene);
            ASSERT_TRUE(loaded.ok()) << loaded.message();
            int objects = 0;
            for (const auto& r : run.scene()->roots())
                objects += CountObjects(*r);
            if (Yarnwick::NarrativeManager* m = Yarnwick::NarrativeManager::Get()) trace.Attach(*m);
            if (Yarnwick::TheAudio* a = Yarnwick::TheAudio::Get()) trace.AttachAudio(*a);
            Yarnwick::AttachPanelTrace(trace, *run.scene());
            char line[128];
            std::snprintf(line, sizeof line, "t=%.3f scene %s: %d objects\n", engine::Time::GameTime(),
                          run.scene()->name().c_str(), objects);
            actual += line;
            run.Run(engine::RunLimit::Of(0, seconds));
            EXPECT_TRUE(run.script().finished());
            std::snprintf(line, sizeof line, "t=%.3f stopped after %ld frames\n", engine::Time::GameTime(),
                          run.frames());
            actual += line;
            run.SetScene(nullptr);
        }
        engine::Log::RemoveSink(sink);
        Yarnwick::NarrativeData::Unload();
        EXPECT_EQ(actual, yw_test::ReadFile(transcript));
        ++played;
    }
    EXPECT_GT(played, 0);
}

}  // namespace
