// The page "Данные": the document list read on its worker (rows, progress,
// interruption, a failed find, a cancelled range, the page destroyed while
// it reads), the TLV read loop, TLV sent from hexadecimal text, and input
// refused before the driver call.

#include "common/untEventBus.h"
#include "pages/fndocs/fmuFNData.h"
#include "tests/support/PageTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QSemaphore>
#include <QTreeView>
#include <thread>

namespace {

using P = PropertyId;
using Outputs = FakeLedgra::Outputs;

// A driver whose document finds wait for a permit when gated, so a test
// can hold the worker between two documents.
class TGatedFake : public FakeLedgra {
public:
    // While Gated, each find increments Waiting and then blocks until the test releases a permit.
    // Waiting therefore counts the finds that were entered, including the one still blocked.
    int Invoke(MethodId id) override {
        if (id == MethodId::FNFindDocument && Gated) {
            ++Waiting;
            Gate.acquire();
        }
        return FakeLedgra::Invoke(id);
    }
    // Atomic because the page's worker thread changes these while the test thread reads them.
    std::atomic<bool> Gated{false};
    std::atomic<int> Waiting{0};
    QSemaphore Gate;
};

struct TDoc {
    int type, checkType, session;
    QString sum;
};

// Date carries only the day and Time only the clock time, on the 1899-12-30 base date; the list
// combines them as "06.05.2024 10:11:12". The fiscal sign is 1000000000 plus number, so document 2
// gives "1000000002".
Outputs Found(int number, const TDoc& d) {
    return {{P::DocumentType, d.type},
            {P::OperationType, d.checkType},
            {P::SessionNumber, d.session},
            {P::Summ1, QVariant::fromValue(*Currency::Parse(d.sum))},
            {P::Date, QDateTime(QDate(2024, 5, 6), QTime(0, 0))},
            {P::Time, QDateTime(QDate(1899, 12, 30), QTime(10, 11, 12))},
            {P::FiscalSignAsString, QStringLiteral("%1").arg(1000000000 + number)},
            {P::OFDTicketReceived, true}};
}

QStringList Row(QTreeView* list, int row) {
    QStringList cells;
    const QAbstractItemModel* m = list->model();
    for (int c = 0; c < m->columnCount(); ++c)
        cells << m->index(row, c).data().toString();
    return cells;
}

int RowCount(QTreeView* list) {
    return list->model()->rowCount();
}

} // namespace

class TestFNData : public QObject {
    Q_OBJECT
    TFakeDriver<TGatedFake> F{"{TEST-FAKE-FNDATA}"};

    // Answers FNGetStatus with the last document and the finds with docs.
    void Script(const std::vector<TDoc>& docs) {
        // FNGetStatus reports docs.size() as the last document number. The find answers are queued
        // in order, so the i-th find gets docs[i-1].
        F.Fake->Answer(MethodId::FNGetStatus, 0, {{P::DocumentNumber, int(docs.size())}});
        for (size_t i = 0; i < docs.size(); ++i)
            F.Fake->Answer(MethodId::FNFindDocument, 0, Found(int(i) + 1, docs[i]));
    }
    static void WholeRange(TfmFNData& page) {
        // Accepts the whole range, from 1 to the last number the driver reports.
        page.SelectRange = [](int lastNumber, int& first, int& last) {
            first = 1;
            last = lastNumber;
            return true;
        };
    }
    static QTreeView* List(TfmFNData& page) { return Find<QTreeView>(page, "lvDocuments"); }
    static QString Label(TfmFNData& page) { return Find<QLabel>(page, "lblDocuments")->text(); }
    static QString ButtonText(TfmFNData& page) {
        return Find<QPushButton>(page, "btnRefresh")->text();
    }

private slots:
    void initTestCase() {
        // The Russian locale makes sums use a decimal comma ("12,34") and fixes the date format
        // the rows are compared against.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        F.Register();
    }
    void init() { F.Init(); }
    void cleanup() { F.Cleanup(); }

    void typeTexts_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("checkType");
        QTest::addColumn<int>("session");
        QTest::addColumn<QString>("text");
        // The session number appears only in shift texts. Type 4 with an unknown sign is plain
        // "БСО", registration ignores the sign, and an unknown type gives "неизв.".
        QTest::newRow("shift opening") << 2 << 0 << 12 << "откр. смены №12";
        QTest::newRow("shift closing") << 5 << 1 << 3 << "закр. смены №3";
        QTest::newRow("expense return") << 3 << 4 << 1 << "чек возвр. расхода";
        QTest::newRow("correction income") << 31 << 1 << 1 << "чек корр. прихода";
        QTest::newRow("strict form, unknown sign") << 4 << 9 << 1 << "БСО";
        QTest::newRow("registration: no sign") << 1 << 2 << 0 << "регистрация ФН";
        QTest::newRow("unknown type") << 99 << 1 << 1 << "неизв.";
    }
    void typeTexts() {
        QFETCH(int, type);
        QFETCH(int, checkType);
        QFETCH(int, session);
        QFETCH(QString, text);
        QCOMPARE(TfmFNData::FNDocumentTypeToStr(type, checkType, session), text);
    }

    // Every document read in order on the worker, listed, the first shown.
    void listRead() {
        TfmFNData page;
        WholeRange(page);
        Script({{2, 0, 12, "0"}, {3, 4, 1, "12.34"}, {5, 0, 12, "0"}});
        F.Fake->DefaultAnswer(MethodId::FNGetDocumentAsString, 0,
                              {{P::StringForPrinting, QStringLiteral("ТЕКСТ 1")}});
        Click(page, "btnRefresh");
        // The text changes right after the click because reading runs on the worker. QTRY then
        // waits for the end.
        QCOMPARE(ButtonText(page), QStringLiteral("Прервать"));
        QTRY_VERIFY(!page.InReadingState());
        QCOMPARE(ButtonText(page), QStringLiteral("Обновить список"));
        QCOMPARE(Label(page), QStringLiteral("Документы ФН:"));
        QTreeView* list = List(page);
        QCOMPARE(RowCount(list), 3);
        // A sum of "0" is listed as "-".
        QCOMPARE(Row(list, 0),
                 (QStringList{"1", "06.05.2024 10:11:12", "откр. смены №12", "-", "1000000001"}));
        QCOMPARE(Row(list, 1), (QStringList{"2", "06.05.2024 10:11:12", "чек возвр. расхода",
                                            "12,34", "1000000002"}));
        QCOMPARE(Row(list, 2)[2], QStringLiteral("закр. смены №12"));
        // The first row shows its document.
        QCOMPARE(Find<QLineEdit>(page, "edtDocNumber")->text(), QStringLiteral("1"));
        QCOMPARE(MemoLines(page), QStringList{"ТЕКСТ 1"});
        const QStringList log = F.Fake->Log();
        // The log starts with status, then a number/find pair for each document in order. It ends
        // with FNGetDocumentAsString, which shows the first row.
        QCOMPARE(log.mid(0, 5),
                 (QStringList{"Call FNGetStatus", "Set DocumentNumber=1", "Call FNFindDocument",
                              "Set DocumentNumber=2", "Call FNFindDocument"}));
        QVERIFY(log.endsWith("Call FNGetDocumentAsString"));
        QVERIFY(Find<QPushButton>(page, "btnFNPrintDocument")->isEnabled());
    }

    // Four documents are reported, but the third find fails. The list keeps the two found rows,
    // and no fourth find is tried.
    void failedFindEndsTheList() {
        TfmFNData page;
        WholeRange(page);
        F.Fake->Answer(MethodId::FNGetStatus, 0, {{P::DocumentNumber, 4}});
        F.Fake->Answer(MethodId::FNFindDocument, 0, Found(1, {2, 0, 1, "0"}));
        F.Fake->Answer(MethodId::FNFindDocument, 0, Found(2, {3, 1, 1, "1"}));
        F.Fake->Answer(MethodId::FNFindDocument, 0x08);
        Click(page, "btnRefresh");
        QTRY_VERIFY(!page.InReadingState());
        QCOMPARE(RowCount(List(page)), 2);
        QCOMPARE(F.Fake->CallCount(MethodId::FNFindDocument), 3);
    }

    void cancelledRangeKeepsTheList() {
        TfmFNData page;
        WholeRange(page);
        Script({{2, 0, 1, "0"}});
        Click(page, "btnRefresh");
        QTRY_VERIFY(!page.InReadingState());
        F.Fake->ClearLog();
        // The declining dialog makes the second refresh stop after FNGetStatus. No reading starts,
        // the earlier row stays, and the buttons remain usable.
        page.SelectRange = [](int, int&, int&) { return false; };
        F.Fake->Answer(MethodId::FNGetStatus, 0, {{P::DocumentNumber, 5}});
        Click(page, "btnRefresh");
        QVERIFY(!page.InReadingState());
        QCOMPARE(F.Fake->Calls(), QStringList{"FNGetStatus"});
        QCOMPARE(RowCount(List(page)), 1);
        QVERIFY(Find<QPushButton>(page, "btnFNSendTLV")->isEnabled());
    }

    // "Прервать" lists what was read up to then; progress shows meanwhile.
    void interrupted() {
        TfmFNData page;
        WholeRange(page);
        Script(std::vector<TDoc>(6, TDoc{3, 1, 1, "1"}));
        // While reading, only the refresh button, now acting as stop, stays enabled.
        F.Fake->Gated = true;
        Click(page, "btnRefresh");
        QVERIFY(!Find<QPushButton>(page, "btnFNSendTLV")->isEnabled());
        QVERIFY(Find<QPushButton>(page, "btnRefresh")->isEnabled());
        F.Fake->Gate.release(2);
        // The worker waits in the third find: it is past its stop check.
        QTRY_COMPARE(F.Fake->Waiting.load(), 3);
        QTRY_COMPARE(Label(page), QStringLiteral("Чтение 2/6"));
        // The stop request is made while the worker is blocked in the third find. Reading ends
        // only after the gate opens. That find is still listed, giving 3 rows, and no fourth find
        // starts.
        Click(page, "btnRefresh");
        QVERIFY(page.InReadingState());
        F.Fake->Gate.release(10);
        QTRY_VERIFY(!page.InReadingState());
        QCOMPARE(RowCount(List(page)), 3);
        QCOMPARE(F.Fake->CallCount(MethodId::FNFindDocument), 3);
        QVERIFY(Find<QPushButton>(page, "btnFNSendTLV")->isEnabled());
    }

    // Destroying the page stops the worker before its next document, leaves
    // the progress channel, and drops the end notice: nothing runs on the
    // dead page.
    void destroyedWhileReading() {
        auto page = std::make_unique<TfmFNData>();
        WholeRange(*page);
        // 500 documents keep the worker busy long after the page is destroyed. The worker is held
        // in its first find.
        Script(std::vector<TDoc>(500, TDoc{3, 1, 1, "1"}));
        F.Fake->Gated = true;
        Click(*page, "btnRefresh");
        QTRY_COMPARE(F.Fake->Waiting.load(), 1);
        // The page's worker subscribes to the progress channel while reading.
        QCOMPARE(TEventBus::Instance().SubscriberCount(kReadEventChannel), 1);
        // Let the worker go only once the destructor waits for it.
        std::thread release([this] {
            QThread::msleep(100);
            F.Fake->Gate.release(1000);
        });
        // The destructor blocks until the worker ends. Only the first find completes, and the
        // subscription is gone afterwards.
        page.reset();
        release.join();
        QCOMPARE(F.Fake->CallCount(MethodId::FNFindDocument), 1);
        QCOMPARE(TEventBus::Instance().SubscriberCount(kReadEventChannel), 0);
        // Processing queued events shows that no end notice reaches the destroyed page.
        QCoreApplication::processEvents();
        QVERIFY(F.Shown.isEmpty());
    }

    // The loop ends quietly on "no data"; a failure keeps what came.
    void tlvReadLoop_data() {
        QTest::addColumn<int>("endCode");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("no more data") << 0x08 << QStringList{"01 02 AB "};
        QTest::newRow("failure") << 0x33 << QStringList{"01 02 AB "};
    }
    void tlvReadLoop() {
        QFETCH(int, endCode);
        QFETCH(QStringList, lines);
        TfmFNData page;
        Find<QLineEdit>(page, "edtDocNumber")->setText("7");
        // Two blocks, bytes 01 02 and AB, are printed together as hex with a trailing space. The
        // third call ends the loop with endCode, and neither code shows an error.
        F.Fake->Answer(MethodId::FNReadFiscalDocumentTLV, 0,
                       {{P::TLVData, QString::fromLatin1("\x01\x02")}});
        F.Fake->Answer(MethodId::FNReadFiscalDocumentTLV, 0, {{P::TLVData, QString(QChar(0xAB))}});
        F.Fake->Answer(MethodId::FNReadFiscalDocumentTLV, endCode);
        Click(page, "btnFNReadFiscalDocumentTLV");
        QCOMPARE(MemoLines(page), lines);
        QCOMPARE(F.Fake->CallCount(MethodId::FNReadFiscalDocumentTLV), 3);
        QVERIFY(F.Shown.isEmpty());
    }

    void requestAndSend() {
        TfmFNData page;
        Find<QLineEdit>(page, "edtDocNumber")->setText("12");
        F.Fake->Answer(MethodId::FNRequestFiscalDocumentTLV, 0,
                       {{P::DocumentType, 3}, {P::DataLength, 120}});
        Click(page, "btnFNRequestFiscalDocumentTLV");
        QCOMPARE(MemoLines(page), (QStringList{"Тип документа: 3", "Длина док-та: 120"}));

        // Hex up to the first piece that is no hex number.
        Find<QPlainTextEdit>(page, "Memo")->setPlainText("01 FE 0G 02");
        F.Fake->ClearLog();
        Click(page, "btnFNSendTLVOperation");
        QCOMPARE(F.Fake->Log(), (QStringList{"Set TLVData=01 FE", "Call FNSendTLVOperation"}));
        QCOMPARE(MemoLines(page), QStringList{"01 FE 0G 02"});
    }

    void printLastDocument() {
        TfmFNData page;
        Find<QCheckBox>(page, "chbShowTagNumber")->setChecked(false);
        F.Fake->Answer(MethodId::FNGetStatus, 0, {{P::DocumentNumber, 9}});
        F.Fake->Answer(MethodId::FNPrintDocument, 0, {{P::StringForPrinting, "ЧЕК 9"}});
        Click(page, "btnPrintLastDocument");
        // The unchecked box is sent as ShowTagNumber=0. The document number 9 comes from
        // FNGetStatus, and the printed text goes to the memo.
        QCOMPARE(F.Fake->Log(), (QStringList{"Call FNGetStatus", "Set RequestDocumentType=0",
                                             "Set ShowTagNumber=0", "Set DocumentNumber=9",
                                             "Call FNPrintDocument"}));
        QCOMPARE(MemoLines(page), QStringList{"ЧЕК 9"});
    }

    void badDocumentNumber() {
        TfmFNData page;
        // "1x" is refused with one error before any driver call.
        Find<QLineEdit>(page, "edtDocNumber")->setText("1x");
        Click(page, "btnFNGetDocumentAsString");
        QCOMPARE(F.Shown.size(), 1);
        QVERIFY(F.Fake->Calls().isEmpty());
    }

    void savedUnderTheProposedName() {
        TfmFNData page;
        Find<QLineEdit>(page, "edtDocNumber")->setText("15");
        Find<QPlainTextEdit>(page, "Memo")->setPlainText("01 02\n03");
        QString proposed;
        const QString path = F.Dir->Path() + QStringLiteral("/doc.hex");
        page.SaveFileName = [&](const QString& name) {
            proposed = name;
            return path;
        };
        Click(page, "btnSaveToFile");
        // The proposed name is "Doc" plus the document number plus ".hex". The memo is saved with
        // a newline after its last line.
        QCOMPARE(proposed, QStringLiteral("Doc15.hex"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("01 02\n03\n"));
    }
};

QTEST_MAIN(TestFNData)
#include "tst_fndata.moc"
