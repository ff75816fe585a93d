/*
 * Builds a fiscal receipt through the shared driver, one button per step. Each handler reads and
 * validates its fields, sets driver properties and calls one driver operation, and most of them
 * clear memResult first and print any returned values there. Field text is parsed before the first
 * property is set, so a refused field throws an EError naming it and leaves the driver's
 * properties as they were. CodeOf reads a combo box's item data rather than its row, and
 * UpdateEnabled keeps the quantity, fraction and status fields in step with the divisional box and
 * the payment subject. The closing handler also takes eleven extra payment sums from the
 * extra-payments dialog and keeps them in FExSumms between calls.
 */
#include "pages/receipts/fmuFNOperation.h"

#include "common/RunHandler.h"
#include "driver/untDriver.h"
#include "driver/untTexts.h"
#include "driver/untUtil.h"
#include "pages/receipts/fmuExPayments.h"
#include "pages/receipts/fmuFNAgent.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"
#include "shell/untCodeLists.h"
#include "ui_fmuFNOperation.h"

#include <QComboBox>
#include <QLocale>
#include <iterator>

namespace {

// Payment subjects (tag 1212).
constexpr TCodeItem kPaymentItems[] = {
    {1, TrNoop("1. Товар")},
    {2, TrNoop("2. Подакцизный товар")},
    {3, TrNoop("3. Работа")},
    {4, TrNoop("4. Услуга")},
    {5, TrNoop("5. Ставка азартной игры")},
    {6, TrNoop("6. Выигрыш азартной игры")},
    {7, TrNoop("7. Лотерейный билет")},
    {8, TrNoop("8. Выигрыш лотереи")},
    {9, TrNoop("9. Предоставление РИД")},
    {10, TrNoop("10. Платеж")},
    {11, TrNoop("11. Агентское вознаграждение")},
    {12, TrNoop("12. Выплата")},
    {13, TrNoop("13. Иной предмет расчета")},
    {14, TrNoop("14. Имущественное право")},
    {15, TrNoop("15. Внереализационный доход")},
    {16, TrNoop("16. Страховые взносы")},
    {17, TrNoop("17. Торговый сбор")},
    {18, TrNoop("18. Туристический налог")},
    {19, TrNoop("19. Залог")},
    {20, TrNoop("20. Расход")},
    {21, TrNoop("21. Взносы на ОПС ИП")},
    {22, TrNoop("22. Взносы на ОПС")},
    {23, TrNoop("23. Взносы на ОМС ИП")},
    {24, TrNoop("24. Взносы на ОМС")},
    {25, TrNoop("25. Взносы на ОСС")},
    {26, TrNoop("26. Платеж казино")},
    {27, TrNoop("27. Выдача ДС")},
    {30, TrNoop("30. АТНМ")},
    {31, TrNoop("31. АТМ")},
    {32, TrNoop("32. ТНМ")},
    {33, TrNoop("33. ТМ")},
};
// The goods of these codes carry an assigned status.
constexpr int kFirstStatusItem = 30;
// Both bounds are inclusive, as CarriesStatus compares them: codes 30, 31, 32 and 33 carry a
// status, and 27 does not.
constexpr int kLastStatusItem = 33;

// Assigned product status (tag 2110).
constexpr TCodeItem kProductStatuses[] = {
    {0, TrNoop("0. Автоматический выбор")},
    {1, TrNoop("1. Штучный товар реализован")},
    {2, TrNoop("2. Мерный товар в стадии реализации")},
    {3, TrNoop("3. Штучный товар возвращен")},
    {4, TrNoop("4. Часть товара возвращена")},
    {5, TrNoop("5. Штучный товар, в стадии реализации")},
    {6, TrNoop("6. Мерный товар, реализован")},
    {255, TrNoop("255. Статус товара не изменился")},
};

// Tax systems: bits of the tax-system mask.
constexpr TCodeItem kTaxSystems[] = {
    {1, TrNoop("ОСН")},   {2, TrNoop("УСНД")}, {4, TrNoop("УСНДМР")},
    {16, TrNoop("ЕСХН")}, {32, TrNoop("ПСН")},
};

// "Тип:" in list order as OpenCheck takes it: sale 0, sale return 2,
// purchase 1, purchase return 3.
constexpr int kDriverCheckTypes[] = {0, 2, 1, 3};

// Row i of cbDepartment is department i, because SetItemProperties sends the row index.
constexpr int kDepartmentCount = 17; // "0 отдел" ... "16 отдел"

// Returns the chosen row's item data as an int, not the row's position in the list.
int CodeOf(const QComboBox* list) {
    return list->currentData().toInt();
}

// Marked noreturn so QuantityOf and IntegerOf can end in a catch without a return; the message is
// the shared bad-value text, a line break and the quoted name.
[[noreturn]] void BadField(const QString& name) {
    throw EError(Text(TText::BadFieldValue) + QLatin1String("\n\"") + name + QLatin1Char('"'));
}

// Any parse failure becomes a bad-field error with the fixed name "Quantity", whatever label the
// caller used for the length check.
double QuantityOf(const QString& text) {
    try {
        return StrToFloatChecked(text);
    } catch (const EError&) {
        BadField(QStringLiteral("Quantity"));
    }
}

// Same as QuantityOf for whole numbers, but naming the field the caller passes.
int IntegerOf(const QString& text, const QString& name) {
    try {
        return StrToIntChecked(text);
    } catch (const EError&) {
        BadField(name);
    }
}

} // namespace

TfmFNOperation::TfmFNOperation(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmFNOperation>()) {
    ui->setupUi(this);
    // The lists are filled before any signal is connected and before UpdateEnabled, which reads
    // the current code of cbPaymentItemSign.
    FillLists();
    ConnectButton(ui->btnOpenCheck, [this] { btnOpenCheckClick(); });
    ConnectButton(ui->btnFNOpenCheckCorrection, [this] { btnFNOpenCheckCorrectionClick(); });
    ConnectButton(ui->btnFNOperation, [this] { btnFNOperationClick(); });
    ConnectButton(ui->btnFNOperationAgent, [this] { btnFNOperationAgentClick(); });
    ConnectButton(ui->btnCheckSubTotal, [this] { btnCheckSubTotalClick(); });
    ConnectButton(ui->btnFNCloseCheckEx, [this] { btnFNCloseCheckExClick(); });
    ConnectButton(ui->btnFNGetNonClearableSumm, [this] { btnFNGetNonClearableSummClick(); });
    ConnectButton(ui->btnCashIncome, [this] { btnCashIncomeClick(); });
    ConnectButton(ui->btnCashOutcome, [this] { btnCashOutcomeClick(); });
    ConnectButton(ui->btnContinuePrint, [] { Driver().ContinuePrint(); });
    ConnectButton(ui->btnRepeatDocument, [] { Driver().RepeatDocument(); });
    ConnectButton(ui->btnSysAdminCancelCheck, [this] { btnSysAdminCancelCheckClick(); });
    // Opening a dialog is no driver call: the result panel stays.
    connect(ui->btnExPayments, &QAbstractButton::clicked, this,
            [this] { RunHandler(this, [this] { btnExPaymentsClick(); }); });
    // Both signals rerun the whole of UpdateEnabled, so the quantity fields and the status list
    // are updated together.
    connect(ui->chbDivisionalQuantity, &QAbstractButton::toggled, this,
            [this] { UpdateEnabled(); });
    connect(ui->cbPaymentItemSign, &QComboBox::currentIndexChanged, this,
            [this] { UpdateEnabled(); });
    UpdateEnabled();
}

TfmFNOperation::~TfmFNOperation() = default;

void TfmFNOperation::FillLists() {
    FillCodeList(ui->cbPaymentItemSign, kPaymentItems);
    FillCodeList(ui->cbProductAssignedStatus, kProductStatuses);
    FillCodeList(ui->cbMeasureUnit, kMeasureUnits);
    FillCodeList(ui->cbTaxType, kTaxSystems);
    for (int i = 0; i < kDepartmentCount; ++i)
        ui->cbDepartment->addItem(Tr("%1 отдел").arg(i));
}

void TfmFNOperation::showEvent(QShowEvent* event) {
    TPage::showEvent(event);
    // The enabling follows restored settings as well as clicks.
    UpdateEnabled();
}

void TfmFNOperation::UpdateEnabled() {
    // Divisional quantity swaps the fields: quantity off, numerator and denominator on; unchecked,
    // the reverse.
    const bool divisional = ui->chbDivisionalQuantity->isChecked();
    ui->edtQuantity->setEnabled(!divisional);
    ui->edtNumerator->setEnabled(divisional);
    ui->edtDenominator->setEnabled(divisional);
    ui->cbProductAssignedStatus->setEnabled(CarriesStatus());
}

bool TfmFNOperation::CarriesStatus() const {
    const int item = CodeOf(ui->cbPaymentItemSign);
    return item >= kFirstStatusItem && item <= kLastStatusItem;
}

int TfmFNOperation::DriverCheckType(int index) {
    // Row 1 (sale return) gives 2 and row 2 (purchase) gives 1. An index outside 0 to 3, such as
    // -1 when no row is chosen, falls back to 0, a sale.
    return index >= 0 && index < int(std::size(kDriverCheckTypes)) ? kDriverCheckTypes[index] : 0;
}

int TfmFNOperation::SettlementSign(int index) {
    // The settlement sign is the row plus one, in list order: sale 1, sale return 2, purchase 3,
    // purchase return 4, with none of DriverCheckType's remapping.
    return index + 1;
}

QString TfmFNOperation::ShortAmount(Currency amount) {
    // The magnitude is taken in unsigned arithmetic, so even the most negative raw value has a
    // defined absolute value without signed overflow.
    const quint64 magnitude =
        amount.raw < 0 ? quint64(0) - quint64(amount.raw) : quint64(amount.raw);
    // raw counts ten-thousandths. raw 123450 gives whole part 12 and fraction 3450, padded to
    // "3450" and chopped to "345", so the result is 12.345 with the system's separator. raw 50000
    // gives just "5".
    QString text = QString::number(magnitude / 10000);
    if (const quint64 fraction = magnitude % 10000) {
        QString digits = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLocale::system().decimalPoint() + digits;
    }
    // The sign goes in front of the whole text: raw -5000 gives whole part 0 and fraction "5", so
    // the result is -0.5.
    return amount.raw < 0 ? QLatin1Char('-') + text : text;
}

void TfmFNOperation::ClearResult() {
    ui->memResult->clear();
}

void TfmFNOperation::AddResult(const QString& line) {
    ui->memResult->appendPlainText(line);
}

void TfmFNOperation::btnOpenCheckClick() {
    ClearResult();
    TDriver& d = Driver();
    // OpenCheck takes the remapped check type, while items send the settlement sign of the same
    // row through SetCheckType.
    d.SetCheckType(DriverCheckType(ui->cbCheckType->currentIndex()));
    d.OpenCheck();
}

void TfmFNOperation::btnFNOpenCheckCorrectionClick() {
    ClearResult();
    TDriver& d = Driver();
    d.SetCheckType(DriverCheckType(ui->cbCheckType->currentIndex()));
    d.FNOpenCheckCorrection();
}

void TfmFNOperation::SetItemProperties() {
    const QString quantityText = ui->edtQuantity->text();
    // The length check reports the translated label, while the parse below reports the fixed name
    // "Quantity".
    CheckIntStr(quantityText, Tr("Количество"));
    const Currency taxValue = GetSumm(ui->edtTaxValue->text(), QStringLiteral("TaxValue"));
    const Currency summ1 = GetSumm(ui->edtSumm1->text(), QStringLiteral("Summ1"));
    const Currency price = GetSumm(ui->edtPrice->text(), QStringLiteral("Price"));
    // Read even while the field is disabled: it goes with the fraction.
    const double quantity = QuantityOf(quantityText);

    TDriver& d = Driver();
    d.SetTaxValueEnabled(ui->chbTaxValueEnabled->isChecked());
    d.SetSumm1Enabled(ui->chbSumm1Enabled->isChecked());
    d.SetCheckType(SettlementSign(ui->cbCheckType->currentIndex()));
    d.SetTaxValue(taxValue);
    // Both of these rows are sent one-based: the first tax row and the first payment-type row are
    // each sent as 1.
    d.SetTax1(ui->cbTax1->currentIndex() + 1);
    d.SetSumm1(summ1);
    d.SetPaymentTypeSign(ui->cbPaymentTypeSign->currentIndex() + 1);
    d.SetPaymentItemSign(CodeOf(ui->cbPaymentItemSign));
    // Goods outside codes 30 to 33 send status 0, whatever the disabled list still shows.
    d.SetProductAssignedStatus(CarriesStatus() ? CodeOf(ui->cbProductAssignedStatus) : 0);
    d.SetDepartment(ui->cbDepartment->currentIndex());
    d.SetPrice(price);
    d.SetQuantity(quantity);
    d.SetStringForPrinting(ui->edtStringForPrinting->text());
    d.SetMeasureUnit(CodeOf(ui->cbMeasureUnit));
    d.SetDivisionalQuantity(ui->chbDivisionalQuantity->isChecked());
    // The numerator and denominator go to the driver as raw edit text, even when divisional
    // quantity is off.
    d.SetNumerator(ui->edtNumerator->text());
    d.SetDenominator(ui->edtDenominator->text());
}

void TfmFNOperation::btnFNOperationClick() {
    ClearResult();
    SetItemProperties();
    Driver().FNOperation();
}

void TfmFNOperation::btnFNOperationAgentClick() {
    ClearResult();
    // Looked up first: an item must not reach the receipt without the agent
    // attributes it was meant to carry.
    TfmFNAgent* agent = Owner() ? Owner()->PageByClass<TfmFNAgent>() : nullptr;
    if (!agent)
        throw EError(QStringLiteral("Cannot find Agent page"));
    SetItemProperties();
    // Check ends the handler on a non-zero result, so no agent attribute follows a refused item.
    Check(Driver().FNOperation());
    // All four sends are item-level, whatever mode the agent page shows. The agent sign is always
    // sent, even when it is 0; the other three send nothing when their boxes are unchecked or
    // their fields empty.
    agent->SendAgentSignPosition();
    agent->SendAgentDataPosition();
    agent->SendSupplierINN();
    agent->SendSupplierDataPosition();
}

void TfmFNOperation::btnCheckSubTotalClick() {
    ClearResult();
    TDriver& d = Driver();
    Check(d.CheckSubTotal());
    // After CheckSubTotal the subtotal is read back from Summ1.
    AddResult(Tr("Подытог чека: ") + d.AmountToStr(d.Summ1()));
}

void TfmFNOperation::btnFNCloseCheckExClick() {
    ClearResult();
    // The extra payment types as the dialog last parsed them; before the
    // dialog exists they are zero.
    if (const TfmExPayments* dialog = ExPaymentsDialog())
        for (int i = 0; i < int(FExSumms.size()); ++i)
            FExSumms[i] = dialog->Summ(i + 3);
    const Currency cash = GetSumm(ui->edtCash->text(), QStringLiteral("Summ1"));
    const Currency electronic = GetSumm(ui->edtElectronic->text(), QStringLiteral("Summ2"));
    const Currency prepayment = GetSumm(ui->edtPrepayment->text(), QStringLiteral("Summ14"));
    const Currency credit = GetSumm(ui->edtCredit->text(), QStringLiteral("Summ15"));
    const Currency provision = GetSumm(ui->edtProvision->text(), QStringLiteral("Summ16"));
    const QLineEdit* taxEdits[] = {
        ui->edtTaxValue1, ui->edtTaxValue2, ui->edtTaxValue3, ui->edtTaxValue4, ui->edtTaxValue5,
        ui->edtTaxValue6, ui->edtTaxValue7, ui->edtTaxValue8, ui->edtTaxValue9, ui->edtTaxValue10};
    Currency taxes[std::size(taxEdits)];
    for (std::size_t i = 0; i < std::size(taxEdits); ++i)
        taxes[i] = GetSumm(taxEdits[i]->text(), QStringLiteral("TaxValue%1").arg(i + 1));
    // The rounding sum is parsed as a whole number, not as an amount.
    const int rounding = IntegerOf(ui->edtRoundingSumm->text(), QStringLiteral("RoundingSumm"));

    TDriver& d = Driver();
    d.SetSumm1(cash);
    d.SetSumm2(electronic);
    // A table of member-function pointers: entry i is SetSumm(i + 3), so FExSumms[0] lands in
    // Summ3. The static_assert keeps the table and the array the same length.
    void (TLedgra::*const exSetters[])(const Currency&) = {
        &TLedgra::SetSumm3,  &TLedgra::SetSumm4,  &TLedgra::SetSumm5, &TLedgra::SetSumm6,
        &TLedgra::SetSumm7,  &TLedgra::SetSumm8,  &TLedgra::SetSumm9, &TLedgra::SetSumm10,
        &TLedgra::SetSumm11, &TLedgra::SetSumm12, &TLedgra::SetSumm13};
    static_assert(std::size(exSetters) == std::tuple_size_v<decltype(FExSumms)>);
    for (std::size_t i = 0; i < std::size(exSetters); ++i)
        (d.*exSetters[i])(FExSumms[i]);
    d.SetSumm14(prepayment);
    d.SetSumm15(credit);
    d.SetSumm16(provision);
    void (TLedgra::*const taxSetters[])(const Currency&) = {
        &TLedgra::SetTaxValue1, &TLedgra::SetTaxValue2, &TLedgra::SetTaxValue3,
        &TLedgra::SetTaxValue4, &TLedgra::SetTaxValue5, &TLedgra::SetTaxValue6,
        &TLedgra::SetTaxValue7, &TLedgra::SetTaxValue8, &TLedgra::SetTaxValue9,
        &TLedgra::SetTaxValue10};
    static_assert(std::size(taxSetters) == std::size(taxEdits));
    for (std::size_t i = 0; i < std::size(taxSetters); ++i)
        (d.*taxSetters[i])(taxes[i]);
    d.SetAddTaxesEnabled(ui->chbAddTaxesEnabled->isChecked());
    d.SetRoundingSumm(rounding);
    d.SetTaxType(CodeOf(ui->cbTaxType));
    d.SetStringForPrinting(ui->edtCloseText->text());
    // On a refused close the panel stays empty, since the change and the fiscal data would not
    // belong to this receipt.
    if (d.FNCloseCheckEx() != 0)
        return;
    AddResult(Tr("Сдача: ") + d.AmountToStr(d.Change()));
    AddResult(Tr("№ ФД : ") + QString::number(d.DocumentNumber()));
    AddResult(Tr("ФП   : ") + QString::number(d.FiscalSign()));
}

void TfmFNOperation::btnFNGetNonClearableSummClick() {
    ClearResult();
    TDriver& d = Driver();
    // A refused query leaves the properties as they were: their old values
    // are no sums of the fiscal storage.
    if (d.FNGetNonClearableSumm() != 0)
        return;
    // ShortAmount rather than AmountToStr, so the sums show with no trailing zeros.
    AddResult(Tr("Сумма 1: ") + ShortAmount(d.Summ1()));
    AddResult(Tr("Сумма 2: ") + ShortAmount(d.Summ2()));
    AddResult(Tr("Сумма 3: ") + ShortAmount(d.Summ3()));
    AddResult(Tr("Сумма 4: ") + ShortAmount(d.Summ4()));
}

void TfmFNOperation::SetCashSumm() {
    const QString text = ui->edtCash->text();
    CheckIntStr(text, Tr("Сумма 1"));
    Driver().SetSumm1(GetSumm(text, QStringLiteral("Summ1")));
}

void TfmFNOperation::btnCashIncomeClick() {
    // Both cash operations share SetCashSumm and leave the result panel as it was.
    SetCashSumm();
    Driver().CashIncome();
}

void TfmFNOperation::btnCashOutcomeClick() {
    SetCashSumm();
    Driver().CashOutcome();
}

void TfmFNOperation::btnSysAdminCancelCheckClick() {
    ClearResult();
    TDriver& d = Driver();
    d.SysAdminCancelCheck();
    // The first-string setting is reset to 0 after the cancel, whatever the cancel returned.
    d.SetOperationBlockFirstString(0);
}

void TfmFNOperation::btnExPaymentsClick() {
    // With no dialog the click does nothing.
    if (TfmExPayments* dialog = ExPaymentsDialog())
        dialog->exec();
}
