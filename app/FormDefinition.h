#pragma once

// The main window as every front end builds it: its caption and font, its controls in the
// order of declaration with their kinds, places at 96 dpi, alignments, fonts, captions and
// tab order, and the rules by which it lays itself out at any density.

#include "controls/TControlLayout.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

enum class TControlKind { ProgressBar, Label, PushButton, Panel };

// A font by face and character height (the em height without the internal leading) in
// pixels at 96 dpi.
struct TFontDefinition {
    std::u16string_view Name;
    int Height = 0;
    bool Bold = false;
    // The Western (ANSI) character set, rather than the default one.
    bool AnsiCharset = false;
};

struct TControlDefinition {
    std::u16string_view Name;
    TControlKind Kind;
    TRect Bounds;
    TAlign Align = TAlign::alNone;
    // The control's own font; none: the window's.
    const TFontDefinition* Font = nullptr;
    // Place in the tab order (none: -1), and whether Tab stops there.
    int TabOrder = -1;
    bool TabStop = false;
    std::u16string_view Caption;
    // One line of its font high, whatever its bounds say.
    bool AutoSize = false;
};

struct TFormDefinition {
    std::u16string_view Caption;
    TFontDefinition Font;
    std::array<TControlDefinition, 4> Controls;

    const TFontDefinition& FontOf(const TControlDefinition& control) const {
        return control.Font ? *control.Font : Font;
    }
};

// TForm1, of the unit UPrincipal. Its controls, in this order: progresso, lbStatus,
// sButton1, sPanel1.
const TFormDefinition& Form1Definition();

// A form laid out: its client area and each control's place in it.
struct TFormLayout {
    int ClientWidth = 0, ClientHeight = 0;
    std::vector<TRect> Controls;
};

// The form at dpi. The client area is the smallest rectangle from its corner that holds
// every control at its bounds (auto-size); controls that lie further in move together so
// that it starts at the corner. Controls along the top stack down from it in the order of
// declaration, those along the bottom up from it, the lowest in the layout first; both
// span the client width. lineHeight gives one line of a control's font at dpi, the height
// of an auto-sized control.
TFormLayout LayOutForm(const TFormDefinition& form, unsigned dpi,
                       const std::function<int(std::size_t control)>& lineHeight);

// The indices of the controls that have a place in the tab order, in that order.
std::vector<std::size_t> TabOrderOf(const TFormDefinition& form);
