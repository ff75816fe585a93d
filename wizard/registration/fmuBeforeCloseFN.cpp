/*
 * Asks for the cashier who closes the archive, writes the name into the register's cashier cell,
 * and names TfmCloseFN as the following step.
 */
#include "wizard/registration/fmuBeforeCloseFN.h"

#include "platform/LedgraErrors.h"
#include "wizard/frame/untController.h"
#include "wizard/frame/untWizardDriver.h"
#include "wizard/search/untNetSteps.h"

#include "ui_fmuBeforeCloseFN.h"

namespace {
// The cashier's name and post for the next document (table 2, row 30, field 2).
constexpr int kCashierTable = 2, kCashierRow = 30, kCashierField = 2;
} // namespace

TfmBeforeCloseFN::TfmBeforeCloseFN(QWidget* parent)
    : TParamPage(parent), ui(std::make_unique<Ui::TfmBeforeCloseFN>()) {
    ui->setupUi(this);
}

TfmBeforeCloseFN::~TfmBeforeCloseFN() = default;

void TfmBeforeCloseFN::Next() {
    const QString cashier = ui->edtCashier->text();
    // An empty entry raises before any device work, so the wizard stays on the step.
    if (cashier.isEmpty())
        throw EError(QStringLiteral("Введите имя и должность кассира"));
    {
        // The inner scope ends the guard right after the write. A failed write raises before
        // SetNextPage, so the next step is not named.
        NetSteps::TDisconnectGuard disconnect;
        TableWriteStr(kCashierTable, kCashierRow, kCashierField, cashier);
    }
    Controller().SetNextPage("TfmCloseFN");
}
