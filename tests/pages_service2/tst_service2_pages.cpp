// The extended service page, the non-clearable sums page and the two table
// 17 bit-mask pages against a scripted driver: the writes each button makes
// and where a failure stops them, the password kept around a service write,
// the raw commands' bytes, the version and ОСУ fields, the sums' lines, and
// the boxes of a mask read and written.

#include "pages/service2/fmuExtendedService.h"
#include "pages/service2/fmuMinimizeEF.h"
#include "pages/service2/fmuNonClearableSumm.h"
#include "pages/service2/fmuPrintCheckAttributeParams.h"
#include "tests/support/PageTestSupport.h"

#include <QCheckBox>
#include <QComboBox>

namespace {
// Checks what the extended service page, the non-clearable sums page and the two table 17 bit-mask
// pages send to a scripted FakeLedgra, mostly by comparing the fake's Log of property sets and
// calls in order. Answers chained with Answer are handed out one per call, which lets a test
// refuse the n-th write or query. Writes narrows a log to the entries these tests care about. Each
// test builds its own page, and init and cleanup reset the fake around it.
const char kFakeClass[] = "{TEST-FAKE-SERVICE2-PAGES}";

// Keeps table, field, value, password and call entries in their logged order and drops all others,
// RowNumber among them.
QStringList Writes(const QStringList& log) {
    QStringList w;
    for (const QString& e : log)
        if (e.startsWith("Set TableNumber") || e.startsWith("Set FieldNumber") ||
            e.startsWith("Set ValueOfFieldInteger") || e.startsWith("Set Password") ||
            e.startsWith("Call"))
            w << e;
    return w;
}
} // namespace

class TestService2Pages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { F.Register(); }
    void init() { F.Init(); }
    void cleanup() { F.Cleanup(); }

    void classicFormWritesInOrder() {
        TfmExtendedService page;
        Click(page, "btnClassicForm");
        const QStringList calls = F.Fake->Calls();
        // 4 + 24 = 28 fields, each written as table, row, field, value, then GetFieldStruct, then
        // WriteTable, before the next field starts.
        QCOMPARE(calls.count("GetFieldStruct"), 28);
        QCOMPARE(calls.count("WriteTable"), 28);
        const QStringList log = F.Fake->Log();
        QCOMPARE(log.mid(0, 7),
                 QStringList({"Set TableNumber=1", "Set RowNumber=1", "Set FieldNumber=16",
                              "Set ValueOfFieldInteger=1", "Call GetFieldStruct", "Call WriteTable",
                              "Set TableNumber=1"}));
        QVERIFY(log.join('|').contains(
            "Set TableNumber=8|Set RowNumber=1|Set FieldNumber=18|Set ValueOfFieldInteger=2"));
        // The classic form never sets Password.
        QVERIFY(!log.join('|').contains("Password"));
    }

    // The first refused write ends the button; the earlier ones stay made.
    void failingWriteStops() {
        TfmExtendedService page;
        // The second WriteTable is refused: two writes and two GetFieldStruct are made, nothing is
        // shown, and the button stays usable.
        F.Fake->Answer(MethodId::WriteTable, 0).Answer(MethodId::WriteTable, 0x33);
        Click(page, "btnCompactForm");
        QCOMPARE(F.Fake->CallCount(MethodId::WriteTable), 2);
        QCOMPARE(F.Fake->CallCount(MethodId::GetFieldStruct), 2);
        QVERIFY(F.Shown.isEmpty());
        QVERIFY(Find<QPushButton>(page, "btnCompactForm")->isEnabled());
    }

    // A service write puts the service password in for the write only and
    // gives the operator's back, also when the write is refused.
    void serviceWriteKeepsPassword_data() {
        QTest::addColumn<int>("writeCode");
        QTest::newRow("written") << 0;
        QTest::newRow("refused") << 0x37;
    }
    void serviceWriteKeepsPassword() {
        QFETCH(int, writeCode);
        TfmExtendedService page;
        // Operator password 7: the write sets 30 just before WriteTable and 7 right after, whether
        // the write returns 0 or 0x37.
        F.Fake->Preset(PropertyId::Password, 7);
        F.Fake->Answer(MethodId::WriteTable, writeCode);
        // Index 3 is written as value 3 to table 10, field 15.
        Find<QComboBox>(page, "cbLogging")->setCurrentIndex(3);
        Click(page, "btnWriteLogging");
        QCOMPARE(Writes(F.Fake->Log()),
                 QStringList({"Set TableNumber=10", "Set FieldNumber=15",
                              "Set ValueOfFieldInteger=3", "Call GetFieldStruct", "Set Password=30",
                              "Call WriteTable", "Set Password=7"}));
    }

    void serviceButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("value");
        QTest::newRow("sensor low") << "btnLowerPaperSensor" << 11 << 50;
        QTest::newRow("sensor back") << "btnRestorePaperSensor" << 11 << 130;
        QTest::newRow("workaround on") << "btnFnWorkaroundOn" << 14 << 1;
        QTest::newRow("workaround off") << "btnFnWorkaroundOff" << 14 << 0;
        QTest::newRow("narrow") << "btnNarrowTape" << 7 << 1;
        QTest::newRow("wide") << "btnWideTape" << 7 << 0;
        QTest::newRow("timeout 2") << "btnFnTimeout2" << 10 << 2;
        QTest::newRow("timeout 30") << "btnFnTimeout30" << 10 << 30;
    }
    void serviceButtons() {
        QFETCH(QString, button);
        QFETCH(int, field);
        QFETCH(int, value);
        TfmExtendedService page;
        Click(page, qPrintable(button));
        const QStringList w = Writes(F.Fake->Log());
        // Only the first three filtered entries are compared; each button writes table 10 with its
        // own field and value.
        QCOMPARE(w.mid(0, 3),
                 QStringList({"Set TableNumber=10", QStringLiteral("Set FieldNumber=%1").arg(field),
                              QStringLiteral("Set ValueOfFieldInteger=%1").arg(value)}));
    }

    void rawCommands_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("bytes");
        QTest::newRow("100 on") << "btnNetwork100On"
                                << "FE 0E 01 01 00 00";
        QTest::newRow("100 off") << "btnNetwork100Off"
                                 << "FE 0E 01 00 00 00";
        QTest::newRow("sd") << "btnFormatSd"
                            << "FE 04 00 00 00 00";
        QTest::newRow("dfu") << "btnLoaderMode"
                             << "FE ED 00 00 00 00";
        QTest::newRow("last fd") << "btnLastDocumentDate"
                                 << "FE E2 01 02 03 04";
    }
    void rawCommands() {
        QFETCH(QString, button);
        QFETCH(QString, bytes);
        TfmExtendedService page;
        Click(page, qPrintable(button));
        // Binary conversion is switched on before the bytes are set, and the bytes are written as
        // space-separated hex.
        QCOMPARE(F.Fake->Log(), QStringList({"Set BinaryConversion=1", "Set TransferBytes=" + bytes,
                                             "Call ExchangeBytes"}));
    }

    void boardVersion() {
        TfmExtendedService page;
        auto* edit = Find<QLineEdit>(page, "edtBoardVersion");
        // The page turns this answer into "UM 2.1", with the first two bytes dropped and the
        // trailing blanks and NUL trimmed.
        F.Fake->Answer(MethodId::ExchangeBytes, 0,
                       {{PropertyId::TransferBytes, "FE EB 20 55 4D 20 32 2E 31 20 20 00"}});
        Click(page, "btnBoardVersion");
        QCOMPARE(edit->text(), QStringLiteral("UM 2.1"));
        // A refused query leaves the field empty.
        F.Fake->Answer(MethodId::ExchangeBytes, 0x37);
        Click(page, "btnBoardVersion");
        QCOMPARE(edit->text(), QString());
    }

    void osuSupport() {
        TfmExtendedService page;
        auto* edit = Find<QLineEdit>(page, "edtOSUSupport");
        // Status 2 is unknown and shown as such; with result code 0x02 the field is cleared even
        // though a status of 255 comes back.
        F.Fake->Answer(MethodId::FNGetOSUSupportStatus, 0, {{PropertyId::FNOSUSupportStatus, 2}});
        Click(page, "btnOSUSupport");
        QCOMPARE(edit->text(), QStringLiteral("2, Неизвестное значение"));
        F.Fake->Answer(MethodId::FNGetOSUSupportStatus, 0x02,
                       {{PropertyId::FNOSUSupportStatus, 255}});
        Click(page, "btnOSUSupport");
        QCOMPARE(edit->text(), QString());
    }

    void nonClearableSums() {
        TfmNonClearableSumm page;
        // FromRaw counts ten-thousandths: 1234500 shows as 123.45, 100 as 0.01, -50000 as -5.00,
        // and a default Currency as 0.00.
        F.Fake->Answer(MethodId::FNGetNonClearableSumm, 0,
                       {{PropertyId::Summ1, QVariant::fromValue(Currency::FromRaw(1234500))},
                        {PropertyId::Summ2, QVariant::fromValue(Currency::FromRaw(100))},
                        {PropertyId::Summ3, QVariant::fromValue(Currency())},
                        {PropertyId::Summ4, QVariant::fromValue(Currency::FromRaw(-50000))}});
        Click(page, "btnGetSumm");
        QCOMPARE(MemoLines(page), QStringList({"Приход: 123.45", "Возврат прихода: 0.01",
                                               "Расход: 0.00", "Возврат расхода: -5.00"}));
    }

    void extendedOfOneType() {
        TfmNonClearableSumm page;
        // Index 1 is sent as CheckType=2, the first entry in the log.
        Find<QComboBox>(page, "cbCheckType")->setCurrentIndex(1);
        FakeLedgra::Outputs out{{PropertyId::CheckType, 2}};
        // Summ1 to Summ16 are consecutive PropertyIds; raw (i + 1) × 10000 shows as i + 1, and 1 +
        // 2 + ... + 16 gives the 136.00 total.
        for (int i = 0; i < 16; ++i)
            out.emplace_back(PropertyId(int(PropertyId::Summ1) + i),
                             QVariant::fromValue(Currency::FromRaw((i + 1) * 10000)));
        F.Fake->Answer(MethodId::FNGetNonClearableSummEx, 0, out);
        Click(page, "btnGetSummEx");
        const QStringList lines = MemoLines(page);
        QCOMPARE(F.Fake->Log().first(), QStringLiteral("Set CheckType=2"));
        // 19 lines: a heading, 16 sums, a line of 25 hyphens, and the total.
        QCOMPARE(lines.size(), 19);
        QCOMPARE(lines[0], QStringLiteral("Необн. суммы возврата прихода:"));
        QCOMPARE(lines[1], QStringLiteral("Summ1 : 1.00"));
        QCOMPARE(lines[16], QStringLiteral("Summ16: 16.00"));
        QCOMPARE(lines[17], QString(25, '-'));
        QCOMPARE(lines[18], QStringLiteral("Total : 136.00"));
    }

    void extendedCorrection() {
        TfmNonClearableSumm page;
        Find<QComboBox>(page, "cbCheckType")->setCurrentIndex(4);
        // Type 5 shows four named correction sums; only Summ2 is answered, 25000 as 2.50, and the
        // unanswered sums show 0.00.
        F.Fake->Answer(MethodId::FNGetNonClearableSummEx, 0,
                       {{PropertyId::CheckType, 5},
                        {PropertyId::Summ2, QVariant::fromValue(Currency::FromRaw(25000))}});
        Click(page, "btnGetSummEx");
        QCOMPARE(
            MemoLines(page),
            QStringList({"Необн. суммы коррекции:", "Коррекция прихода         : 0.00",
                         "Коррекция возврата прихода: 2.50", "Коррекция расхода         : 0.00",
                         "Коррекция возврата расхода: 0.00"}));
    }

    // A register that rejects type 3: the blocks of types 1 and 2 stay, each
    // with its hyphen line, nothing of 3 and 4.
    void allTypesStopAtRefusal() {
        TfmNonClearableSumm page;
        // Types 1 and 2 answer and type 3 is refused: two 20-line blocks, each ending in its
        // hyphen line, three calls, and no call for type 4.
        F.Fake->Answer(MethodId::FNGetNonClearableSummEx, 0, {{PropertyId::CheckType, 1}})
            .Answer(MethodId::FNGetNonClearableSummEx, 0, {{PropertyId::CheckType, 2}})
            .Answer(MethodId::FNGetNonClearableSummEx, 0x33);
        Click(page, "btnGetAllSummEx");
        const QStringList lines = MemoLines(page);
        QCOMPARE(lines.size(), 2 * 20);
        QCOMPARE(lines[0], QStringLiteral("Необн. суммы прихода:"));
        QCOMPARE(lines[20], QStringLiteral("Необн. суммы возврата прихода:"));
        QCOMPARE(lines[19], QString(25, '-'));
        QCOMPARE(lines.last(), QString(25, '-'));
        QCOMPARE(F.Fake->CallCount(MethodId::FNGetNonClearableSummEx), 3);
    }

    // Reading 7 checks bits 0..2 and shows "7"; a bit without a box (6)
    // is shown but not written back; no box checked writes 0.
    void minimizeMask() {
        TfmMinimizeEF page;
        QCOMPARE(Find<QCheckBox>(page, "chbBit5")->text(),
                 QStringLiteral("Не формировать автоматически тег 1212 \"Признак предмета "
                                "расчета\" (только для ФФД 1.05)"));
        auto* value = Find<QLineEdit>(page, "edtValue");
        // The read sets row, table and field in that order; 7 checks bits 0, 1 and 2.
        F.Fake->Answer(MethodId::ReadTable, 0, {{PropertyId::ValueOfFieldInteger, 7}});
        Click(page, "btnRead");
        QCOMPARE(value->text(), QStringLiteral("7"));
        QCOMPARE(F.Fake->Log().mid(0, 3),
                 QStringList({"Set RowNumber=1", "Set TableNumber=17", "Set FieldNumber=28"}));
        for (int bit : {0, 1, 2})
            QVERIFY(Find<QCheckBox>(page, qPrintable(QStringLiteral("chbBit%1").arg(bit)))
                        ->isChecked());
        QVERIFY(!Find<QCheckBox>(page, "chbBit10")->isChecked());

        // 64 + 1024 = 1088: the edit shows all of it, but bit 6 has no box, so the write sends
        // only 1024.
        F.Fake->Answer(MethodId::ReadTable, 0, {{PropertyId::ValueOfFieldInteger, 64 + 1024}});
        Click(page, "btnRead");
        QCOMPARE(value->text(), QStringLiteral("1088"));
        QVERIFY(Find<QCheckBox>(page, "chbBit10")->isChecked());
        F.Fake->ClearLog();
        Click(page, "btnWrite");
        QVERIFY(F.Fake->Log().contains("Set ValueOfFieldInteger=1024"));

        // Unchecking bit 10 shows 0 at once, and the write sends table, row, field, value and
        // WriteTable in that order.
        Find<QCheckBox>(page, "chbBit10")->click();
        QCOMPARE(value->text(), QStringLiteral("0"));
        F.Fake->ClearLog();
        Click(page, "btnWrite");
        QCOMPARE(F.Fake->Log(),
                 QStringList({"Set TableNumber=17", "Set RowNumber=1", "Set FieldNumber=28",
                              "Set ValueOfFieldInteger=0", "Call WriteTable"}));
    }

    // The print mask: nineteen boxes, a click shows the mask, a failed read
    // leaves the boxes as they were.
    void printAttributesMask() {
        TfmPrintCheckAttributeParams page;
        // 19 boxes; clicking chbBit18 shows 1 << 18, 262144.
        QCOMPARE(page.findChildren<QCheckBox*>().size(), 19);
        QCOMPARE(
            Find<QCheckBox>(page, "chbBit0")->toolTip(),
            QStringLiteral("Обязательно. Можно отключить, если печатается в шапке в таблице 4"));
        QVERIFY(Find<QCheckBox>(page, "chbBit3")->toolTip().isEmpty());
        Find<QCheckBox>(page, "chbBit18")->click();
        QCOMPARE(Find<QLineEdit>(page, "edtValue")->text(), QString::number(1 << 18));
        // A refused read (0x34) leaves the box checked, and the write then sends field 12 with
        // that mask.
        F.Fake->Answer(MethodId::ReadTable, 0x34);
        Click(page, "btnRead");
        QVERIFY(Find<QCheckBox>(page, "chbBit18")->isChecked());
        Click(page, "btnWrite");
        QVERIFY(F.Fake->Log().contains("Set FieldNumber=12"));
        QVERIFY(F.Fake->Log().contains(QStringLiteral("Set ValueOfFieldInteger=%1").arg(1 << 18)));
    }

private:
    TFakeDriver<> F{kFakeClass};
};

QTEST_MAIN(TestService2Pages)
#include "tst_service2_pages.moc"
