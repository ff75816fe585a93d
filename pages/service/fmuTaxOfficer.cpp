/*
 * Drives the older fiscal memory's tax-inspector operations: fiscalization, reading its
 * parameters, and fiscal reports over a shift or date range. Every button goes through ConnectNI.
 * On registers that lock on a wrong tax password, ConnectNI asks its questions first and runs the
 * handler only on consent. The report handlers push the page's range into the driver, and
 * ShowRange then reads back the range the driver holds.
 */
#include "pages/service/fmuTaxOfficer.h"

#include "common/RunHandler.h"
#include "driver/untDriver.h"
#include "driver/untUtil.h"
#include "pages/service/untService.h"
#include "platform/Translation.h"
#include "ui_fmuTaxOfficer.h"

#include <QLocale>

namespace {
// Keeps only the date part, in the system locale's short format; the time is dropped.
QString DateText(const QDateTime& d) {
    return QLocale::system().toString(d.date(), QLocale::ShortFormat);
}
} // namespace

TfmTaxOfficer::TfmTaxOfficer(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmTaxOfficer>()) {
    ui->setupUi(this);
    for (QLineEdit* e : {ui->edtNewPasswordTI, ui->edtRNM, ui->edtINN})
        Service::SetDigitsOnly(e);
    ui->dtpFirstSessionDate->setDate(QDate::currentDate());
    ui->dtpLastSessionDate->setDate(QDate::currentDate());
    // Only fiscalization passes true, so it alone gets the irreversibility question. On registers
    // without the password lock it gets no question at all.
    ConnectNI(
        ui->btnFiscalization, [this] { btnFiscalizationClick(); }, true);
    ConnectNI(ui->btnGetFiscalizationParameters, [this] { btnGetFiscalizationParametersClick(); });
    ConnectNI(ui->btnGetRangeDatesAndSessions, [this] {
        Check(Driver().GetRangeDatesAndSessions());
        ShowRange();
    });
    ConnectNI(ui->btnFiscalReportForDatesRange, [this] {
        TDriver& d = Driver();
        // Combo index 1 sets the report type to true; any other index sets it to false.
        d.SetReportType(ui->cbReportType->currentIndex() == 1);
        // Dates go to the driver as the start of their day in local time.
        d.SetFirstSessionDate(ui->dtpFirstSessionDate->date().startOfDay());
        d.SetLastSessionDate(ui->dtpLastSessionDate->date().startOfDay());
        Check(d.FiscalReportForDatesRange());
        ShowRange();
    });
    ConnectNI(ui->btnFiscalReportForSessionRange, [this] {
        TDriver& d = Driver();
        d.SetReportType(ui->cbReportType->currentIndex() == 1);
        d.SetFirstSessionNumber(ui->seFirstSessionNumber->value());
        d.SetLastSessionNumber(ui->seLastSessionNumber->value());
        Check(d.FiscalReportForSessionRange());
        ShowRange();
    });
    ConnectNI(ui->btnInterruptFullReport, [] { Driver().InterruptFullReport(); });
    ConnectNI(ui->btnPrintOperationalTaxReport, [] { Driver().PrintOperationalTaxReport(); });
}

TfmTaxOfficer::~TfmTaxOfficer() = default;

void TfmTaxOfficer::ConnectNI(QAbstractButton* button, std::function<void()> handler,
                              bool askFiscalization) {
    connect(button, &QAbstractButton::clicked, this, [this, handler, askFiscalization] {
        // The questions come before the buttons go off: "No" leaves the page
        // as it was and calls nothing more.
        bool go = false;
        RunHandler(this, [&] {
            TDriver& d = Driver();
            // Without the password lock nothing is asked, and the handler runs directly.
            if (!d.CapTaxPasswordLock()) {
                go = true;
                return;
            }
            // This question defaults to No, so pressing Enter declines.
            if (askFiscalization &&
                !Service::AskYesNo(this,
                                   Tr("Фискализацию аппарата нельзя отменить.\r\nВы хотите "
                                      "продолжить?"),
                                   true))
                return;
            go = Service::ConfirmNI(this, d);
        });
        // Only the handler runs under RunProtected; the questions above run inside RunHandler.
        if (go)
            RunProtected(handler);
    });
}

// Copies the driver's current session numbers and dates back onto the page, so after a report the
// inputs show the range the driver returned.
void TfmTaxOfficer::ShowRange() {
    TDriver& d = Driver();
    ui->seFirstSessionNumber->setValue(d.FirstSessionNumber());
    ui->seLastSessionNumber->setValue(d.LastSessionNumber());
    ui->dtpFirstSessionDate->setDate(d.FirstSessionDate().date());
    ui->dtpLastSessionDate->setDate(d.LastSessionDate().date());
}

void TfmTaxOfficer::btnFiscalizationClick() {
    TDriver& d = Driver();
    const QString password = ui->edtNewPasswordTI->text();
    // Both checks of the password run before any driver property is set.
    CheckIntStr(password, Tr("Новый пароль НИ"));
    d.SetNewPasswordTI(Service::FieldInt(password, Tr("Новый пароль НИ")));
    d.SetRNM(ui->edtRNM->text());
    d.SetINN(ui->edtINN->text());
    // On a nonzero result only the three output edits are cleared; the registration spin box keeps
    // its value.
    if (d.Fiscalization() != 0) {
        ui->edtFreeRegistration->clear();
        ui->edtSessionNumber->clear();
        ui->edtDate->clear();
        return;
    }
    ui->seRegistrationNumber->setValue(d.RegistrationNumber());
    ui->edtFreeRegistration->setText(QString::number(d.FreeRegistration()));
    ui->edtSessionNumber->setText(QString::number(d.SessionNumber()));
    ui->edtDate->setText(DateText(d.Date()));
}

void TfmTaxOfficer::btnGetFiscalizationParametersClick() {
    TDriver& d = Driver();
    // The registration spin box is the request's input; the other fields are outputs, filled only
    // on success.
    d.SetRegistrationNumber(ui->seRegistrationNumber->value());
    // A failure clears only the date and the session; the password, RNM and INN keep what was
    // typed.
    if (d.GetFiscalizationParameters() != 0) {
        ui->edtDate->clear();
        ui->edtSessionNumber->clear();
        return;
    }
    ui->edtNewPasswordTI->setText(QString::number(d.NewPasswordTI()));
    ui->edtRNM->setText(GetRNM(d.RNM()));
    ui->edtINN->setText(GetINN(d.INN()));
    ui->edtSessionNumber->setText(QString::number(d.SessionNumber()));
    ui->edtDate->setText(DateText(d.Date()));
}
