// The tape window: it follows the register's tape while other programs print
// on the same data folder (another connection in this process, and the
// console as another process), stays at the newest print, and opens from the
// main window's "Файл" menu.

#include "apps/tallytest/PageTree.h"
#include "apps/tallytest/fmuTape.h"
#include "common/RunHandler.h"
#include "ledgra/LedgraComponent.h"
#include "shell/fmuMain.h"
#include "tests/support/TestDataDir.h"
#include "vregister/VRPrinter.h"
#include "vregister/VRStore.h"
#include "vregister/VRTapeImage.h"
#include "vregister/VirtualRegister.h"

#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace {

// Prints through a connection of its own, as another program would.
void PrintElsewhere(const QString& text) {
    VRStore s(VR::DefaultRegisterPath());
    VRStore::Transaction t(s);
    QCOMPARE(VRPrinter::PrintText(s, QDateTime::currentDateTime(), text, 1, {}), 0);
    t.Commit();
}

int RunConsole(const TestDataDir& dir, const QStringList& items) {
    QProcess p;
    p.start(QStringLiteral(LEDGRA_CONSOLE),
            QStringList{"--data", dir.Path(), "--connection", "embedded"} + items);
    if (!p.waitForFinished(60000))
        return -1;
    return p.exitCode();
}

} // namespace

class TestTapeWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void followsOtherWriters();
    void scrolledToNewest();
    void openedFromMainMenu();
};

void TestTapeWindow::initTestCase() {
    Ledgra::RegisterComponentClass();
}

void TestTapeWindow::followsOtherWriters() {
    TestDataDir dir;
    TfmTape window(VR::DefaultRegisterPath());
    QVERIFY(window.Image().isNull());
    QCOMPARE(window.findChild<QLabel*>("lblInfo")->text(), QStringLiteral("Лента пуста"));

    PrintElsewhere(QStringLiteral("первая\nвторая"));
    window.Poll();
    QCOMPARE(window.Image().height(), 2 * 24);
    QCOMPARE(window.Image().width(), 576);
    const qint64 seen = window.LastId();

    // The poll timer finds the console's print by itself.
    window.show();
    QCOMPARE(RunConsole(dir, {"StringQuantity=3", "FeedDocument()", "CutType=1", "CutCheck()"}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(window.LastId() > seen, 5000);
    QCOMPARE(window.Image().height(), 2 * 24 + 3 * 24 + VRTapeImage::kCutHeight);
    // Nothing new: no redraw.
    const qint64 cacheKey = window.Image().cacheKey();
    window.Poll();
    QCOMPARE(window.Image().cacheKey(), cacheKey);
}

void TestTapeWindow::scrolledToNewest() {
    TestDataDir dir;
    TfmTape window(VR::DefaultRegisterPath());
    window.resize(640, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList lines;
    for (int i = 0; i < 100; ++i)
        lines << QStringLiteral("строка %1").arg(i);
    PrintElsewhere(lines.join('\n'));
    window.Poll();
    QScrollBar* bar = window.findChild<QScrollArea*>("saTape")->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
    // Only the newest records are drawn.
    PrintElsewhere(lines.join('\n').repeated(5));
    window.Poll();
    QCOMPARE(window.Image().height(), TfmTape::kShownRecords * 24);
    QTRY_COMPARE(bar->value(), bar->maximum());
}

void TestTapeWindow::openedFromMainMenu() {
    TestDataDir dir;
    QStringList shown;
    SetErrorSink([&](QWidget*, const QString& text) { shown << text; });
    TfmMain main(PageTree());
    AddTapeWindowMenu(&main);
    auto* file = main.findChild<QMenu*>("mnuFile");
    QVERIFY(file);
    const QList<QAction*> actions = file->actions();
    const int at = actions.indexOf(main.findChild<QAction*>("miTape"));
    QVERIFY(at >= 0);
    // Before the separator above "Выход".
    QVERIFY(at + 1 < actions.size() && actions[at + 1]->isSeparator());
    QCOMPARE(actions[at]->text(), QStringLiteral("Лента виртуальной ККТ..."));

    actions[at]->trigger();
    auto* window = main.findChild<TfmTape*>();
    QVERIFY(window && window->isVisible());
    // A second choice raises the same window.
    actions[at]->trigger();
    QCOMPARE(main.findChildren<TfmTape*>().size(), 1);
    SetErrorSink({});
    QCOMPARE(shown, QStringList());
}

QTEST_MAIN(TestTapeWindow)
#include "tst_tape_window.moc"
