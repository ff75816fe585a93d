/*
 * Drives correction receipts. The version-2 build reads sixteen sums and the receipt settings from
 * the page and asks the register to build the receipt in one call, optionally after opening a
 * correction and sending its founding document's number and date. The version-1 build sends one
 * sum and the settlement sign. Each button clears the result memo first, and a build appends the
 * receipt number, the document number and the fiscal sign to it.
 */
#include "pages/receipts2/fmuFNOperation2.h"

#include "driver/FiscalTags.h"
#include "driver/untDriver.h"
#include "driver/untUtil.h"
#include "pages/report/untReport.h"
#include "platform/Translation.h"
#include "ui_fmuFNOperation2.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// The settlement signs of "Признак расчета:" in list order.
constexpr int kSigns[] = {1, 3};
constexpr int kResultWidth = 24;

} // namespace

TfmFNOperation2::TfmFNOperation2(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmFNOperation2>()) {
    ui->setupUi(this);
    ui->dtpFoundingDate->setDate(QDate::currentDate());
    ConnectButton(ui->btnBeginCorrection, [this] { btnBeginCorrectionClick(); });
    ConnectButton(ui->btnBuildCorrection2, [this] { btnBuildCorrection2Click(); });
    ConnectButton(ui->btnBuildWithFounding, [this] { btnBuildWithFoundingClick(); });
    ConnectButton(ui->btnBuildCorrection1, [this] { btnBuildCorrection1Click(); });
}

TfmFNOperation2::~TfmFNOperation2() = default;

int TfmFNOperation2::CalculationSign() const {
    // Index 1 gives sign 3; index 0 and any other index, including -1 for no selection, give sign
    // 1.
    const int i = ui->cbCalculationSign->currentIndex();
    return kSigns[i == 1 ? 1 : 0];
}

void TfmFNOperation2::ClearResult() {
    // Clears through a TReport over the memo, just as AddResultLines writes through one.
    TReport(ui->memResult).Clear();
}

void TfmFNOperation2::AddResultLines() {
    TDriver& d = Driver();
    TReport report(ui->memResult);
    report.AddLineWidth(Tr("Номер чека"), QString::number(d.ReceiptNumber()), kResultWidth);
    report.AddLineWidth(Tr("Номер ФД"), QString::number(d.DocumentNumber()), kResultWidth);
    report.AddLineWidth(Tr("Фискальный признак"), QString::number(d.FiscalSign()), kResultWidth);
}

void TfmFNOperation2::BuildV2() {
    TDriver& d = Driver();
    // Each amount set as soon as it is read: a refused one leaves those
    // before it set.
    const struct {
        QLineEdit* edit;
        void (TLedgra::*set)(const Currency&);
        const char* name;
    } amounts[] = {
        {ui->edtSumm1, &TLedgra::SetSumm1, "Summ1"},
        {ui->edtSumm2, &TLedgra::SetSumm2, "Summ2"},
        {ui->edtSumm3, &TLedgra::SetSumm3, "Summ3"},
        {ui->edtSumm4, &TLedgra::SetSumm4, "Summ4"},
        {ui->edtSumm5, &TLedgra::SetSumm5, "Summ5"},
        {ui->edtSumm6, &TLedgra::SetSumm6, "Summ6"},
        {ui->edtSumm7, &TLedgra::SetSumm7, "Summ7"},
        {ui->edtSumm8, &TLedgra::SetSumm8, "Summ8"},
        {ui->edtSumm9, &TLedgra::SetSumm9, "Summ9"},
        {ui->edtSumm10, &TLedgra::SetSumm10, "Summ10"},
        {ui->edtSumm11, &TLedgra::SetSumm11, "Summ11"},
        {ui->edtSumm12, &TLedgra::SetSumm12, "Summ12"},
        {ui->edtSumm17, &TLedgra::SetSumm17, "Summ17"},
        {ui->edtSumm18, &TLedgra::SetSumm18, "Summ18"},
        {ui->edtSumm19, &TLedgra::SetSumm19, "Summ19"},
        {ui->edtSumm20, &TLedgra::SetSumm20, "Summ20"},
    };
    // The sums 13 to 16 have no field and are not set here; each name goes to GetSumm along with
    // its text.
    for (const auto& a : amounts)
        (d.*a.set)(GetSumm(a.edit->text(), QLatin1String(a.name)));
    d.SetAddTaxesEnabled(ui->chbAddTaxesEnabled->isChecked());
    // The correction type is sent as its list index.
    d.SetCorrectionType(ui->cbCorrectionType->currentIndex());
    d.SetCalculationSign(CalculationSign());
    // The tax type is one bit for the chosen rate: index 2 gives 4, and no selection (-1) gives 1,
    // the same as index 0.
    d.SetTaxType(1 << qMax(0, ui->cbTaxType->currentIndex()));
    Check(d.FNBuildCorrectionReceipt2());
    AddResultLines();
}

void TfmFNOperation2::SendFoundingDocument() {
    TDriver& d = Driver();
    d.SendTagStr(Ledgra::FiscalTag::CorrectionOrder, ui->edtFoundingNumber->text());
    d.SendTagUnixTime(Ledgra::FiscalTag::CorrectionDate,
                      QDateTime(ui->dtpFoundingDate->date(), QTime(0, 0)));
}

void TfmFNOperation2::btnBeginCorrectionClick() {
    ClearResult();
    Check(Driver().FNBeginCorrectionReceipt());
}

void TfmFNOperation2::btnBuildCorrection2Click() {
    ClearResult();
    BuildV2();
}

void TfmFNOperation2::btnBuildWithFoundingClick() {
    ClearResult();
    // The correction is opened and its founding tags are sent before the build, in that order.
    Check(Driver().FNBeginCorrectionReceipt());
    SendFoundingDocument();
    BuildV2();
}

void TfmFNOperation2::btnBuildCorrection1Click() {
    ClearResult();
    TDriver& d = Driver();
    d.SetSumm1(GetSumm(ui->edtSumm1->text(), QStringLiteral("Summ1")));
    // The older build uses the same settlement sign as its check type and takes only Summ1.
    d.SetCheckType(CalculationSign());
    Check(d.FNBuildCorrectionReceipt());
    AddResultLines();
}
