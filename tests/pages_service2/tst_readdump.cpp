// The memory dump page against a scripted driver: the hand buttons, the
// download on the worker with its end on the window thread, a failing block
// reported once with the bytes kept, "Прервать" bringing the buttons back
// only when the worker has ended, and the viewer's save and comparison.

#include "pages/service2/fmuDump.h"
#include "pages/service2/fmuReadDump.h"
#include "tests/support/PageTestSupport.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QSemaphore>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {
// Drives TfmReadDump through its buttons against a GatedFake registered under kFakeClass, with the
// page's ShowWarning, SaveFileName and ShowViewer hooks replaced by lambdas that record or answer
// instead of opening dialogs. Each test scripts the driver's answers with Answer, which the tests
// chain so that successive calls get them in order, or with DefaultAnswer, then clicks and checks
// the fake's Log or Calls and the page's fields and Dump. Downloads end off the window thread, so
// tests await them with QTRY_ macros that poll the Download button. The gate semaphore lets a test
// hold GetData in the middle of a stream, and init builds a fresh page for every test.
const char kFakeClass[] = "{TEST-FAKE-READ-DUMP}";

// A driver whose GetData waits for the test's go-ahead, block by block.
class GatedFake : public FakeLedgra {
public:
    // When gated, each GetData first takes one permit from gate and so waits for the test's
    // release; every other method, and GetData while ungated, goes straight to FakeLedgra::Invoke.
    int Invoke(MethodId id) override {
        // The call is counted by FakeLedgra only after the gate opens, so a read held here does
        // not yet show in CallCount.
        if (id == MethodId::GetData && gated)
            gate.acquire();
        return FakeLedgra::Invoke(id);
    }
    // Atomic because the test thread sets it and the download worker reads it inside Invoke.
    std::atomic<bool> gated{false};
    // Starts with no permits, so with gated set the first GetData waits until the test calls
    // release.
    QSemaphore gate;
};

// Makes size copies of fill as Latin-1 text, the form the DataBlock answers take. Latin-1 maps
// each byte to one char, so Block('a') is 32 chars that the test expects back in the dump as 32
// 'a' bytes.
QString Block(char fill, int size = 32) {
    return QString::fromLatin1(QByteArray(size, fill));
}
} // namespace

class TestReadDump : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { F.Register(); }
    void init() {
        F.Init();
        FPage = std::make_unique<TfmReadDump>();
        FPage->Initialize();
        // Set before any click so warnings are collected in FWarnings rather than shown; the next
        // line empties the list for this test.
        FPage->ShowWarning = [this](const QString& text) { FWarnings << text; };
        FWarnings.clear();
    }
    void cleanup() {
        // Clearing gated and releasing 1000 permits lets a worker still waiting in acquire return
        // before the page is reset.
        F.Fake->gated = false;
        F.Fake->gate.release(1000);
        FPage.reset();
        F.Cleanup();
    }

    void devices() {
        auto* cb = Find<QComboBox>(*FPage, "cbDevice");
        // Index 11 is the 86h memory, and the log shows it sent as DeviceCode=134, since 0x86 is
        // 134.
        QCOMPARE(cb->count(), 12);
        QCOMPARE(cb->itemText(0), QStringLiteral("00h Стационарная проверка ФП"));
        QCOMPARE(cb->itemText(11), QStringLiteral("86h Память программ КЯ"));
        cb->setCurrentIndex(11);
        F.Fake->Answer(MethodId::DampRequest, 0, {{PropertyId::DataBlockNumber, 64}});
        Click(*FPage, "btnDampRequest");
        QCOMPARE(F.Fake->Log(), QStringList({"Set DeviceCode=134", "Call DampRequest"}));
        QCOMPARE(Find<QLineEdit>(*FPage, "edtBlockCount")->text(), QStringLiteral("64"));
        // A refused request (0x33) leaves the block count empty rather than keeping the earlier
        // 64.
        F.Fake->Answer(MethodId::DampRequest, 0x33);
        Click(*FPage, "btnDampRequest");
        QCOMPARE(Find<QLineEdit>(*FPage, "edtBlockCount")->text(), QString());
    }

    void handBlock() {
        QByteArray bytes;
        // i % 16 wraps, so the 20 bytes run F0..FF and then F0..F3; the memo shows 16 bytes a
        // line, each hex pair followed by a space, giving one full line and one of four.
        for (int i = 0; i < 20; ++i)
            bytes += char(0xF0 + i % 16);
        F.Fake->Answer(MethodId::GetData, 0,
                       {{PropertyId::DataBlockNumber, 5},
                        {PropertyId::DataBlock, QString::fromLatin1(bytes)}});
        Click(*FPage, "btnGetData");
        QCOMPARE(Find<QLineEdit>(*FPage, "edtBlockNumber")->text(), QStringLiteral("5"));
        QCOMPARE(MemoLines(*FPage, "memBlock"),
                 QStringList({"F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF ", "F0 F1 F2 F3 "}));
        // A failing hand read (0x34) clears the block number, and Stop stays off because hand
        // reads start no download.
        F.Fake->Answer(MethodId::GetData, 0x34);
        Click(*FPage, "btnGetData");
        QCOMPARE(Find<QLineEdit>(*FPage, "edtBlockNumber")->text(), QString());
        QVERIFY(!Find<QPushButton>(*FPage, "btnStop")->isEnabled());
    }

    void download() {
        F.Fake->Answer(MethodId::DampRequest, 0, {{PropertyId::DataBlockNumber, 3}});
        // The chained answers are handed out a, b, c in turn. The page reads as many blocks as the
        // 3 that DampRequest reported and sends InterruptDataStream after the last one, as the
        // Calls check shows.
        F.Fake->Answer(MethodId::GetData, 0, {{PropertyId::DataBlock, Block('a')}})
            .Answer(MethodId::GetData, 0, {{PropertyId::DataBlock, Block('b')}})
            .Answer(MethodId::GetData, 0, {{PropertyId::DataBlock, Block('c')}});
        Click(*FPage, "btnDownload");
        // Downloading() turns false and the button comes back only once the worker's end has been
        // handled on the window thread, so polling both waits for the whole finish.
        QTRY_VERIFY(!FPage->Downloading() && Find<QPushButton>(*FPage, "btnDownload")->isEnabled());
        QCOMPARE(FPage->Dump(), QByteArray(32, 'a') + QByteArray(32, 'b') + QByteArray(32, 'c'));
        QCOMPARE(F.Fake->Calls(), QStringList({"DampRequest", "GetData", "GetData", "GetData",
                                               "InterruptDataStream"}));
        QVERIFY(FWarnings.isEmpty());
        QVERIFY(!Find<QPushButton>(*FPage, "btnStop")->isEnabled());

        // A second download discards the bytes of the first.
        F.Fake->Answer(MethodId::DampRequest, 0, {{PropertyId::DataBlockNumber, 1}});
        // A 4-byte block gives a 4-byte dump, so the block size comes from the answer, not a fixed
        // 32.
        F.Fake->Answer(MethodId::GetData, 0, {{PropertyId::DataBlock, Block('z', 4)}});
        Click(*FPage, "btnDownload");
        QTRY_VERIFY(Find<QPushButton>(*FPage, "btnDownload")->isEnabled());
        QCOMPARE(FPage->Dump(), QByteArray("zzzz"));
    }

    // A failing block ends the download: the bytes so far stay, the failure
    // is told once, and no interruption is sent.
    void failingBlock() {
        // Five blocks announced, the second refused with 0x34; 0x34 is 52, hence the expected
        // "Ошибка 52: " prefix of the warning.
        F.Fake->Answer(MethodId::DampRequest, 0, {{PropertyId::DataBlockNumber, 5}});
        F.Fake->Answer(MethodId::GetData, 0, {{PropertyId::DataBlock, Block('a')}})
            .Answer(MethodId::GetData, 0x34,
                    {{PropertyId::ResultCodeDescription, QStringLiteral("Нет данных")}});
        Click(*FPage, "btnDownload");
        QTRY_VERIFY(Find<QPushButton>(*FPage, "btnDownload")->isEnabled());
        QCOMPARE(FPage->Dump(), QByteArray(32, 'a'));
        QCOMPARE(F.Fake->CallCount(MethodId::InterruptDataStream), 0);
        // Exactly one warning, although three announced blocks were never read.
        QCOMPARE(FWarnings.size(), 1);
        QVERIFY2(FWarnings[0].startsWith("Ошибка 52: "), qPrintable(FWarnings[0]));
    }

    void refusedRequestStartsNothing() {
        // A refused request (0x33) starts no worker: only DampRequest is called and the buttons
        // stay as they were.
        F.Fake->Answer(MethodId::DampRequest, 0x33);
        Click(*FPage, "btnDownload");
        QVERIFY(!FPage->Downloading());
        QCOMPARE(F.Fake->Calls(), QStringList({"DampRequest"}));
        QVERIFY(Find<QPushButton>(*FPage, "btnDownload")->isEnabled());
        QVERIFY(!Find<QPushButton>(*FPage, "btnStop")->isEnabled());
    }

    // "Прервать" while a block is being read: the buttons stay off until the
    // worker has ended, then the stream is interrupted and the bytes kept.
    void stopWaitsForTheWorker() {
        // Gated before the click, so every GetData of the worker waits at the gate.
        F.Fake->gated = true;
        F.Fake->Answer(MethodId::DampRequest, 0, {{PropertyId::DataBlockNumber, 100}});
        // DefaultAnswer covers all 100 announced reads, so the stream would go on if Stop did not
        // end it.
        F.Fake->DefaultAnswer(MethodId::GetData, 0, {{PropertyId::DataBlock, Block('q')}});
        Click(*FPage, "btnDownload");
        // Two permits let two reads through; the third waits in acquire before FakeLedgra counts
        // it, so CallCount settles at 2.
        F.Fake->gate.release(2);
        // Two blocks read; the third waits at the gate.
        QTRY_COMPARE(F.Fake->CallCount(MethodId::GetData), 2);
        auto* stop = Find<QPushButton>(*FPage, "btnStop");
        QVERIFY(stop->isEnabled());
        stop->click();
        // Stop goes off at once, but while the read is held Downloading stays true and Download
        // and Save stay off; qWait(50) gives queued events time to turn anything back on early.
        QVERIFY(!stop->isEnabled());
        QTest::qWait(50);
        QVERIFY(FPage->Downloading());
        QVERIFY(!Find<QPushButton>(*FPage, "btnDownload")->isEnabled());
        QVERIFY(!Find<QPushButton>(*FPage, "btnSave")->isEnabled());
        // The third permit lets the held read finish. Only then is the stream interrupted and the
        // buttons restored, and the dump keeps that in-flight block: 3 × 32 = 96 bytes.
        F.Fake->gate.release(1);
        QTRY_VERIFY(Find<QPushButton>(*FPage, "btnDownload")->isEnabled());
        QCOMPARE(F.Fake->CallCount(MethodId::GetData), 3);
        QCOMPARE(F.Fake->Calls().last(), QStringLiteral("InterruptDataStream"));
        QCOMPARE(FPage->Dump().size(), 3 * 32);
        QVERIFY(FWarnings.isEmpty());
    }

    // The page's and the viewer's save give the same file; the viewer's
    // comparison tells equal and different files apart.
    void saveViewAndCompare() {
        F.Fake->Answer(MethodId::DampRequest, 0, {{PropertyId::DataBlockNumber, 1}});
        // Twenty bytes of 0x80, above ASCII, so the Latin-1 round trip is checked past 0x7F;
        // sixteen bytes a row give the viewer two rows.
        F.Fake->Answer(MethodId::GetData, 0, {{PropertyId::DataBlock, Block('\x80', 20)}});
        Click(*FPage, "btnDownload");
        QTRY_VERIFY(Find<QPushButton>(*FPage, "btnDownload")->isEnabled());

        QTemporaryDir dir;
        const QString pageFile = dir.filePath("page.bin"), viewerFile = dir.filePath("viewer.bin");
        // Answers the save dialog with a file in the temporary directory.
        FPage->SaveFileName = [&] { return pageFile; };
        Click(*FPage, "btnSave");
        QStringList messages;
        int rows = -1;
        // The viewer is worked inside this callback, so all of it happens before Click on btnShow
        // returns and rows and messages are already filled when checked.
        FPage->ShowViewer = [&](QWidget& w) {
            auto& viewer = static_cast<TfmDump&>(w);
            rows = Find<QTableWidget>(viewer, "grdDump")->rowCount();
            viewer.SaveFileName = [&] { return viewerFile; };
            viewer.ShowMessage = [&](const QString& text) { messages << text; };
            Click(viewer, "btnSave");
            // Comparing against the page's own save must report equal; the 20-byte 'x' file has
            // the same length, so "different" comes from the contents alone.
            viewer.ReferenceFileName = [&] { return pageFile; };
            Click(viewer, "btnCompare");
            QFile other(dir.filePath("other.bin"));
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write(QByteArray(20, 'x'));
            other.close();
            viewer.ReferenceFileName = [&] { return other.fileName(); };
            Click(viewer, "btnCompare");
        };
        Click(*FPage, "btnShow");
        QCOMPARE(rows, 2);
        QFile a(pageFile), b(viewerFile);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray saved = a.readAll();
        QCOMPARE(saved, QByteArray(20, '\x80'));
        QCOMPARE(b.readAll(), saved);
        QCOMPARE(messages, QStringList({"Прошивка совпадает с эталонной.",
                                        "Прошивка не совпадает с эталонной."}));
        // Nothing lands in F.Shown during the whole save and compare, since every message went to
        // the hooks.
        QVERIFY(F.Shown.isEmpty());
    }

private:
    // TFakeDriver<GatedFake> makes F.Fake a GatedFake, so the tests can reach gated and gate.
    TFakeDriver<GatedFake> F{kFakeClass};
    std::unique_ptr<TfmReadDump> FPage;
    QStringList FWarnings;
};

QTEST_MAIN(TestReadDump)
#include "tst_readdump.moc"
