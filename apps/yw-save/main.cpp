// yw-save: the save-file tool. Prints a save as JSON, writes a save from JSON, and checks saves.
//   yw-save dump FILE          the record as JSON on standard output
//   yw-save write JSON FILE    a save file made from JSON (as dump prints it)
//   yw-save check FILE         whether FILE is a valid save, and why not (exit status 0 or 1)
//   yw-save check --content DIR FILE
//                              the same, and the ids FILE holds that the content in DIR does not define
//   yw-save prune --content DIR FILE
//                              FILE without those ids, written as the game writes a save
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <string>

#include <sys/stat.h>

#include <CLI/CLI.hpp>

#include "apps/check/SaveOrphans.h"
#include "apps/check/StoryIndex.h"
#include "apps/demo/DemoComponents.h"
#include "apps/story/StoryExtensions.h"
#include "character/Registration.h"
#include "engine/content/FileReader.h"
#include "engine/storage/FileIO.h"
#include "game/Registration.h"
#include "narrative/Registration.h"
#include "narrative/save/SaveFormat.h"
#include "narrative/save/SaveJson.h"
#include "nrbf/Nrbf.h"
#include "nrbf/Utf8.h"

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "yw-save: %s\n", message.c_str());
    return 1;
}

engine::Expected<std::shared_ptr<Yarnwick::NarrativeData>> ReadSave(const std::string& file) {
    auto data = Yarnwick::SaveFormat::ReadFile(file);
    // A fault of the file itself names the file already; a fault of its content is told with it.
    if (!data && data.message().find(file) == std::string::npos)
        return engine::MakeError(file + ": " + data.message());
    return data;
}

std::size_t MapEntries(const Yarnwick::NarrativeData& d) {
    std::size_t n = 0;
    auto add = [&n](const auto& m) { n += m ? m->size() : 0; };
    add(d.trigger_counts);
    add(d.trigger_interval);
    add(d.quests_status);
    add(d.quests_progress);
    add(d.custom_values_int);
    add(d.custom_values_float);
    add(d.custom_values_str);
    add(d.actor_values);
    return n;
}

/// The content folder's ids, with the types registered that a play session registers, so that every
/// file the game loads loads here too.
engine::Expected<check::StoryIndex> IndexContent(const std::string& content) {
    demo::RegisterDemoTypes();
    story::RegisterStoryExtensions();
    Yarnwick::RegisterNarrativeTypes();
    Yarnwick::Demo::RegisterCharacterTypes();
    RegisterGameTypes();
    auto index = check::IndexContent(content);
    if (!index) return engine::MakeError("--content " + content + ": " + index.message());
    return index;
}

std::string IndexedLine(const check::StoryIndex& index) {
    return std::to_string(index.scenes) + (index.scenes == 1 ? " scene, " : " scenes, ") +
           std::to_string(index.resource_files) +
           (index.resource_files == 1 ? " resource file indexed" : " resource files indexed");
}

int CheckAgainstContent(const std::string& file, const Yarnwick::NarrativeData& record,
                        const std::string& content) {
    auto index = IndexContent(content);
    if (!index) return Fail(index.message());
    const check::SaveOrphans orphans = check::FindOrphans(record, *index);
    for (const std::string& line : check::Describe(orphans))
        std::printf("%s: %s: not in the content\n", file.c_str(), line.c_str());
    std::printf("%s: %s not in the content (%s)\n", file.c_str(), check::Counts(orphans).c_str(),
                IndexedLine(*index).c_str());
    return 0;
}

/// What tells a file that another writer replaced while it was being pruned.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

std::optional<FileStamp> Stamp(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

/// The name of the script library the file's record names, without the version and key that the
/// writer adds to any name; the writer's default when the file's stream does not say.
std::string LibraryOf(std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
    const nrbf::ReadResult read = nrbf::Read(std::move(bytes));
    if (!read.ok()) return Yarnwick::SaveFormat::library_name;
    const nrbf::Object* root = read.document->Root();
    const nrbf::ClassLayout* layout = root ? read.document->Layout(*root) : nullptr;
    const std::string* name = layout ? read.document->LibraryName(layout->library_id) : nullptr;
    if (!name) return Yarnwick::SaveFormat::library_name;
    // The name may hold commas of its own; what the writer adds starts with the version.
    return name->substr(0, name->rfind(", Version="));
}

int Prune(const std::string& file, const std::string& content) {
    const auto refuse = [&file](const std::string& why) {
        std::fprintf(stderr, "yw-save: %s: not pruned (the file is left as it is): %s\n", file.c_str(),
                     why.c_str());
        return 1;
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        return refuse(std::filesystem::exists(file, ec) ? "not a regular file" : "cannot open the file");
    }
    const std::optional<FileStamp> before = Stamp(file);
    auto bytes = engine::ReadFileBytes(file);
    if (!bytes) return refuse(bytes.message());
    auto read = Yarnwick::SaveFormat::Read(*bytes);
    if (!read) return refuse("not a valid save: " + read.message());
    auto index = IndexContent(content);
    if (!index) return refuse(index.message());

    Yarnwick::NarrativeData& record = **read;
    const check::SaveOrphans orphans = check::FindOrphans(record, *index);
    if (orphans.empty()) {
        std::printf("%s: nothing to drop: the content defines every id the save holds (%s)\n", file.c_str(),
                    IndexedLine(*index).c_str());
        return 0;
    }
    check::DropOrphans(record, orphans);

    // The file is written as the game writes a save, under the library name it had; what is written
    // is read back first, so that a file the game could not read, or that is not this record, never
    // takes the save's place.
    Yarnwick::SaveFormat::library_name = LibraryOf(*bytes);
    auto pruned = std::make_shared<const std::vector<std::uint8_t>>(Yarnwick::SaveFormat::Write(record));
    auto back = Yarnwick::SaveFormat::Read(pruned);
    if (!back) return refuse("the pruned record does not read back: " + back.message());
    if (Yarnwick::SaveToJson(**back).dump() != Yarnwick::SaveToJson(record).dump())
        return refuse("the pruned record does not read back as it was written");

    engine::AtomicFile::RemoveStaleTemporaries(file);
    auto out = engine::AtomicFile::Create(file);
    if (!out) return refuse(out.message());
    if (engine::Status st = out->Write(*pruned); !st) return refuse(st.message());
    // A game that saved meanwhile wrote a record this one would undo.
    if (Stamp(file) != before) return refuse("the file changed while it was being pruned");
    if (engine::Status st = out->Commit(); !st) return refuse(st.message());

    for (const std::string& line : check::Describe(orphans))
        std::printf("%s: dropped %s\n", file.c_str(), line.c_str());
    std::printf("%s: dropped %s (%zu map entries); the rest of the record is as it was\n", file.c_str(),
                check::Counts(orphans).c_str(), orphans.entries());
    return 0;
}

int Run(int argc, char** argv) {
    CLI::App app{"Reads, writes and checks save files."};
    app.require_subcommand(1);
    std::string file, json_file, content;
    std::string library = Yarnwick::SaveFormat::library_name;

    CLI::App* dump = app.add_subcommand("dump", "print the record of a save file as JSON");
    dump->add_option("FILE", file, "save file")->required();
    CLI::App* write = app.add_subcommand("write", "write a save file from JSON");
    write->add_option("JSON", json_file, "JSON file, as dump prints it")->required();
    write->add_option("FILE", file, "save file to write")->required();
    write->add_option("--library", library, "script library named in the file (default: " + library + ")");
    CLI::App* check = app.add_subcommand("check", "say whether a file is a valid save, and why not");
    check->add_option("FILE", file, "save file")->required();
    check->add_option("--content", content,
                      "content folder: also list the ids the save holds that this content does not define");
    CLI::App* prune = app.add_subcommand(
        "prune", "drop the ids a save holds that the content does not define, and say which");
    prune->add_option("FILE", file, "save file")->required();
    prune->add_option("--content", content, "content folder (build.json, Scenes/, Resources/)")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version are not faults; every mistake of the command line is exit status 1.
        return app.exit(e) == 0 ? 0 : 1;
    }

    if (dump->parsed()) {
        auto data = ReadSave(file);
        if (!data) return Fail(data.message());
        std::printf("%s\n", Yarnwick::SaveToJson(**data).dump(2).c_str());
        return 0;
    }
    if (check->parsed()) {
        auto data = ReadSave(file);
        if (!data) {
            std::printf("%s: not a valid save: %s\n", file.c_str(), data.message().c_str());
            return 1;
        }
        const auto& d = **data;
        std::printf("%s: a valid save of \"%s\" (%zu history entries, %zu map entries)\n", file.c_str(),
                    d.filename.value_or("").c_str(), d.dialogue_history ? d.dialogue_history->size() : 0,
                    MapEntries(d));
        if (check->count("--content")) return CheckAgainstContent(file, d, content);
        return 0;
    }
    if (prune->parsed()) return Prune(file, content);
    // The name goes into the file as it is given, and a reader refuses a file whose text is not UTF-8.
    if (const std::size_t bad = nrbf::detail::FirstInvalidUtf8(
            reinterpret_cast<const std::uint8_t*>(library.data()), library.size());
        bad != library.size())
        return Fail("--library: not valid UTF-8 (byte " + std::to_string(bad) + " of the name)");
    // Only a regular file is replaced: a FIFO or a device under that name belongs to something else.
    std::error_code ec;
    const std::filesystem::file_status target = std::filesystem::status(file, ec);
    if (std::filesystem::exists(target) && !std::filesystem::is_regular_file(target))
        return Fail(file + " is not a regular file");
    auto text = engine::content::ReadTextFile(json_file, Yarnwick::kMaxSaveJsonBytes);
    if (!text) return Fail(text.message());
    auto j = engine::content::ParseJson(*text, json_file);
    if (!j) return Fail(j.message());
    auto data = Yarnwick::SaveFromJson(*j);
    if (!data) return Fail(json_file + ": " + data.message());
    Yarnwick::SaveFormat::library_name = library;
    // What writers of this file that were killed left behind, as the game's own save clears it (a
    // live writer's file is never touched).
    engine::AtomicFile::RemoveStaleTemporaries(file);
    if (engine::Status st = Yarnwick::SaveFormat::WriteFile(file, *data); !st) return Fail(st.message());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    } catch (const std::exception& e) {
        return Fail(e.what());
    } catch (...) {
        return Fail("stopped by an unexpected fault");
    }
}
