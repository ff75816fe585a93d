#include "wizard/registration/fmuCalculationStateReport.h"

#include "wizard/frame/untController.h"
#include "wizard/frame/untWizardDriver.h"
#include "wizard/search/untNetSteps.h"

#include "ui_fmuCalculationStateReport.h"

TfmCalculationStateReport::TfmCalculationStateReport(QWidget* parent)
    : TParamPage(parent), ui(std::make_unique<Ui::TfmCalculationStateReport>()) {
    ui->setupUi(this);
}

TfmCalculationStateReport::~TfmCalculationStateReport() = default;

// A refused report keeps the wizard on the step: CheckResult raises before
// the wizard moves on.
void TfmCalculationStateReport::Next() {
    Controller().SetNextPage("TfmSelectWorkType");
    {
        NetSteps::TDisconnectGuard disconnect;
        CheckResult(WizardDriver().FNBuildCalculationStateReport());
    }
    NetSteps::ShowInfo(this, QStringLiteral("Отчет успешно распечатан"));
}
