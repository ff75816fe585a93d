// The extended service pages on the embedded virtual register through their
// own buttons: three shifts of a hundred receipts all found in the fiscal
// storage with no gap in the numbers; a memory dump saved and compared equal
// to a second dump, a read past the memory refused; the ready-made settings
// really written; the extended commands and the non-clearable sums.

#include "driver/untDriver.h"
#include "pages/service2/fmuDump.h"
#include "pages/service2/fmuExtendedService.h"
#include "pages/service2/fmuMinimizeEF.h"
#include "pages/service2/fmuNonClearableSumm.h"
#include "pages/service2/fmuReadDump.h"
#include "pages/service2/fmuTestMultiReceipt.h"
#include "tests/support/PageTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Runs the service2 pages against the embedded virtual register instead of scripted answers, so
// each check reads back what the register really stored: documents in the fiscal storage, table
// fields, dump bytes and sums. QSettings is pointed at a temporary directory before the driver
// class is registered. Registered brings the register to a registered state and returns its last
// document number, which the load test and the sums test build on. cleanup fails any test that
// left entries in F.Shown and prints them.
const char kFakeClass[] = "{TEST-FAKE-SERVICE2-E2E}";
} // namespace

class TestService2E2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Set before RegisterWithVirtualRegister, so settings written by it or by the pages go
        // into FConfig's temporary directory.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FConfig.path());
        F.RegisterWithVirtualRegister();
    }
    void init() {
        F.Init();
        F.UseVirtualRegister();
    }
    void cleanup() {
        QVERIFY2(F.Shown.isEmpty(), qPrintable(F.Shown.join('\n')));
        F.Cleanup();
    }

    void loadTestFillsTheStorage() {
        // The registration report's number, or -1 if registration failed, in which case the
        // document count below fails.
        const int first = Registered();
        TfmTestMultiReceipt page;
        // Three days of 100 receipts each, days closed and documents queried; the combo indexes
        // pick the tax and payment modes used.
        Find<QCheckBox>(page, "chbCloseDay")->setChecked(true);
        Find<QSpinBox>(page, "seDayCount")->setValue(3);
        Find<QSpinBox>(page, "seReceiptCount")->setValue(100);
        Find<QCheckBox>(page, "chbQueryDocuments")->setChecked(true);
        Find<QComboBox>(page, "cbTaxMode")->setCurrentIndex(1);
        Find<QComboBox>(page, "cbPaymentTypeMode")->setCurrentIndex(2);
        Find<QComboBox>(page, "cbPaymentType")->setCurrentIndex(1);
        Click(page, "btnStart");
        QCOMPARE(Driver().ResultCode(), 0);
        QCOMPARE(page.State().RecCount, 300);
        QCOMPARE(page.State().DayCount, 3);
        QCOMPARE(Find<QLineEdit>(page, "edtReceiptsDone")->text(), QStringLiteral("300"));

        TDriver& d = Driver();
        QCOMPARE(d.FNGetStatus(), 0);
        const int last = d.DocumentNumber();
        // Each shift adds 1 + 100 + 1 = 102 documents (open, receipts, close), so three add 306;
        // after a report numbered 1 the last would be 307.
        QCOMPARE(last, first + 3 * (1 + 100 + 1));
        // Every number from the first to the last is a document: three
        // shifts, each opened, a hundred receipts, closed.
        QMap<int, int> types;
        // Starts after first, so the registration report is not counted; FNFindDocument returning
        // 0 for every number shows there is no gap.
        for (int n = first + 1; n <= last; ++n) {
            d.SetDocumentNumber(n);
            QCOMPARE(d.FNFindDocument(), 0);
            ++types[d.DocumentType()];
        }
        QCOMPARE(types.value(Ledgra::FNDocument::Receipt), 300);
        QCOMPARE(types.value(Ledgra::FNDocument::OpenShift), 3);
        QCOMPARE(types.value(Ledgra::FNDocument::CloseShift), 3);
    }

    void dumpComparesEqual() {
        TfmReadDump page;
        page.Initialize();
        // This memory answers 64 blocks of 32, 2048 bytes; the 30-second timeout gives the worker
        // room to read them all.
        Find<QComboBox>(page, "cbDevice")->setCurrentIndex(4); // non-volatile memory
        QTemporaryDir dir;
        const QString first = dir.filePath("first.bin");
        page.SaveFileName = [&] { return first; };
        Click(page, "btnDownload");
        QTRY_VERIFY_WITH_TIMEOUT(Find<QPushButton>(page, "btnDownload")->isEnabled(), 30000);
        QCOMPARE(page.Dump().size(), 64 * 32);
        // Saves the first dump to first.bin through the SaveFileName hook.
        Click(page, "btnSave");

        Click(page, "btnDownload");
        QTRY_VERIFY_WITH_TIMEOUT(Find<QPushButton>(page, "btnDownload")->isEnabled(), 30000);
        // The second download replaces Dump, and the viewer compares it with first.bin, so
        // equality means two reads of the memory gave the same bytes.
        QString verdict;
        page.ShowViewer = [&](QWidget& w) {
            auto& viewer = static_cast<TfmDump&>(w);
            viewer.ReferenceFileName = [&] { return first; };
            viewer.ShowMessage = [&](const QString& text) { verdict = text; };
            Click(viewer, "btnCompare");
        };
        Click(page, "btnShow");
        QCOMPARE(verdict, QStringLiteral("Прошивка совпадает с эталонной."));

        // Another memory gives other bytes.
        Find<QComboBox>(page, "cbDevice")->setCurrentIndex(0);
        Click(page, "btnDownload");
        QTRY_VERIFY_WITH_TIMEOUT(Find<QPushButton>(page, "btnDownload")->isEnabled(), 30000);
        // Index 0 has 4 blocks, 128 bytes, and they are not all zero.
        QCOMPARE(page.Dump().size(), 4 * 32);
        QVERIFY(page.Dump() != QByteArray(4 * 32, '\0'));
    }

    // By hand: the blocks of a memory, then a read past its end refused and
    // the stream over; an unknown memory refused.
    void dumpByHand() {
        TfmReadDump page;
        page.Initialize();
        Find<QComboBox>(page, "cbDevice")->setCurrentIndex(0);
        Click(page, "btnDampRequest");
        // By hand the same memory reports 4 blocks; each read numbers its block 0 to 3, and a
        // 32-byte block fills two memo lines of 16.
        QCOMPARE(Find<QLineEdit>(page, "edtBlockCount")->text(), QStringLiteral("4"));
        for (int i = 0; i < 4; ++i) {
            Click(page, "btnGetData");
            QCOMPARE(Driver().ResultCode(), 0);
            QCOMPARE(Find<QLineEdit>(page, "edtBlockNumber")->text(), QString::number(i));
            QCOMPARE(MemoLines(page, "memBlock").size(), 2);
        }
        // The fifth read runs past the end (0x34) and clears the block number; a further read is
        // refused with 0x34 again.
        Click(page, "btnGetData");
        QCOMPARE(Driver().ResultCode(), 0x34);
        QCOMPARE(Find<QLineEdit>(page, "edtBlockNumber")->text(), QString());
        Click(page, "btnGetData");
        QCOMPARE(Driver().ResultCode(), 0x34);
        // Device code 0x55 names no memory, and DampRequest called straight on the driver returns
        // 0x33.
        Driver().SetDeviceCode(0x55);
        QCOMPARE(Driver().DampRequest(), 0x33);
    }

    void settingsWritten() {
        TDriver& d = Driver();
        // Password 30 is set before the buttons; the check after them shows the page left it
        // unchanged.
        d.SetPassword(30);
        TfmExtendedService page;
        Click(page, "btnCompactForm");
        QCOMPARE(d.ResultCode(), 0);
        // Arguments are table, row, field: table 1 field 16 holds 3, table 8 field 18 holds 4 and
        // table 17 field 56 holds 6, the compact-form values the logic test lists.
        QCOMPARE(d.ReadTableInt(1, 1, 16), 3);
        QCOMPARE(d.ReadTableInt(8, 1, 18), 4);
        QCOMPARE(d.ReadTableInt(17, 1, 56), 6);
        Click(page, "btnNarrowTape");
        QCOMPARE(d.ResultCode(), 0);
        QCOMPARE(d.ReadTableInt(10, 1, 7), 1);
        QCOMPARE(d.Password(), 30);

        TfmMinimizeEF ef;
        // Bits 11 and 0 give 2048 + 1 = 2049 in table 17, field 28.
        Find<QCheckBox>(ef, "chbBit11")->click();
        Find<QCheckBox>(ef, "chbBit0")->click();
        Click(ef, "btnWrite");
        QCOMPARE(d.ReadTableInt(17, 1, 28), 2049);
        // A fresh page's read shows the written mask came from the register, not from the first
        // page.
        TfmMinimizeEF other;
        Click(other, "btnRead");
        QVERIFY(Find<QCheckBox>(other, "chbBit11")->isChecked());
        QCOMPARE(Find<QLineEdit>(other, "edtValue")->text(), QStringLiteral("2049"));
    }

    void extendedCommands() {
        TDriver& d = Driver();
        TfmExtendedService page;
        Click(page, "btnNetwork100On");
        QCOMPARE(d.ResultCode(), 0);
        Click(page, "btnFormatSd");
        QCOMPARE(d.ResultCode(), 0);
        // No modernisation board: the register does not know the query.
        Click(page, "btnBoardVersion");
        QCOMPARE(d.ResultCode(), 55);
        QCOMPARE(Find<QLineEdit>(page, "edtBoardVersion")->text(), QString());
        d.WriteTableInt(14, 1, 1, 1);
        Click(page, "btnBoardVersion");
        QCOMPARE(d.ResultCode(), 0);
        QCOMPARE(Find<QLineEdit>(page, "edtBoardVersion")->text(),
                 QStringLiteral("UM 1.4.2 build 118"));
        // An extended command the register does not know.
        QCOMPARE(d.SendCommand(QByteArray::fromHex("FE7700000000")), 55);
        Click(page, "btnOSUSupport");
        QCOMPARE(Find<QLineEdit>(page, "edtOSUSupport")->text(),
                 QStringLiteral("0x00, ФН поддерживает ОСУ, режим ОСУ не активен"));
    }

    void nonClearableSums() {
        // Two receipts on a registered register; the simple sums then show 200.00 of income.
        Registered();
        TfmTestMultiReceipt load;
        Find<QSpinBox>(load, "seReceiptCount")->setValue(2);
        Click(load, "btnStart");
        QCOMPARE(Driver().ResultCode(), 0);
        TfmNonClearableSumm page;
        Click(page, "btnGetSumm");
        QCOMPARE(MemoLines(page).first(), QStringLiteral("Приход: 200.00"));
        Click(page, "btnGetSummEx");
        const QStringList lines = MemoLines(page);
        QCOMPARE(lines.first(), QStringLiteral("Необн. суммы прихода:"));
        // Compares the Total line with itself after its first 8 characters, so only the "Total : "
        // prefix is checked, not the amount.
        QCOMPARE(lines.last(), QStringLiteral("Total : %1").arg(lines.last().mid(8)));
        QVERIFY2(lines[1] == "Summ1 : 200.00", qPrintable(lines.join('\n')));
        // Index 4, the correction type, is refused by the register with 55.
        Find<QComboBox>(page, "cbCheckType")->setCurrentIndex(4);
        Click(page, "btnGetSummEx");
        QCOMPARE(Driver().ResultCode(), 55);
    }

private:
    // A registered register; the number of its last document.
    int Registered() {
        // Each step depends on the one before; a failed serial number or registration report
        // returns -1 at once.
        TDriver& d = Driver();
        d.SetPassword(30);
        d.SetSerialNumber(QStringLiteral("12345"));
        if (d.SetSerialNumber() != 0)
            return -1;
        d.SetINN(QStringLiteral("1234567894"));
        d.SetKKTRegistrationNumber(QStringLiteral("0000000001056534"));
        // The six tax-system bits 1 to 32 sum to 63, all systems allowed.
        d.SetTaxType(1 | 2 | 4 | 8 | 16 | 32);
        d.SetWorkMode(0);
        if (d.FNBuildRegistrationReport() != 0)
            return -1;
        // Called before DocumentNumber is read; its result code is not checked.
        d.FNGetStatus();
        return d.DocumentNumber();
    }

    QTemporaryDir FConfig;
    TFakeDriver<FakeLedgra> F{kFakeClass};
};

QTEST_MAIN(TestService2E2E)
#include "tst_service2_e2e.moc"
