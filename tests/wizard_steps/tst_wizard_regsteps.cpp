// The registration steps "Выберите тип работы" and "Настройки ОФД", the
// operator templates and the number checks of the registration data, against
// a scripted driver and the embedded virtual register.

#include "ledgra/LedgraComponent.h"
#include "platform/LedgraErrors.h"
#include "tests/support/WizardTestSupport.h"
#include "wizard/WizardSteps.h"
#include "wizard/frame/fmuMain.h"
#include "wizard/registration/fmuCalculationStateReport.h"
#include "wizard/registration/fmuCheckStatus.h"
#include "wizard/registration/fmuCheckStatusBeforeCloseFN.h"
#include "wizard/registration/fmuOFDParams.h"
#include "wizard/registration/fmuOpenRegParamsX5.h"
#include "wizard/registration/fmuSelectWorkType.h"
#include "wizard/registration/untOFDTemplates.h"
#include "wizard/registration/untRegChecks.h"
#include "wizard/registration/untRegistration.h"
#include "wizard/registration/untSlip.h"
#include "wizard/search/fmuConnectDevice.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>

namespace {

// Pairs the class name that Qt's meta-object system reports with a factory that makes a new T on
// each call, so a test can build a window from just the steps it needs. T must carry Q_OBJECT, or
// className() names a base class instead of T.
template <class T> TStepDef Step() {
    return {T::staticMetaObject.className(), [] { return new T; }};
}

// The user's and the system's shared data folders, each a fresh temporary
// folder, for one test.
class TDataFolders {
public:
    // FOldHome and FOldDirs are declared after User and System, so both temporary folders exist
    // before the body runs. The old values are read in the initializer list, before qputenv
    // overwrites them.
    TDataFolders() : FOldHome(qgetenv("XDG_DATA_HOME")), FOldDirs(qgetenv("XDG_DATA_DIRS")) {
        qputenv("XDG_DATA_HOME", User.path().toUtf8());
        qputenv("XDG_DATA_DIRS", System.path().toUtf8());
    }
    // The destructor body runs before the members are destroyed, so the variables point back at
    // the old folders before the temporary folders are removed.
    ~TDataFolders() {
        qputenv("XDG_DATA_HOME", FOldHome);
        qputenv("XDG_DATA_DIRS", FOldDirs);
    }
    // Both getters create the template subfolder on every call, so a test can write into it
    // without creating it first.
    QString UserTemplates() const { return Templates(User); }
    QString SystemTemplates() const { return Templates(System); }

    // Each QTemporaryDir removes its folder and its contents when the object goes out of scope, so
    // a test leaves no templates behind.
    QTemporaryDir User;
    QTemporaryDir System;

private:
    // QDir::mkpath creates any missing parents and also succeeds when the folder already exists,
    // so repeated calls are harmless; its result is not checked.
    static QString Templates(const QTemporaryDir& base) {
        const QString folder = QDir(base.path()).filePath(QLatin1String(kTemplateSubfolder));
        QDir().mkpath(folder);
        return folder;
    }
    // These hold the raw bytes of both variables as they were found, and the destructor puts them
    // back; qgetenv gives an empty array for a variable that was not set.
    QByteArray FOldHome;
    QByteArray FOldDirs;
};

// The INN is one the innCheck rows accept, and the ports 7777 and 8080 are the numbers ofdNext
// expects after Next. Only the name varies, so templates written from different samples differ by
// OFDName alone.
TOFDTemplate Sample(const QString& name) {
    return {"ofd.example.net",  "7777",       name,   "www.ofd.example",   "1234567894",
            "www.nalog.gov.ru", "km.example", "8080", "sender@example.org"};
}

// The operator step's fields, by the template element they hold.
struct TFieldRow {
    // Object name that Find uses to locate the line edit on the page.
    const char* edit;
    // A pointer to member, so one table drives both reading a page into a template and writing a
    // template into a page.
    QString TOFDTemplate::*value;
};
// Rows follow the member order of TOFDTemplate. A member missing here is neither read nor written
// by Fields and SetFields, so whole-template comparisons would not see it.
const TFieldRow kFields[] = {
    {"edtOFDServer", &TOFDTemplate::OFDServer},
    {"edtOFDPort", &TOFDTemplate::OFDPort},
    {"edtOFDName", &TOFDTemplate::OFDName},
    {"edtOFDUrl", &TOFDTemplate::OFDUrl},
    {"edtOFDINN", &TOFDTemplate::INNOFD},
    {"edtTaxOfficeURL", &TOFDTemplate::TaxOfficeURL},
    {"edtServerKM", &TOFDTemplate::ServerKM},
    {"edtPortKM", &TOFDTemplate::PortKM},
    {"edtSenderEmail", &TOFDTemplate::SenderEmail},
};

// Starts from a default template and copies each listed edit's text into its member, giving a
// value that QCOMPARE can set against a Sample result.
TOFDTemplate Fields(QWidget& page) {
    TOFDTemplate v;
    for (const TFieldRow& f : kFields)
        v.*f.value = Find<QLineEdit>(page, f.edit)->text();
    return v;
}
// The reverse of Fields: each template member is written into its edit, so a test can put a whole
// form on the page in one call.
void SetFields(QWidget& page, const TOFDTemplate& v) {
    for (const TFieldRow& f : kFields)
        Find<QLineEdit>(page, f.edit)->setText(v.*f.value);
}

// Registration data that fill every field of the operator step.
void FillRegParams(TRegParams& r, const TOFDTemplate& v) {
    // Every field of the operator step gets a value here; templateList relies on this when it
    // expects no ReadTable call on show.
    r.OFDServer = v.OFDServer;
    // QString::toInt gives 0 for text that is not a number. Sample's "7777" becomes 7777, while an
    // empty or non-numeric port becomes 0.
    r.OFDPort = v.OFDPort.toInt();
    r.OFDName = v.OFDName;
    r.OFDUrl = v.OFDUrl;
    r.OFDINN = v.INNOFD;
    r.TaxOfficeURL = v.TaxOfficeURL;
    r.ServerKM = v.ServerKM;
    r.PortKM = v.PortKM.toInt();
    r.SenderEmail = v.SenderEmail;
}

// The item texts in display order, ready to compare with an expected QStringList.
QStringList Entries(QComboBox* list) {
    QStringList r;
    for (int i = 0; i < list->count(); ++i)
        r << list->itemText(i);
    return r;
}

// The same for a list widget; an empty widget gives an empty list.
QStringList Entries(QListWidget* list) {
    QStringList r;
    for (int i = 0; i < list->count(); ++i)
        r << list->item(i)->text();
    return r;
}

// The job list, shown as the frame shows it.
TfmSelectWorkType* ShowJobList(TfmMain& window) {
    // FindPage looks the step up through the controller, so the window must contain a
    // TfmSelectWorkType step; the current page is set before ShowPage, the order the frame itself
    // keeps.
    auto* page = Controller().FindPage<TfmSelectWorkType>();
    Controller().CurrentPage = page;
    window.ShowPage(page->Index());
    return page;
}

} // namespace

// Qt Test runs each private slot as a test function; FDriver is the scripted driver whose queued
// answers, call log and shown messages every test reads.
class TestWizardRegSteps : public QObject {
    Q_OBJECT
    TWizardFake<> FDriver{"{TEST-FAKE-WIZARD-REG}"};

    // Next through the frame's handler; the error shown, if any.
    QString NextError(TParamPage& page) {
        // Clearing first makes value(0) the first message raised by this Next and not one left
        // over from OnShow. value(0) on an empty list returns an empty QString, so a Next that
        // passes yields "".
        FDriver.Shown.clear();
        RunHandler(&page, [&page] { page.Next(); });
        return FDriver.Shown.value(0);
    }

private slots:
    // Runs once before the first test, so every test shares the registration with the virtual
    // register.
    void initTestCase() { FDriver.RegisterWithVirtualRegister(); }
    // Qt Test calls init before and cleanup after every test function, once per data row.
    void init() { FDriver.Init(); }
    void cleanup() { FDriver.Cleanup(); }

    // The results go into an int column, and innCheck casts CheckINN's result to int before
    // comparing.
    void innCheck_data() {
        QTest::addColumn<QString>("inn");
        QTest::addColumn<int>("result");
        // Three outcomes are tested: correct check digits, a wrong length or check digit, and any
        // character that is not a decimal digit.
        const int ok = int(TINNCheck::Valid), bad = int(TINNCheck::Invalid),
                  nan = int(TINNCheck::NotNumber);
        QTest::newRow("10 digits") << "1234567894" << ok;
        QTest::newRow("10 digits, wrong check digit") << "1234567895" << bad;
        QTest::newRow("12 digits") << "500123456750" << ok;
        // The 12th digit fits its sum, the 11th does not: both are tested.
        QTest::newRow("12 digits, wrong 11th") << "123456789015" << bad;
        QTest::newRow("12 digits, wrong 12th") << "500123456751" << bad;
        QTest::newRow("11 digits") << "12345678904" << ok;
        // The row name states the rule: a checksum remainder of 10 must give check digit 0.
        QTest::newRow("check sum 10 gives 0") << "0010000000" << ok;
        // A wrong length, including the empty string, is expected as Invalid and not NotNumber, so
        // length is judged apart from the character test.
        QTest::newRow("9 digits") << "123456789" << bad;
        QTest::newRow("13 digits") << "1234567890123" << bad;
        QTest::newRow("empty") << "" << bad;
        QTest::newRow("letter") << "12345678a4" << nan;
        QTest::newRow("blank inside") << "12345 7894" << nan;
        // QChar::isDigit accepts this character, so the row checks that the digit test is narrower
        // than Unicode's notion of a digit.
        QTest::newRow("other script digit") << QString::fromUtf8("123456789٤") << nan;
    }
    void innCheck() {
        QFETCH(QString, inn);
        QFETCH(int, result);
        QCOMPARE(int(CheckINN(inn)), result);
    }

    // Valid means an '@' that is neither the first nor the last character. The last row ends in
    // '@' yet passes, so only the first '@' is judged.
    void emailAndRnmCheck_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "a@b" << true;
        QTest::newRow("at first") << "@b.ru" << false;
        QTest::newRow("at last") << "a@" << false;
        QTest::newRow("no at") << "ab.ru" << false;
        QTest::newRow("second at last, first inside") << "a@b@" << true;
    }
    void emailAndRnmCheck() {
        QFETCH(QString, email);
        QFETCH(bool, valid);
        QCOMPARE(IsValidEmail(email), valid);
        // The RNM checks do not depend on the row and so repeat for each e-mail row. The two calls
        // differ only in the serial, which shows that the serial takes part in the check.
        QVERIFY(IsValidRNM("0000000001056534", "1234567894", "12345"));
        QVERIFY(!IsValidRNM("0000000001056534", "1234567894", "12346"));
    }

    // The report's lines: centered, cut at the width, pairs pushed apart or
    // in a label column; a width below 1 falls back to 40 instead of cutting
    // for ever.
    void slipLines_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("rightAligned");
        // Each input begins with a two-character tag that slipLines decodes into the call to make.
        QTest::addColumn<QStringList>("input"); // "c:text", "s:text", "p:label|value"
        QTest::addColumn<QStringList>("lines");
        // Width 10 and "abc": (10 − 3) / 2 = 3 leading blanks, and no trailing blanks are added.
        QTest::newRow("centered") << 10 << false << QStringList{"c:abc"} << QStringList{"   abc"};
        // Centered text wider than the line gets no padding and is not cut: at width 2, "abc"
        // stays whole.
        QTest::newRow("centered, wider than the line")
            << 2 << false << QStringList{"c:abc"} << QStringList{"abc"};
        // Ten characters at width 4 give lines of 4, 4 and 2 characters.
        QTest::newRow("cut at the width")
            << 4 << false << QStringList{"s:abcdefghij"} << QStringList{"abcd", "efgh", "ij"};
        // Empty text adds no line at all, not even an empty one.
        QTest::newRow("empty text adds nothing")
            << 4 << false << QStringList{"s:"} << QStringList{};
        // A width of 0 falls back to 40, so 41 characters give one full line and a line of one
        // character.
        QTest::newRow("no width: 40") << 0 << false << QStringList{"s:" + QString(41, 'x')}
                                      << QStringList{QString(40, 'x'), "x"};
        // Right-aligned pair: "ab" and "cd" take 4 of 8 columns, so 4 blanks go between them.
        QTest::newRow("pair pushed apart")
            << 8 << true << QStringList{"p:ab|cd"} << QStringList{"ab    cd"};
        // "abcd", one blank and "efgh" make 9 characters; at width 6 they are cut into "abcd e"
        // and "fgh".
        QTest::newRow("pair wider than the line: one blank, then cut")
            << 6 << true << QStringList{"p:abcd|efgh"} << QStringList{"abcd e", "fgh"};
        // Without right alignment the pair goes into a label column, and the expected line, longer
        // than width 6, is not cut.
        QTest::newRow("label column") << 6 << false << QStringList{"p:Причина перерегистр.:|x"}
                                      << QStringList{"Причина перерегистр.:   : x"};
    }
    void slipLines() {
        QFETCH(int, width);
        QFETCH(bool, rightAligned);
        QFETCH(QStringList, input);
        QFETCH(QStringList, lines);
        TSlip slip;
        slip.FWidth = width;
        slip.FRightAligned = rightAligned;
        // mid(2) strips the tag. For a pair, section splits at the first '|': the label is what
        // comes before it, and the value is everything after it, including any further '|'.
        for (const QString& in : input) {
            const QString text = in.mid(2);
            if (in.startsWith("c:"))
                slip.AddStr(text, true);
            else if (in.startsWith("s:"))
                slip.AddStr(text);
            else
                slip.AddPair(text.section('|', 0, 0), text.section('|', 1));
        }
        // The whole list is compared, so missing or extra lines fail as well as wrong text.
        QCOMPARE(slip.FLines, lines);
    }

    // The registration sequence: the report type and the document each job
    // builds, the busy answers waited out, the tags only when due.
    void registrationSequence_data() {
        QTest::addColumn<bool>("firstTime");
        QTest::addColumn<bool>("newFN");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<int>("reportType");
        QTest::addColumn<int>("build");
        // The build methods are kept as ints in the data table and turned back into MethodId in
        // the test.
        const int reg = int(MethodId::FNBuildRegistrationReport),
                  rereg = int(MethodId::FNBuildReregistrationReport);
        // A first registration builds the registration report with type 0. A new storage uses type
        // 1, and the same storage uses type 2 with the re-registration report; on the cash-core
        // layout a new storage also builds the re-registration report.
        QTest::newRow("new register") << true << false << false << 0 << reg;
        QTest::newRow("new storage") << false << true << false << 1 << reg;
        QTest::newRow("new storage, cash-core layout") << false << true << true << 1 << rereg;
        QTest::newRow("same storage") << false << false << false << 2 << rereg;
    }
    void registrationSequence() {
        QFETCH(bool, firstTime);
        QFETCH(bool, newFN);
        QFETCH(bool, alt);
        QFETCH(int, reportType);
        QFETCH(int, build);
        // Every model parameter read answers 0 with this value, so alt picks the cash-core layout
        // for the whole run.
        FDriver.Fake->DefaultAnswer(MethodId::ReadModelParamValue, 0,
                                    {{PropertyId::ModelParamValue, alt ? 1 : 0}});
        const auto method = MethodId(build);
        // Two Printing answers are queued ahead of the default one, so the sequence must retry the
        // build: three calls are expected, and no cancel.
        FDriver.Fake->Answer(method, int(RC::Printing)).Answer(method, int(RC::Printing));
        TRegParams r;
        r.FirstTime = firstTime;
        r.NewFN = newFN;
        // ReasonCode 3 must reach the register as it is when NewFN is false; with a new storage
        // the log must show 1 instead.
        r.FFD = 2;
        r.Agent = 5;
        r.ReasonCode = 3;
        r.INN = QStringLiteral("1234567894");
        RunRegistration(r);
        const QStringList log = FDriver.Fake->Log();
        // Each property write appears in the fake's log as "Set Name=value", so the log shows what
        // the sequence sent.
        QVERIFY(log.contains(QStringLiteral("Set ReportTypeInt=%1").arg(reportType)));
        QCOMPARE(FDriver.Fake->CallCount(method), 3);
        QCOMPARE(FDriver.Fake->CallCount(MethodId::FNCancelDocument), 0);
        // No cashier ИНН, no tag 1203; the agent byte as tag 1057 on the
        // cash-core layout only.
        QCOMPARE(FDriver.Fake->CallCount(MethodId::FNSendTag), alt ? 1 : 0);
        QVERIFY(log.contains(QStringLiteral("Set RegistrationReasonCode=%1").arg(newFN ? 1 : 3)));
    }

    // A refusal once the document is begun cancels it and reaches the step.
    void registrationRefusedCancels() {
        // The build is refused after the document has been begun, which must lead to a cancel.
        FDriver.Fake->DefaultAnswer(MethodId::FNBuildRegistrationReport, int(RC::FnBadParameters));
        TRegParams r;
        r.FirstTime = true;
        r.FFD = 2;
        QVERIFY_THROWS_EXCEPTION(EError, RunRegistration(r));
        const QStringList calls = FDriver.Fake->Calls();
        // The cancel is the last call, so nothing else goes to the register after the refusal.
        QCOMPARE(calls.constLast(), QStringLiteral("FNCancelDocument"));
        // A refusal before the document writes nothing to cancel.
        FDriver.Fake->ClearLog();
        // The refusal set for the build is still in force, but a refused WriteTable ends the
        // sequence before the document is begun, so the build is never reached.
        FDriver.Fake->DefaultAnswer(MethodId::WriteTable, int(RC::BadParameters));
        QVERIFY_THROWS_EXCEPTION(EError, RunRegistration(r));
        // No begin call shows that the table write comes before the document is begun.
        QCOMPARE(FDriver.Fake->CallCount(MethodId::FNBeginRegistrationReport), 0);
        QCOMPARE(FDriver.Fake->CallCount(MethodId::FNCancelDocument), 0);
    }

    // An X5 step whose file dialog is cancelled stays, and Back still leads
    // to the step before it.
    void x5DialogCancelledStays() {
        TfmMain window({Step<TfmConnectDevice>(), Step<TfmOpenRegParamsX5>()});
        window.show();
        TParamPage* first = window.Pages().Items(0);
        TParamPage* open = window.Pages().Items(1);
        // The current page, PrevPage and the next class are set by hand, as a forward move into
        // the X5 step would leave them.
        Controller().CurrentPage = open;
        open->PrevPage = first;
        Controller().SetNextPage("TfmOpenRegParamsX5");
        window.ShowPage(1);
        // A copy of the registration data, used to show that the cancelled dialog changed nothing.
        const TRegParams before = Controller().RegParams;
        {
            // While it lives, this answer rejects any QDialog that opens, which cancels the file
            // dialog that Next brings up.
            TModalAnswer cancel([](QWidget* w) {
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
            });
            // The block ends the answer before Back, so later dialogs are not rejected.
            window.btnNextClick();
        }
        QCOMPARE(Controller().CurrentPage, open);
        QCOMPARE(open->PrevPage, first);
        QCOMPARE(Controller().RegParams.INN, before.INN);
        // The empty call list shows that nothing was sent to the register when the dialog was
        // cancelled.
        QCOMPARE(FDriver.Fake->Calls(), QStringList());
        window.btnPrevClick();
        QCOMPARE(Controller().CurrentPage, first);
    }

    void templateWrittenAndRead() {
        // The folders must be set before OFDTemplateWriteFolder is called, so that it resolves
        // inside the temporary user folder; the startsWith check confirms this.
        TDataFolders folders;
        const QString path = QDir(OFDTemplateWriteFolder()).filePath("t.xml");
        QVERIFY(path.startsWith(folders.User.path()));
        // The name holds <, &, > and quotes, which XML must escape; the round trip shows they are
        // read back unchanged.
        const TOFDTemplate written = Sample(QString::fromUtf8("ОФД <&> \"Тест\""));
        WriteOFDTemplate(path, written);
        QCOMPARE(ReadOFDTemplate(path), std::optional<TOFDTemplate>(written));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.startsWith(R"(<?xml version="1.0" encoding="UTF-8"?>)"));
        // The elements in their order under the root, one a line.
        const QStringList order{"<OFDParams>", "<OFDServer>",  "<OFDPort>",      "<OFDName>",
                                "<OFDUrl>",    "<INNOFD>",     "<TaxOfficeURL>", "<ServerKM>",
                                "<PortKM>",    "<SenderEmail>"};
        // at holds the position of the previous tag. The first tag only has to be found, and each
        // later tag must lie after the one before, so the loop proves their order.
        qsizetype at = 0;
        for (const QString& tag : order) {
            const qsizetype next = text.indexOf(tag, at);
            QVERIFY2(next > at || (at == 0 && next >= 0), qPrintable(tag));
            at = next;
        }
        // The first child sits on its own line with four blanks of indentation.
        QVERIFY(text.contains("\n    <OFDServer>"));
    }

    void templateRead_data() {
        // content is written to a file byte for byte, and read tells whether ReadOFDTemplate
        // returns a value.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("server");
        QTest::newRow("missing elements are empty")
            << QByteArray("<OFDParams><OFDName>N</OFDName></OFDParams>") << true << "N"
            << "";
        // Of two OFDName elements the first counts. The unknown element Other is skipped, and
        // elements after it are still read.
        QTest::newRow("the first of a name counts")
            << QByteArray("<OFDParams><OFDName>A</OFDName><OFDName>B</OFDName>"
                          "<Other>x</Other><OFDServer>s</OFDServer></OFDParams>")
            << true << "A"
            << "s";
        // The root must be OFDParams. A wrong root, broken XML and an empty file all give no
        // value.
        QTest::newRow("another root")
            << QByteArray("<Params><OFDName>N</OFDName></Params>") << false << ""
            << "";
        QTest::newRow("broken") << QByteArray("<OFDParams><OFDName>N</OFD") << false << ""
                                << "";
        QTest::newRow("empty file") << QByteArray() << false << ""
                                    << "";
    }
    void templateRead() {
        QFETCH(QByteArray, content);
        QFETCH(bool, read);
        QFETCH(QString, name);
        QFETCH(QString, server);
        // Each row gets a fresh temporary folder, which is removed when the row ends.
        QTemporaryDir dir;
        QFile file(dir.filePath("t.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const auto values = ReadOFDTemplate(file.fileName());
        QCOMPARE(values.has_value(), read);
        if (read) {
            QCOMPARE(values->OFDName, name);
            QCOMPARE(values->OFDServer, server);
            // No row has a SenderEmail element, so it must come back empty.
            QCOMPARE(values->SenderEmail, QString());
        }
    }

    // The list: its first entry, then the templates of every folder by name
    // (the user's hide the system's of the same name), the last template of
    // the marked operator moved to the front; on the step, loading and
    // restoring the values shown.
    void templateList() {
        TDataFolders folders;
        const QString marked = QString::fromUtf8("ЯРУС (ОФД-Я)");
        const QString user = folders.UserTemplates();
        const QString system = folders.SystemTemplates();
        // The user folder holds b and marked 1. The system folder holds marked 2, a, its own b, a
        // .txt file and a template in a subfolder.
        WriteOFDTemplate(QDir(user).filePath("b.xml"), Sample("user b"));
        WriteOFDTemplate(QDir(user).filePath(marked + " 1.xml"), Sample("marked 1"));
        WriteOFDTemplate(QDir(system).filePath(marked + " 2.xml"), Sample("marked 2"));
        WriteOFDTemplate(QDir(system).filePath("a.xml"), Sample("system a"));
        WriteOFDTemplate(QDir(system).filePath("b.xml"), Sample("system b"));
        // WriteOFDTemplate writes XML whatever the extension, so this file checks that only .xml
        // names are listed.
        WriteOFDTemplate(QDir(system).filePath("note.txt"), Sample("not a template"));
        QDir(system).mkpath("sub");
        // The template in the subfolder checks that only the folder's own files are listed.
        WriteOFDTemplate(QDir(system).filePath("sub/c.xml"), Sample("in a subfolder"));

        TfmOFDParams page;
        TRegParams& r = Controller().RegParams;
        r.OFDEnabled = true;
        r.FFD = 4;
        const TOFDTemplate shown = Sample("shown");
        FillRegParams(r, shown);
        page.OnShow();
        auto* list = Find<QComboBox>(page, "cbTemplates");
        // The expected order lists the user names and then the system names, each sorted ("b"
        // comes before the Cyrillic name by code point). The system b is dropped because the user
        // has a b, and the .txt file and the subfolder's template are absent. Of the two marked
        // entries, the later one, marked 2, moves up right after the placeholder.
        QCOMPARE(Entries(list), (QStringList{QString::fromUtf8("--Выбрать шаблон--"), marked + " 2",
                                             "b", marked + " 1", "a"}));
        QCOMPARE(list->currentIndex(), 0);
        QCOMPARE(Fields(page), shown); // filling did not load a template
        // No register reads happen, since every field already had a value from the registration
        // data.
        QVERIFY(FDriver.Fake->CallCount(MethodId::ReadTable) == 0);

        // Picking an entry loads its file: index 1 the system's marked template, index 2 the
        // user's b and not the system's.
        list->setCurrentIndex(1);
        QCOMPARE(Fields(page).OFDName, QStringLiteral("marked 2"));
        list->setCurrentIndex(2);
        QCOMPARE(Fields(page).OFDName, QStringLiteral("user b"));
        // Going back to the placeholder restores the values shown before any template was loaded.
        list->setCurrentIndex(0);
        QCOMPARE(Fields(page), shown);

        // Shown again: the list is rebuilt once, not grown.
        page.OnShow();
        // 5 is the placeholder plus the four templates.
        QCOMPARE(list->count(), 5);
        QVERIFY(FDriver.Shown.isEmpty());
    }

    void templateListEmpty() {
        TDataFolders folders;
        TfmOFDParams page;
        FillRegParams(Controller().RegParams, Sample("shown"));
        page.OnShow();
        auto* list = Find<QComboBox>(page, "cbTemplates");
        // With no templates only the placeholder is listed, and the fields keep the registration
        // values.
        QCOMPARE(Entries(list), QStringList{QString::fromUtf8("--Выбрать шаблон--")});
        QCOMPARE(Fields(page).OFDName, QStringLiteral("shown"));
    }

    void templateSavedAndOpened() {
        TDataFolders folders;
        TfmOFDParams page;
        FillRegParams(Controller().RegParams, Sample("shown"));
        Controller().RegParams.FFD = 4;
        page.OnShow();
        const TOFDTemplate saved = Sample("saved");
        // The values set on the page are what Save must write.
        SetFields(page, saved);
        const QString path = QDir(OFDTemplateWriteFolder()).filePath("mine.xml");
        {
            // ChooseFile answers the save dialog with a path in the user folder; the block ends
            // the answer once the click returns.
            TModalAnswer answer([&path](QWidget* w) { ChooseFile(w, path); });
            Click(page, "btnSaveTemplate");
        }
        QCOMPARE(ReadOFDTemplate(path), std::optional<TOFDTemplate>(saved));
        // After saving, the new file shows up in the list under its name without the .xml
        // extension.
        QVERIFY(Entries(Find<QComboBox>(page, "cbTemplates")).contains("mine"));

        // The fields are overwritten so that Open must bring back the saved values.
        SetFields(page, Sample("other"));
        {
            TModalAnswer answer([&path](QWidget* w) { ChooseFile(w, path); });
            Click(page, "btnOpenTemplate");
        }
        QCOMPARE(Fields(page), saved);
        QVERIFY(FDriver.Shown.isEmpty());
    }

    // Pre-filling: each value from the registration data, else from the
    // register (server and port only with the operator table, the marking
    // servers only for ФФД 1.2).
    void prefillFromRegister() {
        TDataFolders folders;
        // OFDName already has a value in the registration data, so it is not read; the seven other
        // reads happen.
        TRegParams& r = Controller().RegParams;
        r.OFDEnabled = true;
        r.FFD = 4;
        r.OFDName = QStringLiteral("from params");
        using P = PropertyId;
        auto& fake = *FDriver.Fake;
        // Answers are used in call order, so this queue fixes the read order: server, port,
        // operator site, operator INN, marking server, marking port, sender e-mail. The failing
        // last read leaves the e-mail empty and shows no message.
        fake.Answer(MethodId::ReadTable, 0, {{P::ValueOfFieldString, "srv.example"}})
            .Answer(MethodId::ReadTable, 0, {{P::ValueOfFieldInteger, 21101}})
            .Answer(MethodId::ReadTable, 0, {{P::ValueOfFieldString, "www.ofd.example"}})
            .Answer(MethodId::ReadTable, 0, {{P::ValueOfFieldString, "1234567894"}})
            .Answer(MethodId::ReadTable, 0, {{P::ValueOfFieldString, "km.example"}})
            .Answer(MethodId::ReadTable, 0, {{P::ValueOfFieldInteger, 8080}})
            .Answer(MethodId::ReadTable, 93); // no sender e-mail field
        TfmOFDParams page;
        page.OnShow();
        QVERIFY(FDriver.Shown.isEmpty());
        // The tax site is not read from the register; the field gets TaxServiceSite(). The integer
        // port 21101 is shown as text.
        QCOMPARE(Fields(page),
                 (TOFDTemplate{"srv.example", "21101", "from params", "www.ofd.example",
                               "1234567894", TaxServiceSite(), "km.example", "8080", ""}));
        QCOMPARE(fake.CallCount(MethodId::ReadTable), 7);
        // The connection to the register is closed once the reads are done.
        QCOMPARE(fake.Calls().constLast(), QStringLiteral("Disconnect"));
        QVERIFY(Find<QLineEdit>(page, "edtOFDServer")->isEnabled());
        QVERIFY(Find<QLineEdit>(page, "edtServerKM")->isEnabled());
        QVERIFY(Find<QLabel>(page, "lblServerKM")->isEnabled());

        // Without the operator table and with ФФД 1.05: no server reads and
        // the fields that do not apply are off.
        fake.ClearLog();
        // The first pass used up the queued answers, so these reads get the default answers.
        r.OFDEnabled = false;
        r.FFD = 2;
        page.OnShow();
        QCOMPARE(fake.CallCount(MethodId::ReadTable), 3); // site, ИНН, e-mail
        // The server read for the earlier job is not carried over.
        QCOMPARE(Find<QLineEdit>(page, "edtOFDServer")->text(), QString());
        QCOMPARE(Find<QLineEdit>(page, "edtOFDPort")->text(), QString());
        // Without the operator table the server and port fields are disabled; with FFD 2 the
        // marking port field and its label are disabled too.
        QVERIFY(!Find<QLineEdit>(page, "edtOFDServer")->isEnabled());
        QVERIFY(!Find<QLineEdit>(page, "edtOFDPort")->isEnabled());
        QVERIFY(!Find<QLineEdit>(page, "edtPortKM")->isEnabled());
        QVERIFY(!Find<QLabel>(page, "lblPortKM")->isEnabled());
    }

    // The checks of Next in their order, each from a form that passes.
    void ofdNext_data() {
        QTest::addColumn<bool>("ofdEnabled");
        QTest::addColumn<int>("ffd");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");
        // Builds the message shown for an empty required field, with the field's caption in
        // quotes.
        auto required = [](const char* field) {
            return QString::fromUtf8("Введите значение \"%1\"!").arg(QString::fromUtf8(field));
        };
        // Every field from Sample passes with FFD 4 and the operator table.
        QTest::newRow("all set") << true << 4 << ""
                                 << ""
                                 << "";
        // A single blank counts as empty, so the value is trimmed before the empty check.
        QTest::newRow("server") << true << 2 << "edtOFDServer"
                                << " " << required("Сервер ОФД");
        QTest::newRow("port") << true << 2 << "edtOFDPort"
                              << "" << required("Порт сервера ОФД");
        // Without the operator table the server may be left empty.
        QTest::newRow("no server needed without the table") << false << 2 << "edtOFDServer"
                                                            << ""
                                                            << "";
        QTest::newRow("name before site") << true << 2 << "edtOFDName"
                                          << "" << required("Имя ОФД");
        QTest::newRow("site") << true << 2 << "edtOFDUrl"
                              << "" << required("URL ОФД");
        QTest::newRow("operator ИНН") << true << 2 << "edtOFDINN"
                                      << "" << required("ИНН ОФД");
        QTest::newRow("tax site") << true << 2 << "edtTaxOfficeURL"
                                  << "" << required("URL налог. органа");
        // With FFD 4 the marking server is required even without the operator table.
        QTest::newRow("marking server, ФФД 1.2") << false << 4 << "edtServerKM"
                                                 << "" << required("Сервер KM");
        QTest::newRow("marking port, ФФД 1.2") << true << 4 << "edtPortKM"
                                               << "" << required("Порт сервера KM");
        // With FFD 2 the marking server may be left empty.
        QTest::newRow("marking server not needed, ФФД 1.05") << true << 2 << "edtServerKM"
                                                             << ""
                                                             << "";
        QTest::newRow("e-mail") << true << 2 << "edtSenderEmail"
                                << "" << required("E-mail отправителя");
        // An address starting with '@' fails IsValidEmail and gets its own message.
        QTest::newRow("e-mail without a name")
            << true << 2 << "edtSenderEmail"
            << "@example.org" << QString::fromUtf8("Введен некорректный E-mail отправителя");
        // A wrong check digit and a character that is not a digit give different messages.
        QTest::newRow("operator ИНН check digit")
            << true << 2 << "edtOFDINN"
            << "1234567895" << QString::fromUtf8("ИНН ОФД не валидный!");
        // Blanks around a valid INN do not fail the check.
        QTest::newRow("operator ИНН trimmed") << true << 2 << "edtOFDINN"
                                              << " 1234567894 "
                                              << "";
        QTest::newRow("operator ИНН not a number")
            << true << 2 << "edtOFDINN"
            << "12345678x4" << QString::fromUtf8("Ошибка в ИНН ОФД");
        // An expected text starting with a quote means the message need only contain the quoted
        // value, since the full conversion text is not fixed here.
        QTest::newRow("port not a number") << true << 2 << "edtOFDPort"
                                           << "7a"
                                           << "\"7a\"";
    }
    void ofdNext() {
        QFETCH(bool, ofdEnabled);
        QFETCH(int, ffd);
        QFETCH(QString, edit);
        QFETCH(QString, value);
        QFETCH(QString, error);
        TDataFolders folders;
        TRegParams& r = Controller().RegParams;
        r.OFDEnabled = ofdEnabled;
        r.FFD = ffd;
        TfmOFDParams page;
        // OnShow runs before SetFields, so the values Next checks are the form's and not those
        // loaded on show.
        page.OnShow();
        TOFDTemplate form = Sample(QString::fromUtf8("ОФД"));
        SetFields(page, form);
        if (!edit.isEmpty())
            Find<QLineEdit>(page, qPrintable(edit))->setText(value);
        // The next class is set to "none" beforehand, so a failed check can be seen leaving it
        // unchanged.
        Controller().SetNextPage("none");
        const QString shown = NextError(page);
        if (error.startsWith('"')) {
            QVERIFY2(shown.contains(error), qPrintable(shown)); // the conversion error
            return;
        }
        QCOMPARE(shown, error);
        // On failure nothing is copied: the registration OFDName stays empty although the form has
        // a name.
        if (!error.isEmpty()) {
            QCOMPARE(Controller().NextPageClass, QByteArray("none"));
            QVERIFY(r.OFDName.isEmpty());
            return;
        }
        // On success the next step is user parameters, and the form's values are copied; the port
        // text "7777" is stored as the number 7777.
        QCOMPARE(Controller().NextPageClass, QByteArray("TfmUserParams"));
        QCOMPARE(r.OFDServer, Find<QLineEdit>(page, "edtOFDServer")->text());
        QCOMPARE(r.OFDPort, 7777);
        QCOMPARE(r.OFDName, form.OFDName);
        QCOMPARE(r.OFDINN, Find<QLineEdit>(page, "edtOFDINN")->text());
        QCOMPARE(r.TaxOfficeURL, form.TaxOfficeURL);
        QCOMPARE(r.PortKM, 8080);
        QCOMPARE(r.SenderEmail, form.SenderEmail);
    }

    // Without the operator table an empty port is no port, not a
    // conversion error that would keep every such register on the step.
    void ofdNextWithoutTablePortEmpty() {
        TDataFolders folders;
        TRegParams& r = Controller().RegParams;
        r.OFDEnabled = false;
        r.FFD = 2;
        // An old port of 5 is set first, to show that the empty field writes 0 and does not keep
        // the old value.
        r.OFDPort = 5;
        TfmOFDParams page;
        page.OnShow();
        TOFDTemplate form = Sample("n");
        form.OFDServer.clear();
        form.OFDPort.clear();
        SetFields(page, form);
        // In setting mode, Next leads to the network step and not to user parameters.
        Controller().IsOFDSettingMode = true;
        QCOMPARE(NextError(page), QString());
        QCOMPARE(r.OFDPort, 0);
        QCOMPARE(Controller().NextPageClass, QByteArray("TfmSelectNetType"));
    }

    void ofdMarkingFieldsEmpty() {
        TDataFolders folders;
        TRegParams& r = Controller().RegParams;
        r.FFD = 4;
        FillRegParams(r, Sample("n"));
        r.ServerKM.clear();
        r.PortKM = 0;
        TfmOFDParams page;
        page.OnShow(); // the register has none either
        // The port is cleared after OnShow. With both marking fields empty the server message
        // comes first, so the server is checked before the port.
        Find<QLineEdit>(page, "edtPortKM")->clear();
        QCOMPARE(NextError(page), QString::fromUtf8("Введите значение \"Сервер KM\"!"));
    }

    void ofdTaxSiteQuestion_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("continue") << true;
        QTest::newRow("cancel") << false;
    }
    void ofdTaxSiteQuestion() {
        QFETCH(bool, ok);
        TDataFolders folders;
        FillRegParams(Controller().RegParams, Sample("n"));
        // The tax site differs from TaxServiceSite(), which brings up the question on Next.
        Controller().RegParams.TaxOfficeURL = QStringLiteral("www.tax.example");
        TfmOFDParams page;
        page.OnShow();
        QString text;
        QString caption;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QString shown;
        {
            // The answer records the box's text, title and default button, then presses Ok or
            // Cancel as the row says; NextError runs inside the block, so the answer is active
            // during Next.
            TModalAnswer answer([&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                text = box->text();
                caption = box->windowTitle();
                defaultButton = box->standardButton(box->defaultButton());
                box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
            });
            shown = NextError(page);
        }
        QCOMPARE(caption, ProgramCaption()); // the title of every box
        QCOMPARE(text, QString::fromUtf8("URL налогового органа отличается от \n\"") +
                           TaxServiceSite() + QString::fromUtf8("\"\nПродолжить?"));
        // Cancel is the default button, so pressing Enter does not accept a different tax site.
        QCOMPARE(defaultButton, QMessageBox::Cancel);
        QCOMPARE(shown, ok ? QString() : QString::fromUtf8("Исправьте URL налогового органа"));
    }

    // Only the jobs whose first step the wizard has are offered (here the
    // registration jobs have none), the operator link only with its table.
    void workTypeJobs_data() {
        // ofdTable is the value that the model parameter read returns.
        QTest::addColumn<int>("ofdTable");
        QTest::addColumn<QStringList>("offered");
        const QStringList jobs{QString::fromUtf8("Отчет о текущем состоянии расчетов"),
                               QString::fromUtf8("Закрытие архива ФН")};
        QTest::newRow("no operator table") << 0 << jobs;
        QTest::newRow("operator table")
            << 19 << (jobs + QStringList{QString::fromUtf8("Настройка связи с ОФД")});
    }
    void workTypeJobs() {
        QFETCH(int, ofdTable);
        QFETCH(QStringList, offered);
        // The count is kept for the check after the second OnShow.
        const int jobs = int(offered.size());
        FDriver.Fake->DefaultAnswer(MethodId::ReadModelParamValue, 0,
                                    {{PropertyId::ModelParamValue, ofdTable}});
        TfmMain window({Step<TfmConnectDevice>(), Step<TfmSelectWorkType>(), Step<TfmOFDParams>(),
                        Step<TfmCalculationStateReport>(), Step<TFmCheckStatusBeforeCloseFN>()});
        window.show();
        auto* page = qobject_cast<TfmSelectWorkType*>(window.Pages().Items(1));
        TController& c = Controller();
        // These values are set before OnShow to see which it resets: INN is cleared, TaxSystem
        // becomes 255, and ServerKM is kept.
        c.KKTName = QStringLiteral("Модель");
        c.KKTSN = QStringLiteral("0001");
        c.RegParams.INN = QStringLiteral("1234567894");
        c.RegParams.TaxSystem = 1;
        c.RegParams.ServerKM = QStringLiteral("kept");
        // The log is cleared so that Calls shows only what OnShow does.
        FDriver.Fake->ClearLog();
        page->OnShow();
        auto* list = Find<QListWidget>(*page, "lbWorkType");
        QCOMPARE(Entries(list), offered);
        QCOMPARE(list->currentRow(), 0);
        // OFDEnabled follows whether the value read is above zero.
        QCOMPARE(c.RegParams.OFDEnabled, ofdTable > 0);
        QCOMPARE(Find<QLabel>(*page, "lblKKT")->text(),
                 QString::fromUtf8("Модель, зав. номер 0001"));
        QCOMPARE(page->PrevPage, window.Pages().Items(0));
        QVERIFY(c.RegParams.INN.isEmpty());
        QCOMPARE(c.RegParams.TaxSystem, quint8(255));
        QCOMPARE(c.RegParams.ServerKM, QStringLiteral("kept"));
        // The log shows which parameter number was set before the read.
        QVERIFY(FDriver.Fake->Log().contains("Set ModelParamNumber=73"));
        QCOMPARE(FDriver.Fake->Calls(), (QStringList{"ReadModelParamValue", "Disconnect"}));
        // Shown again: the same jobs, not twice as many.
        page->OnShow();
        QCOMPARE(list->count(), jobs);
    }

    void workTypeFails() {
        // A single error answer for the model parameter read.
        FDriver.Fake->Answer(MethodId::ReadModelParamValue, 1);
        TfmMain window({Step<TfmConnectDevice>(), Step<TfmSelectWorkType>(), Step<TfmOFDParams>(),
                        Step<TfmCalculationStateReport>()});
        auto& page = *qobject_cast<TfmSelectWorkType*>(window.Pages().Items(1));
        // RunHandler returns false when the handler raised an error, and the message shown starts
        // with the error code.
        QVERIFY(!RunHandler(&page, [&page] { page.OnShow(); }));
        QVERIFY(FDriver.Shown.value(0).startsWith(QStringLiteral("Ошибка 1, ")));
        QCOMPARE(FDriver.Fake->Calls().constLast(), QStringLiteral("Disconnect"));
        // After the failure the list keeps only the job that needs no operator table, and
        // OFDEnabled stays off.
        QCOMPARE(Entries(Find<QListWidget>(page, "lbWorkType")),
                 QStringList{QString::fromUtf8("Отчет о текущем состоянии расчетов")});
        QVERIFY(!Controller().RegParams.OFDEnabled);
    }

    // Each job with the step table the wizard has: a job whose first step
    // exists leads there, any other is not offered.
    void workTypeNext_data() {
        QTest::addColumn<QString>("job");
        QTest::addColumn<bool>("x5");
        QTest::addColumn<bool>("firstTime");
        QTest::addColumn<bool>("newFN");
        QTest::addColumn<bool>("ofdMode");
        QTest::addColumn<QByteArray>("next");
        // FirstTime and NewFN start true: the jobs that do not set them keep them.
        QTest::newRow("registration")
            << QString::fromUtf8("Регистрация новой ККТ") << false << true << true << false
            << QByteArray("TFmCheckStatusBeforeRegistration");
        QTest::newRow("registration, X5")
            << QString::fromUtf8("Регистрация новой ККТ") << true << true << true << false
            << QByteArray("TFmCheckStatusBeforeRegistration");
        QTest::newRow("re-registration")
            << QString::fromUtf8("Перерегистрация ККТ без замены ФН") << false << false << false
            << false << QByteArray("TFmCheckStatusBeforeReRegistration");
        QTest::newRow("re-registration, X5")
            << QString::fromUtf8("Перерегистрация ККТ без замены ФН") << true << false << false
            << false << QByteArray("TfmKKTParamsX5");
        QTest::newRow("new FN") << QString::fromUtf8("Перерегистрация ККТ с заменой ФН") << false
                                << false << true << false
                                << QByteArray("TFmCheckStatusBeforeReRegistration");
        QTest::newRow("new FN, X5") << QString::fromUtf8("Перерегистрация ККТ с заменой ФН") << true
                                    << false << true << false << QByteArray("TfmKKTParamsX5");
        QTest::newRow("settlement report")
            << QString::fromUtf8("Отчет о текущем состоянии расчетов") << false << true << true
            << false << QByteArray("TfmCalculationStateReport");
        QTest::newRow("close archive")
            << QString::fromUtf8("Закрытие архива ФН") << true << true << true << false
            << QByteArray("TFmCheckStatusBeforeCloseFN");
        QTest::newRow("operator link") << QString::fromUtf8("Настройка связи с ОФД") << false
                                       << true << true << true << QByteArray("TfmOFDParams");
    }
    void workTypeNext() {
        QFETCH(QString, job);
        QFETCH(bool, x5);
        QFETCH(bool, firstTime);
        QFETCH(bool, newFN);
        QFETCH(bool, ofdMode);
        QFETCH(QByteArray, next);
        FDriver.Fake->DefaultAnswer(MethodId::ReadModelParamValue, 0,
                                    {{PropertyId::ModelParamValue, 19}});
        TfmMain window(WizardSteps());
        window.show();
        TController& c = Controller();
        c.X5Mode = x5;
        auto* page = ShowJobList(window);
        // These are set after the list is shown, so the values seen after Next come only from the
        // job. IsOFDSettingMode gets the opposite of the expected value, so a job that does not
        // set it fails the check.
        c.RegParams.FirstTime = c.RegParams.NewFN = true;
        c.IsOFDSettingMode = !ofdMode;
        auto* list = Find<QListWidget>(*page, "lbWorkType");
        const auto items = list->findItems(job, Qt::MatchExactly);
        // A job whose first step is not in WizardSteps() must be missing from the list, and the
        // row ends there.
        if (!c.FindPageByClass(next.constData())) {
            QCOMPARE(items.size(), 0);
            return;
        }
        QCOMPARE(items.size(), 1);
        list->setCurrentItem(items.first());
        // A double-click on the entry is Next.
        Q_EMIT list->itemDoubleClicked(items.first());
        // Next records the chosen job's first step as the next class and writes the job's flags.
        QCOMPARE(c.NextPageClass, next);
        QCOMPARE(c.RegParams.FirstTime, firstTime);
        QCOMPARE(c.RegParams.NewFN, newFN);
        QCOMPARE(c.IsOFDSettingMode, ofdMode);
        QVERIFY(FDriver.Shown.isEmpty());
    }

    void timeDifference_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("same") << 0 << QString::fromUtf8("время совпадает");
        // Under a minute the text has a leading blank and no minutes part.
        QTest::newRow("under a minute") << 59 << QString::fromUtf8(" 59 сек.");
        QTest::newRow("a minute") << 60 << QString::fromUtf8("1 мин. 0 сек.");
        QTest::newRow("over a minute") << 61 << QString::fromUtf8("1 мин. 1 сек.");
        // Hours are not used: 3600 seconds are shown as 60 minutes.
        QTest::newRow("an hour") << 3600 << QString::fromUtf8("60 мин. 0 сек.");
    }
    void timeDifference() {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(TimeDifferenceText(seconds), text);
    }

    // "Закрыть смену" with a receipt open: the receipt is cancelled before
    // the shift report, then the state is read again.
    void checkStatusClosesOpenReceipt() {
        using P = PropertyId;
        // Two status answers are queued: the first reports the mode seen before the cancel, and
        // the second the mode read after it.
        FDriver.Fake->Answer(MethodId::GetECRStatus, 0, {{P::ECRMode, 8}})
            .Answer(MethodId::GetECRStatus, 0, {{P::ECRMode, 4}});
        TFmCheckStatusBeforeCloseFN page;
        Click(page, "btnCloseSession");
        QVERIFY(FDriver.Shown.isEmpty());
        // The exact call list: status, receipt cancel, wait, shift report with cleaning, wait and
        // disconnect; then a new connection reads the status and the exchange status and
        // disconnects.
        QCOMPARE(FDriver.Fake->Calls(),
                 (QStringList{"GetECRStatus", "SysAdminCancelCheck", "WaitForPrinting",
                              "PrintReportWithCleaning", "WaitForPrinting", "Disconnect",
                              "GetECRStatus", "FNGetInfoExchangeStatus", "Disconnect"}));
        QVERIFY(FDriver.Fake->Log().contains("Set OFDExchangeSuspended=0"));
        // Once the shift is closed, the close button is disabled.
        QVERIFY(!Find<QPushButton>(page, "btnCloseSession")->isEnabled());
        QCOMPARE(Find<QLabel>(page, "lblStatus")->text(),
                 QString::fromUtf8("Смена закрыта. Все сообщения отправлены в ОФД.\r\nНажмите "
                                   "\"Далее\" для продолжения"));
    }

    // A check the register does not answer leaves the way on closed, and
    // the link is ended.
    void checkStatusFailureKeepsNextOff() {
        TfmMain window({Step<TfmConnectDevice>(), Step<TFmCheckStatusBeforeCloseFN>()});
        window.show();
        // The error answer is queued before ShowPage, which starts the status check.
        FDriver.Fake->Answer(MethodId::GetECRStatus, 1);
        FDriver.Shown.clear();
        Controller().CurrentPage = window.Pages().Items(1);
        window.ShowPage(1);
        QVERIFY(FDriver.Shown.value(0).startsWith(QStringLiteral("Ошибка 1, ")));
        // The window's Next button stays disabled after the failed check.
        QVERIFY(!Find<QPushButton>(window, "btnNext")->isEnabled());
        QCOMPARE(FDriver.Fake->Calls().constLast(), QStringLiteral("Disconnect"));
    }

    // Back from the job list leads to the start, whichever step led there.
    void workTypeBack() {
        TfmMain window({Step<TfmConnectDevice>(), Step<TfmOFDParams>(), Step<TfmSelectWorkType>()});
        window.show();
        // Entered going forward from the operator step, as the frame does it.
        TParamPage* page = window.Pages().Items(2);
        page->PrevPage = window.Pages().Items(1);
        Controller().CurrentPage = page;
        window.ShowPage(2);
        // Back ignores the PrevPage set to the operator step and goes to index 0.
        window.btnPrevClick();
        QCOMPARE(window.PageIndex(), 0);
        QCOMPARE(Controller().CurrentPage, window.Pages().Items(0));
    }

    void workTypeOnVirtualRegister() {
        // The driver switches to the embedded virtual register, so answers come from it rather
        // than from queued ones.
        FDriver.UseVirtualRegister();
        TfmMain window({Step<TfmConnectDevice>(), Step<TfmSelectWorkType>(), Step<TfmOFDParams>()});
        window.show();
        auto* page = ShowJobList(window);
        QVERIFY(FDriver.Shown.isEmpty());
        auto* list = Find<QListWidget>(*page, "lbWorkType");
        // With these steps only the operator link is offered, and OFDEnabled is on, so the virtual
        // register reports an operator table.
        QCOMPARE(Entries(list), QStringList{QString::fromUtf8("Настройка связи с ОФД")});
        QVERIFY(Controller().RegParams.OFDEnabled);
        list->setCurrentRow(0);
        // Here Next comes from the window's button rather than from a double-click.
        Find<QPushButton>(window, "btnNext")->click();
        QCOMPARE(Controller().NextPageClass, QByteArray("TfmOFDParams"));
        QVERIFY(Controller().IsOFDSettingMode);
    }
};

// QTEST_MAIN creates the application object and runs every private slot. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestWizardRegSteps)
#include "tst_wizard_regsteps.moc"
