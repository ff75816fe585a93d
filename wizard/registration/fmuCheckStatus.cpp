/*
 * The pre-check reads the register's status and its OFD exchange queue each time it is shown or
 * refreshed. It opens Next only when the shift is closed and no message waits. Its buttons print
 * the closing report, set the register's clock from the PC, refresh, or skip the check; each runs
 * under RunHandler, and the first two end by refreshing the state. Derived checks implement Next
 * through EndCheck, which ends the link and names their own following step.
 */
#include "wizard/registration/fmuCheckStatus.h"

#include "common/RunHandler.h"
#include "driver/DeviceFacts.h"
#include "wizard/frame/untController.h"
#include "wizard/frame/untWizardDriver.h"
#include "wizard/search/untNetSteps.h"

#include "ui_fmuCheckStatus.h"

#include <QScopeGuard>

namespace {

const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);

void ShowColored(QLabel* label, const QString& text, const QColor& color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    label->setText(text);
}

QString DateTimeText(const QDateTime& t) {
    return t.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

} // namespace

QString TimeDifferenceText(qint64 seconds) {
    // Examples: 0 gives "время совпадает", and 75 gives "1 мин. 15 сек.". 42 gives " 42 сек." with
    // a leading blank, because the minutes part stays empty.
    if (seconds == 0)
        return QStringLiteral("время совпадает");
    QString text;
    if (seconds >= 60)
        text = QString::number(seconds / 60) + QStringLiteral(" мин.");
    return text + QLatin1Char(' ') + QString::number(seconds % 60) + QStringLiteral(" сек.");
}

TfmCheckStatus::TfmCheckStatus(QWidget* parent)
    : TParamPage(parent), ui(std::make_unique<Ui::TfmCheckStatus>()) {
    ui->setupUi(this);
    // Skip stays hidden until UpdateState finds messages waiting on a closed shift.
    ui->btnSkip->hide();
    // Each button calls its member through RunHandler, so an error from the action shows its
    // message instead of leaving the slot.
    auto on = [this](QPushButton* button, void (TfmCheckStatus::*action)()) {
        connect(button, &QPushButton::clicked, this,
                [this, action] { RunHandler(this, [this, action] { (this->*action)(); }); });
    };
    on(ui->btnUpdate, &TfmCheckStatus::UpdateState);
    on(ui->btnCloseSession, &TfmCheckStatus::CloseSession);
    on(ui->btnSyncTime, &TfmCheckStatus::SyncDateTime);
    on(ui->btnSkip, &TfmCheckStatus::SkipCheck);
}

TfmCheckStatus::~TfmCheckStatus() = default;

void TfmCheckStatus::OnShow() {
    UpdateState();
}

void TfmCheckStatus::UpdateState() {
    TController& c = Controller();
    // Until the register has answered, the way on stays closed: a check that
    // failed half way must not leave Next open.
    c.EnableNext(false);
    ui->btnSkip->hide();
    TLedgra& d = WizardDriver();
    bool keepConnection = false;
    // The guard disconnects on every exit, including when a CheckResult raises. Only
    // keepConnection, set at the very end, prevents it.
    auto endConnection = qScopeGuard([&] {
        if (!keepConnection)
            d.Disconnect();
    });

    CheckResult(d.GetECRStatus());
    const int mode = d.ECRMode();
    // The register's date and time come from separate properties and are joined into one value.
    const QDateTime ecrTime(d.Date().date(), d.Time().time());
    const QDateTime pcTime = QDateTime::currentDateTime();
    ui->lblECRTime->setText(DateTimeText(ecrTime));
    ui->lblPCTime->setText(DateTimeText(pcTime));
    // The difference is absolute, so a register ahead or behind shows the same figure. Any skew,
    // even one second, is shown in red.
    const qint64 diff = qAbs(ecrTime.secsTo(pcTime));
    ShowColored(ui->lblTimeDiff, TimeDifferenceText(diff), diff == 0 ? kGreen : kRed);

    const bool shiftClosed = mode == Ledgra::ECRMode::ShiftClosed;
    ui->btnCloseSession->setEnabled(!shiftClosed);

    // The driver sends the waiting documents to the operator meanwhile.
    d.SetOFDExchangeSuspended(false);
    CheckResult(d.FNGetInfoExchangeStatus());
    const int waiting = d.MessageCount();
    // Refresh is enabled only while messages wait, so the operator can watch the queue go down.
    ui->btnUpdate->setEnabled(waiting != 0);
    // Example: a closed shift with 0 waiting opens Next. A closed shift with 3 waiting keeps Next
    // closed and shows Skip.
    c.EnableNext(shiftClosed && waiting == 0);

    if (!shiftClosed) {
        ShowColored(ui->lblStatus,
                    QStringLiteral("Внимание! Смена не закрыта.\r\nПродолжение невозможно"), kRed);
    } else if (waiting <= 0) {
        ShowColored(ui->lblStatus,
                    QStringLiteral("Смена закрыта. Все сообщения отправлены в ОФД.\r\nНажмите "
                                   "\"Далее\" для продолжения"),
                    kBlack);
    } else {
        ShowColored(ui->lblStatus,
                    QStringLiteral("Внимание! Есть неотправленные сообщения для ОФД (%1 "
                                   "шт.)\r\nПродолжение невозможно")
                        .arg(waiting),
                    kRed);
        ui->btnSkip->show();
    }
    // While documents wait, the link stays open so that they can be sent.
    keepConnection = waiting != 0;
}

void TfmCheckStatus::CloseSession() {
    {
        NetSteps::TDisconnectGuard disconnect;
        TLedgra& d = WizardDriver();
        CheckResult(d.GetECRStatus());
        // An open document is cancelled first. Each print is waited for before the next command is
        // sent.
        if (d.ECRMode() == Ledgra::ECRMode::DocumentOpen) {
            CheckResult(d.SysAdminCancelCheck());
            CheckResult(d.WaitForPrinting());
        }
        CheckResult(d.PrintReportWithCleaning());
        CheckResult(d.WaitForPrinting());
    }
    UpdateState();
}

void TfmCheckStatus::SyncDateTime() {
    NetSteps::TDisconnectGuard disconnect;
    TLedgra& d = WizardDriver();
    const QDateTime now = QDateTime::currentDateTime();
    // Date and time are both taken from one reading of the clock and sent in the order SetDate,
    // ConfirmDate, SetTime. A failure at any point raises and skips the refresh.
    d.SetDate(now);
    d.SetTime(now);
    CheckResult(d.SetDate());
    CheckResult(d.ConfirmDate());
    CheckResult(d.SetTime());
    UpdateState();
}

void TfmCheckStatus::SkipCheck() {
    TController& c = Controller();
    // Next is opened, then this check's own Next runs, which in a derived check names the
    // following step. Only then is the controller asked to advance.
    c.EnableNext(true);
    Next();
    c.Next();
}

void TfmCheckStatus::EndCheck(const char* nextClass) {
    // The link is ended before the following step is named.
    WizardDriver().Disconnect();
    Controller().SetNextPage(nextClass);
}
