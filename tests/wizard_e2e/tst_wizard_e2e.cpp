// The whole wizard as the operator drives it: the real main window with the
// real step list, its Next / Back / Home buttons, the embedded virtual
// register as COM200 and vregisterd serving the same register over TCP (and
// a pty), so the search, the network-link check and the TCP step reach a
// register over real links.

#include "common/RunHandler.h"
#include "driver/TLedgra.h"
#include "driver/untRNM.h"
#include "ledgra/LedgraComponent.h"
#include "platform/PortMap.h"
#include "tests/support/DaemonProcess.h"
#include "tests/support/TestDataDir.h"
#include "tests/support/WidgetTestSupport.h"
#include "wizard/WizardSteps.h"
#include "wizard/frame/untController.h"
#include "wizard/frame/untWizardDriver.h"
#include "wizard/registration/fmuCloseFN.h"
#include "wizard/registration/untRegChecks.h"
#include "wizard/registration/untSlip.h"
#include "wizard/registration/untX5Files.h"
#include "wizard/search/fmuSearchDevice.h"
#include "wizard/search/fmuTCPParams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QUdpSocket>
#include <QtTest>
#include <algorithm>

// Runs a helper that may fail a check, and leaves the test when it did.
#define STEP(call)                                                                                 \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (0)

namespace {

const QString kConnected = QStringLiteral("Связь успешно установлена: %1:%2\r\nНажмите \"Далее\"");

// The register as a test sets it up and reads it, through an object of its
// own on the embedded register of the current data folder.
struct TRegisterFacts {
    // The description the register reports, trimmed, as it appears in the search list and on the
    // job list.
    QString name;
    QString serial;
    // Documents the operator has not received yet; PrepareRegister reads it after the shift opens.
    int unsent = 0;
};

// Written into the register by every setup; it shows up in search rows, in reports and in X5 file
// names.
const QString kSerial = QStringLiteral("0000001234567890");

// Gives the register a serial number, takes the operator's link down,
// registers it and opens a shift, so documents wait for the operator.
void PrepareRegister(TRegisterFacts* facts) {
    // The helper uses a component and driver of its own, and disconnects at the end, so no
    // connection of its own stays open when the wizard starts.
    auto comp = std::make_shared<TLedgraComponent>();
    TLedgra d(comp);
    QString text;
    // The link goes down before anything is issued, so the registration report and the shift
    // opening both stay unsent and facts->unsent counts them.
    QCOMPARE(comp->ServiceCommand(QStringLiteral("offline"), &text), 0);
    d.SetSerialNumber(kSerial);
    // The serial number is first set as a property, then written by the call without arguments.
    QCOMPARE(d.SetSerialNumber(), 0);
    const QString inn = QStringLiteral("1234567894");
    // The report type is set before the registration report begins.
    d.SetReportTypeInt(0);
    QCOMPARE(d.FNBeginRegistrationReport(), 0);
    d.SetINN(inn);
    d.SetKKTRegistrationNumber(GenerateRNM(QStringLiteral("1"), inn, kSerial, TRNMLongValues::Cut));
    d.SetWorkMode(0);
    d.SetTaxType(1);
    QCOMPARE(d.FNBuildRegistrationReport(), 0);
    QCOMPARE(d.FNBeginOpenSession(), 0);
    QCOMPARE(d.OpenSession(), 0);

    // The facts are read after registration and shift opening, so they match what the register
    // reports to the wizard later.
    QCOMPARE(d.GetDeviceMetrics(), 0);
    facts->name = d.UDescription().trimmed();
    QCOMPARE(d.ReadSerialNumber(), 0);
    facts->serial = d.SerialNumber().trimmed();
    QCOMPARE(d.FNGetInfoExchangeStatus(), 0);
    facts->unsent = d.MessageCount();
    d.Disconnect();
}

// What the register's storage says, through an object of the test's own.
struct TStorageFacts {
    int lifeState = 0;
    int lastDocument = 0;
    int lastType = 0;
    quint32 lastSign = 0;
    int unsent = 0;
};

void ReadStorage(TStorageFacts* facts) {
    auto comp = std::make_shared<TLedgraComponent>();
    TLedgra d(comp);
    // FNGetStatus gives the number of the last document, which is then looked up by number to read
    // its type and fiscal sign.
    QCOMPARE(d.FNGetStatus(), 0);
    facts->lifeState = d.FNLifeState();
    facts->lastDocument = d.DocumentNumber();
    // FNFindDocument searches for the number set here, so the lookup finds the last document.
    d.SetDocumentNumber(facts->lastDocument);
    QCOMPARE(d.FNFindDocument(), 0);
    facts->lastType = d.DocumentType();
    facts->lastSign = d.FiscalSign();
    QCOMPARE(d.FNGetInfoExchangeStatus(), 0);
    facts->unsent = d.MessageCount();
    d.Disconnect();
}

// Sends one service command through a component of its own, discards the reply text and keeps only
// the result code.
int ServiceCommand(const QString& command) {
    auto comp = std::make_shared<TLedgraComponent>();
    QString text;
    const int code = comp->ServiceCommand(command, &text);
    TLedgra(comp).Disconnect();
    return code;
}

// Only the embedded register (COM200) stays in the port map: the host's own
// ttys are hidden, so the search probes nothing but what the test starts.
void HideHostPorts() {
    // Every entry except the embedded one gets an empty path.
    for (const Platform::PortEntry& e : Platform::PortMap())
        if (e.comNumber != Platform::kEmbeddedComNumber)
            Platform::SetPortEntry(e.comNumber, QString());
}

quint16 FreeUdpPort() {
    QUdpSocket s;
    // Port 0 lets the system pick a free port; the socket closes when s goes out of scope, and the
    // TCP step binds the returned number later.
    s.bind(QHostAddress::LocalHost, 0);
    return s.localPort();
}

// The real step list with the TCP step listening for announcements on the
// test's own UDP port (the default one may be taken on a busy machine).
std::vector<TStepDef> StepsListeningOn(quint16 announcePort) {
    // Only the TfmTCPParams entry is replaced; every other step keeps its own factory.
    std::vector<TStepDef> steps = WizardSteps();
    for (TStepDef& def : steps)
        if (qstrcmp(def.className, "TfmTCPParams") == 0)
            def.create = [announcePort] { return new TfmTCPParams(nullptr, announcePort); };
    return steps;
}

} // namespace

class TestWizardE2E : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDataDir> FDir;
    // Stays null in tests that start no daemon, and SerialToWorkType then expects COM200 alone.
    std::unique_ptr<DaemonProcess> FDaemon;
    std::unique_ptr<TfmMain> W;
    // Every error the wizard shows, collected by the sink installed in init; Press requires it
    // empty.
    QStringList FErrors;

    // The title label of the main window, which Press compares after each step change.
    QString Title() { return Find<QLabel>(*W, "lblTitle")->text(); }
    QPushButton* Button(const char* name) { return Find<QPushButton>(*W, name); }
    // Looks the control up by object name on the current step only, so it fails when the step
    // shown is not the expected one.
    template <class T> T* Ctl(const char* name) {
        T* c = Controller().CurrentPage->findChild<T*>(QLatin1String(name));
        // A missing control stops the whole run with qFatal instead of returning null.
        if (!c)
            qFatal("the step %s has no %s", Controller().CurrentPage->metaObject()->className(),
                   name);
        return c;
    }

    // Presses a button of the main window, which must be enabled, and expects
    // the step titled `title` without an error shown.
    void Press(const char* button, const QString& title) {
        QVERIFY2(Button(button)->isEnabled(), button);
        Button(button)->click();
        QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join('\n')));
        QCOMPARE(Title(), title);
        // The title must match in three places: the window's label, the step's own window title,
        // and the main window's caption, which stays at its default.
        QCOMPARE(Controller().CurrentPage->windowTitle(), title);
        QCOMPARE(W->windowTitle(), W->DefCaption());
        // A failed check returns from Press only, so callers wrap it in STEP to leave the test as
        // well.
        QVERIFY(Controller().CurrentPage->isVisible());
    }
    void Choose(const char* list, const QString& text) {
        auto* l = Ctl<QListWidget>(list);
        // Exactly one item must match the text; setting it current is what the step reads as the
        // operator's choice.
        const auto items = l->findItems(text, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        l->setCurrentItem(items.first());
    }
    void AtFirstStep() {
        QCOMPARE(Title(), QStringLiteral("Подключите устройство"));
        // The first step has nowhere to go back to, so Back must be off.
        QVERIFY(!Button("btnPrev")->isEnabled());
        QVERIFY(Button("btnNext")->isEnabled());
    }

    // From the first step over the serial search to the job list: the
    // search lists COM200 and the daemon's pty, COM200 is chosen.
    void SerialToWorkType(const TRegisterFacts& reg) {
        STEP(AtFirstStep());
        STEP(Press("btnNext", QStringLiteral("Выберите тип подключения к ККТ")));
        STEP(Choose("lbPortType", QStringLiteral("COM-порт")));
        STEP(Press("btnNext", QStringLiteral("Поиск устройств")));
        // Next stays off while the search runs.
        QVERIFY(!Button("btnNext")->isEnabled());
        auto* found = Ctl<QListWidget>("lvDevices");
        auto* status = Ctl<QLabel>("lblStatus");
        // COM200, and the daemon's pty when a daemon runs.
        QList<int> ports{Platform::kEmbeddedComNumber};
        if (FDaemon)
            ports.prepend(FDaemon->Ptys().front().com);
        // Waits up to 15 s for both the device count and the finished status, so a list that is
        // full but still searching does not pass.
        QTRY_VERIFY_WITH_TIMEOUT(found->count() == ports.size() &&
                                     status->text() == QStringLiteral("Поиск завершен"),
                                 15000);
        QList<int> probed;
        // Every port the search probed; with the host ports hidden, only the ports the test
        // started may be probed.
        for (const auto& s : Controller().FindPage<TfmSearchDevice>()->Searches())
            probed << s->GetParams().PortNumber;
        std::sort(probed.begin(), probed.end());
        QCOMPARE(probed, ports);
        // Finishing the search does not enable Next; a device must be chosen first.
        QVERIFY(!Button("btnNext")->isEnabled());
        // A row reads description, port, speed and serial number; the test chooses the COM200 row.
        const QString com200 =
            QStringLiteral("%1, COM200, 115200, ЗН: %2").arg(reg.name, reg.serial);
        STEP(Choose("lvDevices", com200));
        // The daemon's pty serves the same register, so its row shows the same description and
        // serial on its own COM number.
        if (FDaemon) {
            const QString onPty = QStringLiteral("%1, COM%2, 115200, ЗН: %3")
                                      .arg(reg.name)
                                      .arg(FDaemon->Ptys().front().com)
                                      .arg(reg.serial);
            QCOMPARE(found->findItems(onPty, Qt::MatchExactly).size(), 1);
        }
        QVERIFY(Button("btnNext")->isEnabled());
        STEP(Press("btnNext", QStringLiteral("Выберите тип работы")));
        // The job list names the chosen register.
        QCOMPARE(Ctl<QLabel>("lblKKT")->text(),
                 QStringLiteral("%1, зав. номер %2").arg(reg.name, reg.serial));
    }

    // The operator's settings typed into "Настройки ОФД"; the tax office's
    // address differs from the usual one, so the step asks first.
    void FillOperator() {
        Ctl<QLineEdit>("edtOFDServer")->setText(QStringLiteral("ofd.example.net"));
        Ctl<QLineEdit>("edtOFDPort")->setText(QStringLiteral("7777"));
        Ctl<QLineEdit>("edtOFDName")->setText(QStringLiteral("ОФД Пример"));
        Ctl<QLineEdit>("edtOFDUrl")->setText(QStringLiteral("www.ofd.example"));
        Ctl<QLineEdit>("edtOFDINN")->setText(QStringLiteral("1234567894"));
        Ctl<QLineEdit>("edtTaxOfficeURL")->setText(QStringLiteral("nalog.example"));
        Ctl<QLineEdit>("edtSenderEmail")->setText(QStringLiteral("kkt@example.org"));
        QString asked;
        // Called for each modal widget during the Press below: message boxes are recorded as
        // "title|text" and answered OK, and other widgets are left alone.
        TModalAnswer yes([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return;
            asked = box->windowTitle() + QLatin1Char('|') + box->text();
            box->button(QMessageBox::Ok)->click();
        });
        STEP(Press("btnNext", QStringLiteral("Выберите тип подключения к ОФД")));
        // The question names the program's caption and the usual tax office site the typed address
        // differs from.
        QCOMPARE(asked,
                 ProgramCaption() + QStringLiteral("|URL налогового органа отличается от \n\"%1\"\n"
                                                   "Продолжить?")
                                        .arg(TaxServiceSite()));
        // Once Next is accepted, the typed settings are in the controller's registration
        // parameters, the port already converted to an integer.
        QCOMPARE(Controller().RegParams.OFDServer, QStringLiteral("ofd.example.net"));
        QCOMPARE(Controller().RegParams.OFDPort, 7777);
        QCOMPARE(Controller().RegParams.TaxOfficeURL, QStringLiteral("nalog.example"));
    }

    void StartDaemon(const QStringList& args) {
        FDaemon = std::make_unique<DaemonProcess>();
        // The daemon serves the register of this test's data folder; its output goes into the
        // failure message.
        QVERIFY2(FDaemon->Start(QStringLiteral(VREGISTERD_PATH), FDir->Path(), args),
                 qPrintable(FDaemon->Output()));
        // With "--port 0" the daemon's actual port is only known once it has started, and it must
        // be a real one.
        QVERIFY(FDaemon->TcpPort() > 0);
    }

    // Presses Next and expects the error `text` with the wizard on the same step.
    void NextRefused(const QString& text) {
        const QString title = Title();
        // The list is cleared before the click, so exactly one error from this click is expected,
        // and cleared after it, so the next Press starts empty.
        FErrors.clear();
        Button("btnNext")->click();
        QCOMPARE(FErrors, QStringList{text});
        FErrors.clear();
        // A refused Next leaves the wizard on the step it was on.
        QCOMPARE(Title(), title);
    }
    // Next with every question answered OK; the questions asked.
    QStringList PressAnswering(const QString& title) {
        QStringList asked;
        // Every message box shown while Next runs is recorded and answered OK; the handler lives
        // until the function returns.
        TModalAnswer ok([&](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                asked << box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        // Not wrapped in STEP here; a failed check in Press still returns the questions to the
        // caller, which compares them.
        Press("btnNext", title);
        return asked;
    }
    // A register with a serial number whose operator confirms every document
    // at once, playing `profile`; the facts the search shows.
    void FreshRegister(const QString& profile, TRegisterFacts* reg) {
        auto comp = std::make_shared<TLedgraComponent>();
        TLedgra d(comp);
        QString text;
        // The profile is chosen before the link is put up and before the serial number is set.
        QCOMPARE(comp->ServiceCommand(QStringLiteral("profile ") + profile, &text), 0);
        // Put up, so every document is confirmed at once and the pre-check finds nothing unsent.
        QCOMPARE(comp->ServiceCommand(QStringLiteral("online 0"), &text), 0);
        d.SetSerialNumber(kSerial);
        QCOMPARE(d.SetSerialNumber(), 0);
        QCOMPARE(d.GetDeviceMetrics(), 0);
        reg->name = d.UDescription().trimmed();
        // Taken from the constant the serial was just written from, not read back.
        reg->serial = kSerial;
        d.Disconnect();
    }
    int ReadCell(int table, int field, QString* text = nullptr) {
        auto comp = std::make_shared<TLedgraComponent>();
        TLedgra d(comp);
        d.SetTableNumber(table);
        // The table is always read at row 1.
        d.SetRowNumber(1);
        d.SetFieldNumber(field);
        const int code = d.ReadTable();
        // Text is filled whether or not the read succeeded.
        if (text)
            *text = d.ValueOfFieldString().trimmed();
        const int value = d.ValueOfFieldInteger();
        d.Disconnect();
        // −1 for a failed read, so a refusal is never mistaken for a stored value.
        return code ? -1 : value;
    }
    QString Memo(const char* name) { return Ctl<QPlainTextEdit>(name)->toPlainText(); }

    // From the job list over the pre-check to the client type.
    void ToClientType(const QString& job, bool newRegister, const QString& shownFFD,
                      int chosenFFD = 0) {
        STEP(Choose("lbWorkType", job));
        STEP(Press("btnNext", QStringLiteral("Проверка состояния")));
        // The pre-check must find the shift closed and every message sent before the job can go
        // on.
        QCOMPARE(Ctl<QLabel>("lblStatus")->text(),
                 QStringLiteral("Смена закрыта. Все сообщения отправлены в ОФД.\r\nНажмите "
                                "\"Далее\" для продолжения"));
        // Only a new registration passes through the serial-number step.
        if (newRegister) {
            STEP(Press("btnNext", QStringLiteral("Введите заводской номер")));
        }
        STEP(Press("btnNext", QStringLiteral("Выберите тип работы")));
        // The first client type is preselected and kept.
        QCOMPARE(Ctl<QListWidget>("lbClientType")->currentRow(), 0);
        STEP(Press("btnNext", QStringLiteral("Версия ФФД")));
        // The version the register runs is offered.
        QCOMPARE(Ctl<QComboBox>("cbFFD")->currentText(), shownFFD);
        Ctl<QComboBox>("cbFFD")->setCurrentIndex(chosenFFD);
        STEP(Press("btnNext", QStringLiteral("Настройки ОФД")));
    }
    // The summary's Next and the result step: the report shown is the one
    // the register prints and the file saved.
    void RegisterAndCheckResult(TStorageFacts* fn) {
        // Next on the summary runs the registration, and the result step then shows the report.
        STEP(Press("btnNext", QStringLiteral("Печать чека о фискализации")));
        const QString report = Memo("memInfo");
        QVERIFY2(report.contains(QStringLiteral("ОТЧЕТ О РЕГИСТРАЦИИ")), qPrintable(report));
        // The storage is read after the registration, so the controller's document number and sign
        // are compared with the document just issued.
        STEP(ReadStorage(fn));
        QCOMPARE(fn->lifeState, int(Ledgra::FNLifePhase::Fiscal));
        QCOMPARE(Controller().RegParams.DocNumber, fn->lastDocument);
        QCOMPARE(Controller().RegParams.FiscalSign, QString::number(fn->lastSign));

        // The tape is cleared first, so the tape read next holds only the reprint made by
        // btnPrint.
        QCOMPARE(ServiceCommand(QStringLiteral("clear-tape")), 0);
        Click(*Controller().CurrentPage, "btnPrint");
        QCOMPARE(FErrors, QStringList());
        QString tape;
        {
            auto comp = std::make_shared<TLedgraComponent>();
            QCOMPARE(comp->ServiceCommand(QStringLiteral("tape"), &tape), 0);
            TLedgra(comp).Disconnect();
        }
        // Each line of the shown report must be somewhere on the printed tape.
        for (const QString& line : report.split(QLatin1Char('\n')))
            QVERIFY2(tape.contains(line), qPrintable(line + QStringLiteral(" | ") + tape));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.txt"));
        {
            // The save dialog is answered with a path inside a temporary folder.
            TModalAnswer save([&](QWidget* w) { ChooseFile(w, path); });
            Click(*Controller().CurrentPage, "btnSave");
        }
        QCOMPARE(FErrors, QStringList());
        // The saved file read back must equal the shown report line for line.
        QCOMPARE(ReadX5File(path).join(QLatin1Char('\n')), report);

        STEP(Press("btnNext", QStringLiteral("Завершение")));
        // The result step's Next leads to the end step and then back to the first step, so the
        // next job can start with SerialToWorkType.
        STEP(Press("btnNext", QStringLiteral("Подключите устройство")));
    }

private slots:
    // The component class is registered once for the whole run.
    void initTestCase() { Ledgra::RegisterComponentClass(); }
    void init() {
        FDir = std::make_unique<TestDataDir>();
        // The driver object and the controller are reset before each test, so no state from the
        // previous test reaches the new window.
        FreeDriverObject();
        ResetController();
        FErrors.clear();
        // Errors are collected instead of shown, so no modal error box blocks a test.
        SetErrorSink([this](QWidget*, const QString& text) { FErrors << text; });
    }
    void cleanup() {
        // The window goes first, then the daemon that serves the data folder; the folder is
        // removed last, after everything that uses it is gone.
        W.reset();
        FDaemon.reset();
        SetErrorSink({});
        FreeDriverObject();
        ResetController();
        FDir.reset();
    }

    void operatorLinkJobOverSerial();
    void archiveClosingAndSettlementReport();
    void everyStepFitsTheLeastWindow();
    void tcpConnection();
    void registrationJobs();
    void x5Registration();
    void cashCoreRegistration();
};

// The job "Настройка связи с ОФД" from the first step to the end, with Back
// from the job list and Home from a deep step on the way.
// Shrunk to its least size, the window still shows every step's title, texts
// and buttons whole.
void TestWizardE2E::everyStepFitsTheLeastWindow() {
    W = std::make_unique<TfmMain>(WizardSteps());
    W->show();
    QVERIFY(QTest::qWaitForWindowExposed(W.get()));
    // A resize below the minimum is clamped to the minimum size, which the next checks compare
    // with.
    W->resize(1, 1);
    QVERIFY(!W->minimumSize().isEmpty());
    QCOMPARE(W->size(), W->minimumSize());
    auto* stack = Find<QStackedWidget>(*W, "pnlPage");
    QStringList faults;
    for (int i = 0; i < W->Pages().Count(); ++i) {
        // The step laid out as it shows, without running its work.
        stack->setCurrentWidget(W->Pages().Items(i));
        // The title is set as it would be when the step is entered through Next.
        Find<QLabel>(*W, "lblTitle")->setText(W->Pages().Items(i)->windowTitle());
        // Lets the layout settle before the texts are measured.
        QCoreApplication::processEvents();
        // Each text that does not fit is recorded with the step's class name, so all faults are
        // reported together.
        for (const QString& cut : CutTexts(W.get()))
            faults << QString::fromLatin1(W->Pages().Items(i)->metaObject()->className()) +
                          QStringLiteral(": ") + cut;
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

void TestWizardE2E::operatorLinkJobOverSerial() {
    TRegisterFacts reg;
    STEP(PrepareRegister(&reg));
    // The link was taken down, so documents are waiting.
    QVERIFY(reg.unsent > 0);
    HideHostPorts();
    // The daemon listens on a TCP port of its own choosing and also serves the register on one
    // pty.
    STEP(StartDaemon({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--pty")}));
    QCOMPARE(FDaemon->Ptys().size(), 1);

    W = std::make_unique<TfmMain>(WizardSteps());
    W->show();
    QVERIFY(QTest::qWaitForWindowExposed(W.get()));
    QCOMPARE(W->windowTitle(), W->DefCaption());

    // Back from the job list leads to the start, not to the search.
    STEP(SerialToWorkType(reg));
    // Back from the job list returns to the first step, not to the search.
    STEP(Press("btnPrev", QStringLiteral("Подключите устройство")));
    STEP(AtFirstStep());

    // Home from a deep step: the first step, the data typed so far kept
    // until the job list shows again.
    STEP(SerialToWorkType(reg));
    STEP(Choose("lbWorkType", QStringLiteral("Настройка связи с ОФД")));
    STEP(Press("btnNext", QStringLiteral("Настройки ОФД")));
    STEP(FillOperator());
    STEP(Press("btnHome", QStringLiteral("Подключите устройство")));
    STEP(AtFirstStep());
    QCOMPARE(Controller().RegParams.OFDServer, QStringLiteral("ofd.example.net"));
    QCOMPARE(Controller().RegParams.OFDName, QStringLiteral("ОФД Пример"));
    STEP(SerialToWorkType(reg));
    QCOMPARE(Controller().RegParams.OFDServer, QString());
    QCOMPARE(Controller().RegParams.OFDName, QString());

    // The whole job.
    STEP(Choose("lbWorkType", QStringLiteral("Настройка связи с ОФД")));
    STEP(Press("btnNext", QStringLiteral("Настройки ОФД")));
    STEP(FillOperator());
    // The job switches the controller into operator-settings mode.
    QVERIFY(Controller().IsOFDSettingMode);
    STEP(Choose("lbNetType", QStringLiteral("Ethernet")));
    STEP(Press("btnNext", QStringLiteral("Параметры Ethernet")));
    // DHCP is checked, so the register takes its address from a lease rather than from typed
    // fields.
    Ctl<QCheckBox>("chkDHCP")->setChecked(true);
    // The port shown is the one the register has, which the daemon wrote.
    QCOMPARE(Ctl<QLineEdit>("edtPort")->text(), QString::number(FDaemon->TcpPort()));
    {
        QString info;
        // The settings-written message is recorded and accepted, which lets the step go on to the
        // check.
        TModalAnswer ok([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return;
            info = box->text();
            box->accept();
        });
        STEP(Press("btnNext", QStringLiteral("Проверка связи по Ethernet")));
        QCOMPARE(info, QStringLiteral("Настройки Ethernet успешно записаны.\r\nПерезагрузите "
                                      "устройство и нажмите \"ОК\""));
    }
    // The register takes a new DHCP lease; the window's buttons stay off
    // until the check ends.
    QVERIFY(!Button("btnNext")->isEnabled());
    QVERIFY(!Button("btnPrev")->isEnabled());
    QVERIFY(!Button("btnHome")->isEnabled());
    // The check may wait up to 30 s for the register to come back.
    QTRY_VERIFY_WITH_TIMEOUT(Button("btnNext")->isEnabled(), 30000);
    QCOMPARE(FErrors, QStringList());
    QCOMPARE(Ctl<QLabel>("lblStatus")->text(),
             kConnected.arg(QStringLiteral("127.0.0.1")).arg(FDaemon->TcpPort()));
    QVERIFY(Button("btnPrev")->isEnabled() && Button("btnHome")->isEnabled());

    STEP(Press("btnNext", QStringLiteral("Проверка отправки данных в ОФД")));
    // The count still equals the one read during setup, because the link stayed down.
    QCOMPARE(Ctl<QLabel>("lblInfo")->text(),
             QStringLiteral("Кол-во неотправленных документов в ОФД: %1\r\nПроверьте настройки "
                            "соединения с Интернет")
                 .arg(reg.unsent));

    // The end says the operator's settings went to the register, and they did.
    STEP(Press("btnNext", QStringLiteral("Завершение")));
    QCOMPARE(Ctl<QLabel>("lblOFDWritten")->text(), QStringLiteral("Настройки ОФД записаны в ККТ."));
    {
        auto comp = std::make_shared<TLedgraComponent>();
        TLedgra d(comp);
        // The table's field 1 holds the server and field 2 the port, each compared with what was
        // typed.
        const std::pair<int, QString> cells[] = {{1, QStringLiteral("ofd.example.net")},
                                                 {2, QStringLiteral("7777")}};
        for (const auto& [field, value] : cells) {
            d.SetTableNumber(int(Ledgra::DeviceTable::Ofd));
            d.SetRowNumber(1);
            d.SetFieldNumber(field);
            QCOMPARE(d.ReadTable(), 0);
            QCOMPARE(d.ValueOfFieldString().trimmed(), value);
        }
        // Row number 1 is kept from the loop above.
        d.SetTableNumber(int(Ledgra::DeviceTable::Fn));
        d.SetFieldNumber(10);
        QCOMPARE(d.ReadTable(), 0);
        QCOMPARE(d.ValueOfFieldString().trimmed(), QStringLiteral("ОФД Пример"));
        d.Disconnect();
    }
    STEP(Press("btnNext", QStringLiteral("Подключите устройство")));
    STEP(AtFirstStep());
    // The daemon must stop cleanly after the job.
    QVERIFY(FDaemon->Stop());
}

// The TCP step: the daemon announces itself, a click takes its address and
// port, the check finds the register, Next leads to the job list, and Back
// from there to the start.
void TestWizardE2E::tcpConnection() {
    TRegisterFacts reg;
    STEP(PrepareRegister(&reg));
    // A free UDP port, given both to the TCP step and to the daemon's announcements, so they do
    // not depend on the default port.
    const quint16 udp = FreeUdpPort();
    W = std::make_unique<TfmMain>(StepsListeningOn(udp));
    W->show();
    QVERIFY(QTest::qWaitForWindowExposed(W.get()));
    STEP(AtFirstStep());
    STEP(Press("btnNext", QStringLiteral("Выберите тип подключения к ККТ")));
    STEP(Choose("lbPortType", QStringLiteral("TCP (Ethernet, WiFi, RNDIS)")));
    STEP(Press("btnNext", QStringLiteral("Параметры подключения по TCP")));
    // Next stays off until a register has been checked.
    QVERIFY(!Button("btnNext")->isEnabled());

    STEP(StartDaemon({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--announce"),
                      QStringLiteral("127.0.0.1:%1").arg(udp)}));
    auto* found = Ctl<QTreeWidget>("lvDevices");
    // Up to 5 s for exactly one announced register.
    QTRY_COMPARE_WITH_TIMEOUT(found->topLevelItemCount(), 1, 5000);
    QTreeWidgetItem* row = found->topLevelItem(0);
    // The columns are serial number, address and TCP port.
    QCOMPARE(row->text(0), reg.serial);
    QCOMPARE(row->text(1), QStringLiteral("127.0.0.1"));
    QCOMPARE(row->text(2), QString::number(FDaemon->TcpPort()));
    found->setCurrentItem(row);
    // setCurrentItem does not emit itemClicked, so the signal is emitted by hand to copy the row
    // into the address and port fields.
    emit found->itemClicked(row, 0);
    QCOMPARE(Ctl<QLineEdit>("edtIP")->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(Ctl<QLineEdit>("edtPort")->text(), QString::number(FDaemon->TcpPort()));

    // The check connects to the typed address and port and shows the register it found.
    Click(*Controller().CurrentPage, "btnCheck");
    QCOMPARE(FErrors, QStringList());
    QCOMPARE(Ctl<QLabel>("lblInfo")->text(),
             QStringLiteral("Найдено устройство %1, Зав. номер: %2\r\nДля продолжения нажмите "
                            "\"Далее\"")
                 .arg(reg.name, reg.serial));
    STEP(Press("btnNext", QStringLiteral("Выберите тип работы")));
    QCOMPARE(Ctl<QLabel>("lblKKT")->text(),
             QStringLiteral("%1, зав. номер %2").arg(reg.name, reg.serial));
    // Back from the job list leads to the first step, not to the TCP step.
    STEP(Press("btnPrev", QStringLiteral("Подключите устройство")));
    STEP(AtFirstStep());
    QVERIFY(FDaemon->Stop());
}

// The two jobs that end in the fiscal storage: the settlement report, then the
// archive closing in X5 mode, its pre-check refusing while the shift is open
// and while documents wait for the operator; the closed storage then refuses
// a shift and the report.
void TestWizardE2E::archiveClosingAndSettlementReport() {
    TRegisterFacts reg;
    STEP(PrepareRegister(&reg));
    HideHostPorts();
    W = std::make_unique<TfmMain>(WizardSteps());
    // X5 mode is set on the controller after the window is built and before it is shown.
    Controller().X5Mode = true;
    // Press compares the window title with DefCaption, so the title is set to it again once X5
    // mode is on.
    W->setWindowTitle(W->DefCaption());
    W->show();
    QVERIFY(QTest::qWaitForWindowExposed(W.get()));
    STEP(SerialToWorkType(reg));

    // The report, printed: a message, and back to the job list.
    STEP(Choose("lbWorkType", QStringLiteral("Отчет о текущем состоянии расчетов")));
    STEP(Press("btnNext", QStringLiteral("Отчет о текущем состоянии расчетов")));
    {
        QString info;
        // The success message is recorded and accepted; accepting it leads back to the job list.
        TModalAnswer ok([&](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                info = box->text();
                box->accept();
            }
        });
        STEP(Press("btnNext", QStringLiteral("Выберите тип работы")));
        QCOMPARE(info, QStringLiteral("Отчет успешно распечатан"));
    }
    TStorageFacts fn;
    STEP(ReadStorage(&fn));
    // The last document in the storage is the settlement report just printed.
    QCOMPARE(fn.lastType, int(Ledgra::FNDocument::CalculationState));

    // The pre-check: the shift is open.
    STEP(Choose("lbWorkType", QStringLiteral("Закрытие архива ФН")));
    STEP(Press("btnNext", QStringLiteral("Проверка состояния")));
    auto* status = Ctl<QLabel>("lblStatus");
    // PrepareRegister left the shift open, so the pre-check refuses.
    QCOMPARE(status->text(),
             QStringLiteral("Внимание! Смена не закрыта.\r\nПродолжение невозможно"));
    QVERIFY(!Button("btnNext")->isEnabled());
    QVERIFY(Ctl<QPushButton>("btnCloseSession")->isEnabled());
    // Skip is hidden while the shift is open; it shows only once messages are the problem.
    QVERIFY(!Ctl<QPushButton>("btnSkip")->isVisible());

    // Closed through the step's own button: now the operator has not got
    // everything (the link is down).
    Click(*Controller().CurrentPage, "btnCloseSession");
    QCOMPARE(FErrors, QStringList());
    STEP(ReadStorage(&fn));
    QCOMPARE(fn.lastType, int(Ledgra::FNDocument::CloseShift));
    // The close-shift document adds to the unsent messages counted during setup.
    QVERIFY(fn.unsent > reg.unsent);
    QCOMPARE(status->text(), QStringLiteral("Внимание! Есть неотправленные сообщения для ОФД (%1 "
                                            "шт.)\r\nПродолжение невозможно")
                                 .arg(fn.unsent));
    QVERIFY(!Button("btnNext")->isEnabled());
    QVERIFY(!Ctl<QPushButton>("btnCloseSession")->isEnabled());
    QVERIFY(Ctl<QPushButton>("btnSkip")->isVisible());
    // Update lets the operator re-run the check once the link is back.
    QVERIFY(Ctl<QPushButton>("btnUpdate")->isEnabled());

    // The link is back and the operator confirms everything.
    QCOMPARE(ServiceCommand(QStringLiteral("online 0")), 0);
    Click(*Controller().CurrentPage, "btnUpdate");
    QCOMPARE(FErrors, QStringList());
    QCOMPARE(status->text(), QStringLiteral("Смена закрыта. Все сообщения отправлены в "
                                            "ОФД.\r\nНажмите \"Далее\" для продолжения"));
    QVERIFY(!Ctl<QPushButton>("btnSkip")->isVisible());
    QVERIFY(!Ctl<QPushButton>("btnUpdate")->isEnabled());

    // The cashier is required.
    STEP(Press("btnNext", QStringLiteral("Закрытие архива ФН")));
    // Next with no cashier typed is refused with one error; the list is then cleared for the
    // following Press.
    Button("btnNext")->click();
    QCOMPARE(FErrors, QStringList{QStringLiteral("Введите имя и должность кассира")});
    FErrors.clear();
    Ctl<QLineEdit>("edtCashier")->setText(QStringLiteral("Иванов И.И., кассир"));
    // The title stays the same: this Next runs the closing on the same step and shows its result
    // there.
    STEP(Press("btnNext", QStringLiteral("Закрытие архива ФН")));
    QVERIFY(Controller().FindPage<TfmCloseFN>() == Controller().CurrentPage);
    QCOMPARE(Ctl<QLabel>("lblStatus")->text(), QStringLiteral("Архив ФН успешно закрыт "));
    TStorageFacts closed;
    STEP(ReadStorage(&closed));
    QCOMPARE(closed.lastType, int(Ledgra::FNDocument::CloseFiscalMode));
    // After the closing the storage is no longer in its fiscal phase.
    QVERIFY(closed.lifeState != Ledgra::FNLifePhase::Fiscal);

    // The closing document as the X5 archive-closing report.
    QVERIFY(Ctl<QPushButton>("btnSaveX5")->isVisible());
    // The factory code typed here becomes part of the offered file name.
    Ctl<QLineEdit>("edtFactoryCode")->setText(QStringLiteral("77"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("close.txt"));
    QString offered;
    {
        TModalAnswer save([&](QWidget* w) {
            // The file name the dialog offers is read before the test chooses its own path.
            offered = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            ChooseFile(w, path);
        });
        Click(*Controller().CurrentPage, "btnSaveX5");
    }
    QCOMPARE(FErrors, QStringList());
    const TX5CloseFNRec& kept = Controller().FindPage<TfmCloseFN>()->X5Params();
    // Offered name: closing date, "03", the factory code 77 and the serial number.
    QCOMPARE(offered, QStringLiteral("%1_03_77_%2.txt")
                          .arg(kept.DateTime.date().toString(QStringLiteral("yyyyMMdd")), kSerial));
    const TX5CloseFNRec file = ParseX5CloseFN(ReadX5File(path));
    // The file written must parse back to the same record the step keeps.
    QCOMPARE(file, kept);
    QCOMPARE(file.DocNumber, closed.lastDocument);
    QCOMPARE(file.FiscalSign, QString::number(closed.lastSign));
    QCOMPARE(file.KKTSerial, kSerial);
    QCOMPARE(file.INN, QStringLiteral("1234567894"));
    // One shift was opened and closed on this storage.
    QCOMPARE(file.SessionNumber, 1);
    // The closing time must be within two minutes of now.
    QVERIFY(qAbs(file.DateTime.secsTo(QDateTime::currentDateTime())) < 120);

    // Back and forward again: the storage refuses, the status line says so.
    STEP(Press("btnPrev", QStringLiteral("Закрытие архива ФН")));
    STEP(Press("btnNext", QStringLiteral("Закрытие архива ФН")));
    QVERIFY(Ctl<QLabel>("lblStatus")
                ->text()
                .startsWith(QStringLiteral("Ошибка при закрытии архива ФН: ")));
    QVERIFY(!Ctl<QPushButton>("btnSaveX5")->isVisible());

    // The closed storage takes no shift.
    {
        auto comp = std::make_shared<TLedgraComponent>();
        TLedgra d(comp);
        // A closed storage refuses to open a shift.
        QVERIFY(d.OpenSession() != 0);
        d.Disconnect();
    }

    // Back at the job list, the report is refused: the error, and the
    // wizard stays.
    STEP(Press("btnNext", QStringLiteral("Выберите тип работы")));
    STEP(Choose("lbWorkType", QStringLiteral("Отчет о текущем состоянии расчетов")));
    STEP(Press("btnNext", QStringLiteral("Отчет о текущем состоянии расчетов")));
    // The report Next now fails with one error, and the wizard stays on the report step.
    Button("btnNext")->click();
    QCOMPARE(FErrors.size(), 1);
    QVERIFY2(FErrors.first().startsWith(QStringLiteral("Ошибка ")), qPrintable(FErrors.first()));
    QCOMPARE(Title(), QStringLiteral("Отчет о текущем состоянии расчетов"));
}

// Registration, re-registration with a changed address, a new storage and its
// re-registration, the settlement report and the archive closing, all through
// the wizard's own buttons on the embedded register; the refusals stop on
// their steps and send nothing irreversible.
void TestWizardE2E::registrationJobs() {
    {
        auto comp = std::make_shared<TLedgraComponent>();
        TLedgra d(comp);
        QString text;
        // The link is up and every document is confirmed at once, so each pre-check finds nothing
        // unsent.
        QCOMPARE(comp->ServiceCommand(QStringLiteral("online 0"), &text), 0);
        d.SetSerialNumber(kSerial);
        QCOMPARE(d.SetSerialNumber(), 0);
        d.Disconnect();
    }
    TRegisterFacts reg;
    reg.serial = kSerial;
    {
        auto comp = std::make_shared<TLedgraComponent>();
        TLedgra d(comp);
        QCOMPARE(d.GetDeviceMetrics(), 0);
        reg.name = d.UDescription().trimmed();
        d.Disconnect();
    }
    HideHostPorts();
    W = std::make_unique<TfmMain>(WizardSteps());
    W->show();
    QVERIFY(QTest::qWaitForWindowExposed(W.get()));
    const QString inn = QStringLiteral("7707083893");
    // The registration number built from the INN and serial, which the register accepts.
    const QString rnm = GenerateRNM(QStringLiteral("42"), inn, kSerial, TRNMLongValues::Keep);

    // ---- a new registration ----
    STEP(SerialToWorkType(reg));
    STEP(ToClientType(QStringLiteral("Регистрация новой ККТ"), true, QStringLiteral("ФФД 1.2")));
    Ctl<QLineEdit>("edtOFDServer")->setText(QStringLiteral("ofd.example.net"));
    Ctl<QLineEdit>("edtOFDPort")->setText(QStringLiteral("7777"));
    Ctl<QLineEdit>("edtOFDName")->setText(QStringLiteral("ОФД Пример"));
    Ctl<QLineEdit>("edtOFDUrl")->setText(QStringLiteral("www.ofd.example"));
    Ctl<QLineEdit>("edtOFDINN")->setText(QStringLiteral("1234567894"));
    Ctl<QLineEdit>("edtSenderEmail")->setText(QStringLiteral("kkt@example.org"));
    STEP(Press("btnNext", QStringLiteral("Настройки места установки ККТ")));
    Ctl<QLineEdit>("edtUser")->setText(QStringLiteral("ООО \"Ромашка\""));
    Ctl<QLineEdit>("edtCashier")->setText(QStringLiteral("Иванов"));
    Ctl<QLineEdit>("edtAddress")->setText(QStringLiteral("г. Москва, ул. Садовая, 1"));
    Ctl<QLineEdit>("edtPayPlace")->setText(QStringLiteral("Магазин"));
    STEP(Press("btnNext", QStringLiteral("Введите ИНН и РНМ ККТ")));
    QVERIFY(Ctl<QLineEdit>("edtINN")->isEnabled());
    QVERIFY(!Ctl<QLabel>("lblWarning")->isVisible());
    // Both check digits of a 12-digit number count.
    Ctl<QLineEdit>("edtINN")->setText(QStringLiteral("123456789015"));
    Ctl<QLineEdit>("edtRNM")->setText(rnm);
    // The INN is refused before anything is sent.
    STEP(NextRefused(QStringLiteral("Введен некорректный ИНН!")));
    // A number that does not fit the register: asked, and taken on OK; the
    // register then refuses the registration and nothing is issued.
    Ctl<QLineEdit>("edtINN")->setText(inn);
    Ctl<QLineEdit>("edtRNM")->setText(QStringLiteral("0000000042000000"));
    QCOMPARE(PressAnswering(QStringLiteral("Тип налогообложения и режим работы ККТ")),
             QStringList{QStringLiteral("Введен некорректный РНМ для данной ККТ\r\nВсе равно "
                                        "продолжить?")});
    // Without a chosen tax system the step refuses to go on.
    STEP(NextRefused(QStringLiteral("Внимание!\r\nВыберите систему налогообложения")));
    Ctl<QCheckBox>("chbTax0")->setChecked(true);
    Ctl<QCheckBox>("chbTax1")->setChecked(true);
    // Tax checkboxes 0 and 1 and work mode 3 are expected to come back later as TaxType 3 (1 + 2)
    // and WorkMode 8 (bit 3).
    Ctl<QCheckBox>("chbWorkMode3")->setChecked(true);
    Ctl<QComboBox>("cbTimeZone")->setCurrentIndex(1);
    STEP(Press("btnNext", QStringLiteral("Регистрация ККТ")));
    QCOMPARE(Ctl<QLabel>("lblHeading")->text(),
             QStringLiteral("Будет произведена регистрация ККТ со следующими параметрами:"));
    // The summary label is padded to 24 characters before ": " and the serial number.
    QVERIFY(Memo("memSummary")
                .contains(QStringLiteral("ЗН ККТ:").leftJustified(24) + QStringLiteral(": ") +
                          kSerial));
    TStorageFacts fn;
    {
        Button("btnNext")->click();
        // The register refuses the mismatched number: one error, and the wizard stays on the
        // summary.
        QCOMPARE(FErrors.size(), 1);
        QVERIFY2(FErrors.first().startsWith(QStringLiteral("Ошибка ")), qPrintable(FErrors[0]));
        FErrors.clear();
        QCOMPARE(Title(), QStringLiteral("Регистрация ККТ"));
        auto comp = std::make_shared<TLedgraComponent>();
        TLedgra d(comp);
        QCOMPARE(d.FNGetStatus(), 0);
        // The storage is still not fiscal and has no document number, so the refused registration
        // issued nothing.
        QVERIFY(d.FNLifeState() != int(Ledgra::FNLifePhase::Fiscal));
        QCOMPARE(d.DocumentNumber(), 0);
        d.Disconnect();
    }
    STEP(Press("btnPrev", QStringLiteral("Тип налогообложения и режим работы ККТ")));
    STEP(Press("btnPrev", QStringLiteral("Введите ИНН и РНМ ККТ")));
    // INN and registration number are corrected on their step, two steps back.
    Ctl<QLineEdit>("edtINN")->setText(inn);
    Ctl<QLineEdit>("edtRNM")->setText(rnm);
    STEP(Press("btnNext", QStringLiteral("Тип налогообложения и режим работы ККТ")));
    // The tax choices made before are kept on the way back.
    QVERIFY(Ctl<QCheckBox>("chbTax1")->isChecked());
    STEP(Press("btnNext", QStringLiteral("Регистрация ККТ")));
    STEP(RegisterAndCheckResult(&fn));
    QCOMPARE(fn.lastType, int(Ledgra::FNDocument::Registration));
    {
        auto comp = std::make_shared<TLedgraComponent>();
        TLedgra d(comp);
        QCOMPARE(d.FNGetFiscalizationResult(), 0);
        QCOMPARE(d.INN().trimmed(), inn);
        QCOMPARE(d.KKTRegistrationNumber().trimmed(), rnm);
        // Tax system bits 0 and 1 give 1 + 2 = 3.
        QCOMPARE(d.TaxType(), 3);
        // Work mode bit 3 gives 8.
        QCOMPARE(d.WorkMode(), 8);
        d.SetTableNumber(17);
        d.SetRowNumber(1);
        d.SetFieldNumber(66);
        QCOMPARE(d.ReadTable(), 0);
        QCOMPARE(d.ValueOfFieldInteger(), 2);
        d.Disconnect();
    }

    // ---- a re-registration with a changed address ----
    STEP(SerialToWorkType(reg));
    STEP(ToClientType(QStringLiteral("Перерегистрация ККТ без замены ФН"), false,
                      QStringLiteral("ФФД 1.05")));
    // Operator settings from the first registration are kept.
    QCOMPARE(Ctl<QLineEdit>("edtOFDServer")->text(), QStringLiteral("ofd.example.net"));
    STEP(Press("btnNext", QStringLiteral("Настройки места установки ККТ")));
    QCOMPARE(Ctl<QLineEdit>("edtUser")->text(), QStringLiteral("ООО \"Ромашка\""));
    Ctl<QLineEdit>("edtAddress")->setText(QStringLiteral("г. Москва, ул. Тверская, 2"));
    STEP(Press("btnNext", QStringLiteral("Введите ИНН и РНМ ККТ")));
    // Re-registration without a new storage keeps the INN: the field is disabled and the warning
    // is shown.
    QVERIFY(!Ctl<QLineEdit>("edtINN")->isEnabled());
    QVERIFY(Ctl<QLabel>("lblWarning")->isVisible());
    QCOMPARE(Ctl<QLineEdit>("edtINN")->text(), inn);
    QCOMPARE(Ctl<QLineEdit>("edtRNM")->text(), rnm);
    STEP(Press("btnNext", QStringLiteral("Тип налогообложения и режим работы ККТ")));
    QVERIFY(Ctl<QCheckBox>("chbTax0")->isChecked() && Ctl<QCheckBox>("chbTax1")->isChecked());
    QVERIFY(Ctl<QCheckBox>("chbWorkMode3")->isChecked());
    // The reason code is asked for only in re-registration.
    QVERIFY(Ctl<QComboBox>("cbReasonCode")->isVisible());
    Ctl<QComboBox>("cbReasonCode")->setCurrentIndex(1);
    STEP(Press("btnNext", QStringLiteral("Регистрация ККТ")));
    QVERIFY(Memo("memSummary")
                .contains(QStringLiteral("Причина перерегистр.:   : Изменение реквизитов")));
    STEP(RegisterAndCheckResult(&fn));
    QCOMPARE(fn.lastType, int(Ledgra::FNDocument::Reregistration));
    QCOMPARE(Controller().RegParams.Address, QStringLiteral("г. Москва, ул. Тверская, 2"));
    // The reason chosen at list index 1 is stored as code 3.
    QCOMPARE(Controller().RegParams.ReasonCode, 3);

    // ---- a new storage and its re-registration ----
    QString oldFn;
    {
        auto comp = std::make_shared<TLedgraComponent>();
        TLedgra d(comp);
        QCOMPARE(d.FNGetSerial(), 0);
        oldFn = d.SerialNumber();
        d.Disconnect();
    }
    // The storage is replaced, so the next job runs on a storage with no registration.
    QCOMPARE(ServiceCommand(QStringLiteral("fn-replace")), 0);
    STEP(SerialToWorkType(reg));
    STEP(ToClientType(QStringLiteral("Перерегистрация ККТ с заменой ФН"), false,
                      QStringLiteral("ФФД 1.05")));
    STEP(Press("btnNext", QStringLiteral("Настройки места установки ККТ")));
    STEP(Press("btnNext", QStringLiteral("Введите ИНН и РНМ ККТ")));
    // With a new storage, the INN can be edited again; it is prefilled from the earlier
    // registration.
    QVERIFY(Ctl<QLineEdit>("edtINN")->isEnabled());
    QCOMPARE(Ctl<QLineEdit>("edtINN")->text(), inn);
    STEP(Press("btnNext", QStringLiteral("Тип налогообложения и режим работы ККТ")));
    // Re-registration with a new storage asks no reason code.
    QVERIFY(!Ctl<QComboBox>("cbReasonCode")->isVisible());
    // The new storage has no registration to take the modes from.
    Ctl<QCheckBox>("chbTax0")->setChecked(true);
    Ctl<QCheckBox>("chbWorkMode3")->setChecked(true);
    STEP(Press("btnNext", QStringLiteral("Регистрация ККТ")));
    STEP(RegisterAndCheckResult(&fn));
    // The registration parameters carry the new storage's serial number.
    QVERIFY(Controller().RegParams.FNSerial != oldFn);
    QCOMPARE(Controller().RegParams.INN, inn);

    // ---- the settlement report, then the archive closing ----
    STEP(SerialToWorkType(reg));
    STEP(Choose("lbWorkType", QStringLiteral("Отчет о текущем состоянии расчетов")));
    STEP(Press("btnNext", QStringLiteral("Отчет о текущем состоянии расчетов")));
    {
        TModalAnswer ok([&](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w))
                box->accept();
        });
        STEP(Press("btnNext", QStringLiteral("Выберите тип работы")));
    }
    STEP(ReadStorage(&fn));
    // The last document is the settlement report just printed.
    QCOMPARE(fn.lastType, int(Ledgra::FNDocument::CalculationState));
    STEP(Choose("lbWorkType", QStringLiteral("Закрытие архива ФН")));
    // The pre-check passes: the shift is closed and every message was sent.
    STEP(Press("btnNext", QStringLiteral("Проверка состояния")));
    STEP(Press("btnNext", QStringLiteral("Закрытие архива ФН")));
    Ctl<QLineEdit>("edtCashier")->setText(QStringLiteral("Иванов И.И., кассир"));
    // The title stays the same, because the closing runs on this step.
    STEP(Press("btnNext", QStringLiteral("Закрытие архива ФН")));
    QCOMPARE(Ctl<QLabel>("lblStatus")->text(), QStringLiteral("Архив ФН успешно закрыт "));
    {
        auto comp = std::make_shared<TLedgraComponent>();
        TLedgra d(comp);
        // The closed storage takes no shift.
        QVERIFY(d.OpenSession() != 0);
        d.Disconnect();
    }
}

// X5 mode: the register parameter file written, the registration parameter
// file prepared from it read (a cancelled dialog stays on its step), the
// registration, and the X5 registration report of what the storage holds.
void TestWizardE2E::x5Registration() {
    {
        auto comp = std::make_shared<TLedgraComponent>();
        TLedgra d(comp);
        QString text;
        QCOMPARE(comp->ServiceCommand(QStringLiteral("online 0"), &text), 0);
        d.SetSerialNumber(kSerial);
        QCOMPARE(d.SetSerialNumber(), 0);
        d.Disconnect();
    }
    TRegisterFacts reg;
    reg.serial = kSerial;
    {
        auto comp = std::make_shared<TLedgraComponent>();
        TLedgra d(comp);
        QCOMPARE(d.GetDeviceMetrics(), 0);
        reg.name = d.UDescription().trimmed();
        d.Disconnect();
    }
    HideHostPorts();
    W = std::make_unique<TfmMain>(WizardSteps());
    Controller().X5Mode = true;
    W->setWindowTitle(W->DefCaption());
    W->show();
    QVERIFY(QTest::qWaitForWindowExposed(W.get()));
    QTemporaryDir dir;

    TRegParams prepared;
    prepared.User = QStringLiteral("ООО \"Лента\"");
    prepared.Address = QStringLiteral("г. Тула, пр. Ленина, 5");
    prepared.INN = QStringLiteral("7707083893");
    prepared.RNM = GenerateRNM(QStringLiteral("7"), prepared.INN, kSerial, TRNMLongValues::Keep);
    // Tax system bit 1 and work mode bit 3, as stored in the registration parameter file.
    prepared.TaxSystem = 1 << 1;
    prepared.Agent = 0;
    prepared.WorkMode = 1 << 3;
    prepared.PayPlace = QStringLiteral("Торговый зал");
    prepared.OFDName = QStringLiteral("ОФД Пример");
    prepared.OFDINN = QStringLiteral("1234567894");
    prepared.OFDServer = QStringLiteral("ofd.example.net");
    prepared.OFDPort = 7777;
    const QString regParams = dir.filePath(QStringLiteral("reg.txt"));
    // The file the test prepares ahead of time, read later by the open-file step.
    WriteX5File(regParams, X5RegParamsLines(prepared));

    STEP(SerialToWorkType(reg));
    STEP(Choose("lbWorkType", QStringLiteral("Регистрация новой ККТ")));
    STEP(Press("btnNext", QStringLiteral("Проверка состояния")));
    STEP(Press("btnNext", QStringLiteral("Введите заводской номер")));
    // X5 mode adds the step that saves the register's parameters.
    STEP(Press("btnNext", QStringLiteral("Сохранить параметры ФР (X5)")));
    Ctl<QLineEdit>("edtFactoryCode")->setText(QStringLiteral("12"));
    const QString kktParams = dir.filePath(QStringLiteral("kkt.txt"));
    QString offered;
    {
        TModalAnswer save([&](QWidget* w) {
            // The offered name is recorded, then the test's own path is chosen.
            offered = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            ChooseFile(w, kktParams);
        });
        STEP(Press("btnNext", QStringLiteral("Открыть файл с парметрами (X5)")));
    }
    // Offered name: today's date, "04", the factory code 12 and the serial number.
    QCOMPARE(offered, QStringLiteral("%1_04_12_%2.txt")
                          .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")), kSerial));
    const TX5KKTParamsRec kkt = ParseX5KKTParams(ReadX5File(kktParams));
    QCOMPARE(kkt.KKTSerial, kSerial);
    QCOMPARE(kkt.FactoryCode, QStringLiteral("12"));
    // The saved file names the register model by the description the register reports.
    QCOMPARE(kkt.KKTModel, reg.name);

    // Cancelled: the step stays, and Back still leads to the step before.
    TParamPage* openStep = Controller().CurrentPage;
    // Recorded before the cancelled open, to check afterwards that Back still leads to the same
    // step.
    TParamPage* before = openStep->PrevPage;
    {
        // Any dialog is rejected, as if the operator cancelled the file choice.
        TModalAnswer cancel([](QWidget* w) {
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
        });
        STEP(Press("btnNext", QStringLiteral("Открыть файл с парметрами (X5)")));
    }
    // The cancel leaves the wizard on the open-file step, with no error shown.
    QCOMPARE(Controller().CurrentPage, openStep);
    QCOMPARE(openStep->PrevPage, before);
    {
        TModalAnswer open([&](QWidget* w) { ChooseFile(w, regParams); });
        STEP(Press("btnNext", QStringLiteral("Параметры регистрации (X5)")));
    }
    // The INN comes from the prepared file, so the file was read.
    QCOMPARE(Controller().RegParams.INN, prepared.INN);
    // A new registration asks for no reason.
    QVERIFY(!Ctl<QComboBox>("cbReason")->isVisible());
    // The step refuses to go on without the cashier's name.
    STEP(NextRefused(QStringLiteral("Введите ФИО кассира!")));
    Ctl<QLineEdit>("edtCashierName")->setText(QStringLiteral("Петров П.П."));
    Ctl<QLineEdit>("edtCashierPosition")->setText(QStringLiteral("Кассир"));
    Ctl<QComboBox>("cbFFD")->setCurrentText(QStringLiteral("1.05"));
    // Next leads to the summary, and the following Next registers.
    STEP(Press("btnNext", QStringLiteral("Регистрация ККТ")));
    STEP(Press("btnNext", QStringLiteral("Печать чека о фискализации")));
    QVERIFY(Ctl<QPushButton>("btnSaveX5")->isVisible());

    const QString reportPath = dir.filePath(QStringLiteral("report.txt"));
    {
        TModalAnswer save([&](QWidget* w) {
            offered = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            ChooseFile(w, reportPath);
        });
        Click(*Controller().CurrentPage, "btnSaveX5");
    }
    QCOMPARE(FErrors, QStringList());
    const TRegParams& done = Controller().RegParams;
    // Offered name: the registration date, "01", the factory code 12 and the serial number.
    QCOMPARE(offered, QStringLiteral("%1_01_12_%2.txt")
                          .arg(done.DateTime.date().toString(QStringLiteral("yyyyMMdd")), kSerial));
    QFile file(reportPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file holds exactly the encoded report lines, with CRLF line ends.
    QCOMPARE(bytes, EncodeX5Text(X5RegReportLines(done)));
    QVERIFY(bytes.contains("\r\n"));
    TRegParams back;
    ParseX5RegReport(ReadX5File(reportPath), back);
    QCOMPARE(back.INN, prepared.INN);
    QCOMPARE(back.RNM, prepared.RNM);
    QCOMPARE(back.TaxSystem, prepared.TaxSystem);
    // Position and name are joined into one cashier field.
    QCOMPARE(back.Cashier, QStringLiteral("Кассир Петров П.П."));
    QCOMPARE(back.DocNumber, done.DocNumber);
    QCOMPARE(back.FiscalSign, done.FiscalSign);
    TStorageFacts fn;
    STEP(ReadStorage(&fn));
    QCOMPARE(fn.lifeState, int(Ledgra::FNLifePhase::Fiscal));
    // The sign in the storage matches the one in the saved report.
    QCOMPARE(QString::number(fn.lastSign), done.FiscalSign);
}

// The cash-core layout: a registration on ФФД 1.2 with an automat number,
// whose version the register then runs, and a re-registration that needs an
// extended reason.
void TestWizardE2E::cashCoreRegistration() {
    TRegisterFacts reg;
    // A register with no registration, on the "cashcore" profile, whose link confirms every
    // document at once.
    STEP(FreshRegister(QStringLiteral("cashcore"), &reg));
    HideHostPorts();
    W = std::make_unique<TfmMain>(WizardSteps());
    W->show();
    QVERIFY(QTest::qWaitForWindowExposed(W.get()));
    const QString inn = QStringLiteral("7707083893");
    const QString rnm = GenerateRNM(QStringLiteral("3"), inn, kSerial, TRNMLongValues::Keep);

    STEP(SerialToWorkType(reg));
    STEP(
        ToClientType(QStringLiteral("Регистрация новой ККТ"), true, QStringLiteral("ФФД 1.05"), 1));
    Ctl<QLineEdit>("edtOFDServer")->setText(QStringLiteral("ofd.example.net"));
    Ctl<QLineEdit>("edtOFDPort")->setText(QStringLiteral("7777"));
    Ctl<QLineEdit>("edtOFDName")->setText(QStringLiteral("ОФД Пример"));
    Ctl<QLineEdit>("edtOFDUrl")->setText(QStringLiteral("www.ofd.example"));
    Ctl<QLineEdit>("edtOFDINN")->setText(QStringLiteral("1234567894"));
    Ctl<QLineEdit>("edtSenderEmail")->setText(QStringLiteral("kkt@example.org"));
    // In this layout the operator step requires the marking server's address.
    STEP(NextRefused(QStringLiteral("Введите значение \"Сервер KM\"!")));
    Ctl<QLineEdit>("edtServerKM")->setText(QStringLiteral("km.example.net"));
    Ctl<QLineEdit>("edtPortKM")->setText(QStringLiteral("8888"));
    STEP(Press("btnNext", QStringLiteral("Настройки места установки ККТ")));
    Ctl<QLineEdit>("edtUser")->setText(QStringLiteral("ИП Сидоров"));
    Ctl<QLineEdit>("edtCashier")->setText(QStringLiteral("Сидоров"));
    STEP(Press("btnNext", QStringLiteral("Введите ИНН и РНМ ККТ")));
    Ctl<QLineEdit>("edtINN")->setText(inn);
    Ctl<QLineEdit>("edtRNM")->setText(rnm);
    STEP(Press("btnNext", QStringLiteral("Тип налогообложения и режим работы ККТ")));
    QVERIFY(!Ctl<QCheckBox>("chbAgent0")->isEnabled());
    // The automat number field stays off until a work mode that takes it is checked.
    QVERIFY(!Ctl<QLineEdit>("edtAutomatNumber")->isEnabled());
    Ctl<QCheckBox>("chbTax5")->setChecked(true);
    Ctl<QCheckBox>("chbWorkMode2")->setChecked(true);
    // Checking work mode 2 enables the automat number field.
    QVERIFY(Ctl<QLineEdit>("edtAutomatNumber")->isEnabled());
    Ctl<QLineEdit>("edtAutomatNumber")->setText(QStringLiteral("A-17"));
    STEP(Press("btnNext", QStringLiteral("Регистрация ККТ")));
    TStorageFacts fn;
    STEP(RegisterAndCheckResult(&fn));
    QCOMPARE(fn.lastType, int(Ledgra::FNDocument::Registration));
    QString text;
    // The automat number typed in the wizard is stored in field 1 of the embedded table.
    QCOMPARE(ReadCell(int(Ledgra::DeviceTable::Embedded), 1, &text), 0);
    QCOMPARE(text, QStringLiteral("A-17"));
    // After registration, the register runs the version chosen in the wizard.
    QCOMPARE(
        ReadCell(int(Ledgra::DeviceTable::Technology), Ledgra::TechnologyField::FFDVersionRead),
        int(Ledgra::FFDVersion::V1_2));

    STEP(SerialToWorkType(reg));
    STEP(ToClientType(QStringLiteral("Перерегистрация ККТ без замены ФН"), false,
                      QStringLiteral("ФФД 1.2"), 1));
    // The marking server typed during registration is kept.
    QCOMPARE(Ctl<QLineEdit>("edtServerKM")->text(), QStringLiteral("km.example.net"));
    STEP(Press("btnNext", QStringLiteral("Настройки места установки ККТ")));
    STEP(Press("btnNext", QStringLiteral("Введите ИНН и РНМ ККТ")));
    STEP(Press("btnNext", QStringLiteral("Тип налогообложения и режим работы ККТ")));
    QVERIFY(Ctl<QCheckBox>("chbTax5")->isChecked());
    QCOMPARE(Ctl<QLineEdit>("edtAutomatNumber")->text(), QStringLiteral("A-17"));
    // This re-registration requires an extended reason code; with none typed, Next is refused.
    STEP(NextRefused(QStringLiteral(
        "Внимание!\r\nНе выбрана ни один из расширенных кодов\r\nпричин изменения сведений о "
        "ККТ.\r\nЕсли причины нет в списке, укажите \"32. Иные причины\"")));
    // Extended reason 4 is typed, and the register must store it.
    Ctl<QLineEdit>("edtReasonCodesEx")->setText(QStringLiteral("4"));
    STEP(Press("btnNext", QStringLiteral("Регистрация ККТ")));
    QVERIFY(Memo("memSummary").contains(QStringLiteral("  2 [")));
    STEP(RegisterAndCheckResult(&fn));
    QCOMPARE(fn.lastType, int(Ledgra::FNDocument::Reregistration));
    auto comp = std::make_shared<TLedgraComponent>();
    TLedgra d(comp);
    QCOMPARE(d.FNGetFiscalizationResult(), 0);
    // The stored extended reason is exactly the 4 typed.
    QCOMPARE(quint32(d.RegistrationReasonCodeEx()), 4u);
    d.Disconnect();
}

// QTEST_MAIN is used because the test creates widgets, which need a GUI application.
QTEST_MAIN(TestWizardE2E)
#include "tst_wizard_e2e.moc"
