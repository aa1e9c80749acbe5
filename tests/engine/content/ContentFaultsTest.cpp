// Content folders written for each case into a temporary folder: faults of the JSON itself, files that
// refer to files too deep or in a cycle, scene names and links that lead out of the folder, and where
// a refusal says the fault is.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ContentBundle.h"
#include "TestTypes.h"
#include "apps/demo/DemoComponents.h"
#include "character/Registration.h"
#include "engine/content/ContentFiles.h"
#include "engine/content/FileReader.h"
#include "engine/content/Resources.h"
#include "game/Registration.h"
#include "narrative/Registration.h"
#include "narrative/flow/NarrativeTypes.h"
#include "nrbf/Utf8.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ReadFile.h"

namespace content_test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class ContentFolder : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestTypes();
        demo::RegisterDemoTypes();
        Yarnwick::RegisterNarrativeTypes();
        Yarnwick::Demo::RegisterCharacterTypes();
        RegisterGameTypes();
        engine::Resources::UnloadAllForTests();
        static int serial = 0;
        root_ = fs::temp_directory_path() /
                ("yw-content-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override {
        engine::Resources::UnloadAllForTests();
        fs::remove_all(root_);
    }

    void Write(const std::string& file, std::string_view text) {
        fs::create_directories((root_ / file).parent_path());
        std::ofstream(root_ / file, std::ios::binary) << text;
    }
    /// The name messages give a file of the folder.
    std::string Path(const std::string& file) const { return (root_ / file).string(); }

    /// Opens the folder and loads scene `name`: "loaded", or the message it was refused with.
    std::string Load(const std::string& name) {
        auto lib = engine::ContentLibrary::Open(root_);
        if (!lib) return lib.message();
        auto scene = (*lib)->Load(name);
        return scene ? "loaded" : scene.message();
    }

    fs::path root_;
};

class Library : public ContentFolder {
protected:
    void SetUp() override {
        ContentFolder::SetUp();
        WriteLibrary();
    }
    // A scene that uses a template and an asset, each of which a case may replace with a faulty one.
    void WriteLibrary() {
        Write("build.json", R"({"scenes": ["S"]})");
        Write("Scenes/S.json", R"({"objects": [
  {"name": "A", "template": "Templates/T"},
  {"name": "B", "components": [{"$type": "Probe", "data": {"asset": "Data/A"}}]}
]})");
        Write("Resources/Templates/T.json", R"({"template": {"name": "T"}})");
        Write("Resources/Data/A.json", R"({"$type": "TestAsset", "id": "a"})");
    }
};

TEST_F(Library, LoadsWhenNothingIsWrong) {
    EXPECT_EQ(Load("S"), "loaded");
}

struct JsonFault {
    const char* what;
    const char* file;
    std::string_view text;
    const char* message;  // after "<file>: "
    const char* used_at;  // where the scene uses the file, or nullptr for the scene and the build list
};

// A number no double holds once aborted the whole process, and a key written twice was read as the
// last one; both are faults of the file they are in, at their line and column.
TEST_F(Library, JsonFaultsAreRefusedWithTheirFileLineAndColumn) {
    const std::string too_deep(129, '[');
    const JsonFault cases[] = {
        {"number overflow in the build list", "build.json", R"({"scenes": ["S"], "x": 1e400})",
         "line 1, column 24: bad JSON: the number 1e400 is too large", nullptr},
        {"key twice in the build list", "build.json", R"({"scenes": ["S"], "scenes": []})",
         "line 1, column 19: /scenes: a key appears twice in one object", nullptr},
        {"number overflow in a scene", "Scenes/S.json",
         "{\"objects\": [\n  {\"name\": \"A\", \"position\": [0, 1e400, 0]}\n]}",
         "line 2, column 33: bad JSON: the number 1e400 is too large", nullptr},
        {"key twice in a scene", "Scenes/S.json",
         "{\"objects\": [\n  {\"name\": \"A\", \"components\": [{\"$type\": \"Probe\", \"count\": 1, "
         "\"count\": 2}]}\n]}",
         "line 2, column 63: /objects/0/components/0/count: a key appears twice in one object", nullptr},
        {"number overflow in a template", "Resources/Templates/T.json",
         R"({"template": {"name": "T", "scale": [1e400, 1, 1]}})",
         "line 1, column 38: bad JSON: the number 1e400 is too large", "/objects/0/template"},
        {"key twice in an asset", "Resources/Data/A.json", R"({"$type": "TestAsset", "id": "a", "id": "b"})",
         "line 1, column 35: /id: a key appears twice in one object", "/objects/1/components/0/data"},
        {"syntax error in an asset", "Resources/Data/A.json", R"({"$type": "TestAsset", "id": })",
         "line 1, column 30: bad JSON: syntax error", "/objects/1/components/0/data"},
        {"too deep in a template", "Resources/Templates/T.json", too_deep,
         "line 1, column 129: nested more than 128 levels deep", "/objects/0/template"},
        // The JSON library's lexer takes a NUL for the end of the text: what follows went unread.
        {"NUL after the build list", "build.json", "{\"scenes\": [\"S\"]}\0, \"x\": 1"sv,
         "line 1, column 18: bad JSON: a NUL byte", nullptr},
        {"NUL inside a scene", "Scenes/S.json",
         "{\"objects\": [\n  {\"name\": \"A\"}\0,\n  {\"name\": 3}]}"sv,
         "line 2, column 16: bad JSON: a NUL byte", nullptr},
        {"NUL in an asset", "Resources/Data/A.json", "{\"$type\": \"TestAsset\", \"id\": \"a\"}\n\0"sv,
         "line 2, column 1: bad JSON: a NUL byte", "/objects/1/components/0/data"},
    };
    for (const JsonFault& c : cases) {
        SCOPED_TRACE(c.what);
        WriteLibrary();
        Write(c.file, c.text);
        engine::Resources::UnloadAllForTests();
        const std::string message = Load("S");
        EXPECT_THAT(message, StartsWith(Path(c.file) + ": " + c.message));
        if (c.used_at) {
            EXPECT_THAT(message, HasSubstr("; used by " + Path("Scenes/S.json") + " at " + c.used_at));
        }
    }
}

// A 3 GB scene once took the runner down with it (a 1.2 GB one cost 2.5 GB of memory): a file is
// measured, once opened, before anything of it is read.
TEST_F(Library, FilesOverTheSizeLimitAreRefusedBeforeTheyAreRead) {
    const std::string over = std::to_string(engine::content::kMaxContentFileBytes + 1);
    const std::pair<const char*, const char*> cases[] = {
        {"build.json", nullptr},
        {"Scenes/S.json", nullptr},
        {"Resources/Data/A.json", "/objects/1/components/0/data"},
        {"Resources/Templates/T.json", "/objects/0/template"},
    };
    for (const auto& [file, used_at] : cases) {
        SCOPED_TRACE(file);
        WriteLibrary();
        fs::resize_file(root_ / file, engine::content::kMaxContentFileBytes + 1);  // sparse: no disk
        engine::Resources::UnloadAllForTests();
        const std::string message = Load("S");
        EXPECT_THAT(message, StartsWith(Path(file) + ": too large (" + over + " bytes; at most "));
        if (used_at) {
            EXPECT_THAT(message, HasSubstr("; used by " + Path("Scenes/S.json") + " at " + used_at));
        }
    }
    // At the limit the file is read (and then refused for what it holds).
    WriteLibrary();
    Write("Scenes/S.json", "");
    fs::resize_file(root_ / "Scenes/S.json", engine::content::kMaxContentFileBytes);
    EXPECT_THAT(Load("S"), StartsWith(Path("Scenes/S.json") + ": line 1, column 1: bad JSON: a NUL byte"));
}

// A refusal once quoted a 100,000-character reference whole; long values are cut (never inside a
// character), short ones stay whole.
TEST_F(Library, LongValuesAreCutInRefusalsAndShortOnesKeptWhole) {
    constexpr std::size_t kCut = engine::content::kQuotedValueBytes;
    const std::string path = "/" + std::string(100000, 'x');
    std::string accented = "a";  // then two bytes a character: one of the two cuts falls inside one
    for (int i = 0; i < 50000; ++i)
        accented += "\xc3\xa9";
    const std::string at_limit = "/" + std::string(kCut - 1, 'y');
    auto ref = [](const std::string& to) {
        return R"({"objects": [{"components": [{"$type": "Probe", "other": {"ref": ")" + to + "\"}}]}]}";
    };
    const struct {
        const char* what;
        std::string scene;
        std::string shown;  // what the refusal shows of the value
    } cases[] = {
        {"object reference", ref(path), "no object at \"" + path.substr(0, kCut) + "...\" (100001 bytes)"},
        {"object path", ref(path.substr(1)),
         ": \"" + path.substr(1, kCut) + "...\" (100000 bytes) is not an object path"},
        {"template", R"({"objects": [{"template": "T/)" + path.substr(1) + "\"}]}",
         "no resource \"T/" + path.substr(1, kCut - 2) + "...\" (100002 bytes)"},
        {"component type", R"({"objects": [{"components": [{"$type": ")" + accented + "\"}]}]}",
         "unknown component type \"" + accented.substr(0, kCut - 2)},
        {"a value at the limit", ref(at_limit), "no object at \"" + at_limit + "\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("Scenes/S.json", c.scene);
        const std::string message = Load("S");
        EXPECT_THAT(message, HasSubstr(c.shown));
        EXPECT_LT(message.size(), 500u);
        EXPECT_TRUE(nrbf::detail::IsValidUtf8(message));
    }
}

struct UseFault {
    const char* what;
    const char* file;
    const char* text;
    const char* message;  // the whole message, with {root} for the content folder
};

std::string Expand(std::string text, const std::string& root) {
    for (std::size_t at; (at = text.find("{root}")) != std::string::npos;)
        text.replace(at, 6, root);
    return text;
}

// A fault inside an asset or template is that file's, at its place, followed by where it is used; a
// reference to nothing is the fault of the file that makes it.
TEST_F(Library, AFaultInAFileThatIsUsedNamesThatFileAndWhereItIsUsed) {
    const UseFault cases[] = {
        {"field of an asset", "Resources/Data/A.json", R"({"$type": "TestAsset", "id": 3})",
         "{root}/Resources/Data/A.json: /id: expected a string, got an integer; used by {root}/Scenes/S.json "
         "at "
         "/objects/1/components/0/data"},
        {"field of a template", "Resources/Templates/T.json",
         R"({"template": {"name": "T", "components": [{"$type": "Probe", "count": "many"}]}})",
         "{root}/Resources/Templates/T.json: /template/components/0/count: expected an integer, got a "
         "string; "
         "used by {root}/Scenes/S.json at /objects/0/template"},
        {"asset of a template", "Resources/Templates/T.json",
         R"({"template": {"name": "T", "components": [{"$type": "Probe", "data": {"asset": "Data/Bad"}}]}})",
         "{root}/Resources/Data/Bad.json: /$type: unknown data asset type \"Nope\"; used by "
         "{root}/Resources/Templates/T.json at /template/components/0/data; used by {root}/Scenes/S.json at "
         "/objects/0/template"},
        {"template that is not there", "Scenes/S.json", R"({"objects": [{"template": "Templates/None"}]})",
         "{root}/Scenes/S.json: /objects/0/template: no resource \"Templates/None\" "
         "({root}/Resources/Templates/None.json)"},
    };
    Write("Resources/Data/Bad.json", R"({"$type": "Nope"})");
    for (const UseFault& c : cases) {
        SCOPED_TRACE(c.what);
        WriteLibrary();
        Write(c.file, c.text);
        engine::Resources::UnloadAllForTests();
        EXPECT_EQ(Load("S"), Expand(c.message, root_.string()));
    }
}

enum class ChainKind { Templates, Assets, TemplatesThroughAssets };

class Chains : public ContentFolder {
protected:
    // Files Chain/f0 ... f<count - 1>, each referring to the next, and a scene S that uses f0.
    void WriteChain(ChainKind kind, int count) {
        auto is_template = [kind](int i) {
            return kind == ChainKind::Templates || (kind == ChainKind::TemplatesThroughAssets && i % 2 == 0);
        };
        Write("build.json", R"({"scenes": ["S"]})");
        Write("Scenes/S.json",
              is_template(0) ? R"({"objects": [{"template": "Chain/f0"}]})" : R"({"objects": [{"components": [
                                                    {"$type": "Probe", "data": {"asset": "Chain/f0"}}]}]})");
        for (int i = 0; i < count; ++i) {
            const std::string next = "\"Chain/f" + std::to_string(i + 1) + "\"";
            std::string text;
            if (i + 1 == count)
                text = is_template(i) ? R"({"template": {"name": "End"}})" : R"({"$type": "TestAsset"})";
            else if (kind == ChainKind::Templates)
                text = R"({"template": {"template": )" + next + "}}";
            else if (kind == ChainKind::Assets)
                text = R"({"$type": "TestAsset", "next": {"asset": )" + next + "}}";
            else if (is_template(i))
                text =
                    R"({"template": {"components": [{"$type": "Probe", "data": {"asset": )" + next + "}}]}}";
            else
                text = R"({"$type": "TestAsset", "dialogue": {"template": )" + next + "}}";
            Write("Resources/Chain/f" + std::to_string(i) + ".json", text);
        }
    }
};

// A chain of 7,000 files once took the stack with it (1,000 under the address sanitizer).
TEST_F(Chains, FilesReferringDeeperThanTheLimitAreRefusedWithTheChain) {
    ASSERT_EQ(engine::Resources::kMaxFileDepth, 64);
    for (ChainKind kind : {ChainKind::Templates, ChainKind::Assets, ChainKind::TemplatesThroughAssets}) {
        SCOPED_TRACE(static_cast<int>(kind));
        fs::remove_all(root_ / "Resources");
        WriteChain(kind, 64);
        engine::Resources::UnloadAllForTests();
        EXPECT_EQ(Load("S"), "loaded");

        WriteChain(kind, 7000);
        engine::Resources::UnloadAllForTests();
        const std::string message = Load("S");
        EXPECT_THAT(message, StartsWith(Path("Resources/Chain/f63.json") + ": /"));
        EXPECT_THAT(
            message,
            HasSubstr(": files refer to files more than 64 deep: Chain/f0 -> Chain/f1 -> Chain/f2 -> "));
        EXPECT_THAT(message, HasSubstr(" -> Chain/f63 -> Chain/f64; used by " + Path("Scenes/S.json") +
                                       " at /objects/0/"));
        // Too deep from where it was reached: from nearer the end the same files load.
        const std::string middle = "Chain/f6950";
        EXPECT_TRUE(kind == ChainKind::Assets ? engine::Resources::LoadAsset(middle).ok()
                                              : engine::Resources::LoadTemplate(middle).ok());
    }
}

// Files each nesting `objects` objects deep, the deepest referring to the next file: every file is well
// within the nesting one file may have, but together they would reach as deep as the stack does not.
TEST_F(Chains, FilesNestedDeepAcrossTheirReferencesAreRefused) {
    auto write = [&](int count, int objects) {
        fs::remove_all(root_ / "Resources");
        Write("build.json", R"({"scenes": ["S"]})");
        Write("Scenes/S.json", R"({"objects": [{"template": "Chain/f0"}]})");
        for (int i = 0; i < count; ++i) {
            std::string text = i + 1 == count
                                   ? R"({"name": "End"})"
                                   : R"({"components": [{"$type": "Probe", "prefab": {"template": "Chain/f)" +
                                         std::to_string(i + 1) + R"("}}]})";
            for (int d = 0; d < objects; ++d)
                text = R"({"children": [)" + text + "]}";
            Write("Resources/Chain/f" + std::to_string(i) + ".json", R"({"template": )" + text + "}");
        }
        engine::Resources::UnloadAllForTests();
    };
    write(2, 60);
    EXPECT_EQ(Load("S"), "loaded");
    write(64, 60);
    const std::string message = Load("S");
    EXPECT_THAT(message, StartsWith(Path("Resources/Chain/f2.json") + ": line 1, column "));
    EXPECT_THAT(message,
                HasSubstr(": nested too deep: the files that refer to it take 251 of the 256 levels allowed "
                          "across files: Chain/f0 -> Chain/f1 -> Chain/f2; "
                          "used by " +
                          Path("Scenes/S.json") + " at /objects/0/template"));
}

// Each template nests 60 objects and copies the one before at the bottom. Read one by one, each file
// stays shallow, but the copies would stack up without end: the object tree has a depth limit of its own.
TEST_F(ContentFolder, CopiedTemplatesCannotNestObjectsDeeperThanTheLimit) {
    for (int i = 0; i < 3; ++i) {
        std::string text =
            i == 0 ? R"({"name": "Bottom"})" : R"({"template": "Deep/t)" + std::to_string(i - 1) + R"("})";
        for (int d = 0; d < 60; ++d)
            text = R"({"children": [)" + text + "]}";
        Write("Resources/Deep/t" + std::to_string(i) + ".json", R"({"template": )" + text + "}");
    }
    engine::Resources::SetRoot(root_ / "Resources");
    ASSERT_TRUE(engine::Resources::LoadTemplate("Deep/t0").ok());
    ASSERT_TRUE(engine::Resources::LoadTemplate("Deep/t1").ok());  // 60 objects over the 61 of t0
    auto t2 = engine::Resources::LoadTemplate("Deep/t2");
    ASSERT_FALSE(t2.ok());
    EXPECT_THAT(t2.message(), StartsWith(Path("Resources/Deep/t2.json") + ": /template/children/0/"));
    EXPECT_THAT(t2.message(), HasSubstr("/template: objects nested more than 128 levels deep"));
}

struct Cycle {
    const char* what;
    std::vector<std::pair<const char*, const char*>> files;  // resource path, text
    const char* scene;
    const char* chain;
};

// A template that contains a copy of itself, directly or through other templates and assets, once
// recursed until the stack ran out. Copies are refused with the cycle, whichever file is read first.
TEST_F(ContentFolder, TemplatesThatContainThemselvesAreRefusedWithTheCycle) {
    const Cycle cases[] = {
        {"inside itself",
         {{"Loop/Self", R"({"template": {"name": "Self", "children": [{"template": "Loop/Self"}]}})"}},
         R"({"objects": [{"template": "Loop/Self"}]})",
         "a template contains itself: Loop/Self -> Loop/Self"},
        {"through another template",
         {{"Loop/A", R"({"template": {"name": "A", "children": [{"template": "Loop/B"}]}})"},
          {"Loop/B", R"({"template": {"name": "B", "children": [{"template": "Loop/A"}]}})"}},
         R"({"objects": [{"template": "Loop/A"}]})",
         "a template contains itself: Loop/A -> Loop/B -> Loop/A"},
        {"a copy of a template that refers back to it",
         {{"Loop/T", R"({"template": {"name": "T", "children": [{"template": "Loop/U"}]}})"},
          {"Loop/U",
           R"({"template": {"name": "U", "components": [{"$type": "Probe", "prefab": {"template": "Loop/T"}}]}})"}},
         R"({"objects": [{"template": "Loop/T"}]})",
         "a template contains itself: Loop/T -> Loop/U -> Loop/T"},
    };
    Write("build.json", R"({"scenes": ["S"]})");
    for (const Cycle& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root_ / "Resources");
        for (const auto& [path, text] : c.files)
            Write("Resources/" + std::string(path) + ".json", text);
        Write("Scenes/S.json", c.scene);
        engine::Resources::UnloadAllForTests();
        const std::string message = Load("S");
        EXPECT_THAT(message, HasSubstr(c.chain));
        EXPECT_THAT(message, HasSubstr("; used by " + Path("Scenes/S.json") + " at /objects/0/"));
        // Nothing of the cycle stays loaded, whichever file is asked for next.
        for (const auto& [path, text] : c.files)
            EXPECT_FALSE(engine::Resources::LoadTemplate(path).ok()) << path;
    }
}

// References are pointers, so files may refer to each other in a cycle: an actor's dialogue template
// names the actor's definition, which names the template. Whichever file is read first, every field
// points at the whole file it names.
TEST_F(ContentFolder, FilesThatReferToEachOtherInACycleLoad) {
    Write("Resources/Loop/T.json",
          R"({"template": {"name": "T", "components": [{"$type": "Probe", "data": {"asset": "Loop/D"},
                                                        "prefab": {"template": "Loop/P"}}]}})");
    Write("Resources/Loop/D.json", R"({"$type": "TestAsset", "dialogue": {"template": "Loop/T"}})");
    Write(
        "Resources/Loop/P.json",
        R"({"template": {"name": "P", "components": [{"$type": "Probe", "prefab": {"template": "Loop/T"}}]}})");
    Write("build.json", R"({"scenes": ["S"]})");
    const char* scenes[] = {
        R"({"objects": [{"template": "Loop/T"}]})",
        R"({"objects": [{"components": [{"$type": "Probe", "data": {"asset": "Loop/D"}}]}]})",
        R"({"objects": [{"components": [{"$type": "Probe", "prefab": {"template": "Loop/P"}}]}]})"};
    for (const char* scene : scenes) {
        SCOPED_TRACE(scene);
        Write("Scenes/S.json", scene);
        engine::Resources::UnloadAllForTests();
        ASSERT_EQ(Load("S"), "loaded");
        auto t = engine::Resources::LoadTemplate("Loop/T");
        auto p = engine::Resources::LoadTemplate("Loop/P");
        auto d = engine::Resources::LoadAsset("Loop/D");
        ASSERT_TRUE(t.ok() && p.ok() && d.ok());
        const Probe* in_t = (*t)->GetComponent<Probe>();
        EXPECT_EQ(in_t->data, *d);
        EXPECT_EQ(in_t->prefab, *p);
        EXPECT_EQ((*p)->GetComponent<Probe>()->prefab, *t);
        EXPECT_EQ(static_cast<TestAsset*>(*d)->dialogue, *t);
        EXPECT_EQ(static_cast<TestAsset*>(*d)->loaded_calls, 1);
    }
}

// B is read while A is still being read and points back at it; A is then refused, and B with it,
// instead of staying loaded with a pointer to an asset that never finished.
TEST_F(ContentFolder, AnAssetThatRefersBackToARefusedAssetIsRefusedToo) {
    Write("Resources/Back/A.json", R"({"$type": "TestAsset", "next": {"asset": "Back/B"}, "value": "x"})");
    Write("Resources/Back/B.json", R"({"$type": "TestAsset", "next": {"asset": "Back/A"}})");
    engine::Resources::SetRoot(root_ / "Resources");
    auto a = engine::Resources::LoadAsset("Back/A");
    ASSERT_FALSE(a.ok());
    EXPECT_THAT(a.message(), StartsWith(Path("Resources/Back/A.json") + ": /value: expected an integer"));
    auto b = engine::Resources::LoadAsset("Back/B");
    ASSERT_FALSE(b.ok());
    EXPECT_THAT(b.message(), StartsWith(Path("Resources/Back/A.json") + ": /value: expected an integer"));
    EXPECT_THAT(b.message(), HasSubstr("used by " + Path("Resources/Back/B.json") + " at /next"));
}

// Scene names in the build list once loaded any JSON file on disk ("../../x", "/etc/x").
TEST_F(ContentFolder, SceneNamesStayInsideTheScenesFolder) {
    Write("outside.json", R"({"objects": [{"name": "Stranger"}]})");
    Write("Scenes/S.json", R"({"objects": []})");
    const std::pair<const char*, const char*> cases[] = {
        {R"({"scenes": ["../outside"]})", "/scenes/0: \"../outside\" is not a scene name"},
        {R"({"scenes": ["S", "Levels/../../outside"]})",
         "/scenes/1: \"Levels/../../outside\" is not a scene name"},
        {R"({"scenes": ["/etc/hostname"]})", "/scenes/0: \"/etc/hostname\" is not a scene name"},
        {R"({"scenes": ["Levels\\S"]})", "/scenes/0: \"Levels\\S\" is not a scene name"},
        {R"({"scenes": ["Levels//S"]})", "/scenes/0: \"Levels//S\" is not a scene name"},
        {R"({"scenes": ["."]})", "/scenes/0: \".\" is not a scene name"},
        {R"({"scenes": ["S", "S"]})", "/scenes/1: \"S\" is listed twice"},
    };
    for (const auto& [build, message] : cases) {
        SCOPED_TRACE(build);
        Write("build.json", build);
        auto lib = engine::ContentLibrary::Open(root_);
        ASSERT_FALSE(lib.ok());
        EXPECT_THAT(lib.message(), StartsWith(Path("build.json") + ": " + message));
    }
}

TEST_F(ContentFolder, LinksThatLeadOutOfTheFolderAreRefused) {
    Write("elsewhere/Out.json", R"({"objects": [{"name": "Stranger"}]})");
    Write("elsewhere/out.json", R"({"$type": "TestAsset", "id": "stranger"})");
    Write("Scenes/Real.json", R"({"objects": [{"name": "Local"}]})");
    Write("Resources/Other/in.json", R"({"$type": "TestAsset", "id": "local"})");
    Write("build.json", R"({"scenes": ["Out", "Alias"]})");
    fs::create_symlink(root_ / "elsewhere/Out.json", root_ / "Scenes/Out.json");
    fs::create_symlink("Real.json", root_ / "Scenes/Alias.json");
    fs::create_directories(root_ / "Resources/Data");
    fs::create_symlink(root_ / "elsewhere/out.json", root_ / "Resources/Data/out.json");
    fs::create_symlink("../Other/in.json", root_ / "Resources/Data/in.json");

    auto lib = engine::ContentLibrary::Open(root_);
    ASSERT_TRUE(lib.ok()) << lib.message();
    EXPECT_FALSE((*lib)->CanLoad("Out"));
    auto out = (*lib)->Load("Out");
    ASSERT_FALSE(out.ok());
    EXPECT_THAT(out.message(), HasSubstr("leads outside " + Path("Scenes")));
    EXPECT_TRUE((*lib)->CanLoad("Alias"));
    EXPECT_TRUE((*lib)->Load("Alias").ok());

    auto stranger = engine::Resources::LoadAsset("Data/out");
    ASSERT_FALSE(stranger.ok());
    EXPECT_THAT(stranger.message(), HasSubstr("\"Data/out\" is not a resource path"));
    auto local = engine::Resources::LoadAsset("Data/in");
    ASSERT_TRUE(local.ok()) << local.message();
    EXPECT_EQ(dynamic_cast<TestAsset*>(*local)->id, "local");
}

// Under the address sanitizer a load costs some twenty times as much, and the shipped content's shared
// templates are read by most scenes: there every value still gets a mutation, the kinds in turn from
// value to value, and the default build tries every kind on every value.
#if defined(__SANITIZE_ADDRESS__)
#define YW_CONTENT_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define YW_CONTENT_UNDER_ASAN 1
#endif
#endif
#ifdef YW_CONTENT_UNDER_ASAN
constexpr bool kEveryKind = false;
#else
constexpr bool kEveryKind = true;
#endif

// Mutations of every value of the shipped content (wrong kinds, numbers no float holds, keys gone or
// added): each refusal names the file and the place of the fault.
TEST(ContentMutations, EveryRefusalOfTheShippedContentNamesItsFileAndPlace) {
    RegisterTestTypes();
    demo::RegisterDemoTypes();
    Yarnwick::RegisterNarrativeTypes();
    Yarnwick::Demo::RegisterCharacterTypes();
    RegisterGameTypes();
    const std::string packed = Pack(YW_CONTENT_DIR);
    const std::size_t every_file = std::numeric_limits<std::size_t>::max();
    const std::vector<BundleFile> shipped = Unpack(packed, every_file);
    ASSERT_GE(shipped.size(), 5u);
    const fs::path folder = fs::temp_directory_path() / ("yw-content-mutations-" + std::to_string(getpid()));
    // The content is written once; each mutant rewrites its own file, and the file is put back after.
    const BundleIndex index = WriteBundle(packed, folder, every_file);
    // What each scene reads, on the content as shipped.
    std::map<std::string, std::set<std::string>> scene_reads;
    {
        auto lib = engine::ContentLibrary::Open(folder);
        ASSERT_TRUE(lib.ok()) << lib.message();
        for (const std::string& name : (*lib)->BuildList()) {
            engine::Resources::UnloadAllForTests();
            // A scene refused part way has read what it read up to its fault, which is what counts.
            (void)(*lib)->Load(name);
            for (std::string& p : engine::Resources::LoadedPathsForTests())
                scene_reads[name].insert(std::move(p));
        }
        engine::Resources::UnloadAllForTests();
        ASSERT_TRUE(scene_reads["UiShowcase"].contains("Sprites/emblem.png"));  // what is read is seen
    }
    const char* kValues[] = {R"("x")", "1e39", "-1", "[]", "{}", "null"};
    std::size_t turn = 0;  // which kind a value gets when not every kind is tried
    int loads = 0, refused = 0;
    for (std::size_t f = 0; f < shipped.size(); ++f) {
        if (shipped[f].path.ends_with(".png")) continue;  // pictures have no JSON values to mutate
        const nlohmann::json original = nlohmann::json::parse(shipped[f].text);
        const nlohmann::json flat = original.flatten();
        std::vector<std::pair<std::string, nlohmann::json>> mutants;
        for (auto it = flat.begin(); it != flat.end(); ++it) {
            const nlohmann::json::json_pointer at(it.key());
            std::vector<std::pair<std::string, nlohmann::json>> kinds;
            for (const char* v : kValues) {
                nlohmann::json m = original;
                m[at] = nlohmann::json::parse(v);
                kinds.emplace_back(it.key() + " = " + v, std::move(m));
            }
            nlohmann::json gone = original;
            if (gone[at.parent_pointer()].is_object()) {
                gone[at.parent_pointer()].erase(at.back());
                kinds.emplace_back(it.key() + " removed", std::move(gone));
                nlohmann::json added = original;
                added[at.parent_pointer()]["zz"] = 1;
                kinds.emplace_back(it.key() + " beside zz", std::move(added));
            }
            if (kEveryKind) {
                for (auto& k : kinds)
                    mutants.push_back(std::move(k));
            } else {
                mutants.push_back(std::move(kinds[turn++ % kinds.size()]));
            }
        }
        const fs::path file = folder / shipped[f].path;
        // A mutant is loaded through a scene that reads its file and, for a resource file, directly as
        // well: loading what never reads the file would only load it again as it was. Of the scenes
        // that read a resource the one that reads the least is enough (the others take the same path
        // through the loader and would multiply the run by the templates many scenes share).
        LoadScope scope;
        const std::string& path = shipped[f].path;
        if (path == "build.json") {
            for (const auto& [name, reads] : scene_reads)
                scope.scenes.push_back(name);
        } else if (path.starts_with("Scenes/")) {
            scope.scenes.push_back(path.substr(7, path.size() - 12));
        } else {
            scope.resource = path.substr(10, path.size() - 15);  // "Resources/" … ".json"
            const std::string* lightest = nullptr;
            for (const auto& [name, reads] : scene_reads)
                if (reads.contains(scope.resource) &&
                    (!lightest || reads.size() < scene_reads[*lightest].size()))
                    lightest = &name;
            if (lightest) scope.scenes.push_back(*lightest);
        }
        for (const auto& [what, m] : mutants) {
            std::ofstream(file, std::ios::binary | std::ios::trunc) << m.dump() << "\n";
            const LoadReport report = LoadFolder(folder, index, &scope);
            ++loads;
            for (const std::string& o : report.outcomes)
                if (o.find(": ok") == std::string::npos) ++refused;
            EXPECT_TRUE(report.faults.empty())
                << shipped[f].path << " " << what << ": " << ::testing::PrintToString(report.faults);
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc) << shipped[f].text;
    }
    fs::remove_all(folder);
    EXPECT_GT(refused, loads / 2);  // the mutations do reach the loader's checks
}

// The content fuzzer's seeds and every input it ever failed on, loaded as it loads them, each in a
// child process held to 1 GiB of address space (where the address sanitizer is not watching instead).
TEST(ContentFuzzFindings, ReplayCleanly) {
    int files = 0, seeds_loaded = 0;
    for (const char* folder : {"fuzz/corpus/content", "fuzz/regressions/content"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(YW_SOURCE_DIR) / folder)) {
            if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
            SCOPED_TRACE(entry.path().string());
            ++files;
            const std::string bundle = yw_test::ReadFile(entry.path());
            const bool seed = std::string(folder) == "fuzz/corpus/content";
            const int code = yw_test::RunInChild([&] {
                RegisterTestTypes();
                demo::RegisterDemoTypes();
                Yarnwick::RegisterNarrativeTypes();
                Yarnwick::Demo::RegisterCharacterTypes();
                RegisterGameTypes();
                const fs::path dir =
                    fs::temp_directory_path() / ("yw-content-replay-" + std::to_string(getpid()));
                const LoadReport report = LoadBundle(bundle, dir);
                fs::remove_all(dir);
                if (!report.faults.empty()) return 1;
                // The seeds are the shipped content: every scene of theirs loads.
                for (const std::string& o : report.outcomes)
                    if (seed && o.starts_with("scene ") && o.find(": ok") == std::string::npos) return 2;
                return 0;
            });
            EXPECT_EQ(code, 0)
                << "1: a loader fault, 2: a seed's scene was refused, 3: out of memory, -1: a crash";
            if (seed && code == 0) ++seeds_loaded;
        }
    }
    EXPECT_GT(files, 0);  // the folders were found
    EXPECT_GT(seeds_loaded, 0);
}

}  // namespace
}  // namespace content_test
