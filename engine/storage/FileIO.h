#pragma once
// Whole-file reads and crash-safe writes.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Expected.h"

namespace engine {

/// The bytes of a file; files larger than `max_bytes` are refused rather than read.
Expected<std::shared_ptr<std::vector<std::uint8_t>>> ReadFileBytes(const std::filesystem::path& path,
                                                                   std::uint64_t max_bytes = 1ull << 30);

/// A file's bytes in pages of their own, which can be given back to the system piece by piece once
/// they are read: a large file need not stay whole in memory while it is turned into something else.
class FileBuffer {
public:
    /// The file's bytes; files larger than `max_bytes` are refused rather than read.
    static Expected<FileBuffer> Read(const std::filesystem::path& path, std::uint64_t max_bytes = 1ull << 30);

    FileBuffer() = default;
    FileBuffer(FileBuffer&& other) noexcept;
    FileBuffer& operator=(FileBuffer&& other) noexcept;
    ~FileBuffer();

    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
    /// Gives back the whole pages that lie inside [begin, end) (and, when `end` is the end of the
    /// file, the last page): their bytes read as zero from then on.
    void Discard(std::size_t begin, std::size_t end);

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
};

/// A file that replaces `path` only when it is committed, so that whatever happens (a crash, a full
/// disk, a write that fails part-way), `path` is afterwards either its old content or the new one,
/// whole: the bytes go to a temporary file in the same folder, and Commit flushes it to the disk and
/// renames it over `path`. A failed write, or destruction before Commit, removes the temporary file
/// and leaves `path` untouched. The new file keeps the permission bits of the file it replaces.
///
/// The temporary file is ".<file name>.tmp-<16 random hex digits>", created exclusively (a name that
/// is taken is never reused: another is drawn) and locked (flock) for as long as it is written. A
/// process that dies while writing leaves it unlocked: RemoveStaleTemporaries takes such leftovers
/// away, and never touches a file that a live writer holds.
class AtomicFile {
public:
    /// How many bytes the temporary file's name adds to the name of the file it replaces.
    static constexpr std::size_t kTemporaryNameOverhead = 1 + 5 + 16;  // ".", ".tmp-", the digits

    static Expected<AtomicFile> Create(const std::filesystem::path& path);
    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&&) = delete;
    ~AtomicFile();

    /// Appends `bytes`; on failure the file is abandoned.
    Status Write(std::span<const std::uint8_t> bytes);
    /// Drops what was written so far, so that writing starts again from nothing.
    Status Rewind();
    /// Flushes the bytes to the disk and puts the file in place of `path`.
    Status Commit();

    /// Whether `file_name` is the name of a temporary file that some AtomicFile made (for the file
    /// named `target`, when that is given).
    static bool IsTemporaryName(std::string_view file_name, std::string_view target = {});
    /// Removes the temporary files left beside `target` by writers that are gone; how many.
    static int RemoveStaleTemporaries(const std::filesystem::path& target);
    /// Removes the temporary file `temp` when no live writer holds it; true when it was removed.
    static bool RemoveIfStale(const std::filesystem::path& temp);

private:
    AtomicFile() = default;
    void Abandon();
    Status Fail(const std::string& what, int err);

    std::filesystem::path path_, temp_;
    int fd_ = -1;
};

/// Replaces `path` with `bytes` so that, whatever happens (a crash, a full disk, a write that fails
/// part-way), the file is afterwards either its old content or the new one, whole: the bytes go to
/// a temporary file in the same folder, are flushed to the disk, and the temporary file is renamed
/// over `path`. On failure the temporary file is removed and `path` is untouched.
Status WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace engine
