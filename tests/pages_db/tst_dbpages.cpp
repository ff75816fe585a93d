// The receipt database pages against a scripted driver: what "БД чеков"
// sets and shows for a found or printed document and leaves empty on a
// failure; the walks of "Контрольная лента" (the control tape printed and
// finished, the shift's receipts listed, documents of other types counted
// but not listed, the walk stopped by "Прервать", a failure mid-way, a shift
// without documents) and a number that is not one.

#include "driver/ResultCodes.h"
#include "pages/db/fmuDB.h"
#include "pages/db/fmuDBSession.h"
#include "tests/support/PageTestSupport.h"

#include <QMessageBox>

namespace {

const char kFakeClass[] = "{TEST-FAKE-DBPAGES}";
using P = PropertyId;
constexpr int kEnd = int(RC::DBNoMoreDocuments);

QString Text(QWidget& page, const char* edit) {
    return Find<QLineEdit>(page, edit)->text();
}

FakeLedgra::Outputs Document(int number, int type, const char* summ) {
    return {{P::SessionNumber, 7},
            {P::DocumentNumber, number},
            {P::DBDocType, type},
            {P::Date, QDateTime(QDate(2026, 3, 1), QTime(0, 0))},
            {P::Time, QDateTime(QDate(1899, 12, 30), QTime(9, 5, 0))},
            {P::Summ1, QVariant::fromValue(*Currency::Parse(QString::fromLatin1(summ)))}};
}

// The message boxes a handler shows, answered and recorded.
struct TMessages {
    QStringList texts;
    TModalAnswer answer{[this](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            texts << box->text();
            box->accept();
        }
    }};
};

} // namespace

class TestDBPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void findDocument();
    void printDocument();
    void findFails();
    void badNumbers_data();
    void badNumbers();

    void printTape();
    void printTapeStopped();
    void printTapeFailsMidway();
    void sums();
    void emptyShift_data();
    void emptyShift();

private:
    TFakeDriver<> F{kFakeClass};
};

void TestDBPages::initTestCase() {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    F.Register();
}

void TestDBPages::init() {
    F.Init();
}

void TestDBPages::cleanup() {
    QVERIFY2(F.Shown.isEmpty(), qPrintable(F.Shown.join(QLatin1Char('\n'))));
    F.Cleanup();
}

void TestDBPages::findDocument() {
    TfmDB page;
    Find<QLineEdit>(page, "edtDocumentNumber")->setText(QStringLiteral("12"));
    Find<QLineEdit>(page, "edtDBFilePath")->setText(QStringLiteral("/srv/db"));
    auto outputs = Document(12, 1, "1234.5");
    outputs.push_back({P::FiscalSignAsString, QStringLiteral("3141592653")});
    outputs.push_back({P::StringForPrinting, QStringLiteral("КАССОВЫЙ ЧЕК\nИТОГ 1234.50")});
    F.Fake->Answer(MethodId::DBFindDocument, 0, outputs);
    Click(page, "btnFindDocument");
    QCOMPARE(F.Fake->Log(), QStringList({"Set DocumentNumber=12", "Set DBFilePath=/srv/db",
                                         "Set SerialNumber=", "Call DBFindDocument"}));
    QCOMPARE(Text(page, "edtFiscalSign"), QStringLiteral("3141592653"));
    QCOMPARE(Text(page, "edtDateTime"),
             QLocale().toString(QDateTime(QDate(2026, 3, 1), QTime(9, 5)), QLocale::ShortFormat));
    QCOMPARE(Text(page, "edtSessionNumber"), QStringLiteral("7"));
    // Two decimals, the separator of the user's locale.
    QCOMPARE(Text(page, "edtSumm").replace(QLatin1Char(','), QLatin1Char('.')),
             QStringLiteral("1234.50"));
    QCOMPARE(MemoLines(page, "memText"), QStringList({"КАССОВЫЙ ЧЕК", "ИТОГ 1234.50"}));
}

void TestDBPages::printDocument() {
    TfmDB page;
    auto outputs = Document(3, 1, "10");
    outputs.push_back({P::FiscalSignAsString, QStringLiteral("77")});
    outputs.push_back({P::StringForPrinting, QStringLiteral("текст")});
    F.Fake->Answer(MethodId::DBPrintDocument, 0, outputs);
    Click(page, "btnPrintDocument");
    QCOMPARE(F.Fake->Calls(), QStringList{"DBPrintDocument"});
    // Only the sign and the date are shown.
    QCOMPARE(Text(page, "edtFiscalSign"), QStringLiteral("77"));
    QVERIFY(!Text(page, "edtDateTime").isEmpty());
    QCOMPARE(Text(page, "edtSessionNumber"), QString());
    QCOMPARE(Text(page, "edtSumm"), QString());
    QCOMPARE(MemoLines(page, "memText"), QStringList());
}

void TestDBPages::findFails() {
    TfmDB page;
    auto outputs = Document(3, 1, "10");
    outputs.push_back({P::FiscalSignAsString, QStringLiteral("77")});
    F.Fake->Answer(MethodId::DBFindDocument, 0, outputs);
    Click(page, "btnFindDocument");
    QCOMPARE(Text(page, "edtFiscalSign"), QStringLiteral("77"));
    // A failure empties what the last search showed and shows nothing new.
    F.Fake->Answer(MethodId::DBFindDocument, int(RC::DBFileMissing), outputs);
    Click(page, "btnFindDocument");
    for (const char* edit : {"edtFiscalSign", "edtDateTime", "edtSessionNumber", "edtSumm"})
        QCOMPARE(Text(page, edit), QString());
}

void TestDBPages::badNumbers_data() {
    QTest::addColumn<bool>("session");
    QTest::newRow("document number") << false;
    QTest::newRow("shift number") << true;
}

void TestDBPages::badNumbers() {
    QFETCH(bool, session);
    std::unique_ptr<TPage> page;
    if (session)
        page = std::make_unique<TfmDBSession>();
    else
        page = std::make_unique<TfmDB>();
    Find<QLineEdit>(*page, session ? "edtSessionNumber" : "edtDocumentNumber")
        ->setText(QStringLiteral("12a"));
    Click(*page, session ? "btnSessionSums" : "btnFindDocument");
    QCOMPARE(F.Fake->Log(), QStringList());
    QCOMPARE(F.Shown.size(), 1);
    QVERIFY2(F.Shown[0].contains(QStringLiteral("12a")), qPrintable(F.Shown[0]));
    F.Shown.clear();
}

void TestDBPages::printTape() {
    TfmDBSession page;
    Find<QLineEdit>(page, "edtSerialNumber")->setText(QStringLiteral("9999"));
    F.Fake->Answer(MethodId::DBPrintNextDocument, 0)
        .Answer(MethodId::DBPrintNextDocument, 0)
        .Answer(MethodId::DBPrintNextDocument, kEnd);
    TMessages messages;
    Click(page, "btnPrintSession");
    QCOMPARE(F.Fake->Log(),
             QStringList({"Set SessionNumber=1", "Set DBFilePath=", "Set SerialNumber=9999",
                          "Call DBQueryDocumentsInSession", "Call DBPrintNextDocument",
                          "Set StringQuantity=2", "Call FeedDocument", "Call DBPrintNextDocument",
                          "Set StringQuantity=2", "Call FeedDocument", "Call DBPrintNextDocument",
                          "Call ClearResult", "Call FinishDocument"}));
    QCOMPARE(messages.texts, QStringList());
}

void TestDBPages::printTapeStopped() {
    TfmDBSession page;
    page.show();
    // "Прервать" pressed while the first document prints: the walk ends
    // after it, and the tape is finished.
    F.Fake->DefaultAnswer(MethodId::DBPrintNextDocument, 0);
    auto* stop = Find<QPushButton>(page, "btnStop");
    QObject guard;
    QTimer::singleShot(0, &guard, [stop] { stop->click(); });
    Click(page, "btnPrintSession");
    QCOMPARE(F.Fake->Calls(), QStringList({"DBQueryDocumentsInSession", "DBPrintNextDocument",
                                           "FeedDocument", "FinishDocument"}));
    QVERIFY(stop->isEnabled());
}

void TestDBPages::printTapeFailsMidway() {
    TfmDBSession page;
    F.Fake->Answer(MethodId::DBPrintNextDocument, 0).Answer(MethodId::DBPrintNextDocument, 0x6B);
    TMessages messages;
    Click(page, "btnPrintSession");
    // The failure stays for the main window: no ClearResult; the one printed
    // document still ends the tape.
    QCOMPARE(F.Fake->Calls(),
             QStringList({"DBQueryDocumentsInSession", "DBPrintNextDocument", "FeedDocument",
                          "DBPrintNextDocument", "FinishDocument"}));
    QCOMPARE(messages.texts, QStringList());
}

void TestDBPages::sums() {
    TfmDBSession page;
    Find<QLineEdit>(page, "edtSessionNumber")->setText(QStringLiteral("7"));
    // A sale, a shift report (listed by no one), a purchase return.
    F.Fake->Answer(MethodId::DBGetNextDocument, 0, Document(10, 1, "150.5"))
        .Answer(MethodId::DBGetNextDocument, 0, Document(11, 105, "0"))
        .Answer(MethodId::DBGetNextDocument, 0, Document(12, 4, "0.05"))
        .Answer(MethodId::DBGetNextDocument, kEnd);
    TMessages messages;
    Click(page, "btnSessionSums");
    const QString when =
        QLocale().toString(QDateTime(QDate(2026, 3, 1), QTime(9, 5)), QLocale::ShortFormat);
    QCOMPARE(
        MemoLines(page, "Memo"),
        QStringList({"СМЕНА 7/ФД 10", when + "  КАССОВЫЙ ЧЕК/ПРИХОД", "ИТОГ =150.50", "",
                     "СМЕНА 7/ФД 12", when + "  КАССОВЫЙ ЧЕК/ВОЗВРАТ РАСХОДА", "ИТОГ =0.05", ""}));
    QCOMPARE(F.Fake->Calls().last(), QStringLiteral("ClearResult"));
    QCOMPARE(messages.texts, QStringList());

    // The memo starts afresh; only documents of other types: nothing listed,
    // no message (they were found).
    F.Fake->Answer(MethodId::DBGetNextDocument, 0, Document(11, 102, "0"))
        .Answer(MethodId::DBGetNextDocument, kEnd);
    Click(page, "btnSessionSums");
    QCOMPARE(MemoLines(page, "Memo"), QStringList());
    QCOMPARE(messages.texts, QStringList());
}

void TestDBPages::emptyShift_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("next");
    QTest::newRow("tape") << "btnPrintSession" << int(MethodId::DBPrintNextDocument);
    QTest::newRow("sums") << "btnSessionSums" << int(MethodId::DBGetNextDocument);
}

void TestDBPages::emptyShift() {
    QFETCH(QString, button);
    QFETCH(int, next);
    TfmDBSession page;
    F.Fake->Answer(MethodId(next), kEnd);
    TMessages messages;
    Click(page, qPrintable(button));
    QCOMPARE(messages.texts, QStringList{"Нет найденных документов"});
    QVERIFY(!F.Fake->Calls().contains(QStringLiteral("FinishDocument")));

    // A query that fails shows no message: the main window shows the code.
    messages.texts.clear();
    F.Fake->ClearLog();
    F.Fake->Answer(MethodId::DBQueryDocumentsInSession, int(RC::DBFileCorrupt));
    Click(page, qPrintable(button));
    QCOMPARE(F.Fake->Calls(), QStringList{"DBQueryDocumentsInSession"});
    QCOMPARE(messages.texts, QStringList());
}

QTEST_MAIN(TestDBPages)
#include "tst_dbpages.moc"
