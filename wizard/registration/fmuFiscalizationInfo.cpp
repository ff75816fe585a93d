/*
 * Shows the registration as read back from the register after it was made, composed at the
 * register's print width. The operator can print it, save it as text or, in X5 mode, save the
 * retail customer's registration report. The composed slip is kept in FSlip, so printing and the
 * plain save use exactly the lines on screen. Next leads to the final message.
 */
#include "wizard/registration/fmuFiscalizationInfo.h"

#include "common/RunHandler.h"
#include "platform/LedgraErrors.h"
#include "wizard/frame/untController.h"
#include "wizard/frame/untWizardDriver.h"
#include "wizard/registration/untRegSteps.h"
#include "wizard/registration/untRegistration.h"
#include "wizard/registration/untX5Files.h"
#include "wizard/search/untNetSteps.h"

#include "ui_fmuFiscalizationInfo.h"

#include <QFontDatabase>

namespace {
// Font number passed to CharsPerLine to get the report's line width.
constexpr int kReportFont = 1;
} // namespace

TfmFiscalizationInfo::TfmFiscalizationInfo(QWidget* parent)
    : TParamPage(parent), ui(std::make_unique<Ui::TfmFiscalizationInfo>()) {
    ui->setupUi(this);
    ui->memInfo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Binds a button to a member function, so that each click runs the function inside RunHandler
    // with this page.
    auto on = [this](QPushButton* button, void (TfmFiscalizationInfo::*action)()) {
        connect(button, &QPushButton::clicked, this,
                [this, action] { RunHandler(this, [this, action] { (this->*action)(); }); });
    };
    on(ui->btnPrint, &TfmFiscalizationInfo::btnPrintClick);
    on(ui->btnSave, &TfmFiscalizationInfo::btnSaveClick);
    on(ui->btnSaveX5, &TfmFiscalizationInfo::btnSaveX5Click);
}

TfmFiscalizationInfo::~TfmFiscalizationInfo() = default;

void TfmFiscalizationInfo::OnShow() {
    TRegParams& r = Controller().RegParams;
    ui->lblHeading->setText(
        r.FirstTime
            ? QString::fromUtf8("Произведена фискализация ККТ со следующими параметрами:")
            : QString::fromUtf8("Произведена перерегистрация ККТ со следующими параметрами:"));
    // The X5 save button is shown only in X5 mode.
    ui->btnSaveX5->setVisible(Controller().X5Mode);
    ui->memInfo->clear();
    ReadBackRegistration(r);
    NetSteps::TDisconnectGuard disconnect;
    FSlip.FWidth = CharsPerLine(kReportFont);
    FSlip.FRightAligned = true;
    FSlip.Clear();
    ComposeRegReport(FSlip, r, true);
    ui->memInfo->setPlainText(FSlip.FLines.join(QLatin1Char('\n')));
}

void TfmFiscalizationInfo::Next() {
    Controller().SetNextPage("TfmFinalMessage");
}

void TfmFiscalizationInfo::btnPrintClick() {
    PrintReportLines(FSlip.FLines);
}

// The report's lines in the system's 8-bit code page, through a temporary
// file, so a failed write leaves the old file whole.
void TfmFiscalizationInfo::btnSaveClick() {
    const auto path = AskSaveTxt(this, QStringLiteral("dlgSave"), QStringLiteral("Fiscalization"));
    if (!path)
        return;
    // The plain text save uses the same writer as the X5 files, with Fiscalization as the
    // suggested name.
    WriteX5File(*path, FSlip.FLines);
}

void TfmFiscalizationInfo::btnSaveX5Click() {
    const TRegParams& r = Controller().RegParams;
    const auto path =
        AskSaveTxt(this, QStringLiteral("dlgSaveX5"),
                   X5FileName(r.DateTime.date(), r.DocType, r.X5FactoryCode, r.KKTSerial));
    if (!path)
        return;
    SaveX5RegReport(*path, r);
}
