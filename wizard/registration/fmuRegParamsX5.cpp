/*
 * In X5 mode, collects the cashier details, tax office URL, sender e-mail, format version and
 * re-registration reason. ApplyX5RegStep puts them into the registration data before the summary
 * step.
 */
#include "wizard/registration/fmuRegParamsX5.h"

#include "wizard/frame/untController.h"
#include "wizard/registration/untRegChecks.h"
#include "wizard/registration/untX5Files.h"

#include "ui_fmuRegParamsX5.h"

TfmRegParamsX5::TfmRegParamsX5(QWidget* parent)
    : TParamPage(parent), ui(std::make_unique<Ui::TfmRegParamsX5>()) {
    ui->setupUi(this);
    ui->cbFFD->addItems(X5FFDVersions());
    ui->cbReason->addItems(X5ReasonNames());
    // Defaults are set only once, in the constructor, so values typed earlier remain if the
    // operator returns to this step.
    ui->edtTaxOfficeURL->setText(TaxServiceSite());
    ui->edtSenderEmail->setText(QString::fromLatin1(kX5SenderEmail));
    ui->cbFFD->setCurrentIndex(0);
    ui->cbReason->setCurrentIndex(0);
}

TfmRegParamsX5::~TfmRegParamsX5() = default;

void TfmRegParamsX5::OnShow() {
    // X5ReasonShown decides visibility from the registration data; a hidden list still passes its
    // index on.
    const bool shown = X5ReasonShown(Controller().RegParams);
    ui->lblReason->setVisible(shown);
    ui->cbReason->setVisible(shown);
}

void TfmRegParamsX5::Next() {
    TX5RegStepInput input;
    input.CashierName = ui->edtCashierName->text();
    input.CashierPosition = ui->edtCashierPosition->text();
    input.CashierINN = ui->edtCashierINN->text();
    input.TaxOfficeURL = ui->edtTaxOfficeURL->text();
    input.SenderEmail = ui->edtSenderEmail->text();
    input.FFDIndex = ui->cbFFD->currentIndex();
    input.ReasonIndex = ui->cbReason->currentIndex();
    ApplyX5RegStep(input, Controller().RegParams);
    Controller().SetNextPage("TfmFiscalizationBefore");
}
