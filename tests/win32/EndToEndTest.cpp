// The whole tool in this process on Win32: the real window on a real installation in a
// temporary folder, "Iniciar" pressed as a person presses it, every box answered, until the
// program would end.
#include "Capabilities.h"
#include "ExpectedTexts.h"
#include "FileHolder.h"
#include "Form1Facts.h"
#include "Installation.h"
#include "LargeDatabase.h"
#include "Recorder.h"
#include "Win32Support.h"
#include "Wine.h"
#include "app/win32/UPrincipal.h"
#include "migration/PathRules.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <set>

namespace fs = std::filesystem;

namespace {

const std::u16string successText(expected::success);

// A text as a box of the platform shows it: each carriage return a line break, CR LF.
std::u16string inABox(std::u16string_view text) {
    std::u16string shown;
    for (const char16_t c : text)
        shown += c == u'\r' ? std::u16string(u"\r\n") : std::u16string(1, c);
    return shown;
}

int shownStep(const TForm1& form) {
    return form1::stepShown(form.progresso->Position(), form.progresso->Max());
}

// Whether the bar stands past step 1 and short of step 2: the database's copy is under way.
bool copying(const TForm1& form) {
    const long long scaled = static_cast<long long>(form.progresso->Position()) * 8;
    return form.lbStatus->Text() == expected::converting && scaled > form.progresso->Max() &&
           scaled < 2LL * form.progresso->Max();
}

struct Tool {
    explicit Tool(const Installation& suite) : form(application, suite.base()) {}

    // Presses Enter once the loop runs, then more with the same presses. The loop ends
    // when the program would end; a window that stays open is closed once its boxes are
    // answered.
    void pressAndRun(std::initializer_list<WORD> keys = {VK_RETURN}, bool closeAfterBoxes = false,
                     std::size_t boxes = 1) {
        static thread_local std::function<void()> press;
        press = [this, keys] {
            // Where the pointer was last left must not matter.
            SetCursorPos(0, 0);
            for (const WORD k : keys)
                sendKeys({k});
        };
        SetTimer(nullptr, 0, 150, [](HWND, UINT, UINT_PTR id, DWORD) CALLBACK {
            KillTimer(nullptr, id);
            press();
        });
        static thread_local std::function<void()> closeWhenDone;
        closeWhenDone = [this, boxes] {
            if (answered.seen().size() >= boxes && dialogsOf(0).empty())
                PostMessageW(form.Handle(), WM_CLOSE, 0, 0);
        };
        const TIMERPROC closeTick = [](HWND, UINT, UINT_PTR, DWORD) CALLBACK { closeWhenDone(); };
        const UINT_PTR closer = closeAfterBoxes ? SetTimer(nullptr, 0, 100, closeTick) : 0;
        application.Run(form);
        if (closer)
            KillTimer(nullptr, closer);
    }

    std::vector<std::u16string> boxTexts() const {
        std::vector<std::u16string> texts;
        for (const auto& box : answered.seen())
            texts.push_back(box.text);
        return texts;
    }

    TApplication application;
    TForm1 form;
    // Whether the program had been asked to end by the time its box came up.
    bool terminatedAtBox = false;
    // Runs while each box is up.
    std::function<void()> whileBoxUp;
    Boxes answered{Answer::Enter, [this](HWND) {
                       terminatedAtBox = application.Terminated();
                       if (whileBoxUp)
                           whileBoxUp();
                   }};
};

TEST(EndToEnd, OnePressMigratesTheInstallationAndEndsTheProgram) {
    Installation suite;
    suite.addEverything();
    Tool tool(suite);
    tool.pressAndRun();

    EXPECT_TRUE(tool.application.Terminated());
    EXPECT_FALSE(tool.terminatedAtBox) << "the run asks to end only after its box";
    EXPECT_EQ(tool.boxTexts(), std::vector<std::u16string>{successText});
    EXPECT_FALSE(tool.answered.seen()[0].icon);
    EXPECT_EQ(tool.form.lbStatus->Text(), successText);
    EXPECT_EQ(shownStep(tool.form), 8);
    EXPECT_FALSE(tool.form.sButton1->Enabled());
    EXPECT_FALSE(suite.exists(Installation::databaseName));
    EXPECT_EQ(suite.bytes(Installation::backupName), suite.database);
    EXPECT_EQ(suite.bytes(Installation::newDatabaseName), suite.database);
    for (const auto* s : allSettingsFiles)
        EXPECT_EQ(suite.bytes(s->file), settingsText(*s, suite.newDatabasePath())) << utf8(s->file);
}

// On a server and its terminals the settings name the database through the database server:
// the server, named here as localhost, converts the file it holds; a terminal, which holds none,
// moves its settings to the new name. Both keep the host in what they write.
TEST(EndToEnd, AServerAndATerminalOfItEachEndWell) {
    const std::pair<const char*, std::u16string> machines[] = {{"server", u"localhost:"},
                                                               {"terminal", u"192.168.0.10:"}};
    for (const auto& [machine, host] : machines) {
        SCOPED_TRACE(machine);
        const bool server = std::string_view(machine) == "server";
        Installation suite;
        suite.addModules(true, true, true);
        if (server)
            suite.addDatabase();
        const std::u16string value = host + suite.databasePath();
        suite.addAllSettings(value);
        Tool tool(suite);
        tool.pressAndRun();

        EXPECT_EQ(tool.boxTexts(), std::vector<std::u16string>{successText});
        EXPECT_EQ(shownStep(tool.form), 8);
        EXPECT_FALSE(suite.exists(Installation::databaseName));
        EXPECT_EQ(suite.exists(Installation::backupName), server);
        EXPECT_EQ(suite.exists(Installation::newDatabaseName), server);
        if (server) {
            EXPECT_EQ(suite.bytes(Installation::newDatabaseName), suite.database);
        }
        for (const auto* s : allSettingsFiles)
            EXPECT_EQ(suite.bytes(s->file), settingsText(*s, NewDatabasePath(value)))
                << utf8(s->file);
    }
}

TEST(EndToEnd, ADoubleClickRunsTheMigrationOnce) {
    Installation suite;
    suite.addEverything();
    Tool tool(suite);
    static thread_local HWND button;
    button = tool.form.sButton1->Handle();
    SetTimer(nullptr, 0, 150, [](HWND, UINT, UINT_PTR id, DWORD) CALLBACK {
        KillTimer(nullptr, id);
        doubleClick(button);
    });
    tool.application.Run(tool.form);
    pumpFor(200);
    EXPECT_EQ(tool.boxTexts(), std::vector<std::u16string>{successText});
    EXPECT_EQ(suite.bytes(Installation::newDatabaseName), suite.database);
}

TEST(EndToEnd, TheWarningShowsItsLineBreaksAndNothingChanges) {
    Installation suite;
    suite.addEverything();
    const auto before = suite.snapshot();
    Tool tool(suite);
    {
        const FileHolder server(suite.folder / Installation::databaseName);
        ASSERT_TRUE(server.holding());
        tool.pressAndRun();
    }

    EXPECT_EQ(tool.boxTexts(), std::vector<std::u16string>{inABox(expected::warning)});
    EXPECT_EQ(tool.form.lbStatus->Text(), expected::movingToBackup);
    EXPECT_EQ(shownStep(tool.form), 1);
    EXPECT_EQ(suite.snapshot(), before);
}

TEST(EndToEnd, AFailedCopyShowsTheConversionErrorAndNothingChanges) {
    Installation suite;
    suite.addEverything();
    fs::create_directory(suite.folder / Installation::newDatabaseName);
    const auto before = suite.snapshot();
    Tool tool(suite);
    tool.pressAndRun();

    EXPECT_EQ(tool.boxTexts(),
              std::vector<std::u16string>{std::u16string(expected::conversionError)});
    EXPECT_TRUE(tool.application.Terminated());
    EXPECT_EQ(suite.snapshot(), before);
}

TEST(EndToEnd, AFailedSettingsWriteShowsTheErrorBoxAndLeavesTheWindowOpen) {
    Installation suite;
    suite.addEverything();
    fs::remove_all(suite.folder / "Talbrix/Brenmoor");
    Tool tool(suite);
    tool.pressAndRun({VK_RETURN}, true);

    ASSERT_EQ(tool.answered.seen().size(), 1u);
    const SeenBox& box = tool.answered.seen()[0];
    EXPECT_TRUE(box.icon);
    EXPECT_EQ(box.text,
              expected::unableToWrite(suite.base() + u"Talbrix/Brenmoor/Plessgard.ini") + u".");
    EXPECT_EQ(tool.form.lbStatus->Text(), expected::rewriting(u"Talbrix/Brenmoor/Plessgard.ini"));
    EXPECT_EQ(shownStep(tool.form), 3);
    EXPECT_FALSE(tool.form.sButton1->Enabled());
    EXPECT_EQ(suite.bytes(backOfficeIni.file),
              settingsText(backOfficeIni, suite.newDatabasePath()));
    for (const auto* s : {&waiterIni, &transportIni, &pointOfSaleIni, &fiscalIni})
        EXPECT_EQ(suite.bytes(s->file), settingsText(*s, suite.databasePath())) << utf8(s->file);
}

// An action of the test's, run once as the run sets a status text: the one given, or any.
struct StatusAction {
    std::u16string_view status;
    std::function<void()> action;
};

LRESULT CALLBACK onStatus(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                          DWORD_PTR data) {
    const auto& at = *reinterpret_cast<const StatusAction*>(data);
    if (message == WM_SETTEXT &&
        (at.status.empty() || reinterpret_cast<const char16_t*>(lParam) == at.status)) {
        RemoveWindowSubclass(window, onStatus, id);
        at.action();
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

void atStatus(const TForm1& form, const StatusAction& at) {
    SetWindowSubclass(form.lbStatus->Handle(), onStatus, 1, reinterpret_cast<DWORD_PTR>(&at));
}

TEST(EndToEnd, ClosingDuringARunLetsItFinish) {
    Installation suite;
    suite.addEverything();
    Tool tool(suite);
    // The close request arrives as the run sets its first status text.
    const StatusAction close{{}, [&] { PostMessageW(tool.form.Handle(), WM_CLOSE, 0, 0); }};
    atStatus(tool.form, close);
    tool.pressAndRun();

    EXPECT_TRUE(tool.terminatedAtBox) << "the close request was taken during the run";
    EXPECT_TRUE(tool.application.Terminated());
    EXPECT_EQ(tool.boxTexts(), std::vector<std::u16string>{successText});
    EXPECT_EQ(shownStep(tool.form), 8);
    for (const auto* s : allSettingsFiles)
        EXPECT_EQ(suite.bytes(s->file), settingsText(*s, suite.newDatabasePath())) << utf8(s->file);
}

// What Windows learns of the window: whether the session may end, and why not.
struct SessionEnd {
    LRESULT mayEnd = -1;
    std::optional<std::u16string> reason;

    void ask(HWND form) {
        mayEnd = SendMessageW(form, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
        // Wine ends a program that calls it.
        if (underWine())
            return;
        wchar_t text[256] = {};
        DWORD length = 256;
        if (ShutdownBlockReasonQuery(form, text, &length))
            reason = reinterpret_cast<const char16_t*>(text);
    }
};

// Windows is asked not to end the session while the database is on its way between its names,
// and only then: not before it, nor while a box is up, nor after the run.
TEST(EndToEnd, WindowsIsAskedNotToEndTheSessionWhileTheDatabaseMoves) {
    Installation suite;
    suite.addEverything();
    Tool tool(suite);
    SessionEnd before, during, atTheBox, after;
    const StatusAction askDuring{expected::movingToBackup, [&] { during.ask(tool.form.Handle()); }};
    // At the first status, and then at the move's.
    const StatusAction askBefore{{}, [&] {
                                     before.ask(tool.form.Handle());
                                     atStatus(tool.form, askDuring);
                                 }};
    atStatus(tool.form, askBefore);
    tool.whileBoxUp = [&] { atTheBox.ask(tool.form.Handle()); };
    tool.pressAndRun();
    after.ask(tool.form.Handle());

    EXPECT_EQ(tool.boxTexts(), std::vector<std::u16string>{successText});
    EXPECT_EQ(before.mayEnd, TRUE);
    EXPECT_EQ(during.mayEnd, FALSE);
    EXPECT_EQ(atTheBox.mayEnd, TRUE) << "a logoff with the success box up was refused";
    EXPECT_EQ(after.mayEnd, TRUE);
    EXPECT_FALSE(atTheBox.reason) << "a reason stays while the box is up";
    EXPECT_FALSE(after.reason) << "a reason stays after the run";
    if (underWine())
        GTEST_SKIP() << "Wine does not implement ShutdownBlockReasonQuery: the reason given to "
                        "Windows cannot be read back";
    EXPECT_EQ(during.reason, u"Convertendo o banco de dados. Aguarde o fim da conversão.");
}

// Where Windows ends the session all the same while the database is copied (a forced restart),
// the program may be ended as soon as it answers. By then the copy has stopped, its temporary
// is gone and the database is back under its name: the machine starts again with the
// installation as it was. The run then ends without a box.
TEST(EndToEnd, ASessionEndedDuringTheCopyLeavesTheInstallationAsItWas) {
    const LargeInstallation suite(std::uint64_t{1} << 30, std::nullopt);
    const auto names = entries(suite.path());
    Tool tool(suite);
    static thread_local TForm1* form;
    static thread_local std::function<void()> whenAnswered;
    form = &tool.form;
    std::optional<std::vector<std::string>> changes;
    std::optional<std::vector<std::string>> namesWhenAnswered;
    whenAnswered = [&] {
        changes = suite.changes();
        namesWhenAnswered = entries(suite.path());
    };
    const UINT_PTR ticks = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR id, DWORD) CALLBACK {
        if (!copying(*form))
            return;
        KillTimer(nullptr, id);
        SendMessageW(form->Handle(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        whenAnswered();
    });
    tool.pressAndRun();
    KillTimer(nullptr, ticks);

    ASSERT_TRUE(changes) << "the copy was not seen under way";
    EXPECT_EQ(*changes, std::vector<std::string>{});
    EXPECT_EQ(namesWhenAnswered, names) << "a temporary or a new name stayed";
    EXPECT_EQ(tool.boxTexts(), std::vector<std::u16string>{});
    EXPECT_TRUE(tool.application.Terminated());
    EXPECT_EQ(suite.changes(), std::vector<std::string>{});
}

// A database large enough that its conversion takes seconds, on the installation's own file
// system (the move is a rename) and on another one (the move copies): the window takes its
// messages all through it, and the bar moves between steps 1 and 2 with the bytes.
TEST(EndToEnd, ALargeDatabaseLeavesTheWindowAnsweringAndTheBarMoving) {
    const auto elsewhere = anotherFileSystem();
    for (const bool acrossFileSystems : {false, true}) {
        SCOPED_TRACE(acrossFileSystems ? "database on another file system" : "database beside");
        if (acrossFileSystems && !elsewhere)
            SKIP_WITHOUT(Capability::otherFileSystem,
                         "no other file system to put the database on (Z:\\dev\\shm)");
        const LargeInstallation suite(std::uint64_t{1} << 30,
                                      acrossFileSystems ? elsewhere : std::nullopt);
        Tool tool(suite);
        static thread_local WindowWatch* watch;
        static thread_local TForm1* form;
        // How the window answered Windows' question whether the session may end while the
        // database was copied.
        static thread_local std::set<LRESULT>* answers;
        WindowWatch watching;
        std::set<LRESULT> answered;
        watch = &watching;
        form = &tool.form;
        answers = &answered;
        const UINT_PTR ticks = SetTimer(
            nullptr, 0, WindowWatch::tickEvery.count(), [](HWND, UINT, UINT_PTR, DWORD) CALLBACK {
                const std::u16string status = form->lbStatus->Text();
                watch->tick(status, form->progresso->Position(), form->progresso->Max());
                if (!copying(*form))
                    return;
                answers->insert(
                    SendMessageW(form->Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
            });
        tool.pressAndRun();
        // The watch sees the window go on after the run too.
        pumpFor(100);
        KillTimer(nullptr, ticks);

        EXPECT_EQ(tool.boxTexts(), std::vector<std::u16string>{successText});
        expectAnswering(watching, acrossFileSystems);
        EXPECT_EQ(suite.damage(), std::vector<std::string>{});
        EXPECT_EQ(answered, std::set<LRESULT>{FALSE}) << "the session could end during the copy";
        EXPECT_EQ(SendMessageW(tool.form.Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    }
}

} // namespace
