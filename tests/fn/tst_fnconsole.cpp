// The fiscal storage's whole life run through the ledgra console, one
// process a step as a script would: the same status counters and archive as
// on the pages, kept across processes and across a killed one.

#include "driver/untRNM.h"
#include "tests/fn/FnLifeCycle.h"
#include "tests/support/TestDataDir.h"

#include <QProcess>
#include <QTemporaryFile>
#include <QtTest>

using namespace FnLifeCycle;

namespace {

// What one console run printed: "Name = value" lines by name (the last
// wins), "Method: CODE text" lines as codes by method.
struct Output {
    // Stays -1 only until Parse stores the console's exit code; CheckStep and the steps expect 0,
    // and a run with a refused method expects 1.
    int status = -1;
    QString text;
    QHash<QString, QString> values;
    QHash<QString, int> codes;
    QString Value(const char* name) const { return values.value(QLatin1String(name), "<none>"); }
    int Int(const char* name) const { return Value(name).toInt(); }
};

// Splits stdout into lines and files each line under the word before its separator, so a later run
// can ask for values by property name and for result codes by method name.
Output Parse(int status, const QString& text) {
    Output o;
    o.status = status;
    o.text = text;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Both separators are searched on every line, but the " = " form wins when both qualify,
        // so "TaxType = 1" is filed as a value even if the value text holds ": ".
        const qsizetype eq = line.indexOf(QStringLiteral(" = "));
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        // The part before the separator must contain no space; a printed document line such as
        // "ИНН ПОЛЬЗ. (1018): …" therefore lands in neither map and can only be checked in the raw
        // text.
        if (eq > 0 && !line.left(eq).contains(QLatin1Char(' ')))
            o.values.insert(line.left(eq), line.mid(eq + 3));
        else if (colon > 0 && !line.left(colon).contains(QLatin1Char(' ')))
            o.codes.insert(line.left(colon), line.mid(colon + 2).section(' ', 0, 0).toInt());
    }
    return o;
}

} // namespace

class TestFNConsole : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test slot gets its own TestDataDir; every console run in the slot passes its Path as
    // --data, so the runs in one slot share the storage state through it.
    void init() { FDir = std::make_unique<TestDataDir>(); }
    void cleanup() { FDir.reset(); }
    void wholeLifeThroughConsole();
    void killedProcessKeepsAnsweredDocuments();

private:
    // Writes the items one per line into a new script file and returns the console arguments: data
    // directory and embedded connection first, the caller's options, and the script last.
    QStringList Args(const QStringList& options, const QStringList& items);
    // Runs the items as a script, with console options before them.
    Output Run(const QStringList& items, const QStringList& options = {});
    void CheckStep(int i);
    std::unique_ptr<TestDataDir> FDir;
    int FScripts = 0;
};

QStringList TestFNConsole::Args(const QStringList& options, const QStringList& items) {
    // FScripts is pre-incremented, so the first run of a slot writes step1.txt and no run reuses
    // an earlier script name.
    const QString script = FDir->File(QStringLiteral("step%1.txt").arg(++FScripts));
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write the script");
    f.write(items.join(QLatin1Char('\n')).toUtf8());
    f.close();
    return QStringList{"--data", FDir->Path(), "--connection", "embedded"} + options +
           QStringList{"--script", script};
}

// Only the exit code and stdout are kept; stderr is not read, so a failure message is visible only
// if the console prints it to stdout.
Output TestFNConsole::Run(const QStringList& items, const QStringList& options) {
    QProcess p;
    p.start(QStringLiteral(LEDGRA_CONSOLE), Args(options, items));
    // Sixty seconds is the upper bound for one run; a hung console stops the binary instead of
    // blocking it.
    if (!p.waitForFinished(60000))
        qFatal("the console hangs");
    return Parse(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()));
}

// Queries the seven counters in one fresh process and compares them with kSteps[i], proving that
// the state written by earlier processes was kept on disk.
void TestFNConsole::CheckStep(int i) {
    const Step& s = kSteps[i];
    const Output o = Run({"FNGetStatus()", "FNLifeState?", "FNSessionState?", "DocumentNumber?",
                          "FNCurrentDocument?", "FNGetCurrentSessionParams()", "SessionNumber?"});
    QVERIFY2(o.status == 0, qPrintable(o.text));
    // The step's name is the failure message, so a mismatch in the life phase says which step was
    // expected.
    QVERIFY2(o.Int("FNLifeState") == s.phase, s.name);
    QCOMPARE(o.Int("FNSessionState"), s.shiftOpen);
    QCOMPARE(o.Int("DocumentNumber"), s.lastDocument);
    // No document may be left open between steps; a registration run shows FNCurrentDocument as 1
    // only while its report is begun.
    QCOMPARE(o.Int("FNCurrentDocument"), 0);
    QCOMPARE(o.Int("SessionNumber"), s.shiftNumber);
}

void TestFNConsole::wholeLifeThroughConsole() {
    // The offline option comes first so that the serial number read here feeds GenerateRNM
    // together with kOrdinal and kInn.
    Output o = Run({"ReadSerialNumber()", "SerialNumber?"}, {"--vr", "offline"});
    QCOMPARE(o.status, 0);
    const QString rnm = GenerateRNM(kOrdinal, kInn, o.Value("SerialNumber"), TRNMLongValues::Cut);
    CHECK_STEP(0);

    // Registration, as the fiscalization page sends it: the time zone, the
    // FN table's extended mode and reasons, then the report.
    const QStringList registration = {"INN=" + kInn, "KKTRegistrationNumber=" + rnm,
                                      "WorkMode=" + QString::number(kWorkMode)};
    // Builds the items that write one integer to row 1 of the given table and field, in the order
    // the console needs: table, row, field, value, then WriteTable().
    auto field = [](int table, int fieldNumber, int value) {
        return QStringList{"TableNumber=" + QString::number(table), "RowNumber=1",
                           "FieldNumber=" + QString::number(fieldNumber),
                           "ValueOfFieldInteger=" + QString::number(value), "WriteTable()"};
    };
    // The time zone goes to table 17 field 66 and both extended fields of table 18 are zeroed
    // before the report is begun; FNGetStatus between begin and build shows the open document as
    // 1.
    o = Run(field(17, 66, kTimeZone) + field(18, 21, 0) + field(18, 22, 0) +
            QStringList{"ReportTypeInt=0", "FNBeginRegistrationReport()", "FNGetStatus()",
                        "FNCurrentDocument?"} +
            registration +
            QStringList{"TaxType=" + QString::number(kTaxFirst), "FNBuildRegistrationReport()",
                        "DocumentNumber?", "FiscalSign?"});
    QVERIFY2(o.status == 0, qPrintable(o.text));
    QCOMPARE(o.Int("FNCurrentDocument"), 1);
    QCOMPARE(o.Int("DocumentNumber"), 1);
    // The fiscal sign is kept to check that the read-back by number returns the same document.
    const QString sign = o.Value("FiscalSign");
    CHECK_STEP(1);

    // Read back: latest, by number, as text, one tag as TLV.
    o = Run({"FNGetFiscalizationResult()", "INN?", "KKTRegistrationNumber?", "TaxType?",
             "RegistrationNumber=1", "FNGetFiscalizationResultByNumber()", "FiscalSign?",
             "RequestDocumentType=1", "ShowTagNumber=1", "FNGetDocumentAsString()",
             "StringForPrinting?", "TagNumber=1062", "FNRequestRegistrationTLV()", "TLVData?"});
    QVERIFY2(o.status == 0, qPrintable(o.text));
    QCOMPARE(o.Value("INN"), kInn);
    QCOMPARE(o.Value("KKTRegistrationNumber"), rnm);
    QCOMPARE(o.Int("TaxType"), kTaxFirst);
    QCOMPARE(o.Value("FiscalSign"), sign);
    // The text form's tag lines contain a space before the colon, so they are checked in the raw
    // output rather than through Parse.
    QVERIFY(o.text.contains(QStringLiteral("\nИНН ПОЛЬЗ. (1018): %1\n").arg(kInn)));
    QCOMPARE(o.Value("TLVData"), QStringLiteral("26 04 01 00 21"));

    o = Run(
        {"FNBeginOpenSession()", "OpenSession()", "GetShortECRStatus()", "UpdateKeysResultCode?"});
    QVERIFY2(o.status == 0, qPrintable(o.text));
    QCOMPARE(o.Int("UpdateKeysResultCode"), 255); // offline: no link to the key service
    CHECK_STEP(2);
    QCOMPARE(Run({"FNBeginCloseSession()", "PrintReportWithCleaning()"}).status, 0);
    CHECK_STEP(3);

    // Registration, shift opening and shift closing took numbers 1 to 3, so this report must be
    // the fourth document.
    o = Run({"FNBeginCalculationStateReport()", "FNBuildCalculationStateReport()",
             "DocumentNumber?", "DocumentCount?"});
    QVERIFY2(o.status == 0, qPrintable(o.text));
    QCOMPARE(o.Int("DocumentNumber"), 4);
    QCOMPARE(o.Int("DocumentCount"), kUnsentAtReport);
    CHECK_STEP(4);

    // Re-registration first writes kReasonsEx into table 18 field 22, then sends report type 2
    // with the reason code; the fiscalization result read right after must show the new tax type
    // and both reason values.
    o = Run(field(18, 22, kReasonsEx) +
            QStringList{"ReportTypeInt=2", "FNBeginRegistrationReport()",
                        "RegistrationReasonCode=" + QString::number(kReason)} +
            registration +
            QStringList{"TaxType=" + QString::number(kTaxSecond), "FNBuildReregistrationReport()",
                        "FNGetFiscalizationResult()", "DocumentNumber?", "TaxType?",
                        "RegistrationReasonCode?", "RegistrationReasonCodeEx?"});
    QVERIFY2(o.status == 0, qPrintable(o.text));
    QCOMPARE(o.Int("DocumentNumber"), 5);
    QCOMPARE(o.Int("TaxType"), kTaxSecond);
    QCOMPARE(o.Int("RegistrationReasonCode"), kReason);
    QCOMPARE(o.Int("RegistrationReasonCodeEx"), kReasonsEx);
    CHECK_STEP(5);

    o = Run({"FNBeginCloseFiscalMode()", "FNCloseFiscalMode()", "DocumentNumber?"});
    QVERIFY2(o.status == 0, qPrintable(o.text));
    QCOMPARE(o.Int("DocumentNumber"), 6);
    CHECK_STEP(6);

    // Every document from 1 to the size of kDocumentTypes is looked up by number and must keep its
    // type, including those made before fiscal mode was closed.
    for (int n = 1; n <= int(std::size(kDocumentTypes)); ++n) {
        o = Run({"DocumentNumber=" + QString::number(n), "FNFindDocument()", "DocumentType?",
                 "DocumentNumber?"});
        QCOMPARE(o.Int("DocumentType"), kDocumentTypes[n - 1]);
        QCOMPARE(o.Int("DocumentNumber"), n);
    }
    // A closed fiscal mode takes no new document.
    o = Run({"OpenSession()", "FNBuildCalculationStateReport()"});
    QCOMPARE(o.status, 1);
    QCOMPARE(o.codes.value("OpenSession"), 2);
    QCOMPARE(o.codes.value("FNBuildCalculationStateReport"), 2);
    // The refused calls must leave the counters exactly as after the fiscal mode was closed.
    CHECK_STEP(6);

    QCOMPARE(Run({}, {"--vr", "online 0"}).status, 0);
    CHECK_STEP(7);

    // A new storage takes the registration carried over.
    QCOMPARE(Run({}, {"--vr", "fn-replace"}).status, 0);
    CHECK_STEP(0);
    // On the new storage the report type is 1 with reason code 1 and extended reason 1, and the
    // document count restarts at 1.
    o = Run(
        field(18, 22, 1) +
        QStringList{"ReportTypeInt=1", "FNBeginRegistrationReport()", "RegistrationReasonCode=1"} +
        registration +
        QStringList{"TaxType=" + QString::number(kTaxSecond), "FNBuildReregistrationReport()",
                    "DocumentNumber?"});
    QVERIFY2(o.status == 0, qPrintable(o.text));
    QCOMPARE(o.Int("DocumentNumber"), 1);
    CHECK_STEP(1);
}

// A console killed while it waits for an answer keeps every document that
// was answered before.
void TestFNConsole::killedProcessKeepsAnsweredDocuments() {
    // Same serial read and RNM derivation as the full life cycle; the registration here goes
    // straight to the build without a begin.
    const Output o = Run({"ReadSerialNumber()", "SerialNumber?"}, {"--vr", "offline"});
    const QString rnm = GenerateRNM(kOrdinal, kInn, o.Value("SerialNumber"), TRNMLongValues::Cut);
    QProcess p;
    // The delay option holds the final FNGetStatus for sixty seconds, so the process is still
    // waiting when it is killed.
    p.start(QStringLiteral(LEDGRA_CONSOLE),
            Args({"--vr", "delay FNGetStatus 60000"},
                 {"INN=" + kInn, "KKTRegistrationNumber=" + rnm, "TaxType=1",
                  "FNBuildRegistrationReport()", "OpenSession()", "FNGetStatus()"}));
    QByteArray out;
    // Reads output until the opening of the shift has answered; waitForReadyRead returns false
    // after thirty silent seconds, which ends the loop.
    while (!out.contains("OpenSession: 0") && p.waitForReadyRead(30000))
        out += p.readAllStandardOutput();
    QVERIFY2(out.contains("OpenSession: 0"), out.constData());
    // Killing while FNGetStatus waits means the process never finishes its script normally.
    p.kill();
    p.waitForFinished();

    // A fresh process with the delay set to 0 and no items; step 2 (registered, shift open) must
    // hold, so both answered documents survived the kill.
    QCOMPARE(Run({}, {"--vr", "delay FNGetStatus 0"}).status, 0);
    CHECK_STEP(2);
}

// No widgets are used, so the console runs need no GUI application object.
QTEST_GUILESS_MAIN(TestFNConsole)
#include "tst_fnconsole.moc"
