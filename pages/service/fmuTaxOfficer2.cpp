/*
 * Runs the journal's short reports over a shift or date range and reads its activation parameters.
 * Each handler sets the range or the registration number in the driver and runs one driver method.
 * It then fills the result fields, or clears them on a nonzero result. ConnectNI puts the tax
 * inspector's confirmation in front of every handler.
 */
#include "pages/service/fmuTaxOfficer2.h"

#include "common/RunHandler.h"
#include "driver/untDriver.h"
#include "pages/service/untService.h"
#include "platform/Translation.h"
#include "ui_fmuTaxOfficer2.h"

#include <QLocale>

TfmTaxOfficer2::TfmTaxOfficer2(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmTaxOfficer2>()) {
    ui->setupUi(this);
    ui->dtpFirstSessionDate->setDate(QDate::currentDate());
    ui->dtpLastSessionDate->setDate(QDate::currentDate());
    ConnectNI(ui->btnShortReportInSessionRange, [this] {
        TDriver& d = Driver();
        d.SetFirstSessionNumber(ui->seFirstSessionNumber->value());
        d.SetLastSessionNumber(ui->seLastSessionNumber->value());
        // ShortReport takes the driver method as a member pointer, so both reports share one
        // result path.
        ShortReport(&TLedgra::GetShortReportInSessionRange);
    });
    ConnectNI(ui->btnShortReportInDatesRange, [this] {
        TDriver& d = Driver();
        d.SetFirstSessionDate(ui->dtpFirstSessionDate->date().startOfDay());
        d.SetLastSessionDate(ui->dtpLastSessionDate->date().startOfDay());
        ShortReport(&TLedgra::GetShortReportInDatesRange);
    });
    ConnectNI(ui->btnReadEKLZActivizationParams, [this] {
        TDriver& d = Driver();
        d.SetRegistrationNumber(ui->seRegistrationNumber->value());
        if (d.ReadEKLZActivizationParams() != 0) {
            ClearResults();
            return;
        }
        ui->edtDate->setText(QLocale::system().toString(d.Date().date(), QLocale::ShortFormat));
        ui->edtSessionNumber->setText(QString::number(d.SessionNumber()));
        ui->edtEKLZNumber->setText(d.EKLZNumber());
    });
}

TfmTaxOfficer2::~TfmTaxOfficer2() = default;

// There is no capability check here. ConfirmNI decides alone and skips the question when the
// entered tax password equals the driver's password.
void TfmTaxOfficer2::ConnectNI(QAbstractButton* button, std::function<void()> handler) {
    connect(button, &QAbstractButton::clicked, this, [this, handler] {
        // Asked before the buttons go off: "No" calls nothing.
        bool go = false;
        RunHandler(this, [&] { go = Service::ConfirmNI(this, Driver()); });
        if (go)
            RunProtected(handler);
    });
}

// Clears the seven result edits; the range spin boxes and date pickers keep their values.
void TfmTaxOfficer2::ClearResults() {
    for (QLineEdit* e : {ui->edtSumm1, ui->edtSumm2, ui->edtSumm3, ui->edtSumm4,
                         ui->edtSessionNumber, ui->edtDate, ui->edtEKLZNumber})
        e->clear();
}

void TfmTaxOfficer2::ShortReport(int (TLedgra::*method)()) {
    TDriver& d = Driver();
    // On failure the range inputs stay as typed and every result edit is cleared.
    if ((d.*method)() != 0) {
        ClearResults();
        return;
    }
    // On success the range the driver reports replaces the typed one, and the four sums are shown
    // through AmountToStr.
    ui->seFirstSessionNumber->setValue(d.FirstSessionNumber());
    ui->seLastSessionNumber->setValue(d.LastSessionNumber());
    ui->dtpFirstSessionDate->setDate(d.FirstSessionDate().date());
    ui->dtpLastSessionDate->setDate(d.LastSessionDate().date());
    ui->edtSumm1->setText(d.AmountToStr(d.Summ1()));
    ui->edtSumm2->setText(d.AmountToStr(d.Summ2()));
    ui->edtSumm3->setText(d.AmountToStr(d.Summ3()));
    ui->edtSumm4->setText(d.AmountToStr(d.Summ4()));
}
