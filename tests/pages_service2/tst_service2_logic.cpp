// The pure parts of the extended service pages: cycled and random values of
// the load test, the table 17 bit masks, the dump's block lines and viewer
// grid, the print-form writes, the board version and the ОСУ texts.

#include "pages/service2/fmuExtendedService.h"
#include "pages/service2/untBitMaskPage.h"
#include "pages/service2/untDumpFormat.h"
#include "pages/service2/untServiceWrites.h"
#include "pages/service2/untTestMultiReceipt.h"

#include <QSet>
#include <QtTest>

namespace {
using TBoxes = QList<QPair<int, bool>>;

// Draws 0, 1, 2, ... in turn, wrapped by the bound.
TTestRandom Sequence() {
    // Tests the pure helpers behind the service2 pages with fixed inputs and no driver:
    // data-driven rows for cycle values and bit masks, fixed expected lists for the dump lines and
    // grid, the form writes, the board version and the ОСУ texts. Randomness is injected as a
    // TTestRandom built by Sequence, whose first function returns 0, 1, 2, ... modulo the bound
    // and whose second always returns 0.5, so "random" picks walk the entries in order and can be
    // checked as a set. The counter lives in a shared_ptr captured by the lambda, so every copy of
    // r advances the same count.
    auto next = std::make_shared<int>(0);
    return {[next](int bound) { return (*next)++ % bound; }, [] { return 0.5; }};
}
} // namespace

class TestService2Logic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cycleValue_data() {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<qint64>("m");
        QTest::addColumn<qint64>("value");
        // A cycled value runs 1 to m and wraps: n = 4 with m = 3 gives 1.
        QTest::newRow("first") << 1LL << 3LL << 1LL;
        QTest::newRow("third") << 3LL << 3LL << 3LL;
        QTest::newRow("wraps") << 4LL << 3LL << 1LL;
        QTest::newRow("one") << 7LL << 1LL << 1LL;
        // Department 0 has nothing to cycle: it stays 0, no division by zero.
        QTest::newRow("zero stays") << 5LL << 0LL << 0LL;
        // n is above 2^32, and 5000000001 with m = 2 still gives 1, so the value is not cut to 32
        // bits.
        QTest::newRow("past 32 bits") << 5000000001LL << 2LL << 1LL;
    }
    void cycleValue() {
        QFETCH(qint64, n);
        QFETCH(qint64, m);
        QFETCH(qint64, value);
        QCOMPARE(GetCycleValue(n, m), value);
    }

    void oldCheckType() {
        // The expected old type for each t from 0 to 5.
        const QList<int> expected{0, 0, 2, 1, 3, 0};
        for (int t = 0; t <= 5; ++t)
            QCOMPARE(OldCheckType(t), expected[t]);
    }

    // "НДС 10%" cycled: 1, 2, 1, 2; department 0 cycled stays 0.
    void cycledItemValues() {
        TTestReceiptParams p;
        p.Tax = 2;
        p.TaxApplyType = atCycle;
        p.Department = 0;
        p.DepartmentApplyType = atCycle;
        p.ItemSignIndex = 2; // "3. Работа": cycles 1, 2, 3
        p.ItemSignApplyType = atCycle;
        p.SNOIndex = 2; // "УСН доход - расход": cycles 1, 2, 4
        p.SNOApplyType = atCycle;
        const TTestRandom r = Sequence();
        QList<int> tax, dept, sign, sno;
        for (int n = 1; n <= 4; ++n) {
            tax << TaxOf(p, n, r);
            dept << DepartmentOf(p, n, r);
            sign << ItemSignOf(p, n, r);
            sno << TaxSystemOf(p, n, r);
        }
        QCOMPARE(tax, QList<int>({1, 2, 1, 2}));
        QCOMPARE(dept, QList<int>({0, 0, 0, 0}));
        QCOMPARE(sign, QList<int>({1, 2, 3, 1}));
        QCOMPARE(sno, QList<int>({1, 2, 4, 1}));
    }

    // A random tax system is one of the six, each reachable, never none.
    void randomTaxSystemCoversAllSix() {
        TTestReceiptParams p;
        p.SNOApplyType = atRandom;
        // Twelve draws with the counting sequence must reach every one of the six bit values and
        // nothing else.
        const TTestRandom r = Sequence();
        QSet<int> seen;
        for (int i = 0; i < 12; ++i)
            seen.insert(TaxSystemOf(p, 1, r));
        QCOMPARE(seen, QSet<int>({1, 2, 4, 8, 16, 32}));
    }

    void randomSubjectIsAnEntryOfTheList() {
        TTestReceiptParams p;
        p.ItemSignApplyType = atRandom;
        const TTestRandom r = Sequence();
        QSet<int> seen;
        // As many draws as entries, and seen must be as large as the list, so every draw gave a
        // distinct entry; 33 is among them and 28 is not.
        for (int i = 0; i < ItemSigns().size(); ++i)
            seen.insert(ItemSignOf(p, 1, r));
        QCOMPARE(seen.size(), ItemSigns().size());
        QVERIFY(seen.contains(33) && !seen.contains(28));
    }

    void itemText() {
        TTestReceiptParams p;
        p.PositionName = QStringLiteral("Товар");
        QCOMPARE(ItemText(p, 3), QStringLiteral("3 Товар"));
        p.PositionAddNumber = false;
        QCOMPARE(ItemText(p, 3), QStringLiteral("Товар"));
        p.PositionAddNumber = true;
        // A 128-char name with the "12 " number prefix still comes out at 128 characters.
        p.PositionName = QString(128, QLatin1Char('x'));
        QCOMPARE(ItemText(p, 12).size(), 128);
    }

    void maskOfBits_data() {
        QTest::addColumn<TBoxes>("boxes");
        QTest::addColumn<qint64>("mask");
        QTest::newRow("none") << TBoxes{{0, false}, {5, false}} << 0LL;
        QTest::newRow("low three") << TBoxes{{0, true}, {1, true}, {2, true}} << 7LL;
        QTest::newRow("gap") << TBoxes{{5, true}, {10, true}, {12, true}}
                             << qint64(32 + 1024 + 4096);
        QTest::newRow("bit 18") << TBoxes{{18, true}} << qint64(1 << 18);
    }
    void maskOfBits() {
        QFETCH(TBoxes, boxes);
        QFETCH(qint64, mask);
        QCOMPARE(MaskOfBits(boxes), mask);
    }

    void blockLines() {
        QByteArray b;
        for (int i = 0; i < 20; ++i)
            b += char(i * 13);
        QCOMPARE(DumpBlockLines(b),
                 QStringList({"00 0D 1A 27 34 41 4E 5B 68 75 82 8F 9C A9 B6 C3 ", "D0 DD EA F7 "}));
        QCOMPARE(DumpBlockLines({}), QStringList());
    }

    // Twenty bytes: two rows, the second with four bytes and twelve empty
    // cells; no bytes still show one empty row.
    void grid() {
        // Each row starts at a multiple of 16, written as six hex digits; 0x1000 bytes make 256
        // rows, the last at 000FF0.
        const TDumpGrid g = DumpGrid(QByteArray(20, char(0xAB)));
        QCOMPARE(g.offsets, QStringList({"000000", "000010"}));
        QCOMPARE(g.cells[1].mid(0, 4), QStringList(4, "AB"));
        QCOMPARE(g.cells[1].mid(4), QStringList(12, QString()));
        const TDumpGrid empty = DumpGrid({});
        QCOMPARE(empty.offsets, QStringList({"000000"}));
        QCOMPARE(empty.cells[0], QStringList(16, QString()));
        QCOMPARE(DumpGrid(QByteArray(0x1000, 0)).offsets.last(), QStringLiteral("000FF0"));
        QCOMPARE(DumpColumnHeaders().first(), QStringLiteral("00"));
        QCOMPARE(DumpColumnHeaders().last(), QStringLiteral("0F"));
    }

    void printForms() {
        const QList<TTableWrite> classic = ClassicFormWrites();
        // Entries read as table, field, value. The classic list is four table 1 and 17 writes
        // followed by fields 1 to 24 of table 8, so field f sits at index 3 + f.
        QCOMPARE(classic.mid(0, 4),
                 QList<TTableWrite>({{1, 16, 1}, {1, 29, 4}, {17, 18, 0}, {17, 56, 0}}));
        QCOMPARE(classic.size(), 4 + 24);
        for (int f = 1; f <= 24; ++f)
            QCOMPARE(classic[3 + f], (TTableWrite{8, f, f == 18 ? 2 : f == 24 ? 5 : 1}));
        const QList<TTableWrite> compact = CompactFormWrites();
        QCOMPARE(compact.mid(0, 4),
                 QList<TTableWrite>({{1, 16, 3}, {1, 29, 2}, {17, 18, 6}, {17, 56, 6}}));
        for (int f = 1; f <= 24; ++f)
            QCOMPARE(compact[3 + f], (TTableWrite{8, f, f == 1 ? 1 : f == 18 ? 4 : 5}));
    }

    void boardVersion() {
        // Twelve bytes with a NUL at the end: the first two bytes are dropped and the blanks, line
        // end and NUL trimmed; two bytes or fewer give an empty text.
        QCOMPARE(TfmExtendedService::BoardVersionOf(QByteArray("\xFE\xEB  UM 1.4\r\n\0", 12)),
                 QStringLiteral("UM 1.4"));
        QCOMPARE(TfmExtendedService::BoardVersionOf(QByteArray("\xFE\xEB")), QString());
        QCOMPARE(TfmExtendedService::BoardVersionOf(QByteArray("\xFE")), QString());
    }

    void osuTexts() {
        // Known codes 0, 1 and 255 are written in hex before the text; an unknown code such as 2
        // is written in decimal.
        QCOMPARE(TfmExtendedService::OSUSupportText(0),
                 QStringLiteral("0x00, ФН поддерживает ОСУ, режим ОСУ не активен"));
        QCOMPARE(TfmExtendedService::OSUSupportText(1),
                 QStringLiteral("0x01, ФН поддерживает ОСУ и ОСУ активна"));
        QCOMPARE(TfmExtendedService::OSUSupportText(255),
                 QStringLiteral("0xFF, ФН не поддерживает ОСУ"));
        QCOMPARE(TfmExtendedService::OSUSupportText(2), QStringLiteral("2, Неизвестное значение"));
    }
};

QTEST_MAIN(TestService2Logic)
#include "tst_service2_logic.moc"
