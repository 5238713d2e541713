#pragma once

// What a copy told of its progress, in order, and whether two of its calls ever overlapped.

#include "platform/Platform.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

struct ProgressLog {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> told;
    std::atomic<bool> overlapped{false};

    platform::Progress listener() {
        return [this](std::uint64_t done, std::uint64_t total) {
            if (inside_.fetch_add(1) != 0)
                overlapped = true;
            {
                // Apart from the copy's promise, so that a broken promise shows as a failure
                // rather than as a torn list.
                const std::lock_guard lock(mutex_);
                told.emplace_back(done, total);
            }
            inside_.fetch_sub(1);
        };
    }

    // Whether it went up to size, step by step, never back, and always out of size.
    bool wentTheWholeWay(std::uint64_t size) const {
        std::uint64_t last = 0;
        for (const auto& [done, total] : told) {
            if (total != size || done < last || done > size)
                return false;
            last = done;
        }
        return !told.empty() && last == size && !overlapped;
    }

    // How many calls told a share strictly between none and the whole.
    std::size_t between() const {
        std::size_t count = 0;
        for (const auto& [done, total] : told)
            count += done > 0 && done < total;
        return count;
    }

private:
    std::atomic<int> inside_{0};
    std::mutex mutex_;
};
