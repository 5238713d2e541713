/*
 * Starts a program with fork and exec, sets up its descriptors in the child, and follows it from
 * the parent through a pidfd. waitForExit polls that pidfd and then reaps the child with wait4,
 * which records its status, resource usage and end time; kill and the destructor reap the same
 * way. Once reaped, pid_ is -1, so later waits return the stored status and later kills do
 * nothing. environmentWith builds the env list a Start takes.
 */
#include "ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ChildProcess::ChildProcess(const Start& start) : started_(std::chrono::steady_clock::now()) {
    // The pointers point into start's strings, which outlive the exec; each list ends with the
    // null pointer exec needs.
    std::vector<char*> args, envp;
    for (const auto& a : start.argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : start.env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        // Exit code 126 tells a folder that could not be entered apart from a program that could
        // not be started (127).
        if (::chdir(start.folder.c_str()) != 0)
            ::_exit(126);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        if (!start.output.empty()) {
            const int out = ::open(start.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, STDOUT_FILENO);
            if (start.outputTakesErrors)
                ::dup2(out, STDERR_FILENO);
        }
        // Only descriptors below 256 are closed; keepFd then loses close-on-exec so it stays open
        // in the program.
        for (int fd = 3; fd < 256; ++fd)
            if (fd != start.keepFd)
                ::close(fd);
        if (start.keepFd >= 0)
            ::fcntl(start.keepFd, F_SETFD, 0);
        if (start.env.empty())
            ::execvp(args[0], args.data());
        else
            ::execvpe(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    if (pid_ > 0)
        pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
}

ChildProcess::~ChildProcess() {
    kill(SIGKILL);
    if (pidFd_ >= 0)
        ::close(pidFd_);
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds patience) {
    if (pid_ > 0) {
        if (pidFd_ >= 0) {
            pollfd ended{pidFd_, POLLIN, 0};
            int ready;
            // A negative patience, as waitForExit() passes, makes poll wait without limit; after a
            // signal the wait restarts with the full patience.
            do
                ready = ::poll(&ended, 1, static_cast<int>(patience.count()));
            while (ready < 0 && errno == EINTR);
            if (ready != 1)
                return std::nullopt;
        }
        reap();
    }
    if (WIFEXITED(status_))
        return WEXITSTATUS(status_);
    return std::nullopt;
}

std::optional<int> ChildProcess::waitForExit() {
    return waitForExit(std::chrono::milliseconds(-1));
}

void ChildProcess::kill(int signal) {
    if (pid_ <= 0)
        return;
    ::kill(pid_, signal);
    reap();
}

void ChildProcess::reap() {
    // Blocks until the child has ended, which is why kill can reap right after signalling; usage_
    // gets the peak memory peakMiB reads.
    while (::wait4(pid_, &status_, 0, &usage_) < 0 && errno == EINTR) {
    }
    ended_ = std::chrono::steady_clock::now();
    pid_ = -1;
}

std::vector<std::string> environmentWith(const std::vector<std::string>& set,
                                         const std::vector<std::string>& unset) {
    // The text before the first '=', or the whole entry when it has none.
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> names = unset;
    for (const auto& entry : set)
        names.push_back(nameOf(entry));
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::find(names.begin(), names.end(), nameOf(*e)) == names.end())
            env.push_back(*e);
    env.insert(env.end(), set.begin(), set.end());
    return env;
}
