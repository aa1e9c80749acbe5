#include "engine/storage/FileIO.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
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
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come; only regular files
    // are read, so the flag is cleared again once the file is known to be one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        const int err = errno;
        ::close(fd);
        return MakeError(Describe("cannot read", path, err));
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

namespace {
constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kRandomDigits = 16;

std::filesystem::path FolderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// 16 hex digits from the system's random source; a clock and counter mix where that fails, which
// still differs between processes and calls (and a name that is taken anyway is drawn again).
std::string RandomDigits() {
    std::uint64_t value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
        static std::uint64_t counter = 0;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        value = (static_cast<std::uint64_t>(now.tv_nsec) << 20) ^ static_cast<std::uint64_t>(now.tv_sec) ^
                (static_cast<std::uint64_t>(::getpid()) << 40) ^ (++counter * 0x9E3779B97F4A7C15ull);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string digits(kRandomDigits, '0');
    for (std::size_t i = 0; i < kRandomDigits; ++i)
        digits[i] = kHex[(value >> (4 * i)) & 0xF];
    return digits;
}
}  // namespace

Expected<AtomicFile> AtomicFile::Create(const std::filesystem::path& path) {
    AtomicFile file;
    file.path_ = path;
    const std::filesystem::path dir = FolderOf(path);
    const std::string prefix = "." + path.filename().string() + std::string(kTemporaryMark);
    // A name already taken (a leftover, another writer) or a file that a cleaner is just removing is
    // given up for another: writers never share a temporary file.
    int last_error = EEXIST;
    for (int attempt = 0; attempt < 16 && file.fd_ < 0; ++attempt) {
        file.temp_ = dir / (prefix + RandomDigits());
        const int fd = ::open(file.temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            last_error = errno;
            if (last_error == EEXIST || last_error == EINTR) continue;
            return MakeError(Describe("cannot create", file.temp_, last_error));
        }
        // Between the open and the lock a cleaner may have taken the new file for a leftover: then
        // the lock is refused, or the file has no name any more.
        struct stat st {};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            last_error = EEXIST;
            ::close(fd);
            continue;
        }
        file.fd_ = fd;
    }
    if (file.fd_ < 0) return MakeError(Describe("cannot create", file.temp_, last_error));
    // The new file keeps the old one's permissions (a save a player made private stays private).
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(file.fd_, old.st_mode & 07777);
    return file;
}

bool AtomicFile::IsTemporaryName(std::string_view file_name, std::string_view target) {
    if (file_name.size() < 2 || file_name.front() != '.') return false;
    const std::size_t mark = file_name.rfind(kTemporaryMark);
    if (mark == std::string_view::npos || mark < 2) return false;
    const std::string_view name = file_name.substr(1, mark - 1);
    const std::string_view tail = file_name.substr(mark + kTemporaryMark.size());
    // Ours: 16 hex digits. Earlier versions wrote "<process id>-<counter>", and their leftovers are
    // swept away too.
    const bool random_tail =
        tail.size() == kRandomDigits && tail.find_first_not_of("0123456789abcdef") == std::string_view::npos;
    const std::size_t dash = tail.find('-');
    const auto all_digits = [](std::string_view t) {
        return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
    };
    const bool legacy_tail = dash != std::string_view::npos && all_digits(tail.substr(0, dash)) &&
                             all_digits(tail.substr(dash + 1));
    return (random_tail || legacy_tail) && (target.empty() || name == target);
}

bool AtomicFile::RemoveIfStale(const std::filesystem::path& temp) {
    const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return false;
    bool removed = false;
    struct stat held {
    }, named{};
    // A writer holds its lock until the file has its final name, so a lock that is free means the
    // writer is gone (or done: then the name no longer leads to this file, which the stat checks).
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        held.st_nlink > 0 && ::lstat(temp.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
        removed = ::unlink(temp.c_str()) == 0;
    }
    ::close(fd);
    return removed;
}

int AtomicFile::RemoveStaleTemporaries(const std::filesystem::path& target) {
    const std::string target_name = target.filename().string();
    int removed = 0;
    std::error_code ec;
    std::filesystem::directory_iterator it(FolderOf(target), ec);
    for (const std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (IsTemporaryName(name, target_name) && RemoveIfStale(it->path())) ++removed;
    }
    return removed;
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : path_(std::move(other.path_)), temp_(std::move(other.temp_)), fd_(std::exchange(other.fd_, -1)) {}

AtomicFile::~AtomicFile() {
    Abandon();
}

void AtomicFile::Abandon() {
    if (fd_ < 0) return;
    // Unlinked while still locked: a cleaner never meets it half-removed.
    ::unlink(temp_.c_str());
    ::close(std::exchange(fd_, -1));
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

Status AtomicFile::Rewind() {
    if (fd_ < 0) return MakeError(temp_.string() + " is closed");
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) return Fail("cannot rewind", errno);
    return {};
}

Status AtomicFile::Commit() {
    if (fd_ < 0) return MakeError(temp_.string() + " is closed");
    if (::fsync(fd_) != 0) return Fail("cannot flush", errno);
    // Renamed while still locked, so that no cleaner can take it for a leftover before it is in place.
    if (::rename(temp_.c_str(), path_.c_str()) != 0)
        return Fail("cannot replace " + path_.string() + " with", errno);
    // The bytes reached the disk with the fsync above; what close could still report is moot.
    ::close(std::exchange(fd_, -1));
    // The rename itself reaches the disk with the folder's entry.
    const int dir_fd = ::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
