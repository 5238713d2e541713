// The rules of the window and its controls that both front ends share: the same tables run
// on the Linux build and, under Wine, on the Windows one.
#include "Form1Facts.h"
#include "Text.h"
#include "app/ApplicationRules.h"
#include "app/FormDefinition.h"
#include "app/ProgressRules.h"
#include "controls/TsButtonState.h"
#include "controls/TsCommonData.h"
#include "controls/TsSkinManager.h"
#include "controls/TsVersion.h"
#include "migration/IniFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ---- The application's texts ----

TEST(ApplicationTitle, FileNameBeforeItsFirstFullStopWithOnlyTheFirstCharacterKept) {
    // Each row gives a full executable path, the characters that separate folders, and the
    // expected title. In the Base.Tool.exe row, the part after the last separator is
    // Base.Tool.exe, which is cut at its first full stop to Base. The aTUALIZA row shows that the
    // first character keeps its own case while the rest are lowered. The /opt/suite.d row shows
    // that a full stop in a folder name does not count.
    struct Case {
        std::u16string_view exeName, delimiters, title;
    };
    const Case cases[] = {
        {u"C:\\Sistema\\MIGRADOR.EXE", u"\\:", u"Migrador"},
        {u"C:\\Sistema\\Base.Tool.exe", u"\\:", u"Base"},
        {u"C:migrador.exe", u"\\:", u"migrador"},
        {u"C:\\Sistema.v2\\ATUALIZAÇÃO.exe", u"\\:", u"Atualização"},
        {u"C:\\Sistema\\aTUALIZA", u"\\:", u"atualiza"},
        {u"C:\\Sistema\\ÁRVORE ÑÇÕ ŁĄ ΩΣ ЖЁ.exe", u"\\:", u"Árvore ñçõ łą ωσ жё"},
        {u"C:\\Sistema\\.exe", u"\\:", u""},
        {u"\\\\servidor\\share\\Tool.exe", u"\\:", u"Tool"},
        {u"/opt/suite.d/MIGRADOR", u"/", u"Migrador"},
        {u"/opt/suite/migrador.bin", u"/", u"migrador"},
        // A backslash names no folder on POSIX.
        {u"/opt/dir\\SUB\\Tool.x", u"/", u"dir\\sub\\tool"},
        {u"", u"/", u""},
    };
    // SCOPED_TRACE names the failing path in UTF-8, because gtest cannot print the UTF-16 view
    // itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.exeName));
        EXPECT_EQ(ApplicationTitle(c.exeName, c.delimiters), c.title);
    }
}

// Going by the table, a full stop is added only when the last character's code is greater than
// that of '.'. So '/', digits and letters get one. '.', '-', ',', '!' and a space do not, and an
// empty message stays empty.
TEST(ErrorBoxText, FullStopWhenTheLastCharacterLiesAboveIt) {
    struct Case {
        std::u16string_view message, shown;
    };
    const Case cases[] = {
        {u"Unable to write to C:\\Sistema\\Talbrix/Quorvane.ini",
         u"Unable to write to C:\\Sistema\\Talbrix/Quorvane.ini."},
        {u"Falhou", u"Falhou."},
        {u"Feito.", u"Feito."},
        {u"Atenção!", u"Atenção!"},
        {u"Erro 42", u"Erro 42."},
        {u"fim/", u"fim/."},
        {u"fim-", u"fim-"},
        {u"fim ", u"fim "},
        {u"fim,", u"fim,"},
        {u"Ação", u"Ação."},
        {u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.message));
        EXPECT_EQ(ErrorBoxText(c.message), c.shown);
    }
}

// A carriage return followed by a line feed counts as a single break, and a lone carriage return
// counts as a break too. For example, um\r\r\ndois\r holds three breaks, giving um, an empty line,
// dois, and a trailing break.
TEST(MessageBoxText, EachCarriageReturnBeginsALine) {
    struct Case {
        std::u16string_view text, withLf, withCrLf;
    };
    const Case cases[] = {
        {u"ATENÇÃO! \r\rNão foi possivel\r\r Feche", u"ATENÇÃO! \n\nNão foi possivel\n\n Feche",
         u"ATENÇÃO! \r\n\r\nNão foi possivel\r\n\r\n Feche"},
        {u"um\r\ndois", u"um\ndois", u"um\r\ndois"},
        {u"um\r\r\ndois\r", u"um\n\ndois\n", u"um\r\n\r\ndois\r\n"},
        {u"\r", u"\n", u"\r\n"},
        {u"sem quebra", u"sem quebra", u"sem quebra"},
        {u"", u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.text));
        // The same input is checked with both separators, so the row of expected texts must line
        // up break for break.
        EXPECT_EQ(MessageBoxText(c.text, u"\n"), c.withLf);
        EXPECT_EQ(MessageBoxText(c.text, u"\r\n"), c.withCrLf);
    }
}

// CaughtErrorMessage takes no argument and is called inside catch (...), so it has to read the
// exception currently being handled. Calling it outside a handler is not covered here.
TEST(CaughtErrorMessage, OursAndTheStandardOnes) {
    const auto messageOf = [](const std::function<void()>& raise) {
        try {
            raise();
        } catch (...) {
            return CaughtErrorMessage();
        }
        // This is returned when raise comes back normally, so a lambda that fails to throw shows
        // up as a wrong message instead of passing.
        return std::u16string(u"nothing raised");
    };
    EXPECT_EQ(messageOf([] { throw EIniFileException(u"Unable to write to C:\\Á/b.ini"); }),
              u"Unable to write to C:\\Á/b.ini");
    // The narrow what() text, which holds a non-ASCII character, must come back as the same
    // characters in UTF-16.
    EXPECT_EQ(messageOf([] { throw std::runtime_error("Falha de memória"); }), u"Falha de memória");
    // A thrown value that is neither the library's exception nor a std::exception yields the text
    // ?.
    EXPECT_EQ(messageOf([] { throw 42; }), u"?");
}

// Only an argument equal to /vexlonver, ignoring ASCII case, counts. A missing slash, a leading
// dash, a trailing space, a shorter or longer word, or an accented é does not.
TEST(VersionSwitch, FoundInAnyCaseAmongOtherArguments) {
    struct Case {
        std::vector<std::u16string> arguments;
        bool given;
    };
    const Case cases[] = {
        {{}, false},
        {{u"/vexlonver"}, true},
        {{u"/VEXLONVER"}, true},
        {{u"/VexLonVer"}, true},
        {{u"-x", u"arquivo.ini", u"/vExLoNvEr"}, true},
        {{u"/vexlonver", u"/VEXLONVER"}, true},
        {{u"vexlonver"}, false},
        {{u"/vexlonver "}, false},
        {{u"-vexlonver", u"/vexlon", u"/vexlonverx", u"/véxlonver"}, false},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.arguments)
            shown += utf8(a) + " ";
        SCOPED_TRACE(shown);
        EXPECT_EQ(HasVersionSwitch(c.arguments), c.given);
    }
    // The library's version text must end in its version, and the last six characters are
    // compared.
    const std::u16string text = LibraryVersionText();
    EXPECT_EQ(text.substr(text.size() - 6), u" v9.10");
}

// ---- The skinned test ----

struct SkinnedCase {
    // The name of the row, shown in the trace.
    const char* name;
    bool ownManager; // else the manager is DefaultManager
    // When set, BeginDestroy is called on the manager just before Skinned is asked.
    bool managerDestroying;
    bool sectionListed;  // the control's section is among the manager's sections
    bool sectionsShrunk; // the manager lost sections after the index was taken
    // When set, BeginOwnerDestroy is called on the control data just before Skinned is asked.
    bool ownerDestroying;
    // The argument passed to Skinned, asking it to also require the manager to be Active.
    bool checkActive;
    // The manager's Active flag, which matters only in rows where checkActive is set.
    bool active;
    // The expected answer of Skinned for this row.
    bool skinned;
};

// Each failing row breaks exactly one condition: the manager alive, the section listed, the index
// within the sections, the owner alive, and, when asked, the manager active.
TEST(Skinned, AllFiveConditionsMustHold) {
    const SkinnedCase cases[] = {
        {"own manager", true, false, true, false, false, false, false, true},
        {"default manager", false, false, true, false, false, false, false, true},
        {"active checked and active", true, false, true, false, false, true, true, true},
        {"manager being destroyed", true, true, true, false, false, false, false, false},
        {"section unknown to the manager", true, false, false, false, false, false, false, false},
        {"index beyond the sections", false, false, true, true, false, false, false, false},
        {"owner being destroyed", true, false, true, false, true, false, false, false},
        {"active checked, not active", false, false, true, false, false, true, false, false},
    };
    // The control is only an address passed as the owner; its value is never read.
    const int control = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TsSkinManager manager;
        // BUTTON sits at index 2 here, so shrinking the list to one section later leaves that
        // index out of range.
        manager.SkinSections = {u"FORM", u"PANEL", u"BUTTON"};
        manager.Active = c.active;
        // Registering this manager as default lets the control data, which gets no manager of its
        // own in these rows, find it through DefaultManager.
        if (!c.ownManager)
            manager.SetDefault(true);
        TsCtrlSkinData data(&control, u"BUTTON");
        data.SetSkinSection(c.sectionListed ? u"BUTTON" : u"CHECKBOX");
        if (c.ownManager)
            data.SetSkinManager(&manager);
        // The list shrinks after the section was set, so the index already taken points past the
        // end.
        if (c.sectionsShrunk)
            manager.SkinSections = {u"FORM"};
        if (c.managerDestroying)
            manager.BeginDestroy();
        if (c.ownerDestroying)
            data.BeginOwnerDestroy();
        EXPECT_EQ(data.Skinned(c.checkActive), c.skinned);
    }
    // Each iteration's manager is destroyed at the end of its scope, and destroying a default
    // manager has to clear DefaultManager. Otherwise later tests, which assume no default, would
    // see a dangling one.
    EXPECT_EQ(DefaultManager, nullptr);
}

TEST(Skinned, WithoutAManagerNothingIsSkinnedAndTheSectionDefaults) {
    // ASSERT is used because every check below assumes that no earlier test left a default manager
    // behind.
    ASSERT_EQ(DefaultManager, nullptr);
    const int control = 0;
    TsCommonData data(&control, u"GAUGE");
    EXPECT_FALSE(data.Skinned(false));
    EXPECT_FALSE(data.Skinned(true));
    EXPECT_EQ(data.SkinIndex(), -1);
    EXPECT_FALSE(data.FMouseAbove);
    EXPECT_EQ(data.SkinSection(), u"GAUGE");
    data.SetSkinSection(u"SPEEDBUTTON");
    EXPECT_EQ(data.SkinSection(), u"SPEEDBUTTON");
    EXPECT_FALSE(data.Skinned(false)) << "another section changes nothing without a manager";
    // An empty section restores the kind name that was given to the constructor.
    data.SetSkinSection(u"");
    EXPECT_EQ(data.SkinSection(), u"GAUGE");
    EXPECT_FALSE(LabelSkinned(nullptr));
}

TEST(Skinned, ManagerRegistersAsDefaultAndWithdrawsWhenDestroyed) {
    const int control = 0;
    TsCtrlSkinData data(&control, u"BUTTON");
    TsManagerRef labelManager;
    {
        // The manager is kept in a unique_ptr so it can be destroyed inside the block while the
        // control data and label reference live on.
        auto manager = std::make_unique<TsSkinManager>();
        manager->SkinSections = {u"BUTTON"};
        manager->Active = true;
        EXPECT_EQ(DefaultManager, nullptr);
        manager->SetDefault(true);
        EXPECT_EQ(DefaultManager, manager.get());
        EXPECT_TRUE(manager->IsDefault());
        data.SetSkinManager(manager.get());
        labelManager.reset(manager.get());
        EXPECT_TRUE(data.Skinned(true));
        EXPECT_TRUE(LabelSkinned(labelManager.get()));
        // Destroying the manager must null DefaultManager, the control's SkinManager and the
        // TsManagerRef, as checked below.
        manager.reset();
    }
    EXPECT_EQ(DefaultManager, nullptr);
    // The controls' own references go with the manager; nothing dangles.
    EXPECT_EQ(data.SkinManager(), nullptr);
    EXPECT_EQ(labelManager.get(), nullptr);
    EXPECT_FALSE(data.Skinned(false));
}

// LabelSkinned takes the label's own manager or, when given null, falls back to DefaultManager.
// Either way, the manager must be Active.
TEST(Skinned, LabelAsksForAnActiveManagerInReach) {
    TsSkinManager manager;
    EXPECT_FALSE(LabelSkinned(&manager));
    manager.Active = true;
    EXPECT_TRUE(LabelSkinned(&manager));
    EXPECT_FALSE(LabelSkinned(nullptr));
    manager.SetDefault(true);
    EXPECT_TRUE(LabelSkinned(nullptr));
    manager.SetDefault(false);
    EXPECT_FALSE(LabelSkinned(nullptr));
}

// ---- The push button's drawing rules ----

// The rules without a toolkit's button: the owner only has to exist.
class Button : public TsButtonState {
public:
    // The owner is a static member, so its address is valid before the base is constructed and for
    // as long as the button exists.
    Button() : TsButtonState(&owner) {}
    using TsButtonState::StoreButtonStyle;

private:
    static constexpr int owner = 0;
};

// The priority runs disabled, then pressed, then hot (pointer above), then defaulted (either the
// stored focus style or real focus), then normal. The focus rectangle needs both the stored style
// and real focus.
TEST(ButtonRules, ElementStateIsTheFirstThatApplies) {
    struct Case {
        bool disabled, pressed, mouseAbove, isFocused, hasFocus;
        TThemedButton state;
    };
    using enum TThemedButton;
    const Case cases[] = {
        {true, true, true, true, true, tbPushButtonDisabled},
        {false, true, true, true, true, tbPushButtonPressed},
        {false, false, true, true, true, tbPushButtonHot},
        {false, false, false, true, false, tbPushButtonDefaulted},
        {false, false, false, false, true, tbPushButtonDefaulted},
        {false, false, false, true, true, tbPushButtonDefaulted},
        {false, false, false, false, false, tbPushButtonNormal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.disabled << c.pressed << c.mouseAbove << c.isFocused << c.hasFocus);
        Button button;
        button.SkinData()->FMouseAbove = c.mouseAbove;
        // StoreButtonStyle records the focused style that ElementStateOf and StyledFocusRect later
        // read, so it must be called before them.
        button.StoreButtonStyle(c.isFocused);
        EXPECT_EQ(button.ElementStateOf(c.disabled, c.pressed, c.hasFocus), c.state);
        EXPECT_EQ(button.StyledFocusRect(c.hasFocus), c.isFocused && c.hasFocus);
    }
}

// Reading the table: the focus frame shows when either focus flag is set, the pushed frame follows
// pressed, inactive follows disabled, and the focus rectangle needs both focus flags.
TEST(ButtonRules, ClassicFrameFollowsFocusPressAndState) {
    struct Case {
        bool isFocused, hasFocus, pressed, disabled;
        TClassicFrame frame; // focus frame, pushed frame, inactive, focus rectangle
    };
    const Case cases[] = {
        {false, false, false, false, {false, false, false, false}},
        {true, false, false, false, {true, false, false, false}},
        {false, true, false, false, {true, false, false, false}},
        {true, true, false, false, {true, false, false, true}},
        {true, true, true, false, {true, true, false, true}},
        {false, false, true, false, {false, true, false, false}},
        {false, false, false, true, {false, false, true, false}},
        {true, false, false, true, {true, false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.isFocused << c.hasFocus << c.pressed << c.disabled);
        Button button;
        button.StoreButtonStyle(c.isFocused);
        EXPECT_EQ(button.ClassicFrameOf(c.pressed, c.hasFocus, c.disabled), c.frame);
    }
}

// Horizontally, the caption is centred and widened by one pixel on each side. For 197 and 71,
// (197-71)/2 = 63, so the left edge is 62 and the right edge is 62+71+2 = 135. Vertically, the
// rows fit a top of (49-24)/2 = 12 and a bottom of 49-12 = 37.
TEST(ButtonRules, CaptionRectIsCentredWithASparePixelEachSide) {
    struct Case {
        int width, height, captionWidth, captionHeight;
        TRect rect;
    };
    const Case cases[] = {
        {197, 49, 71, 24, {62, 12, 135, 37}},
        {197, 49, 72, 23, {61, 13, 135, 36}},
        {100, 30, 0, 0, {49, 15, 51, 15}},
        // A caption wider than the button: the division truncates toward zero.
        {20, 10, 25, 13, {-3, -1, 24, 11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.captionWidth
                                        << "x" << c.captionHeight);
        Button button;
        EXPECT_EQ(button.CaptionRectOf(c.width, c.height, c.captionWidth, c.captionHeight, false),
                  c.rect);
        // Pushed with no press held (Space): counts as pressed, 1 pixel right and down.
        EXPECT_EQ(button.CaptionRectOf(c.width, c.height, c.captionWidth, c.captionHeight, true),
                  c.rect.Offset(1, 1));
    }
    // With a ContentMargin of 10, the caption bounds of a 197 by 49 button run from 10 to 197-10 =
    // 187 across and keep the full height.
    Button button;
    button.ContentMargin = 10;
    EXPECT_EQ(button.CaptionBounds(197, 49), (TRect{10, 0, 187, 49}));
}

// A pushed button reads as pressed unless the pointer has left it while the left press is still
// held and hover effects are on. A button that is not pushed is never pressed.
TEST(ButtonRules, PushedCountsAsPressedOnlyUnderThePointerWhileThePressIsHeld) {
    struct Case {
        bool pushed, mouseAbove, leftPressHeld, hoverOff, pressed;
    };
    const Case cases[] = {
        {false, true, true, true, false},  {true, true, true, false, true},
        {true, false, true, false, false}, {true, false, false, false, true},
        {true, false, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.pushed << c.mouseAbove << c.leftPressHeld << c.hoverOff);
        // The manager is per row because NoHoverEffects is read through the button's own manager.
        TsSkinManager manager;
        manager.NoHoverEffects = c.hoverOff;
        Button button;
        button.SkinData()->SetSkinManager(&manager);
        button.SkinData()->FMouseAbove = c.mouseAbove;
        button.SetLeftPressHeld(c.leftPressHeld);
        EXPECT_EQ(button.CurrentStateOf(c.pushed), c.pressed);
    }
}

// In TrackMouse, the first argument is whether the pointer is over the button and the second is
// whether it is enabled. The return value says whether a repaint is needed.
TEST(ButtonRules, HoverFollowsThePointerOnlyWhileEnabled) {
    Button button;
    EXPECT_TRUE(button.TrackMouse(true, true));
    EXPECT_TRUE(button.SkinData()->FMouseAbove);
    EXPECT_FALSE(button.TrackMouse(false, false)) << "no repaint and no change while disabled";
    EXPECT_TRUE(button.SkinData()->FMouseAbove);
    EXPECT_TRUE(button.TrackMouse(false, true));
    EXPECT_FALSE(button.SkinData()->FMouseAbove);
    // Once the owner is being destroyed, tracking returns false, so no repaint is asked for.
    button.SkinData()->BeginOwnerDestroy();
    EXPECT_FALSE(button.TrackMouse(true, true));
    EXPECT_FALSE(button.SkinData()->FMouseAbove);
}

// ---- The main window's definition ----

const char* kindName(TControlKind kind) {
    // The texts must match the kind strings in form1::controls, since the test compares them with
    // EXPECT_STREQ.
    switch (kind) {
    case TControlKind::ProgressBar:
        return "progress bar";
    case TControlKind::Label:
        return "label";
    case TControlKind::PushButton:
        return "push button";
    case TControlKind::Panel:
        return "panel";
    }
    // This is reached only for a value outside the four listed kinds.
    return "?";
}

TEST(Form1Definition, HoldsTheWindowAsDescribed) {
    const TFormDefinition& form = Form1Definition();
    EXPECT_EQ(form.Caption, expected::caption);
    const auto sameFont = [](const TFontDefinition& font, const form1::Font& expected) {
        return font.Name == expected.face && font.Height == expected.height &&
               font.Bold == expected.bold && font.AnsiCharset == expected.ansiCharset;
    };
    EXPECT_TRUE(sameFont(form.Font, form1::windowFont));
    ASSERT_EQ(form.Controls.size(), std::size(form1::controls));
    for (std::size_t i = 0; i < form.Controls.size(); ++i) {
        const TControlDefinition& control = form.Controls[i];
        const form1::Control& expected = form1::controls[i];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(utf8(control.Name), expected.name);
        EXPECT_STREQ(kindName(control.Kind), expected.kind);
        EXPECT_EQ(control.Bounds, expected.place);
        EXPECT_EQ(control.Align, expected.align);
        // FontOf gives the font the control ends up with, so this compares the resolved font, not
        // only what the control declares.
        EXPECT_TRUE(sameFont(form.FontOf(control), expected.font));
        EXPECT_EQ(control.TabOrder, expected.tabOrder);
        EXPECT_EQ(control.TabStop, expected.tabStop);
        EXPECT_EQ(control.Caption, expected.caption);
        EXPECT_EQ(control.AutoSize, expected.heightFollowsFont);
    }
    // Index 1 is absent, so the control at index 1 takes no place in the tab order.
    EXPECT_EQ(TabOrderOf(form), (std::vector<std::size_t>{0, 2, 3}));
}

// The window sizes itself to its controls and aligns them at any density; the status line
// takes one line of its font, whatever that measures.
TEST(Form1Definition, LaysItselfOutAtEveryDensity) {
    // The two 96 dpi rows differ only in line height, which shows that the status line follows the
    // measured font instead of a fixed size.
    const struct {
        unsigned dpi;
        int lineHeight;
    } cases[] = {{96, 24}, {96, 23}, {120, 29}, {144, 36}, {192, 47}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " dpi, a line of " + std::to_string(c.lineHeight));
        std::vector<std::size_t> asked;
        // The callback receives a control's index and returns the height of one line of its font.
        // The indexes asked for are recorded so the next checks can see which controls were
        // measured.
        const TFormLayout layout = LayOutForm(Form1Definition(), c.dpi, [&](std::size_t i) {
            asked.push_back(i);
            return c.lineHeight;
        });
        EXPECT_EQ(layout.ClientWidth, Scaled(form1::clientWidth, c.dpi));
        EXPECT_EQ(layout.ClientHeight, Scaled(form1::clientHeight, c.dpi));
        ASSERT_EQ(layout.Controls.size(), std::size(form1::controls));
        for (std::size_t i = 0; i < layout.Controls.size(); ++i)
            EXPECT_EQ(layout.Controls[i], form1::placeAt(i, c.dpi, c.lineHeight))
                << form1::controls[i].name;
        // Only control 1 may be measured; every other placement comes from the definition and the
        // density alone.
        EXPECT_EQ(asked, std::vector<std::size_t>{1}) << "only the status line follows its font";
    }
}

TEST(Form1Definition, ControlsFurtherInMoveToTheCornerAndTheWindowFitsThem) {
    TFormDefinition form = Form1Definition();
    // Every control is moved 10 right and 5 down before laying out, so the window's fit to its
    // controls is tested away from the corner.
    for (auto& control : form.Controls)
        control.Bounds = control.Bounds.Offset(10, 5);
    const TFormLayout layout = LayOutForm(form, 96, [](std::size_t) { return 24; });
    EXPECT_EQ(layout.ClientWidth, 668);
    EXPECT_EQ(layout.ClientHeight, 169);
    EXPECT_EQ(layout.Controls[2], (TRect{236, 19, 433, 68}));
}

// Scaled multiplies by dpi/96 and rounds halves away from zero. For example, 3 at 144 gives 4.5,
// which becomes 5; -1 at 144 gives -1.5, which becomes -2; and 11 at 120 gives 13.75, which
// becomes 14.
TEST(Scaled, RoundsHalvesAwayFromZero) {
    const int cases[][3] = {{1, 96, 1},    {1, 144, 2},   {3, 144, 5}, {11, 120, 14},
                            {21, 144, 32}, {-1, 144, -2}, {0, 192, 0}, {668, 144, 1002}};
    for (const auto& c : cases)
        EXPECT_EQ(Scaled(c[0], static_cast<unsigned>(c[1])), c[2]) << c[0] << " at " << c[1];
}

// ---- The bar ----

// A bar of eight steps in its finer units shows each step exactly, moves between two steps
// with the share of the work done, and never reaches the next step before the run does.
TEST(ProgressUnits, StepsShowExactlyAndWorkBetweenThemStaysShortOfTheNext) {
    // Eight steps make the full bar.
    const int bar = ProgressUnits(8);
    for (int step = 0; step <= 8; ++step)
        EXPECT_EQ(static_cast<long long>(ProgressUnits(step)) * 8,
                  static_cast<long long>(bar) * step)
            << step;
    // A share that is zero, negative or NaN leaves the bar on its step. A share of 1 or more still
    // keeps it below the next step.
    const struct {
        double share;
        bool atStep, beforeNext;
    } cases[] = {{0, true, true},     {-0.5, true, true},    {std::nan(""), true, true},
                 {0.25, false, true}, {0.9999, false, true}, {1, false, true},
                 {1e300, false, true}};
    for (const auto& c : cases) {
        // Step 1 plus a share of the work toward step 2.
        const int units = ProgressUnits(1, c.share);
        EXPECT_EQ(units == ProgressUnits(1), c.atStep) << c.share;
        EXPECT_GE(units, ProgressUnits(1)) << c.share;
        EXPECT_EQ(units < ProgressUnits(2), c.beforeNext) << c.share;
    }
    int last = ProgressUnits(1);
    int distinct = 0;
    // Share i/100 is used for i from 1 to 100, and each hundredth should both not go backward and,
    // in at least 99 of the 100 cases, change the value.
    for (int i = 1; i <= 100; ++i) {
        const int units = ProgressUnits(1, i / 100.0);
        EXPECT_GE(units, last);
        distinct += units != last;
        last = units;
    }
    EXPECT_GE(distinct, 99) << "a hundredth of the work moves the bar";
    // Past what the bar can count, it stands at its end.
    EXPECT_EQ(ProgressUnits(std::numeric_limits<int>::max()),
              ProgressUnits(std::numeric_limits<int>::max() - 1));
    // Even the largest count must leave the bar above zero.
    EXPECT_GT(ProgressUnits(std::numeric_limits<int>::max()), 0);
    // A negative step count gives an empty bar.
    EXPECT_EQ(ProgressUnits(-3), 0);
}

} // namespace
