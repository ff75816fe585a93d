/*
 * Shows and collects the user, cashier, address, place of settlement, sender e-mail and cashier
 * ИНН for a registration. OnShow fills each edit from the wizard's registration record, or, where
 * the record holds an empty value, from row 1 of the register's table 18. Next checks the edits,
 * then copies all six into the record and sends the wizard on to "TfmINN". No field of the record
 * changes unless every check passes.
 */
#include "wizard/registration/fmuUserParams.h"

#include "platform/LedgraErrors.h"
#include "wizard/frame/untController.h"
#include "wizard/frame/untWizardDriver.h"
#include "wizard/registration/untRegChecks.h"
#include "wizard/registration/untRegSteps.h"
#include "wizard/search/untNetSteps.h"

#include "ui_fmuUserParams.h"

namespace {
// Prefers the value already kept in the record; only an empty one is read from the register.
// Passing optional selects TableReadStrOpt instead of TableReadStr.
QString FromRecordOr(const QString& kept, int field, bool optional = false) {
    if (!kept.isEmpty())
        return kept;
    return optional ? TableReadStrOpt(18, 1, field) : TableReadStr(18, 1, field);
}
} // namespace

TfmUserParams::TfmUserParams(QWidget* parent)
    : TParamPage(parent), ui(std::make_unique<Ui::TfmUserParams>()) {
    ui->setupUi(this);
}

TfmUserParams::~TfmUserParams() = default;

void TfmUserParams::OnShow() {
    const TRegParams& r = Controller().RegParams;
    ui->edtSenderEmail->setText(r.SenderEmail);
    // The guard covers only the register reads below; the e-mail is set before it because it comes
    // from the record alone.
    NetSteps::TDisconnectGuard disconnect;
    ui->edtUser->setText(FromRecordOr(r.User, 7));
    ui->edtCashier->setText(FromRecordOr(r.Cashier, 8));
    ui->edtAddress->setText(FromRecordOr(r.Address, 9));
    ui->edtPayPlace->setText(FromRecordOr(r.PayPlace, 14, true));
}

void TfmUserParams::Next() {
    // When both address and place are blank, neither is demanded. If either is filled, for example
    // place "Shop 1" with no address, the address becomes required.
    const bool bothEmpty = ui->edtAddress->text().isEmpty() && ui->edtPayPlace->text().isEmpty();
    RequireValue(!ui->edtUser->text().isEmpty(), "Наименование организации");
    RequireValue(!ui->edtCashier->text().isEmpty(), "Имя оператора");
    if (!bothEmpty)
        RequireValue(!ui->edtAddress->text().isEmpty(), "Адрес организации");
    TRegParams& r = Controller().RegParams;
    if (r.FFD > 1) {
        // The question comes only for a filled address with a blank place. Cancel raises the
        // required-field error for the place; OK keeps the empty place.
        if (!bothEmpty && ui->edtPayPlace->text().isEmpty() &&
            !AskOkCancel(this, QString::fromUtf8("Внимание"),
                         QString::fromUtf8("Не введено место расчета\r\nПродолжить?\r\n"),
                         QMessageBox::Warning, false))
            RequireValue(false, "Место расчетов");
        RequireValue(!ui->edtSenderEmail->text().isEmpty(), "E-mail отправителя");
        if (!IsValidEmail(ui->edtSenderEmail->text()))
            throw EError(QString::fromUtf8("Введен некорректный E-mail отправителя"));
    }
    // The cashier ИНН is optional: an empty one skips the check and is stored empty.
    const QString cashierINN = ui->edtCashierINN->text();
    if (!cashierINN.isEmpty() && CheckINN(cashierINN) != TINNCheck::Valid)
        throw EError(QString::fromUtf8("Введен невалидный \"ИНН кассира\" !"));
    // Reached only when no check above has thrown.
    r.User = ui->edtUser->text();
    r.Cashier = ui->edtCashier->text();
    r.Address = ui->edtAddress->text();
    r.PayPlace = ui->edtPayPlace->text();
    r.SenderEmail = ui->edtSenderEmail->text();
    r.CashierINN = cashierINN;
    Controller().SetNextPage("TfmINN");
}
