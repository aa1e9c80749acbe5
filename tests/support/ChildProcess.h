#pragma once
// Runs a piece of a test in a child process held to an address-space limit, so that input that makes
// code ask for more memory than its bytes justify fails the test instead of taking the machine.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace yw_test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

/// The exit code of a child whose body threw (out of memory, most likely).
inline constexpr int kChildThrew = 3;

/// Runs `body` in a child process limited to `address_bytes` of address space (not under the address
/// sanitizer, which reserves far more for itself and watches allocations instead). The child's exit
/// code: what `body` returned, kChildThrew when it threw; -1 when the child did not exit (a signal).
inline int RunInChild(const std::function<int()>& body, rlim_t address_bytes = rlim_t{1} << 30) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        int code = kChildThrew;
        try {
            if (!kAddressSanitizer) {
                const rlimit limit{address_bytes, address_bytes};
                setrlimit(RLIMIT_AS, &limit);
            }
            code = body();
        } catch (...) {
        }
        _exit(code);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace yw_test
