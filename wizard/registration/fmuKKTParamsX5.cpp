/*
 * In X5 mode, combines the factory code and automat number typed by the operator with the
 * register's serial, model and storage serial read from it. These are saved as the register
 * parameter file before the step that opens the registration parameter file. The factory code and
 * automat number are also kept in the registration data for later file names and reports.
 */
#include "wizard/registration/fmuKKTParamsX5.h"

#include "platform/LedgraErrors.h"
#include "wizard/frame/untController.h"
#include "wizard/frame/untWizardDriver.h"
#include "wizard/registration/untRegSteps.h"
#include "wizard/registration/untX5Files.h"
#include "wizard/search/untNetSteps.h"

#include "ui_fmuKKTParamsX5.h"

TfmKKTParamsX5::TfmKKTParamsX5(QWidget* parent)
    : TParamPage(parent), ui(std::make_unique<Ui::TfmKKTParamsX5>()) {
    ui->setupUi(this);
    // The storage model list comes from X5FNModelVersions, and in Next the chosen index is mapped
    // through X5FNModel.
    ui->cbFNModel->clear();
    ui->cbFNModel->addItems(X5FNModelVersions());
    ui->cbFNModel->setCurrentIndex(0);
}

TfmKKTParamsX5::~TfmKKTParamsX5() = default;

// A cancelled save dialog leaves the wizard on this step.
void TfmKKTParamsX5::Next() {
    TController& c = Controller();
    TX5KKTParamsRec params;
    params.FactoryCode = ui->edtFactoryCode->text();
    params.AutomatNumber = ui->edtAutomatNumber->text();
    c.RegParams.AutomatNumber = params.AutomatNumber;
    {
        NetSteps::TDisconnectGuard disconnect;
        TLedgra& d = WizardDriver();
        CheckResult(d.ReadSerialNumber());
        // Each SerialNumber value is read right after its own request; after FNGetSerial the same
        // accessor gives the storage serial.
        params.KKTSerial = d.SerialNumber();
        CheckResult(d.GetDeviceMetrics());
        params.KKTModel = d.UDescription();
        params.KKTModelNumber = QString::number(d.UModel());
        CheckResult(d.FNGetSerial());
        params.FNSerial = d.SerialNumber();
    }
    c.RegParams.X5FactoryCode = params.FactoryCode;
    params.FNModel = X5FNModel(ui->cbFNModel->currentIndex());
    const auto path = AskSaveTxt(
        this, QStringLiteral("dlgSaveKKTParams"),
        X5FileName(QDate::currentDate(), kX5DocKKTParams, params.FactoryCode, params.KKTSerial));
    if (!path)
        throw EAbort();
    SaveX5KKTParams(*path, params);
    c.SetNextPage("TfmOpenRegParamsX5");
}
