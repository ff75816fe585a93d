/*
 * Shows what will be registered before the register is registered. On each showing, OnShow reads
 * the register and storage serials into the shared registration data and composes the summary text
 * from that data, so the summary matches the register that is connected now. Next runs the
 * registration with the same data and then moves to the result page.
 */
#include "wizard/registration/fmuFiscalizationBefore.h"

#include "wizard/frame/untController.h"
#include "wizard/frame/untWizardDriver.h"
#include "wizard/registration/untRegistration.h"
#include "wizard/search/untNetSteps.h"

#include "ui_fmuFiscalizationBefore.h"

#include <QFontDatabase>

namespace {
// The summary is laid out in characters: the total line width and the label column width, both
// fixed and independent of the register's print width.
constexpr int kSummaryWidth = 80;
constexpr int kSummaryLabelWidth = 24;
} // namespace

TfmFiscalizationBefore::TfmFiscalizationBefore(QWidget* parent)
    : TParamPage(parent), ui(std::make_unique<Ui::TfmFiscalizationBefore>()) {
    ui->setupUi(this);
    ui->memSummary->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

TfmFiscalizationBefore::~TfmFiscalizationBefore() = default;

void TfmFiscalizationBefore::OnShow() {
    TRegParams& r = Controller().RegParams;
    ui->lblHeading->setText(
        r.FirstTime
            ? QString::fromUtf8("Будет произведена регистрация ККТ со следующими параметрами:")
            : QString::fromUtf8(
                  "Будет произведена перерегистрация ККТ со следующими параметрами:"));
    ui->memSummary->clear();
    NetSteps::TDisconnectGuard disconnect;
    TLedgra& d = WizardDriver();
    CheckResult(d.ReadSerialNumber());
    // Each serial is taken right after its own request, because the register serial and the
    // storage serial come back through the same SerialNumber accessor.
    r.KKTSerial = d.SerialNumber();
    CheckResult(d.FNGetSerial());
    r.FNSerial = d.SerialNumber();
    FSlip.FWidth = kSummaryWidth;
    FSlip.FWidth2 = kSummaryLabelWidth;
    FSlip.FRightAligned = false;
    FSlip.Clear();
    ComposeRegReport(FSlip, r, false);
    ui->memSummary->setPlainText(FSlip.FLines.join(QLatin1Char('\n')));
}

// A refused registration keeps the wizard here (the document is cancelled);
// Next may be pressed again.
void TfmFiscalizationBefore::Next() {
    {
        NetSteps::TDisconnectGuard disconnect;
        RunRegistration(Controller().RegParams);
    }
    Controller().SetNextPage("TfmFiscalizationInfo");
}
