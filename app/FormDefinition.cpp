/*
 * Holds the one form's definition as static data and turns any definition into pixel rectangles.
 * The client area is the union of the controls' bounds; top-aligned controls stack from its top
 * edge, bottom-aligned ones from its bottom edge, and unaligned ones keep their own place, scaled.
 * The tab order comes from the same definition, by index.
 */
#include "app/FormDefinition.h"

#include <algorithm>

namespace {

// Controls point at these fonts, so they live in static storage beside form1.
constexpr TFontDefinition arial21{u"Arial", 21, false, true};
constexpr TFontDefinition arial21Bold{u"Arial", 21, true, true};

const TFormDefinition form1{
    u"Atualizador para versão 9.3.13.x",
    {u"Tahoma", 11, false, false},
    {{
        {u"progresso",
         TControlKind::ProgressBar,
         {0, 111, 668, 169},
         TAlign::alBottom,
         nullptr,
         0,
         false,
         u"",
         false},
        {u"lbStatus",
         TControlKind::Label,
         {0, 87, 668, 111},
         TAlign::alBottom,
         &arial21,
         -1,
         false,
         u"",
         true},
        {u"sButton1",
         TControlKind::PushButton,
         {236, 19, 433, 68},
         TAlign::alNone,
         &arial21Bold,
         1,
         true,
         u"Iniciar",
         false},
        {u"sPanel1",
         TControlKind::Panel,
         {0, 0, 668, 1},
         TAlign::alTop,
         nullptr,
         2,
         false,
         u"",
         false},
    }},
};

} // namespace

const TFormDefinition& Form1Definition() {
    return form1;
}

TFormLayout LayOutForm(const TFormDefinition& form, unsigned dpi,
                       const std::function<int(std::size_t control)>& lineHeight) {
    const auto& controls = form.Controls;
    // controls.front() needs a non-empty array, which the fixed size of four gives; for form1 the
    // union is {0, 0, 668, 169}, so dx and dy are 0.
    TRect bounds = controls.front().Bounds;
    for (const auto& control : controls) {
        bounds.Left = std::min(bounds.Left, control.Bounds.Left);
        bounds.Top = std::min(bounds.Top, control.Bounds.Top);
        bounds.Right = std::max(bounds.Right, control.Bounds.Right);
        bounds.Bottom = std::max(bounds.Bottom, control.Bounds.Bottom);
    }
    // Taken on the layout at 96 dpi: scaling keeps every edge in its order, so the
    // rectangle at dpi is this one scaled.
    const int dx = -bounds.Left, dy = -bounds.Top;
    TFormLayout layout;
    layout.ClientWidth = Scaled(bounds.Width(), dpi);
    layout.ClientHeight = Scaled(bounds.Height(), dpi);
    // Indexed like the definition, so a front end can place each widget by the same index.
    layout.Controls.resize(controls.size());

    const auto heightOf = [&](std::size_t i) {
        return controls[i].AutoSize ? lineHeight(i) : Scaled(controls[i].Bounds.Height(), dpi);
    };
    int top = 0;
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i].Align == TAlign::alTop) {
            const int height = heightOf(i);
            layout.Controls[i] = {0, top, layout.ClientWidth, top + height};
            top += height;
        }
    std::vector<std::size_t> bottomUp;
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i].Align == TAlign::alBottom)
            bottomUp.push_back(i);
    // Highest Top first: progresso (Top 111) takes the bottom edge, then lbStatus (Top 87), one
    // line high, sits just above it; stable_sort keeps declaration order for equal tops.
    std::stable_sort(bottomUp.begin(), bottomUp.end(), [&](std::size_t a, std::size_t b) {
        return controls[a].Bounds.Top > controls[b].Bounds.Top;
    });
    int bottom = layout.ClientHeight;
    for (const std::size_t i : bottomUp) {
        const int height = heightOf(i);
        layout.Controls[i] = {0, bottom - height, layout.ClientWidth, bottom};
        bottom -= height;
    }
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i].Align == TAlign::alNone) {
            // Unaligned controls move by the same offset as the client area, then each edge is
            // scaled on its own.
            const TRect r = controls[i].Bounds.Offset(dx, dy);
            layout.Controls[i] = {Scaled(r.Left, dpi), Scaled(r.Top, dpi), Scaled(r.Right, dpi),
                                  Scaled(r.Bottom, dpi)};
        }
    return layout;
}

std::vector<std::size_t> TabOrderOf(const TFormDefinition& form) {
    // InTabOrder gets the count and each control's TabOrder by index.
    return InTabOrder(form.Controls.size(),
                      [&](std::size_t i) { return form.Controls[i].TabOrder; });
}
