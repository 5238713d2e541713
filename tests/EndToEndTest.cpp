// The real window and the real run together, on a sample installation: the button is
// pressed and each message box answered as a user would.
#include "Capabilities.h"
#include "ExpectedTexts.h"
#include "Form1Facts.h"
#include "Installation.h"
#include "LargeDatabase.h"
#include "MessageBoxes.h"
#include "TempFolder.h"
#ifdef POWERCUT_FS
#include "PowerCutLayer.h"
#endif
#include "app/qt/Application.h"
#include "app/qt/UPrincipal.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

int shownStep(const TForm1& form) {
    return form1::stepShown(form.progresso->value(), form.progresso->maximum());
}

struct Session {
    explicit Session(const Installation& suite) : form(application, suite.base()) {
        application.ShowMainForm(form);
    }
    // What the user would see once the click has returned and the loop has run again.
    void press() {
        QTest::mouseClick(form.sButton1, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    TApplication application;
    TForm1 form;
    MessageBoxes boxes;
};

// A timer of the window's own thread, which notes what the window shows at every tick: it ticks
// only while the window takes its messages.
struct Watched {
    explicit Watched(Session& session) {
        ticks.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticks, &QTimer::timeout, [&session, this] {
            watch.tick(session.form.lbStatus->text().toStdU16String(),
                       session.form.progresso->value(), session.form.progresso->maximum());
        });
        ticks.start(WindowWatch::tickEvery);
        QTest::qWait(100);
    }

    WindowWatch watch;
    QTimer ticks;
};

TEST(EndToEnd, OnePressMigratesTheInstallationAndEndsTheProgram) {
    Installation suite;
    suite.addEverything();
    Session session(suite);
    std::vector<int> positions;
    // Each pump of the run lets the window show the step it has reached.
    QObject::connect(session.form.progresso, &QProgressBar::valueChanged, [&](int value) {
        if (const int step = form1::stepShown(value, session.form.progresso->maximum()); step >= 0)
            positions.push_back(step);
    });

    session.press();

    ASSERT_EQ(session.boxes.seen().size(), 1);
    const SeenBox& box = session.boxes.seen().front();
    EXPECT_EQ(box.text, QStringView(expected::success).toString());
    EXPECT_EQ(box.title, session.application.Title());
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(session.form.lbStatus->text(), box.text);
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_FALSE(session.form.sButton1->isEnabled());
    EXPECT_TRUE(session.application.Terminated());

    EXPECT_FALSE(suite.exists(Installation::databaseName));
    EXPECT_EQ(suite.bytes(Installation::backupName), suite.database);
    EXPECT_EQ(suite.bytes(Installation::newDatabaseName), suite.database);
    for (const auto* s : allSettingsFiles)
        EXPECT_EQ(suite.bytes(s->file), settingsText(*s, suite.newDatabasePath()));
}

TEST(EndToEnd, ADoubleClickRunsTheMigrationOnce) {
    Installation suite;
    suite.addEverything();
    Session session(suite);

    QTest::mouseDClick(session.form.sButton1, Qt::LeftButton);
    QTest::mouseClick(session.form.sButton1, Qt::LeftButton);
    QCoreApplication::processEvents();

    ASSERT_EQ(session.boxes.seen().size(), 1);
    EXPECT_EQ(session.boxes.seen().front().text, QStringView(expected::success).toString());
    EXPECT_EQ(suite.bytes(Installation::newDatabaseName), suite.database);
}

// A click that reaches the window while the run goes on, taken at one of the run's own pumps,
// finds the button disabled: nothing starts a second run.
TEST(EndToEnd, AClickTakenDuringTheRunsPumpIsIgnored) {
    Installation suite;
    suite.addEverything();
    Session session(suite);
    QPushButton* const button = session.form.sButton1;
    // Posted as the run reaches step 1, so that its next pump dispatches it.
    bool posted = false;
    std::optional<bool> enabledWhenTaken;
    QObject::connect(session.form.progresso, &QProgressBar::valueChanged, [&](int value) {
        if (posted || form1::stepShown(value, session.form.progresso->maximum()) != 1)
            return;
        posted = true;
        const QPointF centre = QRectF(button->rect()).center();
        for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(
                button,
                new QMouseEvent(type, centre, button->mapToGlobal(centre), Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                Qt::NoModifier));
    });
    struct Taken : QObject {
        std::function<void()> seen;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::MouseButtonPress)
                seen();
            return false;
        }
    } taken;
    taken.seen = [&] {
        if (posted && !enabledWhenTaken && session.boxes.seen().empty())
            enabledWhenTaken = button->isEnabled();
    };
    qApp->installEventFilter(&taken);

    session.press();
    qApp->removeEventFilter(&taken);

    ASSERT_TRUE(enabledWhenTaken) << "the click was not taken during the run";
    EXPECT_FALSE(*enabledWhenTaken);
    ASSERT_EQ(session.boxes.seen().size(), 1);
    EXPECT_EQ(session.boxes.seen().front().text, QStringView(expected::success).toString());
    EXPECT_EQ(suite.bytes(Installation::newDatabaseName), suite.database);
}

TEST(EndToEnd, TheWarningIsShownWithItsLineBreaksAndNothingChanges) {
    Installation suite;
    suite.addEverything();
    writeBytes(suite.folder / Installation::backupName, "an earlier backup");
    const auto before = suite.snapshot();
    Session session(suite);

    session.press();

    ASSERT_EQ(session.boxes.seen().size(), 1);
    // Each CR shows as a line break.
    EXPECT_EQ(session.boxes.seen().front().text,
              QStringView(expected::warning).toString().replace(u'\r', u'\n'));
    EXPECT_EQ(session.form.lbStatus->text(), QStringView(expected::movingToBackup).toString());
    EXPECT_EQ(shownStep(session.form), 1);
    EXPECT_TRUE(session.application.Terminated());
    EXPECT_EQ(suite.snapshot(), before);
}

TEST(EndToEnd, AFailedSettingsWriteShowsTheErrorBoxAndLeavesTheWindowOpen) {
    Installation suite;
    suite.addEverything();
    std::filesystem::remove_all(suite.folder / "Talbrix/Hulvern");
    Session session(suite);

    session.press();

    ASSERT_EQ(session.boxes.seen().size(), 1);
    const SeenBox& box = session.boxes.seen().front();
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.text, QString::fromStdU16String(expected::unableToWrite(
                            suite.base() + u"Talbrix/Hulvern/Hulvern.ini")) +
                            u'.');
    EXPECT_EQ(session.form.lbStatus->text(),
              QString::fromStdU16String(expected::rewriting(u"Talbrix/Hulvern/Hulvern.ini")));
    EXPECT_EQ(shownStep(session.form), 4);
    EXPECT_FALSE(session.form.sButton1->isEnabled());
    EXPECT_FALSE(session.application.Terminated());
    EXPECT_TRUE(session.form.isVisible());
}

// Converts a large database in the window, pressed as a user presses it, and judges how the
// window answered all through it; what the window's timer saw is handed back.
WindowWatch convertWatching(const LargeInstallation& suite) {
    Session session(suite);
    const Watched watched(session);
    session.press();
    // The watch sees the window go on after the run too.
    QTest::qWait(100);

    EXPECT_EQ(session.boxes.seen().size(), 1);
    if (!session.boxes.seen().empty()) {
        EXPECT_EQ(session.boxes.seen().front().text, QStringView(expected::success).toString());
    }
    expectAnswering(watched.watch, suite.acrossFileSystems());
    EXPECT_EQ(suite.damage(), std::vector<std::string>{});
    return watched.watch;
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
                         "no other file system to put the database on (/dev/shm)");
        const LargeInstallation suite(std::uint64_t{1} << 30,
                                      acrossFileSystems ? elsewhere : std::nullopt);
        convertWatching(suite);
    }
}

#ifdef POWERCUT_FS
// A read of the database that holds its system call for seconds, as on a failing disk or a
// stalled USB disk: the window answers all the while, and its bar moves before and after.
TEST(EndToEnd, AStalledReadLeavesTheWindowAnswering) {
    if (::geteuid() != 0)
        SKIP_WITHOUT(Capability::root, "mounting a file system of the test's own needs root");
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        SKIP_WITHOUT(Capability::fuse, "/dev/fuse is missing");
    TempFolder disk;
    // The bar follows what is on the disk, which trails the copy by a few hundred MB, and the
    // source is read a few hundred MB ahead of the copy, which goes on with what was read for a
    // while after the read stalls: the read stalls once the bar has moved.
    constexpr std::uint64_t size = std::uint64_t{1} << 30;
    const LayeredFolder stalled(POWERCUT_FS, disk.path(),
                                {"stalled-read=" + std::to_string(size * 3 / 4) + ":2500"});
    const PowerCutLayer& layer = stalled.layer;
    if (!layer.mounted())
        SKIP_WITHOUT(Capability::fuse, "this machine refuses to mount a file system of FUSE");
    // On the layer, the move to the backup name reads the database through it.
    const LargeInstallation suite(size, disk.path());
    const WindowWatch::StandStill still = convertWatching(suite).standStill();
    std::printf("[          ] the bar stood still for %lld ms, with %zu positions before and %zu "
                "after\n",
                static_cast<long long>(still.longest.count()), still.before.size(),
                still.after.size());
    EXPECT_GE(still.longest, std::chrono::milliseconds(1500)) << "no read stalled";
    EXPECT_GE(still.before.size(), 2u);
    EXPECT_GE(still.after.size(), 2u);
}
#endif

} // namespace
