#include "engine/storage/FileIO.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace engine {

namespace {
std::string Describe(const std::string& what, const std::filesystem::path& path, int err) {
    return what + " " + path.string() + ": " + std::strerror(err);
}

// An open regular file no larger than `max_bytes`, and its size; closed by its owner.
struct OpenFile {
    int fd = -1;
    std::size_t size = 0;
};

Expected<OpenFile> OpenForReading(const std::filesystem::path& path, std::uint64_t max_bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return MakeError(Describe("cannot open", path, errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return MakeError(Describe("cannot read", path, err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return MakeError(path.string() + " is not a regular file");
    }
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
        ::close(fd);
        return MakeError(path.string() + " is too large (" + std::to_string(st.st_size) + " bytes)");
    }
    return OpenFile{fd, static_cast<std::size_t>(st.st_size)};
}

// Reads up to `size` bytes into `out` and closes the file: how many were read (fewer when the file
// shrank meanwhile).
Expected<std::size_t> ReadAndClose(const OpenFile& file, std::uint8_t* out,
                                   const std::filesystem::path& path) {
    std::size_t done = 0;
    while (done < file.size) {
        const ssize_t n = ::read(file.fd, out + done, file.size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(file.fd);
            return MakeError(Describe("cannot read", path, err));
        }
        if (n == 0) break;  // the file shrank while it was read
        done += static_cast<std::size_t>(n);
    }
    ::close(file.fd);
    return done;
}

std::size_t PageSize() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

}  // namespace

Expected<std::shared_ptr<std::vector<std::uint8_t>>> ReadFileBytes(const std::filesystem::path& path,
                                                                   std::uint64_t max_bytes) {
    auto file = OpenForReading(path, max_bytes);
    if (!file) return file.error();
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(file->size);
    auto done = ReadAndClose(*file, bytes->data(), path);
    if (!done) return done.error();
    bytes->resize(*done);
    return bytes;
}

Expected<FileBuffer> FileBuffer::Read(const std::filesystem::path& path, std::uint64_t max_bytes) {
    auto file = OpenForReading(path, max_bytes);
    if (!file) return file.error();
    FileBuffer buffer;
    if (file->size > 0) {
        const std::size_t mapped = (file->size + PageSize() - 1) / PageSize() * PageSize();
        void* pages = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) {
            const int err = errno;
            ::close(file->fd);
            return MakeError(Describe("cannot hold", path, err));
        }
        // Large pages where the system has them: a large file then costs a few page faults, not
        // thousands.
        ::madvise(pages, mapped, MADV_HUGEPAGE);
        buffer.data_ = static_cast<std::uint8_t*>(pages);
        buffer.mapped_ = mapped;
    }
    auto done = ReadAndClose(*file, buffer.data_, path);
    if (!done) return done.error();
    buffer.size_ = *done;
    return buffer;
}

FileBuffer::FileBuffer(FileBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

FileBuffer& FileBuffer::operator=(FileBuffer&& other) noexcept {
    if (this != &other) {
        if (data_) ::munmap(data_, mapped_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

FileBuffer::~FileBuffer() {
    if (data_) ::munmap(data_, mapped_);
}

void FileBuffer::Discard(std::size_t begin, std::size_t end) {
    end = std::min(end, size_);
    const std::size_t page = PageSize();
    const std::size_t first = (begin + page - 1) / page * page;  // whole pages only
    const std::size_t last = end == size_ ? mapped_ : end / page * page;
    if (!data_ || first >= last) return;
    // Anonymous private pages: the system takes them back, and they read as zero from then on.
    ::madvise(data_ + first, last - first, MADV_DONTNEED);
}

Expected<AtomicFile> AtomicFile::Create(const std::filesystem::path& path) {
    static unsigned counter = 0;
    AtomicFile file;
    file.path_ = path;
    const std::filesystem::path dir =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    file.temp_ = dir / ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                        std::to_string(++counter));
    file.fd_ = ::open(file.temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file.fd_ < 0) return MakeError(Describe("cannot create", file.temp_, errno));
    return file;
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : path_(std::move(other.path_)), temp_(std::move(other.temp_)), fd_(std::exchange(other.fd_, -1)) {}

AtomicFile::~AtomicFile() {
    Abandon();
}

void AtomicFile::Abandon() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(temp_.c_str());
    fd_ = -1;
}

Status AtomicFile::Fail(const std::string& what, int err) {
    Abandon();
    return MakeError(Describe(what, temp_, err));
}

Status AtomicFile::Write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) return MakeError(temp_.string() + " is closed");
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail("cannot write", errno);
        done += static_cast<std::size_t>(n);
    }
    return {};
}

Status AtomicFile::Commit() {
    if (fd_ < 0) return MakeError(temp_.string() + " is closed");
    if (::fsync(fd_) != 0) return Fail("cannot flush", errno);
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp_.c_str());
        return MakeError(Describe("cannot close", temp_, err));
    }
    if (::rename(temp_.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp_.c_str());
        return MakeError(Describe("cannot replace", path_, err));
    }
    // The rename itself reaches the disk with the folder's entry.
    const std::filesystem::path dir =
        path_.has_parent_path() ? path_.parent_path() : std::filesystem::path(".");
    const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
    return {};
}

Status WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    auto file = AtomicFile::Create(path);
    if (!file) return file.error();
    if (Status st = file->Write(bytes); !st) return st;
    return file->Commit();
}

}  // namespace engine
