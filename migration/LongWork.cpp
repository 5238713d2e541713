/*
 * run starts the work on worker_ and waits on a mailbox that the work's progress calls fill.
 * Between waits it moves the bar and pumps, until the worker marks itself finished. The worker is
 * always joined before run returns, and its error is rethrown there. stop requests stop through
 * stop_ and joins the worker, and it comes in from inside a pump.
 */
#include "migration/LongWork.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace {

// What the work leaves for the window's thread: how far it has come, and that it has ended.
struct Mailbox {
    std::mutex lock;
    std::condition_variable ended;
    bool finished = false;
    // Tells whether any progress was told; work that tells none leaves the bar where it stood.
    bool any = false;
    std::uint64_t done = 0, total = 0;
};

double shareOf(std::uint64_t done, std::uint64_t total) {
    // A total of 0 counts as all done, and a done above total is held at 1. For example, 3 of 4
    // gives 0.75, so a step from 0 to 0.5 shows 0.375.
    return total == 0 ? 1.0 : std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
}

// Joins a worker on every way out, before what it uses goes: the work is never left to run on
// after the run.
struct Joined {
    std::jthread& worker;
    ~Joined() {
        if (worker.joinable())
            worker.join();
    }
};

} // namespace

bool LongWork::run(double from, double to, const Work& work) {
    if (stopped())
        return false;
    Mailbox mailbox;
    bool result = false;
    std::exception_ptr error;
    {
        // The worker captures run's locals by reference; the Joined guard below keeps them alive
        // until the thread ends, on every way out of the block.
        worker_ = std::jthread([&] {
            try {
                result = work([&mailbox](std::uint64_t done, std::uint64_t total) {
                    const std::lock_guard guard(mailbox.lock);
                    mailbox.any = true;
                    mailbox.done = done;
                    mailbox.total = total;
                });
            } catch (...) {
                // Kept for the calling thread, which rethrows it after the join.
                error = std::current_exception();
            }
            // finished is set and notified under the lock, so the loop below cannot miss it
            // between its check and its wait.
            const std::lock_guard guard(mailbox.lock);
            mailbox.finished = true;
            mailbox.ended.notify_all();
        });
        const Joined joined{worker_};
        for (;;) {
            std::unique_lock guard(mailbox.lock);
            // Waits at most pumpEvery; true means the worker has finished, and the loop ends
            // without showing that last progress.
            if (mailbox.ended.wait_for(guard, pumpEvery, [&] { return mailbox.finished; }))
                break;
            if (mailbox.any)
                shown_ = from + (to - from) * shareOf(mailbox.done, mailbox.total);
            // Unlocked before pumping, so the worker's progress calls never wait on the window's
            // messages, and a stop from inside the pump can join a worker that still needs the
            // lock to finish.
            guard.unlock();
            answer();
        }
    }
    // Read after the join, once the worker writes no more.
    toldProgress_ = mailbox.any;
    if (error)
        std::rethrow_exception(error);
    return result;
}

void LongWork::pause(std::chrono::milliseconds length) {
    const auto until = std::chrono::steady_clock::now() + length;
    // Each round sleeps at most pumpEvery, less for the last stretch, then pumps; a stop asked
    // from a pump ends the wait early.
    for (auto now = std::chrono::steady_clock::now(); now < until && !stopped();
         now = std::chrono::steady_clock::now()) {
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pumpEvery, until - now));
        answer();
    }
}

void LongWork::stop() {
    stop_.request_stop();
    // After this join, the Joined guard in run finds the thread not joinable and skips its own
    // join.
    if (worker_.joinable())
        worker_.join();
}

void LongWork::answer() {
    // Sets the bar to shown_ within step position_, then lets the window handle its queued
    // messages.
    window_.SetProgressBetween(position_, shown_);
    window_.ProcessMessages();
}
