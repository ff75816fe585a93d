// The page "КТ": the marking types with their hints and the GTIN field's
// enabling, and the product code as the driver receives it for each type
// and mode.

#include "pages/marking/fmuFNKTN.h"
#include "tests/support/PageTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>

// F wraps the fake driver under a registration key used only by this test. QtTest calls
// initTestCase once, then init before and cleanup after each test function, so one test's queued
// answers and log never reach the next.
class TestFNKTN : public QObject {
    Q_OBJECT
    TFakeDriver<> F{"{TEST-FAKE-FNKTN}"};

private slots:
    void initTestCase() { F.Register(); }
    void init() { F.Init(); }
    void cleanup() { F.Cleanup(); }

    // There are eight types, with index 0 selected first. Of the indices visited (0, 4, 7), only
    // 4, the GS1 Data Matrix entry, enables the GTIN field, and each choice replaces the hint.
    void types() {
        TfmFNKTN page;
        auto* list = Find<QComboBox>(page, "cbMarkingType");
        auto* hint = Find<QLabel>(page, "lblMarkingTypeHint");
        auto* gtin = Find<QLineEdit>(page, "edtGTIN");
        QCOMPARE(list->count(), 8);
        QCOMPARE(list->currentIndex(), 0);
        QCOMPARE(hint->text(), QStringLiteral("Массив информации шк товара. Длина до 30 байт"));
        QVERIFY(!gtin->isEnabled());
        list->setCurrentIndex(4);
        QCOMPARE(list->currentText(), QStringLiteral("Код GS1 Data Matrix (17485)"));
        QCOMPARE(hint->text(), QStringLiteral("Серийный номер (и GTIN)"));
        QVERIFY(gtin->isEnabled());
        list->setCurrentIndex(7);
        QCOMPARE(hint->text(),
                 QStringLiteral("Код EGAIS 3.0 в кодировке ASCII. Первые 14 символов из 150"));
        QVERIFY(!gtin->isEnabled());
    }

    // Line breaks vanish in both modes: "460043\n9931256" becomes "4600439931256" and "01
    // 02\r\nFF" becomes "01 02FF". The unused property is cleared before the one in use. For the
    // Data Matrix type the code goes to SerialNumber, and in hex mode as decoded bytes, so "41 42
    // 43" becomes "ABC".
    void send_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("hex");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("EAN-13, line breaks removed")
            << 2 << false << "460043\n9931256"
            << QStringList{"Set MarkingType=17677", "Set BarcodeHex=", "Set BarCode=4600439931256",
                           "Call FNSendItemCodeData"};
        QTest::newRow("unrecognised, as hex")
            << 0 << true << "01 02\r\nFF"
            << QStringList{"Set MarkingType=0", "Set BarCode=", "Set BarcodeHex=01 02FF",
                           "Call FNSendItemCodeData"};
        QTest::newRow("DataMatrix: serial number and GTIN")
            << 4 << false << "5hHY3FpS7lXWa"
            << QStringList{"Set MarkingType=17485", "Set SerialNumber=5hHY3FpS7lXWa",
                           "Set GTIN=04601234567893", "Call FNSendItemCodeData"};
        QTest::newRow("DataMatrix: the serial number's bytes from hex")
            << 4 << true << "41 42 43"
            << QStringList{"Set MarkingType=17485", "Set SerialNumber=ABC",
                           "Set GTIN=04601234567893", "Call FNSendItemCodeData"};
    }
    void send() {
        QFETCH(int, type);
        QFETCH(bool, hex);
        QFETCH(QString, code);
        QFETCH(QStringList, log);
        TfmFNKTN page;
        Find<QComboBox>(page, "cbMarkingType")->setCurrentIndex(type);
        Find<QRadioButton>(page, hex ? "rbHEX" : "rbASCII")->setChecked(true);
        Find<QPlainTextEdit>(page, "memCode")->setPlainText(code);
        // The GTIN is filled in every row, yet only the type 4 rows log it, so the other types
        // leave it out.
        Find<QLineEdit>(page, "edtGTIN")->setText("04601234567893");
        // A refusal is the result panel's to show: the page reports nothing.
        F.Fake->Answer(MethodId::FNSendItemCodeData, 0x33);
        Click(page, "btnFNSendItemCodeData");
        // The whole log is compared, so the order of the property writes matters as much as their
        // values.
        QCOMPARE(F.Fake->Log(), log);
        QVERIFY(F.Shown.isEmpty());
    }
};

QTEST_MAIN(TestFNKTN)
#include "tst_fnktn.moc"
