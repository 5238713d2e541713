#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

// A program started in a child process, its input from /dev/null and none of the caller's
// descriptors open in it but keepFd; killed if the caller leaves it running. It knows how
// long it lived and how much memory it took at most.
class ChildProcess {
public:
    struct Start {
        // argv[0] is looked up in PATH.
        std::vector<std::string> argv;
        // Empty: the caller's own environment.
        std::vector<std::string> env = {};
        std::filesystem::path folder = ".";
        int keepFd = -1;
        // A file for the program's standard output, and for its errors too unless told
        // otherwise; empty: the caller's own.
        std::filesystem::path output = {};
        bool outputTakesErrors = true;
    };

    explicit ChildProcess(const Start& start);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const { return pid_; }
    // Readable once the program has ended, for poll(2).
    int endedFd() const { return pidFd_; }

    // The exit code, or nothing when the program has not ended within patience or ended by
    // a signal.
    std::optional<int> waitForExit(std::chrono::milliseconds patience);
    // The same, waiting as long as it takes.
    std::optional<int> waitForExit();
    void kill(int signal);

    // From the start to the end, once the program has ended.
    std::chrono::steady_clock::duration lifetime() const { return ended_ - started_; }
    double peakMiB() const { return usage_.ru_maxrss / 1024.0; }

private:
    void reap();

    std::chrono::steady_clock::time_point started_, ended_;
    pid_t pid_ = -1;
    int pidFd_ = -1;
    int status_ = 0;
    rusage usage_{};
};

// This process's environment with the variables given ("NAME=value") in place of its own,
// and without those named in unset.
std::vector<std::string> environmentWith(const std::vector<std::string>& set,
                                         const std::vector<std::string>& unset = {});
