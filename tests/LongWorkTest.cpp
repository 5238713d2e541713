#include "migration/LongWork.h"
#include "Recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Far longer than any work here should take: a window that stopped answering shows as a
// work that gives up and fails, not as a test that hangs.
constexpr auto patience = 60s;

// A call that blocks until the window has answered a few times: the work is let go only from
// the window's own pumps, so it ends only if the window answers while the call blocks.
TEST(LongWork, TheWindowAnswersWhileTheWorkBlocks) {
    Recorder window;
    std::promise<void> answered;
    int pumps = 0;
    window.onPump = [&] {
        if (++pumps == 3)
            answered.set_value();
    };
    const auto windowThread = std::this_thread::get_id();
    std::thread::id workThread;
    LongWork work(window, 1);

    const bool result = work.run(0, 1, [&](const LongWork::Progress&) {
        workThread = std::this_thread::get_id();
        return answered.get_future().wait_for(patience) == std::future_status::ready;
    });

    EXPECT_TRUE(result) << "the window did not answer while the work was blocked";
    EXPECT_NE(workThread, windowThread);
    EXPECT_FALSE(work.toldProgress());
    // Each pump comes with the bar, which stands at the step while nothing is told.
    EXPECT_GE(std::count(window.calls.begin(), window.calls.end(), "between 1 0.000"), 3);
    EXPECT_TRUE(window.steps().empty()) << window.calls.front();
}

// The bar shows the share of the bytes done on its part of the way to the next step.
TEST(LongWork, TheBarFollowsTheBytesDone) {
    Recorder window;
    std::promise<void> shown;
    bool seen = false;
    window.onCall = [&](const std::string& call) {
        if (call == "between 2 0.750" && !seen) {
            seen = true;
            shown.set_value();
        }
    };
    LongWork work(window, 2);

    EXPECT_TRUE(work.run(0.5, 1, [&](const LongWork::Progress& progress) {
        progress(1 << 30, 2u << 30);
        return shown.get_future().wait_for(patience) == std::future_status::ready;
    }));
    EXPECT_TRUE(work.toldProgress());

    // Work that takes the run no further leaves the bar where it was.
    window.calls.clear();
    EXPECT_FALSE(work.run([&](const LongWork::Progress& progress) {
        progress(1, 4);
        std::this_thread::sleep_for(LongWork::pumpEvery * 3);
        return false;
    }));
    EXPECT_GE(std::count(window.calls.begin(), window.calls.end(), "between 2 0.750"), 1)
        << "the window did not answer while the work went on";
    for (const auto& call : window.calls)
        EXPECT_TRUE(call == "between 2 0.750" || call == "pump") << call;
}

TEST(LongWork, AnErrorInTheWorkPassesOnToTheRun) {
    Recorder window;
    LongWork work(window, 1);
    EXPECT_THROW(work.run([](const LongWork::Progress&) -> bool {
        throw std::runtime_error("no memory for the copy");
    }),
                 std::runtime_error);
}

} // namespace
