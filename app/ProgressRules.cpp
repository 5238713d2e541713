#include "app/ProgressRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int mostSteps = std::numeric_limits<int>::max() / ProgressUnitsPerStep - 1;

} // namespace

int ProgressUnits(int steps) {
    return std::clamp(steps, 0, mostSteps) * ProgressUnitsPerStep;
}

int ProgressUnits(int position, double share) {
    // NaN fails every comparison: it counts as nothing done. The next step shows only once
    // the run has reached it, however little of the work is left.
    const double part = share >= 0 ? std::min(share, 1.0) : 0.0;
    const int units = static_cast<int>(std::floor(part * ProgressUnitsPerStep));
    return ProgressUnits(position) + std::min(units, ProgressUnitsPerStep - 1);
}
