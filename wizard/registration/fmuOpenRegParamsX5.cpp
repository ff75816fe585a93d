/*
 * In X5 mode, loads the registration parameters prepared by the retail customer from a text file
 * into the registration data. It then refreshes the storage and register serials from the register
 * before the X5 registration parameters step.
 */
#include "wizard/registration/fmuOpenRegParamsX5.h"

#include "platform/LedgraErrors.h"
#include "wizard/frame/untController.h"
#include "wizard/frame/untWizardDriver.h"
#include "wizard/registration/untRegSteps.h"
#include "wizard/registration/untX5Files.h"
#include "wizard/search/untNetSteps.h"

#include "ui_fmuOpenRegParamsX5.h"

TfmOpenRegParamsX5::TfmOpenRegParamsX5(QWidget* parent)
    : TParamPage(parent), ui(std::make_unique<Ui::TfmOpenRegParamsX5>()) {
    ui->setupUi(this);
}

TfmOpenRegParamsX5::~TfmOpenRegParamsX5() = default;

// A cancelled open dialog leaves the wizard on this step; a refused file
// leaves the registration data as they were.
void TfmOpenRegParamsX5::Next() {
    const auto path = AskOpenTxt(this, QStringLiteral("dlgOpenRegParams"));
    if (!path)
        throw EAbort();
    TRegParams& r = Controller().RegParams;
    // The serials are set after loading, so the register's own serials replace any that came from
    // the file.
    LoadX5RegParams(*path, r);
    {
        NetSteps::TDisconnectGuard disconnect;
        TLedgra& d = WizardDriver();
        CheckResult(d.FNGetSerial());
        r.FNSerial = d.SerialNumber();
        CheckResult(d.ReadSerialNumber());
        r.KKTSerial = d.SerialNumber();
    }
    Controller().SetNextPage("TfmRegParamsX5");
}
