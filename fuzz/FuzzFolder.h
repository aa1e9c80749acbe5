#pragma once
// Where the fuzz targets write the files of each input: a folder of the process's own, on a memory
// file system when there is one, so that writing every input out costs little.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz_support {

/// /dev/shm when the system has it, else the temporary folder.
inline std::filesystem::path ScratchBase() {
    std::error_code ec;
    return std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                         : std::filesystem::temp_directory_path();
}

/// "<name>-<pid>" under ScratchBase(), removed with everything in it when the process exits. A
/// process takes one such folder.
inline std::filesystem::path ProcessFolder(const std::string& name) {
    static std::filesystem::path folder;
    folder = ScratchBase() / (name + "-" + std::to_string(getpid()));
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
    return folder;
}

}  // namespace fuzz_support
