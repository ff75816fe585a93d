// The text printing pages against a scripted driver (the calls of every
// button, the loops, their stop flags and failure paths, the lock test's
// counts) and, end to end, against the embedded virtual register.

#include "pages/printing/fmuPrintAttribute.h"
#include "pages/printing/fmuPrintBuffer.h"
#include "pages/printing/fmuPrintHeader.h"
#include "pages/printing/fmuPrintOperations.h"
#include "pages/printing/fmuPrintTest.h"
#include "pages/printing/fmuPrintText.h"
#include "pages/printing/fmuTestEncoding.h"
#include "pages/printing/untTextPrint.h"
#include "tests/support/PageTestSupport.h"

#include "ledgra/LedgraComponent.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

namespace {

// Name passed to the TFakeDriver member F, which builds the scripted PrintFake that the tests
// script and read.
const char kFakeClass[] = "{TEST-FAKE-PRINT-TEXT}";
using P = PropertyId;
using M = MethodId;

// Adds a hook that runs when a page invokes a driver method, before the base fake handles the
// call. Tests use it to check button states in the middle of a loop and to click Stop at an exact
// call.
class PrintFake : public FakeLedgra {
public:
    // Optional; when empty, Invoke behaves exactly like the base fake.
    std::function<void(MethodId)> OnInvoke;
    // The hook runs first, so a test sees the widgets as they are at this call and can set a stop
    // before the answer comes back. The base fake's result is passed back unchanged.
    int Invoke(MethodId id) override {
        if (OnInvoke)
            OnInvoke(id);
        return FakeLedgra::Invoke(id);
    }
};

// Turns a data row's page name into a fresh page. Any name not listed, such as "Encoding" in
// printMemo_data, yields TfmTestEncoding.
std::unique_ptr<TPage> MakePage(const QString& name) {
    if (name == QLatin1String("Text"))
        return std::make_unique<TfmPrintText>();
    if (name == QLatin1String("Header"))
        return std::make_unique<TfmPrintHeader>();
    if (name == QLatin1String("Attribute"))
        return std::make_unique<TfmPrintAttribute>();
    if (name == QLatin1String("Buffer"))
        return std::make_unique<TfmPrintBuffer>();
    if (name == QLatin1String("Operations"))
        return std::make_unique<TfmPrintOperations>();
    if (name == QLatin1String("Test"))
        return std::make_unique<TfmPrintTest>();
    return std::make_unique<TfmTestEncoding>();
}

// Text of the page's label with that object name, for example the line counter lblLineCount.
QString Label(QWidget& page, const char* name) {
    return Find<QLabel>(page, name)->text();
}

// Entries of the log that call or set the named members.
QStringList Only(const QStringList& log, const QStringList& names) {
    // Keeps the log's order. An entry is kept when it is exactly "Call N", or starts with "Set
    // N=", for one of the names. The '=' keeps "LineNumber" from matching "Set
    // PrintBufferLineNumber=…".
    QStringList out;
    for (const QString& e : log)
        for (const QString& n : names)
            if (e == QStringLiteral("Call ") + n || e.startsWith(QStringLiteral("Set ") + n + '='))
                out << e;
    return out;
}

// Settings the text page writes before its print calls. Rows join this prefix with '|' and split
// it again, so it becomes five separate log entries.
const QString kRibbons = QStringLiteral("Set UseReceiptRibbon=1|Set UseJournalRibbon=1|"
                                        "Set UseSlipDocument=1|Set CarryStrings=0|"
                                        "Set DelayedPrint=0");

} // namespace

// Qt Test runs each private slot as a test function. A *_data slot supplies the rows for the slot
// of the same name, and init and cleanup wrap every test function.
class TestPrintText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void buttons_data();
    void buttons();
    void printMemo_data();
    void printMemo();
    void printStops();
    void documentTitle();
    void allAttributes();
    void buffer_data();
    void buffer();
    void lockTest_data();
    void lockTest();
    void speedTest();
    void fontTest_data();
    void fontTest();
    void characterTables();
    void memoFiles();
    void pagesOnVirtualRegister();

private:
    // The driver that all the tests share. F.Fake is the PrintFake whose answers are scripted and
    // whose log is checked, and F.Shown collects the messages the pages displayed.
    TFakeDriver<PrintFake> F{kFakeClass};
};

void TestPrintText::initTestCase() {
    // Done once, so that pagesOnVirtualRegister can later switch the pages to the embedded
    // register.
    F.RegisterWithVirtualRegister();
}

void TestPrintText::init() {
    F.Init();
}

void TestPrintText::cleanup() {
    // Any message shown during a test fails it and lists the messages. So the rows that expect
    // failing calls also prove that those failures produce no message.
    QVERIFY2(F.Shown.isEmpty(), qPrintable(F.Shown.join(QLatin1Char('\n'))));
    F.Cleanup();
}

void TestPrintText::buttons_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("log");
    // The page's default line. It goes between the settings and the call in every Text row, so all
    // those rows share it.
    const QString line = QStringLiteral("|Set StringForPrinting=Строка для печати|");
    // The rows differ in what each button writes: only string and wrap write UseSlipCheck, and
    // only font writes FontType.
    QTest::newRow("string") << "Text"
                            << "btnPrintString"
                            << kRibbons + "|Set UseSlipCheck=0" + line + "Call PrintString";
    QTest::newRow("wide") << "Text"
                          << "btnPrintWideString" << kRibbons + line + "Call PrintWideString";
    QTest::newRow("font") << "Text"
                          << "btnPrintStringWithFont"
                          << kRibbons + line + "Set FontType=1|Call PrintStringWithFont";
    QTest::newRow("wrap") << "Text"
                          << "btnPrintStringWithWrap"
                          << kRibbons + "|Set UseSlipCheck=0" + line + "Call PrintStringWithWrap";
    // Buttons without parameters log nothing but their call.
    QTest::newRow("open nonfiscal") << "Text"
                                    << "btnOpenNonfiscalDocument"
                                    << "Call OpenNonfiscalDocument";
    QTest::newRow("close nonfiscal") << "Text"
                                     << "btnCloseNonfiscalDocument"
                                     << "Call CloseNonFiscalDocument";
    QTest::newRow("cliche") << "Header"
                            << "btnPrintCliche"
                            << "Call PrintCliche";
    QTest::newRow("trailer") << "Header"
                             << "btnPrintTrailer"
                             << "Call PrintTrailer";
    QTest::newRow("finish") << "Header"
                            << "btnFinishDocument"
                            << "Set FinishDocumentMode=1|Call FinishDocument";
    QTest::newRow("attribute")
        << "Attribute"
        << "btnPrintAttribute"
        << "Set AttributeNumber=1|Set AttributeValue=test1|Call PrintAttribute";
    QTest::newRow("clear buffer") << "Buffer"
                                  << "btnClearPrintBuffer"
                                  << "Call ClearPrintBuffer";
    // Feed writes its own ribbon flags, with the slip flag off and 15 lines, instead of the shared
    // prefix.
    QTest::newRow("feed") << "Operations"
                          << "btnFeedDocument"
                          << "Set UseReceiptRibbon=1|Set UseJournalRibbon=1|"
                             "Set UseSlipDocument=0|Set StringQuantity=15|Call FeedDocument";
    QTest::newRow("test run") << "Operations"
                              << "btnTest"
                              << "Set RunningPeriod=1|Call Test";
    QTest::newRow("interrupt") << "Operations"
                               << "btnInterruptTest"
                               << "Call InterruptTest";
    QTest::newRow("full cut") << "Operations"
                              << "btnCutCheck"
                              << "Set CutType=0|Call CutCheck";
    QTest::newRow("continue") << "Operations"
                              << "btnContinuePrint"
                              << "Call ContinuePrint";
    QTest::newRow("journal") << "Operations"
                             << "btnJournalOperation"
                             << "Set OperationType=0|Call JournalOperation";
}

void TestPrintText::buttons() {
    QFETCH(QString, page);
    QFETCH(QString, button);
    QFETCH(QString, log);
    auto p = MakePage(page);
    // A failing call ends in the main window's display, not in a message.
    F.Fake->DefaultAnswer(MethodId::PrintString, 0x6B);
    // Records the change notifications made during the click. Every row expects exactly two, false
    // then true, even for the string row whose call fails.
    TNotifierLog notifier;
    Click(*p, qPrintable(button));
    // Entries are compared whole and in order, so a missing, extra or reordered property write
    // fails the row.
    QCOMPARE(F.Fake->Log(), log.split(QLatin1Char('|')));
    QCOMPARE(notifier.Changes, QList<bool>({false, true}));
}

void TestPrintText::printMemo_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("prefix");
    // The two pages write their settings in different orders: the Text page writes the prefix then
    // FontType, and the Encoding page writes FontType first, then the ribbons and UseSlipCheck.
    QTest::newRow("text") << "Text"
                          << "memText" << kRibbons + "|Set FontType=1";
    QTest::newRow("encodings") << "Encoding"
                               << "memText"
                               << "Set FontType=1|Set UseReceiptRibbon=1|Set UseJournalRibbon=1|"
                                  "Set UseSlipDocument=1|Set UseSlipCheck=0";
}

void TestPrintText::printMemo() {
    QFETCH(QString, page);
    QFETCH(QString, memo);
    QFETCH(QString, prefix);
    auto p = MakePage(page);
    auto* m = Find<QPlainTextEdit>(*p, qPrintable(memo));
    // Three lines, the middle one empty. The trailing newline adds no fourth line, as the
    // counter's "3" shows.
    m->setPlainText(QStringLiteral("первая\n\nтретья\n"));
    QCOMPARE(Label(*p, "lblLineCount"), QStringLiteral("3"));
    Click(*p, "btnPrint");
    QStringList log = prefix.split('|');
    // Expected: each line in turn, the empty one included, is set and then printed with the font.
    for (const char* line : {"первая", "", "третья"})
        log << QStringLiteral("Set StringForPrinting=%1").arg(QString::fromUtf8(line))
            << QStringLiteral("Call PrintStringWithFont");
    QCOMPARE(F.Fake->Log(), log);

    // A failing line ends the loop; an empty memo prints nothing.
    F.Fake->ClearLog();
    // The first line succeeds and the second fails, so the loop stops after two of the three calls
    // and Stop ends up disabled.
    F.Fake->Answer(M::PrintStringWithFont, 0).Answer(M::PrintStringWithFont, 0x6B);
    Click(*p, "btnPrint");
    QCOMPARE(F.Fake->CallCount(M::PrintStringWithFont), 2);
    QVERIFY(!Find<QPushButton>(*p, "btnStop")->isEnabled());
    // Clearing the memo updates the counter by itself, with no print.
    m->clear();
    QCOMPARE(Label(*p, "lblLineCount"), QStringLiteral("0"));
    F.Fake->ClearLog();
    Click(*p, "btnPrint");
    QCOMPARE(F.Fake->CallCount(M::PrintStringWithFont), 0);
}

void TestPrintText::printStops() {
    TfmPrintText page;
    // The default verse: fourteen lines.
    QCOMPARE(Label(page, "lblLineCount"), QStringLiteral("14"));
    auto* stop = Find<QPushButton>(page, "btnStop");
    QVERIFY(!stop->isEnabled());
    QList<bool> stopEnabled;
    // Records Stop's state at each print and clicks Stop during the third. The loop makes no
    // fourth call, so it checks the stop between lines.
    F.Fake->OnInvoke = [&](MethodId id) {
        if (id != M::PrintStringWithFont)
            return;
        stopEnabled << stop->isEnabled();
        if (stopEnabled.size() == 3)
            stop->click();
    };
    Click(page, "btnPrint");
    QCOMPARE(F.Fake->CallCount(M::PrintStringWithFont), 3);
    QCOMPARE(stopEnabled, QList<bool>({true, true, true}));
    QVERIFY(!stop->isEnabled());
    // The next run starts with the flag cleared.
    F.Fake->OnInvoke = nullptr;
    Click(page, "btnPrint");
    // The log was not cleared, so the count adds up: 3 from the stopped run, plus 14 from a full
    // run of the default text, gives 17.
    QCOMPARE(F.Fake->CallCount(M::PrintStringWithFont), 3 + 14);
}

void TestPrintText::documentTitle() {
    TfmPrintHeader page;
    // A negative value is passed to DocumentNumber as it is.
    Find<QSpinBox>(page, "seDocumentNumber")->setValue(-5);
    // When the call succeeds, the fake also sets OpenDocumentNumber to 42, which the page copies
    // into its edit.
    F.Fake->Answer(M::PrintDocumentTitle, 0, {{P::OpenDocumentNumber, 42}});
    Click(page, "btnPrintDocumentTitle");
    QCOMPARE(F.Fake->Log(),
             (QStringList{"Set DocumentNumber=-5", "Set DocumentName=Заголовок документа",
                          "Call PrintDocumentTitle"}));
    auto* number = Find<QLineEdit>(page, "edtOpenDocumentNumber");
    QCOMPARE(number->text(), QStringLiteral("42"));
    // A failed title leaves no stale number.
    F.Fake->Answer(M::PrintDocumentTitle, 0x6B, {{P::OpenDocumentNumber, 43}});
    Click(page, "btnPrintDocumentTitle");
    QCOMPARE(number->text(), QString());

    // The checkbox goes straight into FinishDocumentMode as 0 or 1.
    Find<QCheckBox>(page, "chbFinishDocumentMode")->setChecked(false);
    F.Fake->ClearLog();
    Click(page, "btnFinishDocument");
    QCOMPARE(F.Fake->Log(), (QStringList{"Set FinishDocumentMode=0", "Call FinishDocument"}));
}

void TestPrintText::allAttributes() {
    TfmPrintAttribute page;
    Find<QPlainTextEdit>(page, "memAttributeValue")->setPlainText(QStringLiteral("a\nb\n"));
    Click(page, "btnPrintAttribute");
    // Line breaks become "\r\n" and the trailing newline is dropped: "a\nb\n" is sent as "a\r\nb".
    QVERIFY(F.Fake->Log().contains(QStringLiteral("Set AttributeValue=a\r\nb")));

    F.Fake->ClearLog();
    // Every PrintAttribute call now fails, yet the loop below still runs through all of its
    // numbers.
    F.Fake->DefaultAnswer(M::PrintAttribute, 0x6B);
    Click(page, "btnPrintAttributes");
    // Every number once, each with one blank, also after errors.
    QCOMPARE(F.Fake->CallCount(M::PrintAttribute), 256);
    // Numbers 0 to 255 give the 256 calls; the first and last entries mark the ends of that range.
    const QStringList numbers = Only(F.Fake->Log(), {"AttributeNumber"});
    QCOMPARE(numbers.first(), QStringLiteral("Set AttributeNumber=0"));
    QCOMPARE(numbers.last(), QStringLiteral("Set AttributeNumber=255"));
    QCOMPARE(Only(F.Fake->Log(), {"AttributeValue"}).count(QStringLiteral("Set AttributeValue= ")),
             256);
}

void TestPrintText::buffer_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("failAt"); // the ReadPrintBufferLine call that fails, or 0
    QTest::addColumn<QStringList>("memo");
    QTest::newRow("empty buffer") << 0 << 0 << QStringList();
    QTest::newRow("three lines") << 3 << 0
                                 << QStringList{"000: строка 0", "001: строка 1", "002: строка 2"};
    QTest::newRow("failure keeps the lines before") << 3 << 2 << QStringList{"000: строка 0"};
}

void TestPrintText::buffer() {
    QFETCH(int, lines);
    QFETCH(int, failAt);
    QFETCH(QStringList, memo);
    TfmPrintBuffer page;
    // The format combo starts at index 2. The check below shows that this value is written before
    // any line number.
    QCOMPARE(Find<QComboBox>(page, "cbPrintBufferFormat")->currentIndex(), 2);
    Find<QPlainTextEdit>(page, "Memo")->setPlainText(QStringLiteral("прежнее"));
    // The line count is answered first, and the page then reads that many lines.
    F.Fake->Answer(M::ReadPrintBufferLineNumber, 0, {{P::PrintBufferLineNumber, lines}});
    // Queues one answer per read. With failAt set, the queue ends at the failing call, because no
    // later read should happen. The memo shows each line as a three-digit, zero-padded index, then
    // ": ", then the text.
    for (int k = 0; k < (failAt ? failAt : lines); ++k)
        F.Fake->Answer(M::ReadPrintBufferLine, k + 1 == failAt ? 0x34 : 0,
                       {{P::StringForPrinting, QStringLiteral("строка %1").arg(k)}});
    Click(page, "btnReadPrintBuffer");
    QCOMPARE(MemoLines(page, "Memo"), memo);
    QCOMPARE(Only(F.Fake->Log(), {"PrintBufferFormat", "LineNumber"}).first(),
             QStringLiteral("Set PrintBufferFormat=2"));
    QCOMPARE(F.Fake->CallCount(M::ReadPrintBufferLine), failAt ? failAt : lines);
    // Stop is disabled again after every outcome: an empty buffer, a full read and a failed read.
    QVERIFY(!Find<QPushButton>(page, "btnStop")->isEnabled());

    // The counts, and one line by number.
    F.Fake->Answer(M::ReadPrintBufferLineNumber, 0,
                   {{P::PrintBufferLineNumber, 7}, {P::LineNumber, 5}});
    Click(page, "btnReadPrintBufferLineNumber");
    QCOMPARE(MemoLines(page, "Memo"), (QStringList{"Количество строк в буфере печати : 7",
                                                   "Количество напечатаных строк : 5"}));
    // Reading a single line writes LineNumber, then the format (now 1), then calls. The result
    // replaces the memo with no index prefix.
    Find<QSpinBox>(page, "seLineNumber")->setValue(4);
    Find<QComboBox>(page, "cbPrintBufferFormat")->setCurrentIndex(1);
    F.Fake->ClearLog();
    F.Fake->Answer(M::ReadPrintBufferLine, 0, {{P::StringForPrinting, QStringLiteral("x")}});
    Click(page, "btnReadPrintBufferLine");
    QCOMPARE(F.Fake->Log(), (QStringList{"Set LineNumber=4", "Set PrintBufferFormat=1",
                                         "Call ReadPrintBufferLine"}));
    QCOMPARE(MemoLines(page, "Memo"), QStringList{"x"});
    // Clear empties the memo without any driver call.
    Click(page, "btnClear");
    QCOMPARE(MemoLines(page, "Memo"), QStringList());
}

void TestPrintText::lockTest_data() {
    // Per pass: the lock's result and the first print's result.
    QTest::addColumn<QList<int>>("locks");
    QTest::addColumn<QList<int>>("prints");
    QTest::addColumn<bool>("stopOnError");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<int>("errors");
    // A failed lock after a failed print is a failed lock, not the stale print
    // error; a good pass after them counts nothing.
    QTest::newRow("print error, failed lock, good pass")
        << QList<int>{0, 1, 0} << QList<int>{0x6B, 0} << false << 3 << 2;
    // Pass 1 is good and the lock in pass 2 fails; stopOnError ends the run there, with 2 repeats
    // and 1 error. The third lock answer is never used.
    QTest::newRow("stop at a failed lock")
        << QList<int>{0, 1, 0} << QList<int>{0, 0} << true << 2 << 1;
    // Pass 1 is good and the first print of pass 2 fails; the run stops with 2 repeats and 1
    // error.
    QTest::newRow("stop at a print error")
        << QList<int>{0, 0, 0} << QList<int>{0, 0x6B} << true << 2 << 1;
}

void TestPrintText::lockTest() {
    QFETCH(QList<int>, locks);
    QFETCH(QList<int>, prints);
    QFETCH(bool, stopOnError);
    QFETCH(int, repeats);
    QFETCH(int, errors);
    TfmPrintTest page;
    qint64 now = 0;
    // A fake clock that moves 250 ms each time it is read, so the test's timing steps run the same
    // way every time.
    page.Elapsed = [&] { return now += 250; };
    QList<int> waits;
    // Waits are recorded instead of slept, so the delays the test asks for can be checked.
    page.Wait = [&](int ms) { waits << ms; };
    Find<QCheckBox>(page, "chbStopOnError")->setChecked(stopOnError);
    auto* start = Find<QPushButton>(page, "btnStartLockTest");
    auto* stop = Find<QPushButton>(page, "btnStopLockTest");
    // One lock answer and one first-print answer per pass, used in order.
    for (int code : locks)
        F.Fake->Answer(M::LockPort, code);
    for (int code : prints) {
        F.Fake->Answer(M::PrintString, code);
        // The rest of a good pass's lines print well.
        if (code == 0)
            for (int i = 0; i < 10; ++i)
                F.Fake->Answer(M::PrintString, 0);
    }
    int passes = 0;
    // Checks that Start is disabled and Stop enabled at every lock, and clicks Stop at the last
    // scripted lock. When stopOnError ends the run earlier, that click never happens.
    F.Fake->OnInvoke = [&](MethodId id) {
        if (id != M::LockPort)
            return;
        QVERIFY(stop->isEnabled());
        QVERIFY(!start->isEnabled());
        if (++passes == int(locks.size()))
            stop->click(); // the last pass is the last one
    };
    Click(page, "btnStartLockTest");
    QCOMPARE(Label(page, "lblRepCountValue"), QString::number(repeats));
    QCOMPARE(Label(page, "lblErrCountValue"), QString::number(errors));
    // The rate is errors × 100 / repeats with two decimals: for the first row, 2 × 100 / 3 gives
    // "66.67".
    QCOMPARE(Label(page, "lblErrRateValue"), QString::number(errors * 100.0 / repeats, 'f', 2));
    const QStringList calls = F.Fake->Calls();
    QCOMPARE(calls.count(QStringLiteral("LockPort")), repeats);
    // Every lock that held is released; the run ends disconnected.
    QCOMPARE(calls.count(QStringLiteral("UnlockPort")), int(locks.mid(0, repeats).count(0)));
    QCOMPARE(calls.last(), QStringLiteral("Disconnect"));
    QVERIFY(start->isEnabled());
    QVERIFY(!stop->isEnabled());
    // A 500 ms wait is expected in every run, and a 100 ms wait whenever a lock failed.
    QVERIFY(waits.contains(500));
    if (locks.mid(0, repeats).contains(1))
        QVERIFY(waits.contains(100));
}

void TestPrintText::speedTest() {
    TfmPrintTest page;
    qint64 now = 0;
    // Each reading of the clock moves it 500 ms.
    page.Elapsed = [&] { return now += 500; };
    Find<QSpinBox>(page, "seStringCount")->setValue(3);
    // The third line fails, so the speed counts only the two good lines.
    F.Fake->Answer(M::PrintString, 0).Answer(M::PrintString, 0).Answer(M::PrintString, 0x6B);
    Click(page, "btnStartSpeedTest");
    // FontType and the ribbon flags are written once, with the journal off. Each line's text is
    // the word, two spaces, then its 1-based number.
    QCOMPARE(Only(F.Fake->Log(),
                  {"FontType", "UseReceiptRibbon", "UseJournalRibbon", "StringForPrinting"}),
             (QStringList{"Set FontType=1", "Set UseReceiptRibbon=1", "Set UseJournalRibbon=0",
                          "Set StringForPrinting=Строка  1", "Set StringForPrinting=Строка  2",
                          "Set StringForPrinting=Строка  3"}));
    // Two lines in one second: the failed third one is not shown.
    QCOMPARE(Label(page, "lblPrintSpeedValue"), QStringLiteral("2.000"));
    // Stop is disabled again once the failed line has ended the run.
    QVERIFY(!Find<QPushButton>(page, "btnStopSpeedTest")->isEnabled());
}

void TestPrintText::fontTest_data() {
    QTest::addColumn<int>("charWidth");
    QTest::addColumn<int>("sampleLength");
    // 576 / 12 gives a 48-character sample line.
    QTest::newRow("width from the metrics") << 12 << 48;
    // A character width of 0 gives a 40-character sample line.
    QTest::newRow("no character width") << 0 << 40;
}

void TestPrintText::fontTest() {
    QFETCH(int, charWidth);
    QFETCH(int, sampleLength);
    TfmPrintTest page;
    // Every metrics call reports two fonts, so the expected log is a title and a sample for each
    // font.
    F.Fake->DefaultAnswer(M::GetFontMetrics, 0,
                          {{P::FontCount, 2}, {P::PrintWidth, 576}, {P::CharWidth, charWidth}});
    Click(page, "btnFontTest");
    // 110 digits in a repeating 0–9 pattern, cut to the expected length.
    const QString sample = QStringLiteral("0123456789").repeated(11).left(sampleLength);
    QCOMPARE(Only(F.Fake->Log(), {"StringForPrinting"}),
             (QStringList{"Set StringForPrinting=Шрифт 1", "Set StringForPrinting=" + sample,
                          "Set StringForPrinting=Шрифт 2", "Set StringForPrinting=" + sample}));
    // A failing print ends the test.
    F.Fake->ClearLog();
    // The first print, the title of font 1, fails; no sample and no second font follow.
    F.Fake->Answer(M::PrintStringWithFont, 0x6B);
    Click(page, "btnFontTest");
    QCOMPARE(F.Fake->CallCount(M::PrintStringWithFont), 1);
}

void TestPrintText::characterTables() {
    // Sixteen rows of sixteen characters, each row starting with a 5-character "0xNN " prefix. Row
    // 4 starts at 0x40.
    const QStringList screen = TextPrint::CodePageLines();
    QCOMPARE(screen.size(), 16);
    QCOMPARE(screen[4], QStringLiteral("0x40 @ABCDEFGHIJKLMNO"));
    QCOMPARE(screen[0].size(), 5 + 16);
    // Row 0 holds the control characters themselves, so index 5 is a NUL character.
    QCOMPARE(screen[0][5], QChar(0));
    // The device table has 32 rows of eight codes, written as numeric character references, which
    // covers 0 to 255.
    const QStringList device = TextPrint::DeviceCodePageLines();
    QCOMPARE(device.size(), 32);
    QCOMPARE(device[0], QStringLiteral("0x00 &#0;&#1;&#2;&#3;&#4;&#5;&#6;&#7;"));
    QCOMPARE(device[31], QStringLiteral("0xf8 &#248;&#249;&#250;&#251;&#252;&#253;&#254;&#255;"));
    // Twelve rows of eight code points, each row starting with an 8-character "0xNNNN: " prefix.
    // Row 1 starts at 0x0538.
    const QStringList armenian = TextPrint::ArmenianLines();
    QCOMPARE(armenian.size(), 12);
    QCOMPARE(armenian[1], QStringLiteral("0x0538: ") + QString::fromUtf8("ԸԹԺԻԼԽԾԿ"));
    QCOMPARE(armenian[11].left(8), QStringLiteral("0x0588: "));

    // The buttons fill the memo and its line count.
    TfmTestEncoding page;
    // The button fills the memo and its counter from the same table, with no driver call.
    Click(page, "btnDeviceCodePage");
    QCOMPARE(MemoLines(page, "memText"), device);
    QCOMPARE(Label(page, "lblLineCount"), QStringLiteral("32"));
    QVERIFY(F.Fake->Log().isEmpty());
}

void TestPrintText::memoFiles() {
    TfmPrintText page;
    auto* memo = Find<QPlainTextEdit>(page, "memText");
    // A file in the fixture's directory, so each test writes its files into that directory.
    const QString file = F.Dir->File(QStringLiteral("verse.txt"));
    {
        // Answers the file dialog that the click opens with this path. The block ends this answer
        // before the open dialog later in the test.
        TModalAnswer choose([&](QWidget* w) { ChooseFile(w, file); });
        Click(page, "btnSaveToFile");
    }
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    // The default text is saved with one newline after each of its 14 lines.
    QCOMPARE(text.count(QLatin1Char('\n')), 14);
    QVERIFY(text.startsWith(QStringLiteral("«Мой дядя самых честных правил,\n")));

    QFile other(F.Dir->File(QStringLiteral("dos.txt")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    // A file with CRLF line ends; the loaded lines must keep no '\r'.
    other.write("one\r\ntwo\r\n");
    other.close();
    TModalAnswer choose([&](QWidget* w) { ChooseFile(w, other.fileName()); });
    Click(page, "btnOpenFile");
    QCOMPARE(TextPrint::MemoLines(memo), (QStringList{"one", "two"}));
    QCOMPARE(Label(page, "lblLineCount"), QStringLiteral("2"));
    // The memo keeps at most 4096 characters.
    memo->setPlainText(QString(5000, QLatin1Char('x')));
    // Text over the limit is cut down to kMaxTextLength when it is set.
    QCOMPARE(memo->toPlainText().size(), TextPrint::kMaxTextLength);
}

void TestPrintText::pagesOnVirtualRegister() {
    // From here the pages talk to the embedded virtual register instead of the fake.
    F.UseVirtualRegister();
    // Reads the register's printed tape through its "tape" service command, one entry per line. It
    // returns "<no tape>" when the driver is not the register component or the command fails, so
    // the comparisons that follow fail visibly.
    auto tape = [] {
        auto* component = dynamic_cast<TLedgraComponent*>(&Driver().Object());
        QString listing;
        if (!component || component->ServiceCommand(QStringLiteral("tape"), &listing) != 0)
            return QStringList{QStringLiteral("<no tape>")};
        return listing.split(QLatin1Char('\n'));
    };
    TfmPrintText text;
    // The journal is off, so each line reaches the tape once.
    Find<QCheckBox>(text, "chbUseJournalRibbon")->setChecked(false);
    Click(text, "btnPrint");
    QCOMPARE(Driver().ResultCode(), 0);
    const QStringList verse = tape();
    // Each tape line starts with the font number and " | ".
    QCOMPARE(verse.size(), 14);
    QCOMPARE(verse.first(), QStringLiteral("font 1 | «Мой дядя самых честных правил,"));
    QCOMPARE(verse.last(), QStringLiteral("font 1 | Когда же черт возьмет тебя!»"));

    TfmPrintBuffer buffer;
    // After the text, both the buffer's line count and the printed count are 14.
    Click(buffer, "btnReadPrintBufferLineNumber");
    QCOMPARE(MemoLines(buffer, "Memo"), (QStringList{"Количество строк в буфере печати : 14",
                                                     "Количество напечатаных строк : 14"}));
    Click(buffer, "btnReadPrintBuffer");
    const QStringList listed = MemoLines(buffer, "Memo");
    QCOMPARE(listed.size(), 14);
    // Listed lines are padded to 5 + 48 characters: the "NNN: " prefix plus the padded line.
    QCOMPARE(listed[13], QStringLiteral("013: Когда же черт возьмет тебя!»").leftJustified(5 + 48));

    TfmPrintAttribute attribute;
    // Prints the page's default attribute value, "test1".
    Click(attribute, "btnPrintAttribute");
    QCOMPARE(tape().last(), QStringLiteral("font 1 | test1"));

    TfmPrintHeader header;
    Click(header, "btnPrintDocumentTitle");
    // The register opens document 1. The title on the tape shows the number "0000".
    QCOMPARE(Find<QLineEdit>(header, "edtOpenDocumentNumber")->text(), QStringLiteral("1"));
    QCOMPARE(tape().last(), QStringLiteral("font 1 | Заголовок документа №0000"));
    Click(header, "btnPrintTrailer");
    QCOMPARE(Driver().ResultCode(), 0);
    // Marks the end of the tape, so only what Finish adds is checked.
    const int before = tape().size();
    Click(header, "btnFinishDocument");
    QCOMPARE(Driver().ResultCode(), 0);
    // Trailer, feed, cut, then the next document's cliché.
    const QStringList end = tape().mid(before);
    QVERIFY(end.contains(QStringLiteral("--- неполная отрезка ---")));
    Click(buffer, "btnReadPrintBufferLineNumber");
    // After the trailer and Finish, the buffer reports 10 lines.
    QVERIFY(MemoLines(buffer, "Memo")[0].endsWith(QStringLiteral(" : 10")));
    // After clearing, the read lists nothing.
    Click(buffer, "btnClearPrintBuffer");
    Click(buffer, "btnReadPrintBuffer");
    QCOMPARE(MemoLines(buffer, "Memo"), QStringList());

    // One pass of the lock test: it locks the port, prints eleven lines,
    // cuts, unlocks and ends disconnected.
    TfmPrintTest tests;
    // A no-op wait keeps the test from sleeping between passes.
    tests.Wait = [](int) {};
    // The queued click fires once the event loop runs, which happens during the first pass, so
    // exactly one pass runs.
    QTimer::singleShot(0, Find<QPushButton>(tests, "btnStopLockTest"), &QPushButton::click);
    const int beforeLock = tape().size();
    Click(tests, "btnStartLockTest");
    QCOMPARE(Label(tests, "lblRepCountValue"), QStringLiteral("1"));
    QCOMPARE(Label(tests, "lblErrCountValue"), QStringLiteral("0"));
    const QStringList locked = tape().mid(beforeLock);
    // The pass starts with a separator line, has ten numbered lines, and ends with the cut.
    QCOMPARE(locked.first(), QStringLiteral("font 1 | -------------------------------"));
    QCOMPARE(locked.filter(QStringLiteral("Строка для печати(ID:")).size(), 10);
    QCOMPARE(locked.last(), QStringLiteral("--- неполная отрезка ---"));
    // The font test: a title and a full-width sample line in each font.
    const int beforeFonts = tape().size();
    Click(tests, "btnFontTest");
    QCOMPARE(Driver().ResultCode(), 0);
    const QStringList fonts = tape().mid(beforeFonts);
    // Each font adds two tape lines, a title and a sample.
    QCOMPARE(fonts.size(), 2 * Driver().FontCount());
    // Font 1's sample is 48 digits, the same width as the padded lines in the buffer listing.
    QCOMPARE(fonts[1],
             QStringLiteral("font 1 | ") + QStringLiteral("0123456789").repeated(5).left(48));
}

QTEST_MAIN(TestPrintText)
#include "tst_print_text.moc"
