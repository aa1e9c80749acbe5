#pragma once
// Whole-file reads and crash-safe writes.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Expected.h"

namespace engine {

/// The bytes of a file; files larger than `max_bytes` are refused rather than read.
Expected<std::shared_ptr<std::vector<std::uint8_t>>> ReadFileBytes(const std::filesystem::path& path,
                                                                    std::uint64_t max_bytes = 1ull << 30);

/// Replaces `path` with `bytes` so that, whatever happens (a crash, a full disk, a write that fails
/// part-way), the file is afterwards either its old content or the new one, whole: the bytes go to
/// a temporary file in the same folder, are flushed to the disk, and the temporary file is renamed
/// over `path`. On failure the temporary file is removed and `path` is untouched.
Status WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace engine
