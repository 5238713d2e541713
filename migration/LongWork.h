#pragma once

#include "migration/WindowServices.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <thread>

// The database's move, where it has to copy, and its copy take minutes for a large database on
// a slow disk, and a failing disk, a network drive or a stalled USB disk can hold one system
// call for seconds; Windows offers to end a window that has not answered for five seconds. So
// such work runs on a thread of its own, and the window's thread, which makes no file call
// meanwhile, only pumps, at least every pumpEvery, and moves the bar with the bytes that the
// work tells done.
class LongWork {
public:
    static constexpr std::chrono::milliseconds pumpEvery{25};

    // Told how far the work has come: bytes done of bytes in all. Called on the work's thread,
    // or on one that the work starts, never two calls at once.
    using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;
    using Work = std::function<bool(const Progress& progress)>;

    // Work between the run's step position and the next.
    LongWork(WindowServices& window, int position) : window_(window), position_(position) {}
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

    // Runs work beside the window and hands back its result. Meanwhile the bar takes the share
    // of the bytes done on the way from "from" to "to" of the step (0 to 1). An error that
    // escapes work passes on, here. Once stopped, no work runs: the result is false.
    bool run(double from, double to, const Work& work);
    // For work that takes the run no further: the window answers and the bar stays.
    bool run(const Work& work) { return run(shown_, shown_, work); }
    // Whether the last work told any progress: a move told some only where it had to copy.
    bool toldProgress() const { return toldProgress_; }

    // Lets time pass, the window answering and the bar standing; not once stopped.
    void pause(std::chrono::milliseconds length);

    // What the work is to look at: it stops, leaving nothing half done, once stop is asked.
    std::stop_token stopToken() const { return stop_.get_token(); }
    // Asks the work under way to stop, and returns once it has; no work runs after it. For the
    // window's thread, from inside a pump of run or pause, or between them.
    void stop();
    bool stopped() const { return stop_.stop_requested(); }

private:
    void answer();

    WindowServices& window_;
    const int position_;
    double shown_ = 0;
    bool toldProgress_ = false;
    std::stop_source stop_;
    std::jthread worker_;
};
