#pragma once
// The state record in a save file: one MS-NRBF stream whose root is the record, laid out as the
// class library's binary formatter lays it out (the record class, a generic list of history entries
// and nine generic dictionaries), so that the formatter of the save format's home platform reads
// our files and we read its files.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Expected.h"
#include "narrative/state/NarrativeData.h"

namespace Yarnwick {

class SaveFormat {
public:
    /// The name of the game's script library, written in the library record of every save
    /// (with ", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"). Any library name is
    /// accepted when reading.
    static inline std::string library_name = "Assembly-CSharp";

    static std::vector<std::uint8_t> Write(const NarrativeData& data);
    /// Takes the bytes of a save file a piece at a time; false to stop.
    using Sink = std::function<bool(std::span<const std::uint8_t> piece)>;
    /// Makes the sink start again from nothing; false when it cannot.
    using Rewind = std::function<bool()>;
    /// The same bytes, handed to `sink` a piece at a time (about a megabyte each) as they are made,
    /// so that a large record is never held twice: false when the sink stopped the writing. Text
    /// that is not valid UTF-8 is written with U+FFFD in its place; a map key that is not is found
    /// either by a look at every key before the first piece, or, when `rewind` is given, as the key is
    /// written, after which the sink is rewound and the record written again with repaired keys.
    static bool Write(const NarrativeData& data, const Sink& sink, const Rewind& rewind = {});
    /// How a record was read. A scan builds the record as the stream goes by, holding little more
    /// than the bytes and the record; it takes the shapes that writers of this format make (ours,
    /// the home platform's formatter). Any other shape, and any fault, goes to the Document reader,
    /// which reads every shape the format allows and says exactly what is wrong.
    enum class Reader { Scan, Document };

    /// Writes the file at `path` as the record is made, into a file that takes the old one's place
    /// only once it is whole (engine::AtomicFile): whatever fails, `path` keeps its old content.
    static engine::Status WriteFile(const std::filesystem::path& path, const NarrativeData& data);

    /// The record in `bytes`, or what is wrong with them (with the byte offset where the stream
    /// itself is at fault). `used`, when given, tells which reader took the bytes.
    static engine::Expected<std::shared_ptr<NarrativeData>> Read(
        std::shared_ptr<const std::vector<std::uint8_t>> bytes, Reader* used = nullptr);
    /// The record in the file at `path`, as Read reads it; while the scan builds the record, the
    /// file's bytes that it has passed are given back, so that no more of the file than the scan has
    /// yet to read is held beside the record.
    static engine::Expected<std::shared_ptr<NarrativeData>> ReadFile(const std::filesystem::path& path,
                                                                     Reader* used = nullptr);
    /// The same with the Document reader alone.
    static engine::Expected<std::shared_ptr<NarrativeData>> ReadWithDocument(
        std::shared_ptr<const std::vector<std::uint8_t>> bytes);
};

}  // namespace Yarnwick
