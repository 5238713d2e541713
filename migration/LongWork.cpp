#include "migration/LongWork.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace {

// What the work tells the window's thread.
struct Told {
    std::mutex lock;
    std::condition_variable ended;
    bool finished = false;
    bool any = false;
    std::uint64_t done = 0, total = 0;
};

double shareOf(std::uint64_t done, std::uint64_t total) {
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
    Told told;
    bool result = false;
    std::exception_ptr error;
    {
        worker_ = std::jthread([&] {
            try {
                result = work([&told](std::uint64_t done, std::uint64_t total) {
                    const std::lock_guard guard(told.lock);
                    told.any = true;
                    told.done = done;
                    told.total = total;
                });
            } catch (...) {
                error = std::current_exception();
            }
            const std::lock_guard guard(told.lock);
            told.finished = true;
            told.ended.notify_all();
        });
        const Joined joined{worker_};
        for (;;) {
            std::unique_lock guard(told.lock);
            if (told.ended.wait_for(guard, pumpEvery, [&] { return told.finished; }))
                break;
            if (told.any)
                shown_ = from + (to - from) * shareOf(told.done, told.total);
            guard.unlock();
            answer();
        }
    }
    told_ = told.any;
    if (error)
        std::rethrow_exception(error);
    return result;
}

void LongWork::pause(std::chrono::milliseconds length) {
    const auto until = std::chrono::steady_clock::now() + length;
    for (auto now = std::chrono::steady_clock::now(); now < until && !stopped();
         now = std::chrono::steady_clock::now()) {
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pumpEvery, until - now));
        answer();
    }
}

void LongWork::stop() {
    stop_.request_stop();
    if (worker_.joinable())
        worker_.join();
}

void LongWork::answer() {
    window_.SetProgressBetween(position_, shown_);
    window_.ProcessMessages();
}
