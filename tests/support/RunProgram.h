#pragma once
// Runs a program as a child process and hands back its exit code and what it printed. Arguments go
// straight to argv: a file name is never seen by a shell.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace yw_test {

struct ProgramResult {
    int exit_code;  ///< the program's exit status; 128 + signal when it was killed; -1 when it never ran
    std::string out;
    std::string err;
};

namespace detail {

inline void ClosePipe(std::array<int, 2>& fds) {
    for (int& fd : fds) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

}  // namespace detail

/// Runs a program (`words[0]`, found on PATH when it has no '/') with the other words as its
/// arguments, and waits for it. Both outputs are drained together, so a program that writes megabytes
/// to one of them while the other is still open cannot stall.
inline ProgramResult RunProgram(std::vector<std::string> words) {
    const std::string program = words.empty() ? std::string() : words.front();
    ProgramResult result{-1, {}, {}};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // Close-on-exec, so a process spawned at the same time by another thread does not keep our pipes open.
    std::array<int, 2> out_pipe{-1, -1};
    std::array<int, 2> err_pipe{-1, -1};
    if (pipe2(out_pipe.data(), O_CLOEXEC) != 0 || pipe2(err_pipe.data(), O_CLOEXEC) != 0) {
        result.err = std::string("pipe failed: ") + std::strerror(errno);
        detail::ClosePipe(out_pipe);
        detail::ClosePipe(err_pipe);
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    pid_t pid = -1;
    const int spawn_error = program.find('/') == std::string::npos
                                ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                                : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out_pipe[1]);
    close(err_pipe[1]);
    out_pipe[1] = err_pipe[1] = -1;
    if (spawn_error != 0) {
        result.err = "cannot start " + program + ": " + std::strerror(spawn_error);
        detail::ClosePipe(out_pipe);
        detail::ClosePipe(err_pipe);
        return result;
    }

    std::array<pollfd, 2> fds{pollfd{out_pipe[0], POLLIN, 0}, pollfd{err_pipe[0], POLLIN, 0}};
    std::array<std::string*, 2> sinks{&result.out, &result.err};
    std::array<char, 65536> buffer{};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = read(fds[i].fd, buffer.data(), buffer.size());
            if (n > 0) {
                sinks[i]->append(buffer.data(), static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;  // end of output (or a broken pipe): stop watching it
                --open_count;
            }
        }
    }
    detail::ClosePipe(out_pipe);
    detail::ClosePipe(err_pipe);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            result.err += std::string("waitpid failed: ") + std::strerror(errno);
            return result;
        }
    }
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.exit_code = 128 + WTERMSIG(status);
    }
    return result;
}

}  // namespace yw_test
