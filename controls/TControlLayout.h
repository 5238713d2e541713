#pragma once

// What every control has in a window's layout, whatever the toolkit: its rectangle, the
// edge it may be aligned along, its place in the tab order, and lengths given at 96 dpi and
// scaled to the screen's.

#include <algorithm>
#include <cstddef>
#include <vector>

// A rectangle in pixels; right and bottom lie just outside it.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    TRect Offset(int dx, int dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
    TRect Inflate(int d) const { return {Left - d, Top - d, Right + d, Bottom + d}; }
    bool operator==(const TRect&) const = default;
};

// A control aligned along an edge of its window spans the window's width there; those
// along the same edge stack.
enum class TAlign { alNone, alTop, alBottom };

// The indices, below count, of the controls that have a place in the tab order (tabOrder(i)
// is not negative), in that order; controls of the same place keep their order.
template <class TabOrder>
std::vector<std::size_t> InTabOrder(std::size_t count, TabOrder tabOrder) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < count; ++i)
        if (tabOrder(i) >= 0)
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return tabOrder(a) < tabOrder(b); });
    return order;
}

// A length at 96 dpi, at dpi: rounded to the nearest pixel, halves away from zero, as the
// platform's own scaling does.
inline int Scaled(int value, unsigned dpi) {
    const long long product = static_cast<long long>(value) * dpi;
    return static_cast<int>((product + (product < 0 ? -48 : 48)) / 96);
}
