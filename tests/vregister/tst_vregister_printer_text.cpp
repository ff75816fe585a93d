// The virtual register's text documents through the real component: the print
// buffer and its read-back, cliché and trailer, document titles, attributes,
// non-fiscal documents and the electronic journal.

#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "driver/TLedgra.h"
#include "ledgra/LedgraComponent.h"
#include "tests/support/TestDataDir.h"
#include "vregister/VRPrinter.h"
#include "vregister/VRState.h"
#include "vregister/VRTableSchema.h"
#include "vregister/VirtualRegister.h"

#include <QtTest>

namespace {

namespace TP = Ledgra::TextPrint;
// The code each refused setting is expected to answer with in these tests; other refusals are
// compared against their own RC values.
constexpr int kBad = int(RC::BadParameters);

// Each test builds its own bench. Members are built in declaration order, so dir exists before the
// component in d is made, and it is destroyed after it.
struct Bench {
    TestDataDir dir;
    TLedgra d{std::make_shared<TLedgraComponent>()};

    // Opens a fresh VRStore on the default register path on every call, so each read sees what the
    // driver has written so far. titleAndAttributes passes 1 to get only the latest record; the
    // default -1 is used for the whole tape.
    QStringList Tape(int lastN = -1) {
        VRStore s(VR::DefaultRegisterPath());
        QStringList lines;
        for (const auto& r : VRPrinter::Tape(s, lastN))
            lines << r.Format();
        return lines;
    }
    // The parameter order is table, field, row, but both VRTables calls take row before field. A
    // QString value goes through WriteStr; anything else is written as an integer via toLongLong.
    // On a mismatch, QCOMPARE returns only from this helper; the failure is still recorded.
    void WriteTable(int table, int field, int row, const QVariant& value) {
        VRStore s(VR::DefaultRegisterPath());
        const int code = value.typeId() == QMetaType::QString
                             ? VRTables::WriteStr(s, table, row, field, value.toString())
                             : VRTables::WriteInt(s, table, row, field, value.toLongLong());
        QCOMPARE(code, 0);
    }
    // Table 4 filled with "Т1".."Т14" and the trailer's row count set.
    void SetTexts(int trailerRows) {
        // Rows run from 1 to kTextRows inclusive. The tests expect up to "Т14", and the trailer
        // takes the last trailerRows of them.
        for (int row = 1; row <= TP::kTextRows; ++row)
            WriteTable(TP::kTextTable, TP::kTextField, row, QStringLiteral("Т%1").arg(row));
        WriteTable(TP::kModeTable, TP::kTrailerLinesField, 1, trailerRows);
    }
    void Print(const QString& text, bool receipt = true, bool journal = false) {
        // Both ribbon flags are set on every call, so one Print's choice of ribbons never carries
        // over to the next.
        d.SetUseReceiptRibbon(receipt);
        d.SetUseJournalRibbon(journal);
        d.SetStringForPrinting(text);
        QCOMPARE(d.PrintString(), 0);
    }
    // The print buffer as the page lists it.
    QStringList Buffer(int format) {
        // On any failing read the result is the single line "<error>", so a comparison with the
        // expected lines fails and shows it. The format is set once, and lines are indexed from 0
        // to count-1.
        QStringList lines;
        if (d.ReadPrintBufferLineNumber() != 0)
            return {QStringLiteral("<error>")};
        const int n = d.PrintBufferLineNumber();
        d.SetPrintBufferFormat(format);
        for (int k = 0; k < n; ++k) {
            d.SetLineNumber(k);
            if (d.ReadPrintBufferLine() != 0)
                return {QStringLiteral("<error>")};
            lines << d.StringForPrinting();
        }
        return lines;
    }
};

// Inclusive on both ends, and empty when first > last. For example, Lines("font 1 | ", 11, 14)
// gives four lines, "font 1 | Т11" to "font 1 | Т14".
QStringList Lines(const QString& prefix, int first, int last) {
    QStringList out;
    for (int i = first; i <= last; ++i)
        out << QStringLiteral("%1Т%2").arg(prefix).arg(i);
    return out;
}

} // namespace

// Each private slot runs as a test, and each _data slot supplies the rows for the slot of the same
// name without the suffix.
class TestVRegisterPrinterText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bufferFormats_data();
    void bufferFormats();
    void bufferCountsAndEnds();
    void clicheAndTrailer_data();
    void clicheAndTrailer();
    void finishDocument();
    void titleAndAttributes();
    void nonfiscalDocument();
    void journal();
    void noPaper_data();
    void noPaper();
};

void TestVRegisterPrinterText::bufferFormats_data() {
    QTest::addColumn<bool>("wide");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("line");
    // The printed line has a leading space, a tab and two trailing spaces. Text-only drops the tab
    // and the trailing spaces. All-places pads to 48 places for normal print and to 24 for wide
    // print.
    const QString printed = QStringLiteral(" Итог\t= 5  ");
    QTest::newRow("as printed") << false << int(TP::AsPrinted) << printed;
    QTest::newRow("text only") << false << int(TP::TextOnly) << QStringLiteral(" Итог= 5");
    QTest::newRow("all places") << false << int(TP::AllPlaces) << printed.leftJustified(48);
    QTest::newRow("all places, wide") << true << int(TP::AllPlaces) << printed.leftJustified(24);
}

void TestVRegisterPrinterText::bufferFormats() {
    QFETCH(bool, wide);
    QFETCH(int, format);
    QFETCH(QString, line);
    Bench b;
    b.d.SetStringForPrinting(QStringLiteral(" Итог\t= 5  "));
    QCOMPARE(wide ? b.d.PrintWideString() : b.d.PrintString(), 0);
    QCOMPARE(b.Buffer(format), QStringList{line});
    b.d.SetPrintBufferFormat(3);
    b.d.SetLineNumber(0);
    // Format 3 lies beyond the formats tested above and is refused without reading.
    QCOMPARE(b.d.ReadPrintBufferLine(), kBad);
}

void TestVRegisterPrinterText::bufferCountsAndEnds() {
    Bench b;
    b.Print(QStringLiteral("первая"));
    b.Print(QStringLiteral("в журнал"), false, true);
    b.Print(QStringLiteral("третья\nчетвертая"), true, true);
    // Every line is in the buffer; the journal-only one is not on paper.
    QCOMPARE(b.d.ReadPrintBufferLineNumber(), 0);
    // The newline splits the third print into two lines, so three prints leave four buffered
    // lines.
    QCOMPARE(b.d.PrintBufferLineNumber(), 4);
    // After the count is read, LineNumber reads back as the last index: 3 for four lines.
    QCOMPARE(b.d.LineNumber(), 3);
    QCOMPARE(b.Buffer(TP::AsPrinted), (QStringList{"первая", "в журнал", "третья", "четвертая"}));
    b.d.SetLineNumber(4);
    // An index one past the end answers NoData, while a negative index is refused as a bad
    // parameter.
    QCOMPARE(b.d.ReadPrintBufferLine(), int(RC::NoData));
    b.d.SetLineNumber(-1);
    QCOMPARE(b.d.ReadPrintBufferLine(), kBad);

    // Clearing empties the buffer and keeps the paper.
    QCOMPARE(b.d.ClearPrintBuffer(), 0);
    QCOMPARE(b.Buffer(TP::AsPrinted), QStringList());
    b.Print(QStringLiteral("после очистки"));
    QCOMPARE(b.Buffer(TP::AsPrinted), QStringList{"после очистки"});
    // A cut ends the document and its buffer.
    b.d.SetCutType(false);
    QCOMPARE(b.d.CutCheck(), 0);
    QCOMPARE(b.Buffer(TP::AsPrinted), QStringList());
    // Six records: the four receipt-ribbon lines and the cut's output. The journal-only line is
    // not among them.
    QCOMPARE(b.Tape().size(), 6);
}

void TestVRegisterPrinterText::clicheAndTrailer_data() {
    QTest::addColumn<int>("trailerRows");
    QTest::addColumn<QStringList>("cliche");
    QTest::addColumn<QStringList>("trailer");
    // The trailer is the last trailerRows texts and the cliché is the rest. With 4 rows the cliché
    // is Т1–Т10 and the trailer Т11–Т14; with 10 rows they are Т1–Т4 and Т5–Т14.
    QTest::newRow("default four") << 4 << Lines("font 1 | ", 1, 10) << Lines("font 1 | ", 11, 14);
    QTest::newRow("no trailer") << 0 << Lines("font 1 | ", 1, 14) << QStringList();
    QTest::newRow("all trailer") << 10 << Lines("font 1 | ", 1, 4) << Lines("font 1 | ", 5, 14);
}

void TestVRegisterPrinterText::clicheAndTrailer() {
    QFETCH(int, trailerRows);
    QFETCH(QStringList, cliche);
    QFETCH(QStringList, trailer);
    Bench b;
    b.SetTexts(trailerRows);
    QCOMPARE(b.d.PrintCliche(), 0);
    QCOMPARE(b.Tape(), cliche);
    QCOMPARE(b.d.PrintTrailer(), 0);
    // Skipping the cliché's records compares only what PrintTrailer added.
    QCOMPARE(b.Tape().mid(cliche.size()), trailer);
}

void TestVRegisterPrinterText::finishDocument() {
    Bench b;
    b.SetTexts(2);
    // The trailer's font comes from table 8.
    b.WriteTable(TP::kFontTable, TP::kTrailerFontField, 1, 3);
    b.Print(QStringLiteral("тело"));
    b.d.SetFinishDocumentMode(TP::WithTrailer);
    QCOMPARE(b.d.FinishDocument(), 0);
    // With 2 trailer rows, the trailer is Т13 and Т14 in font 3. Then come the feed and the
    // partial cut, then the next cliché Т1–Т12 (14 − 2) in font 1.
    QStringList expected{QStringLiteral("font 1 | тело"), QStringLiteral("font 3 | Т13"),
                         QStringLiteral("font 3 | Т14"), QStringLiteral("(протяжка 2)"),
                         QStringLiteral("--- неполная отрезка ---")};
    expected << Lines("font 1 | ", 1, 12);
    QCOMPARE(b.Tape(), expected);
    // The next document's cliché is not in the ended document's buffer.
    QCOMPARE(b.Buffer(TP::AsPrinted), Lines(QString(), 1, 12));

    // Without the trailer, no cliché after it, a full cut and no feed.
    b.WriteTable(TP::kModeTable, TP::kPrintClicheField, 1, 0);
    b.WriteTable(TP::kModeTable, TP::kCutModeField, 1, 1);
    b.WriteTable(TP::kModeTable, TP::kFeedBeforeCutField, 1, 0);
    const int before = b.Tape().size();
    b.d.SetFinishDocumentMode(TP::WithoutTrailer);
    QCOMPARE(b.d.FinishDocument(), 0);
    QCOMPARE(b.Tape().mid(before), QStringList{QStringLiteral("--- отрезка ---")});
    b.d.SetFinishDocumentMode(2);
    // Mode 2 is refused and prints nothing, as the unchanged size below checks.
    QCOMPARE(b.d.FinishDocument(), kBad);
    QCOMPARE(b.Tape().size(), before + 1);
}

void TestVRegisterPrinterText::titleAndAttributes() {
    Bench b;
    b.d.SetDocumentName(QStringLiteral("Заголовок документа"));
    b.d.SetDocumentNumber(7);
    QCOMPARE(b.d.PrintDocumentTitle(), 0);
    // Each title printed raises the open document number by one.
    QCOMPARE(b.d.OpenDocumentNumber(), 1);
    QCOMPARE(b.d.PrintDocumentTitle(), 0);
    QCOMPARE(b.d.OpenDocumentNumber(), 2);
    // Document number 7 prints padded to four digits, as "№0007".
    QCOMPARE(b.Tape(1), QStringList{QStringLiteral("font 1 | Заголовок документа №0007")});
    b.d.SetDocumentNumber(-1);
    QCOMPARE(b.d.PrintDocumentTitle(), kBad);

    const int before = b.Tape().size();
    for (int number : {-1, 256}) {
        b.d.SetAttributeNumber(number);
        b.d.SetAttributeValue(QStringLiteral("x"));
        // Numbers -1 and 256 are refused and add nothing to the tape; 255 is accepted below.
        QCOMPARE(b.d.PrintAttribute(), kBad);
    }
    QCOMPARE(b.Tape().size(), before);
    // A value of several lines prints them all; a long one wraps.
    b.d.SetAttributeNumber(255);
    b.d.SetAttributeValue(QStringLiteral("test1\n") + QString(50, QLatin1Char('a')));
    QCOMPARE(b.d.PrintAttribute(), 0);
    // At 48 places in font 1, the 50 'a' characters wrap into 48 and 2.
    QCOMPARE(b.Tape().mid(before),
             (QStringList{QStringLiteral("font 1 | test1"),
                          QStringLiteral("font 1 | ") + QString(48, QLatin1Char('a')),
                          QStringLiteral("font 1 | aa")}));
}

void TestVRegisterPrinterText::nonfiscalDocument() {
    Bench b;
    b.SetTexts(1);
    // Closing before opening and opening twice are both WrongOperation.
    QCOMPARE(b.d.CloseNonFiscalDocument(), int(RC::WrongOperation));
    QCOMPARE(b.d.OpenNonfiscalDocument(), 0);
    QCOMPARE(b.d.OpenNonfiscalDocument(), int(RC::WrongOperation));
    b.Print(QStringLiteral("текст"));
    QCOMPARE(b.d.CloseNonFiscalDocument(), 0);
    QCOMPARE(
        b.Tape().mid(0, 4),
        (QStringList{QStringLiteral("font 1 | текст"), QStringLiteral("font 1 | Т14"),
                     QStringLiteral("(протяжка 2)"), QStringLiteral("--- неполная отрезка ---")}));
    QCOMPARE(b.d.CloseNonFiscalDocument(), int(RC::WrongOperation));
}

void TestVRegisterPrinterText::journal() {
    Bench b;
    b.Print(QStringLiteral("старое"), false, true);
    b.d.SetOperationType(TP::ClearJournal);
    // Clearing drops "старое", so the journal print later shows only lines sent after it.
    QCOMPARE(b.d.JournalOperation(), 0);
    b.Print(QStringLiteral("чек"));
    b.Print(QStringLiteral("журнал"), false, true);
    b.d.SetOperationType(TP::PrintJournal);
    QCOMPARE(b.d.JournalOperation(), 0);
    // Only the journal's lines since the clearing come out on paper.
    QCOMPARE(b.Tape().mid(3), QStringList{QStringLiteral("font 1 | журнал")});
    b.d.SetOperationType(2);
    // Operation types past PrintJournal are refused.
    QCOMPARE(b.d.JournalOperation(), kBad);
}

void TestVRegisterPrinterText::noPaper_data() {
    QTest::addColumn<QString>("method");
    for (const char* m : {"PrintCliche", "PrintTrailer", "PrintDocumentTitle", "PrintAttribute",
                          "FinishDocument", "JournalOperation"})
        QTest::newRow(m) << QString::fromLatin1(m);
}

void TestVRegisterPrinterText::noPaper() {
    QFETCH(QString, method);
    Bench b;
    b.SetTexts(4);
    {
        VRStore s(VR::DefaultRegisterPath());
        // Clears only the receipt-ribbon bit of the default flags. The store lives only inside the
        // braces, so it is gone before any driver call.
        s.Set(VRState::Key::kFlags, VRState::kDefaultFlags & ~(1 << VRState::FlagReceiptRibbon));
    }
    b.d.SetAttributeValue(QStringLiteral("x"));
    // The attribute value and finish mode 1 give PrintAttribute and FinishDocument valid input, so
    // the missing paper is the only thing each method can answer.
    b.d.SetFinishDocumentMode(1);
    const MethodInfo* m = Ledgra::MethodByName(method);
    QVERIFY(m);
    // The method is invoked by the id looked up from its name. Each one must answer NoReceiptPaper
    // and leave the tape empty.
    QCOMPARE(b.d.Object().Invoke(m->id), int(RC::NoReceiptPaper));
    QVERIFY(b.Tape().isEmpty());
}

// Generates main, which runs every slot. The moc include is needed because the Q_OBJECT class is
// defined in this .cpp.
QTEST_MAIN(TestVRegisterPrinterText)
#include "tst_vregister_printer_text.moc"
