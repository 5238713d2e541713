#pragma once

// The main window as it must be, whatever draws it: written once, here, from the window's
// description, and not taken from the program's own definition, so that a slip there is
// caught. Places are at 96 dpi; right and bottom lie just outside.

#include "ExpectedTexts.h"
#include "controls/TControlLayout.h"

#include <cstddef>
#include <string_view>

namespace form1 {

inline constexpr int clientWidth = 668;
inline constexpr int clientHeight = 169;

struct Font {
    std::u16string_view face;
    // The character height: the em height without the internal leading.
    int height;
    bool bold;
    bool ansiCharset;
};

inline constexpr Font windowFont{u"Tahoma", 11, false, false};

struct Control {
    const char* name;
    // The class of the description, and what kind of control it is.
    const char* className;
    const char* kind;
    TRect place;
    TAlign align;
    Font font;
    // Place in the tab order, -1 for none; whether Tab stops there.
    int tabOrder;
    bool tabStop;
    std::u16string_view caption;
    // One line of its font high: the place's height is that of a line of 24 pixels.
    bool heightFollowsFont;
};

// In the order of declaration.
inline constexpr Control controls[] = {
    {"progresso",
     "TsProgressBar",
     "progress bar",
     {0, 111, 668, 169},
     TAlign::alBottom,
     windowFont,
     0,
     false,
     u"",
     false},
    {"lbStatus",
     "TsLabel",
     "label",
     {0, 87, 668, 111},
     TAlign::alBottom,
     {u"Arial", 21, false, true},
     -1,
     false,
     u"",
     true},
    {"sButton1",
     "TsButton",
     "push button",
     {236, 19, 433, 68},
     TAlign::alNone,
     {u"Arial", 21, true, true},
     1,
     true,
     u"Iniciar",
     false},
    {"sPanel1",
     "TsPanel",
     "panel",
     {0, 0, 668, 1},
     TAlign::alTop,
     windowFont,
     2,
     false,
     u"",
     false},
};

// Where control i stands at dpi, the status line's font being lineHeight high there: the bar
// along the bottom edge, the status line directly above it, the panel along the top edge,
// the three as wide as the window; the button at its place.
inline TRect placeAt(std::size_t i, unsigned dpi, int lineHeight) {
    const auto s = [dpi](int length) { return Scaled(length, dpi); };
    const int width = s(clientWidth), height = s(clientHeight);
    const int barTop = height - s(controls[0].place.Height());
    switch (i) {
    case 0:
        return {0, barTop, width, height};
    case 1:
        return {0, barTop - lineHeight, width, barTop};
    case 2:
        return {s(controls[2].place.Left), s(controls[2].place.Top), s(controls[2].place.Right),
                s(controls[2].place.Bottom)};
    default:
        return {0, 0, width, s(controls[3].place.Height())};
    }
}

// The run's steps: the bar's range is as many steps, however finely the window divides it.
inline constexpr int progressSteps = 8;

// The step of the run a bar of the range given shows, or -1 while it stands between two
// steps.
inline int stepShown(int position, int maximum) {
    const long long scaled = static_cast<long long>(position) * progressSteps;
    return maximum > 0 && scaled % maximum == 0 ? static_cast<int>(scaled / maximum) : -1;
}

} // namespace form1
