/*
 * Wires the reports page. Ten table-driven buttons each clear the memo and make one driver call.
 * Opening the shift and the calculation-state report also write their results to the memo through
 * FLines. FLines is bound to the memo once the form exists, and every handler clears it before its
 * call, so the memo shows only the last button's output.
 */
#include "pages/receipts/fmuReports.h"

#include "driver/DeviceFacts.h"
#include "driver/untDriver.h"
#include "pages/report/untKeyUpdate.h"
#include "pages/report/untStatusReport.h"
#include "platform/Translation.h"
#include "ui_fmuReports.h"

namespace {
constexpr int kNameWidth = 24;

// The report buttons: one driver call each, its code left to the main
// window.
struct TReportButton {
    const char* button;
    int (TLedgra::*method)();
};
constexpr TReportButton kReportButtons[] = {
    {"btnPrintDepartmentReport", &TLedgra::PrintDepartmentReport},
    {"btnPrintReportWithCleaning", &TLedgra::PrintReportWithCleaning},
    {"btnPrintTaxReport", &TLedgra::PrintTaxReport},
    {"btnPrintOperationReg", &TLedgra::PrintOperationReg},
    {"btnPrintReportWithoutCleaning", &TLedgra::PrintReportWithoutCleaning},
    {"btnPrintZReportInBuffer", &TLedgra::PrintZReportInBuffer},
    {"btnPrintZReportFromBuffer", &TLedgra::PrintZReportFromBuffer},
    {"btnPrintCashierReport", &TLedgra::PrintCashierReport},
    {"btnPrintHourlyReport", &TLedgra::PrintHourlyReport},
    {"btnPrintWareReport", &TLedgra::PrintWareReport},
};
} // namespace

TfmReports::TfmReports(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmReports>()), FLines(nullptr) {
    ui->setupUi(this);
    // Bound only here because memResult exists only after setupUi; the initializer's nullptr
    // covers the time before this line.
    FLines = TReport(ui->memResult);
    StatusReport::SetReportFont(ui->memResult);
    for (const TReportButton& b : kReportButtons) {
        // Buttons are found by object name, so each name in the table must match the form;
        // Q_ASSERT stops a debug build on a mismatch.
        auto* button = findChild<QPushButton*>(QLatin1String(b.button));
        Q_ASSERT(button);
        // The member pointer is copied so that the lambda holds it by value.
        const auto method = b.method;
        ConnectButton(button, [this, method] {
            FLines.Clear();
            (Driver().*method)();
        });
    }
    ConnectButton(ui->btnOpenSession, [this] { btnOpenSessionClick(); });
    ConnectButton(ui->btnFNBuildCalculationStateReport,
                  [this] { btnFNBuildCalculationStateReportClick(); });
}

TfmReports::~TfmReports() = default;

void TfmReports::AddLine(const QString& name, const QString& value) {
    FLines.AddLineWidth(name, value, kNameWidth);
}

void TfmReports::btnOpenSessionClick() {
    FLines.Clear();
    TDriver& d = Driver();
    Check(d.OpenSession());
    // Only this model reports the key update with its status.
    if (d.GetModelID() != Ledgra::kKeyStatusModelId)
        return;
    // The key-update fields are read only after this status request, and only for the model
    // checked above.
    Check(d.GetShortECRStatus());
    FLines.AddText(Tr("Состояние обновления ключей:"));
    FLines.AddText(KeyUpdateText(d.UpdateKeysResultCode(), d.UpdateKeysStatus()));
}

void TfmReports::btnFNBuildCalculationStateReportClick() {
    FLines.Clear();
    TDriver& d = Driver();
    Check(d.FNBuildCalculationStateReport());
    AddLine(Tr("Номер ФД"), QString::number(d.DocumentNumber()));
    AddLine(Tr("Фискальный признак"), QString::number(d.FiscalSign()));
    AddLine(Tr("Кол-во неподтвержденных документов"), QString::number(d.DocumentCount()));
    // The moment of the first unconfirmed document joins the date part of Date() with the time
    // part of Time().
    AddLine(Tr("Дата первого неподтвержденного документа"),
            StatusReport::DateTimeText(QDateTime(d.Date().date(), d.Time().time())));
}
