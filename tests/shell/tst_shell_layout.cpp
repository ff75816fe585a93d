// The main window on a screen of a given size (VEXA_SCREEN, "1366x768" when
// unset; the offscreen platform takes it from a screen file): a fresh start
// opens inside the screen, every group and tab shows with no text cut, the
// window keeps its size and the group list its width whatever group is
// chosen, and the list's width is kept between starts.

#include "apps/tallytest/PageTree.h"
#include "common/RunHandler.h"
#include "driver/ComponentFactory.h"
#include "driver/untDriver.h"
#include "shell/fmuMain.h"
#include "shell/fmuTabbedPage.h"
#include "shell/untSettings.h"
#include "shell/untTabRows.h"
#include "tests/support/FakeLedgra.h"
#include "tests/support/TestDataDir.h"
#include "tests/support/WidgetTestSupport.h"

#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QtTest>

// QtTest runs init() before and cleanup() after every slot, so each slot gets its own settings
// folder, fake driver and error list, and nothing carries from one slot to the next.
class TestShellLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void everyGroupFitsWithoutCutText();
    void listWidthIsKept();

private:
    // The folder that user-scope INI settings go to. A new one is made per slot, so windows inside
    // one slot share saved values but never see another slot's.
    std::unique_ptr<QTemporaryDir> FConfig;
    // The one fake the registered factory hands out; the factory lambda holds its own reference to
    // it.
    std::shared_ptr<FakeLedgra> FFake;
    // Error texts the code would have shown the operator. The sink set in init() collects them
    // instead of opening a window, and a test fails if any arrived.
    QStringList FShown;
};

void TestShellLayout::init() {
    FConfig = std::make_unique<QTemporaryDir>();
    // Set before any window exists, so every window of the slot reads and writes the temporary
    // folder.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FConfig->path());
    FFake = std::make_shared<FakeLedgra>();
    // Registered under the same name that LEDGRA_CLASS then carries, the pairing DriverFake's
    // Init() also makes.
    Platform::RegisterComponentClass("{TEST-FAKE}", QString(), [f = FFake] { return f; });
    qputenv("LEDGRA_CLASS", "{TEST-FAKE}");
    FShown.clear();
    SetErrorSink([this](QWidget*, const QString& text) { FShown << text; });
}

void TestShellLayout::cleanup() {
    // Undoes init() in about reverse order: the driver object is freed before the class that made
    // its component is unregistered and FFake is released.
    FreeDriver();
    SetErrorSink({});
    qunsetenv("LEDGRA_CLASS");
    Platform::UnregisterComponentClass("{TEST-FAKE}");
    FFake.reset();
    FConfig.reset();
}

// Opens the main window and checks that it lies inside the screen's usable area. It then shows
// each group and each of its tabs and checks the window size, the list width, scroll bars when the
// window is not capped, and cut text under the active page.
void TestShellLayout::everyGroupFitsWithoutCutText() {
    TfmMain w(PageTree());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // availableGeometry() leaves out the screen's reserved parts, so the window must open within
    // the usable area.
    const QRect area = w.screen()->availableGeometry();
    QVERIFY2(
        area.contains(w.geometry()),
        qPrintable(
            QStringLiteral("%1x%2 at %3,%4").arg(w.width()).arg(w.height()).arg(w.x()).arg(w.y())));
    auto* list = w.GroupList();
    auto* site = w.findChild<QScrollArea*>();
    QVERIFY(site);
    // The size and list width right after opening are the reference that every later group and tab
    // is held to.
    const QSize opened = w.size();
    const int listWidth = list->width();
    QVERIFY(listWidth >= w.ListWidth());
    // Capped to the screen, the site may scroll; otherwise every page fits.
    const bool capped = opened.width() >= area.width() - 8 || opened.height() >= area.height() - 32;

    // Faults from all groups and tabs are gathered and reported together, so one run names every
    // problem, not just the first.
    QStringList faults;
    for (int g = 0; g < list->count(); ++g) {
        list->setCurrentRow(g);
        auto* group = qobject_cast<TfmTabbedPage*>(w.CurrentPage());
        QVERIFY(group);
        for (int t = 0; t < group->PageControl()->count(); ++t) {
            w.SetTab(t);
            // The site fits its page a round after the page's layout request.
            for (int round = 0; round < 3; ++round)
                QCoreApplication::processEvents();
            // A prefix such as "Group / Tab: " naming where a fault was seen; trimmed() drops any
            // padding around the list entry's text.
            const QString where =
                list->item(g)->text().trimmed() + " / " + group->PageControl()->tabText(t) + ": ";
            if (w.size() != opened)
                faults << where + "the window resized itself";
            if (list->width() != listWidth)
                faults << where + QStringLiteral("the list is %1 wide").arg(list->width());
            if (!capped && (site->horizontalScrollBar()->isVisible() ||
                            site->verticalScrollBar()->isVisible()))
                faults << where + "the page does not fit the window";
            for (const QString& cut : CutTexts(group->ActivePage()))
                faults << where + cut;
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    // No error text may have reached the sink while the pages were shown.
    QVERIFY2(FShown.isEmpty(), qPrintable(FShown.join('\n')));
}

// Three starts. The second checks that a dragged width survives, and the third that a saved width
// that is too small is raised to the longest entry's. Each of the first two windows lives in its
// own block, so it is gone before the next is built.
void TestShellLayout::listWidthIsKept() {
    int longest = 0;
    {
        TfmMain w(PageTree());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        longest = w.ListWidth();
        // The operator drags the list wider.
        auto* splitter = w.findChild<QSplitter*>("Splitter");
        // Qt never shows handle 0; handle 1 is the one after the splitter's first widget.
        QSplitterHandle* handle = splitter->handle(1);
        const QPoint from = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        QTest::mouseMove(handle, from + QPoint(60, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, from + QPoint(60, 0));
        // QTRY_VERIFY polls while events run, since the splitter resizes after the release; 40
        // leaves slack under the 60-pixel drag.
        QTRY_VERIFY(w.GroupList()->width() > longest + 40);
    }
    {
        TfmMain w(PageTree());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY2(w.GroupList()->width() > longest + 40,
                 qPrintable(QString::number(w.GroupList()->width())));
    }
    // A saved width below the longest entry gives the longest entry's.
    OpenSettings()->setValue("ListWidth", 5);
    TfmMain w(PageTree());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.GroupList()->width(), longest);
}

int main(int argc, char** argv) {
    // Builds a one-screen offscreen platform of the chosen size before the application object
    // exists, since Qt reads QT_QPA_PLATFORM when the application is created. For example,
    // "1366x768" splits into "1366" and "768", which become the JSON width and height. A value
    // that does not split into exactly two parts ends the program with 2 before any test runs.
    const QByteArray screen = qEnvironmentVariable("VEXA_SCREEN", "1366x768").toLatin1();
    const QList<QByteArray> wh = screen.split('x');
    // dir lives to the end of main, so the screen file still exists when TApplication reads the
    // platform setting.
    QTemporaryDir dir;
    const QString file = dir.filePath("screens.json");
    {
        QFile f(file);
        if (wh.size() != 2 || !f.open(QIODevice::WriteOnly))
            return 2;
        f.write("{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": " + wh[0] +
                ", \"height\": " + wh[1] + ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96}]}");
    }
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + file.toUtf8());
    TestDataDir data;
    TApplication app(argc, argv);
    TestShellLayout t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_shell_layout.moc"
