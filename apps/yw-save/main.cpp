// yw-save: the save-file tool. Prints a save as JSON, writes a save from JSON, and checks saves.
//   yw-save dump FILE          the record as JSON on standard output
//   yw-save write JSON FILE    a save file made from JSON (as dump prints it)
//   yw-save check FILE         whether FILE is a valid save, and why not (exit status 0 or 1)
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <string>

#include <CLI/CLI.hpp>

#include "engine/content/FileReader.h"
#include "engine/storage/FileIO.h"
#include "narrative/save/SaveFormat.h"
#include "narrative/save/SaveJson.h"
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

int Run(int argc, char** argv) {
    CLI::App app{"Reads, writes and checks save files."};
    app.require_subcommand(1);
    std::string file, json_file;
    std::string library = Yarnwick::SaveFormat::library_name;

    CLI::App* dump = app.add_subcommand("dump", "print the record of a save file as JSON");
    dump->add_option("FILE", file, "save file")->required();
    CLI::App* write = app.add_subcommand("write", "write a save file from JSON");
    write->add_option("JSON", json_file, "JSON file, as dump prints it")->required();
    write->add_option("FILE", file, "save file to write")->required();
    write->add_option("--library", library, "script library named in the file (default: " + library + ")");
    CLI::App* check = app.add_subcommand("check", "say whether a file is a valid save, and why not");
    check->add_option("FILE", file, "save file")->required();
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
        return 0;
    }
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
