/*
 * Collects the taxpayer number and the register's registration number. On a re-registration both
 * are read from the register, and unless a new storage is fitted they are locked and a warning is
 * shown. Next validates the taxpayer number and requires a registration number. It then checks the
 * registration number against the taxpayer number and the register's serial, where a mismatch
 * needs confirmation, and stores both before the work mode step.
 */
#include "wizard/registration/fmuINN.h"

#include "platform/LedgraErrors.h"
#include "wizard/frame/untController.h"
#include "wizard/frame/untWizardDriver.h"
#include "wizard/registration/untRegChecks.h"
#include "wizard/registration/untRegSteps.h"
#include "wizard/search/untNetSteps.h"
#include "wizard/search/untStepControls.h"

#include "ui_fmuINN.h"

#include <QRegularExpressionValidator>

namespace {
// Maximum taxpayer number lengths: 10 digits for a legal entity and 12 for an individual, chosen
// by Yur.
constexpr int kYurINNLength = 10;
constexpr int kPersonINNLength = 12;
} // namespace

TfmINN::TfmINN(QWidget* parent) : TParamPage(parent), ui(std::make_unique<Ui::TfmINN>()) {
    ui->setupUi(this);
    // Both fields accept only digits; an empty field still passes the validator, so Next checks
    // for emptiness.
    const QRegularExpression digits(QStringLiteral("[0-9]*"));
    for (QLineEdit* edit : {ui->edtINN, ui->edtRNM})
        edit->setValidator(new QRegularExpressionValidator(digits, edit));
}

TfmINN::~TfmINN() = default;

void TfmINN::OnShow() {
    const TController& c = Controller();
    const TRegParams& r = c.RegParams;
    // The fields are editable for a first registration or a new storage; for example, a
    // re-registration without a storage replacement locks both.
    const bool editable = r.FirstTime || r.NewFN;
    ui->lblWarning->setVisible(!editable);
    SetEditEnabled(ui->edtINN, editable);
    SetEditEnabled(ui->edtRNM, editable);
    ui->edtINN->clear();
    ui->edtRNM->clear();
    ui->edtINN->setMaxLength(c.Yur ? kYurINNLength : kPersonINNLength);
    if (!r.FirstTime) {
        NetSteps::TDisconnectGuard disconnect;
        // Values read from the register are trimmed of padding; on a first registration both
        // fields stay empty.
        ui->edtINN->setText(TableReadStr(18, 1, 2).trimmed());
        ui->edtRNM->setText(TableReadStr(18, 1, 3).trimmed());
    }
    if (editable)
        ui->edtINN->setFocus();
}

void TfmINN::Next() {
    if (CheckINN(ui->edtINN->text()) != TINNCheck::Valid)
        throw EError(QString::fromUtf8("Введен некорректный ИНН!"));
    if (ui->edtRNM->text().isEmpty())
        throw EError(QString::fromUtf8("Введите РНМ!"));
    QString serial;
    {
        NetSteps::TDisconnectGuard disconnect;
        TLedgra& d = WizardDriver();
        CheckResult(d.ReadSerialNumber());
        serial = d.SerialNumber().trimmed();
    }
    if (!IsValidRNM(ui->edtRNM->text().trimmed(), ui->edtINN->text().trimmed(), serial) &&
        !AskOkCancel(this, QString::fromUtf8("Внимание!"),
                     QString::fromUtf8("Введен некорректный РНМ для данной ККТ\r\nВсе равно "
                                       "продолжить?"),
                     QMessageBox::Warning, true))
        throw EAbort();
    TRegParams& r = Controller().RegParams;
    r.INN = ui->edtINN->text();
    r.RNM = ui->edtRNM->text();
    Controller().SetNextPage("TfmWorkMode");
}
