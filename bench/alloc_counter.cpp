// Counts heap allocations: replaces every form of the global operator new of the program it is
// linked into, and the C allocation functions (malloc, calloc, realloc and the aligned ones) for the
// whole process, the shared libraries included (PCRE2, ICU, SQLite and Bullet allocate through
// malloc), so that no allocation of a measured frame can slip past the count. The C functions forward
// to glibc's own entry points (__libc_malloc and the rest), which every glibc exports for this use.
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bench/AllocCounter.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace {

std::atomic<long long> allocation_count{0};
std::atomic<long long> live_bytes{0};
std::atomic<long long> peak_bytes{0};

// Bytes are counted as the allocator hands them out (usable size), so live and peak are what the heap
// really holds for the program's own allocations.
void Track(void* p) {
    if (!p) return;
    const long long now =
        live_bytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed) +
        static_cast<long long>(malloc_usable_size(p));
    long long peak = peak_bytes.load(std::memory_order_relaxed);
    while (now > peak && !peak_bytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void Untrack(void* p) {
    if (p) live_bytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
}

// One count per call, whichever entry point (operator new or malloc) it came through.
void* Allocate(std::size_t size) {
    allocation_count.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) size = 1;
    void* p = __libc_malloc(size);
    Track(p);
    return p;
}

void* AllocateAligned(std::size_t size, std::size_t alignment) {
    allocation_count.fetch_add(1, std::memory_order_relaxed);
    void* p = __libc_memalign(alignment, size == 0 ? 1 : size);
    Track(p);
    return p;
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    return AllocateAligned(size, static_cast<std::size_t>(alignment));
}

// Out of line: once a replaced delete is inlined next to a replaced new, GCC sees malloc paired with
// free across the inlining and warns about a mismatch that is none.
[[gnu::noinline]] void Release(void* p) noexcept {
    Untrack(p);
    __libc_free(p);
}

bool IsPowerOfTwo(std::size_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

}  // namespace

// Every replaceable allocation function, so that no allocation of a frame can slip past the count.
void* operator new(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* p = AllocateAligned(size, alignment)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    if (void* p = AllocateAligned(size, alignment)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, alignment);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    Release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    Release(p);
}

// The C allocation functions, for the whole process.
extern "C" {
void* malloc(std::size_t size) noexcept {
    allocation_count.fetch_add(1, std::memory_order_relaxed);
    void* p = __libc_malloc(size);
    Track(p);
    return p;
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    allocation_count.fetch_add(1, std::memory_order_relaxed);
    void* p = __libc_calloc(count, size);
    Track(p);
    return p;
}
void* realloc(void* old, std::size_t size) noexcept {
    if (!old) return malloc(size);
    allocation_count.fetch_add(1, std::memory_order_relaxed);
    const long long old_bytes = static_cast<long long>(malloc_usable_size(old));
    void* p = __libc_realloc(old, size);
    // realloc(p, 0) frees p and answers null; a failed realloc keeps the old block.
    if (p || size == 0) {
        live_bytes.fetch_sub(old_bytes, std::memory_order_relaxed);
        Track(p);
    }
    return p;
}
void free(void* p) noexcept {
    Release(p);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    return AllocateAligned(size, alignment);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return AllocateAligned(size, alignment);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    if (!IsPowerOfTwo(alignment) || alignment % sizeof(void*) != 0) return EINVAL;
    void* p = AllocateAligned(size, alignment);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(std::size_t size) noexcept {
    return AllocateAligned(size, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
}
void* pvalloc(std::size_t size) noexcept {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return AllocateAligned((size + page - 1) / page * page, page);
}
}

long long bench::Allocations() {
    return allocation_count.load(std::memory_order_relaxed);
}

long long bench::LiveBytes() {
    return live_bytes.load(std::memory_order_relaxed);
}
long long bench::PeakBytes() {
    return peak_bytes.load(std::memory_order_relaxed);
}
void bench::ResetPeak() {
    peak_bytes.store(live_bytes.load(std::memory_order_relaxed), std::memory_order_relaxed);
}
bool bench::MallocIsCounted() {
    const long long before = Allocations();
    char* copy = strdup("counted?");
    const bool counted = Allocations() > before;
    std::free(copy);
    return counted;
}
