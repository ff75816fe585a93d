/*
 * Drives a receipt through the driver's item, subtotal, cash, cancel and closing operations: each
 * button reads its fields, sets driver properties and calls one method. The ten item buttons share
 * ItemOperation through kItemButtons, which pairs each button's object name with a TDriver method,
 * and SetParams fills the common item properties first. The closes read the sums and the discount
 * through ReadCloseFields, and CloseCheckEx adds the extra sums from the second extra-payments
 * dialog kept in FExSumms. The change and KPK fields are filled only after a zero result code.
 * UpdatePage relabels four buttons when the model uses the correction receipt wording.
 */
#include "pages/receipts/fmuReceipt.h"

#include "common/RunHandler.h"
#include "driver/DeviceFacts.h"
#include "driver/untDriver.h"
#include "driver/untTexts.h"
#include "driver/untUtil.h"
#include "pages/receipts/fmuExPayments2.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"
#include "ui_fmuReceipt.h"

#include <QAbstractItemView>
#include <QFontMetrics>

namespace {

// The receipt types of "Тип:" and the operations of "Операция:", by the
// driver's codes; a type code of -1 is an operation only.
struct TOperationItem {
    const char* text;
    // The code for cbCheckType; -1 keeps the row out of that list.
    int checkType;
    // The code for cbOperationType, which the excisable operation sends.
    int operationType;
};
constexpr TOperationItem kOperations[] = {
    {TrNoop("Продажа"), 0, 0},
    {TrNoop("Покупка"), 1, 1},
    {TrNoop("Возврат продажи"), 2, 2},
    {TrNoop("Возврат покупки"), 3, 3},
    {TrNoop("Сторно продажи"), -1, 16},
    {TrNoop("Сторно покупки"), -1, 17},
    {TrNoop("Сторно возврата продажи"), -1, 18},
    {TrNoop("Сторно возврата покупки"), -1, 19},
};

// The four captions the model's receipt wording switches; the operations
// behind the buttons stay.
struct TWordingCaption {
    // The object name that UpdatePage looks up with findChild.
    const char* button;
    const char* usual;
    const char* correction;
};
constexpr TWordingCaption kWordingCaptions[] = {
    {"btnStorno", TrNoop("Сторно"), TrNoop("Коррекция")},
    {"btnStornoCharge", TrNoop("Сторно надбавки"), TrNoop("Коррекция надбавки")},
    {"btnStornoDiscount", TrNoop("Сторно скидки"), TrNoop("Коррекция скидки")},
    {"btnCancelCheck", TrNoop("Аннулировать"), TrNoop("Отменить чек")},
};

// The item operations: the item's fields, then the method.
struct TItemButton {
    const char* button;
    // Called after SetParams; ItemOperation does not read its result.
    int (TDriver::*method)();
};
constexpr TItemButton kItemButtons[] = {
    {"btnSale", &TDriver::Sale},
    {"btnSaleEx", &TDriver::SaleEx},
    {"btnBuy", &TDriver::Buy},
    {"btnReturnSale", &TDriver::ReturnSale},
    {"btnReturnBuy", &TDriver::ReturnBuy},
    {"btnStorno", &TDriver::Storno},
    {"btnCharge", &TDriver::Charge},
    {"btnStornoCharge", &TDriver::StornoCharge},
    {"btnDiscount", &TDriver::Discount},
    {"btnStornoDiscount", &TDriver::StornoDiscount},
};

// Index n - 1 holds Summn, so SetSumm can pick a sum property by its number.
constexpr PropertyId kSumms[] = {
    PropertyId::Summ1,  PropertyId::Summ2,  PropertyId::Summ3,  PropertyId::Summ4,
    PropertyId::Summ5,  PropertyId::Summ6,  PropertyId::Summ7,  PropertyId::Summ8,
    PropertyId::Summ9,  PropertyId::Summ10, PropertyId::Summ11, PropertyId::Summ12,
    PropertyId::Summ13, PropertyId::Summ14, PropertyId::Summ15, PropertyId::Summ16,
};
// FExSumms[i] is sent as the sum numbered kFirstExSumm + i: the first extra sum is Summ5, after
// the four read from the page.
constexpr int kFirstExSumm = 5;

void SetSumm(TDriver& d, int n, Currency value) {
    // Sets the property by id through Object() rather than through a named setter, so any n from 1
    // to 16 picks its sum.
    d.Object().Set(kSumms[n - 1], QVariant::fromValue(value));
}

// A number in the system's format (or with a full stop); a text that is none
// is refused naming its field, as an amount is.
double GetFloat(const QString& text, const QString& fieldName) {
    try {
        return StrToFloatChecked(text);
    } catch (const EError&) {
        throw EError(Text(TText::BadFieldValue) + QLatin1Char('\n') + QLatin1Char('"') + fieldName +
                     QLatin1Char('"'));
    }
}

// The name the length check gives "Сумма<n>:".
QString SummFieldName(int n) {
    // The %1 in the translated text is replaced by the number: n = 2 gives "Сумма 2".
    return Tr("Сумма %1").replace(QLatin1String("%1"), QString::number(n));
}

int ItemCode(const QComboBox* combo) {
    return combo->currentData().toInt();
}

// The drop-down list as wide as its widest text and 10 pixels more, so no
// text is cut.
void WidenDropDown(QComboBox* combo) {
    // Measured with the popup view's font, the font the drop-down items are drawn in.
    const QFontMetrics metrics(combo->view()->font());
    int width = 0;
    for (int i = 0; i < combo->count(); ++i)
        width = std::max(width, metrics.horizontalAdvance(combo->itemText(i)));
    combo->view()->setMinimumWidth(width + 10);
}

} // namespace

TfmReceipt::TfmReceipt(QWidget* parent) : TPage(parent), ui(std::make_unique<Ui::TfmReceipt>()) {
    ui->setupUi(this);
    // Sale, purchase and their returns go to both lists; the four storno rows go only to
    // cbOperationType. Each row carries its driver code as item data.
    for (const TOperationItem& item : kOperations) {
        if (item.checkType >= 0)
            ui->cbCheckType->addItem(Tr(item.text), item.checkType);
        ui->cbOperationType->addItem(Tr(item.text), item.operationType);
    }
    WidenDropDown(ui->cbCheckType);
    WidenDropDown(ui->cbOperationType);
    // "Исп. номер:" is for a numbered receipt only.
    const auto numberEnabled = [this] {
        // Row 0 disables the spin box, and any later row enables it.
        ui->seNumber->setEnabled(ui->cbNumberType->currentIndex() > 0);
    };
    connect(ui->cbNumberType, &QComboBox::currentIndexChanged, this, numberEnabled);
    // Run once so the spin box matches the form's initial row.
    numberEnabled();

    for (const TItemButton& b : kItemButtons) {
        const auto method = b.method;
        // Each button is found by its object name, so every name in kItemButtons has to match the
        // form.
        ConnectButton(findChild<QPushButton*>(QLatin1String(b.button)),
                      [this, method] { ItemOperation(method); });
    }
    ConnectButton(ui->btnCheckSubTotal, [this] { btnCheckSubTotalClick(); });
    ConnectButton(ui->btnCashIncome, [this] { CashOperation(&TDriver::CashIncome); });
    ConnectButton(ui->btnCashOutcome, [this] { CashOperation(&TDriver::CashOutcome); });
    ConnectButton(ui->btnOpenCheck, [this] { btnOpenCheckClick(); });
    ConnectButton(ui->btnSysAdminCancelCheck,
                  [this] { CancelOperation(&TDriver::SysAdminCancelCheck); });
    ConnectButton(ui->btnCancelCheck, [this] { CancelOperation(&TDriver::CancelCheck); });
    ConnectButton(ui->btnRepeatDocument, [] { Driver().RepeatDocument(); });
    ConnectButton(ui->btnBeep, [] { Driver().Beep(); });
    ConnectButton(ui->btnContinuePrint, [] { Driver().ContinuePrint(); });
    ConnectButton(ui->btnCloseCheck, [this] { CloseCheck(false); });
    ConnectButton(ui->btnCloseCheckWithKPK, [this] { CloseCheck(true); });
    ConnectButton(ui->btnCloseCheckEx, [this] { btnCloseCheckExClick(); });
    ConnectButton(ui->btnCloseCheckBel, [this] { btnCloseCheckBelClick(); });
    ConnectButton(ui->btnExcisableOperation, [this] { btnExcisableOperationClick(); });
    // A dialog, no driver call: the result panel keeps the last call's.
    connect(ui->btnExPayments, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { btnExPaymentsClick(); }); });
}

TfmReceipt::~TfmReceipt() = default;

void TfmReceipt::UpdatePage() {
    // With no driver, a model index of 0 or a failed parameter read, the captions stay as they
    // are.
    if (!DriverExists())
        return;
    TDriver& d = Driver();
    if (d.ModelIndex() == 0)
        return;
    d.SetModelParamNumber(Ledgra::ModelParam::ReceiptWording);
    if (d.ReadModelParamValue() != 0)
        return;
    const bool correction = d.ModelParamValue().toInt() == Ledgra::kReceiptWordingCorrection;
    for (const TWordingCaption& c : kWordingCaptions)
        findChild<QPushButton*>(QLatin1String(c.button))
            ->setText(Tr(correction ? c.correction : c.usual));
}

void TfmReceipt::SetTaxes(TDriver& d) {
    // Each tax is sent as the row index itself, so row 0 sends 0.
    d.SetTax1(ui->cbTax1->currentIndex());
    d.SetTax2(ui->cbTax2->currentIndex());
    d.SetTax3(ui->cbTax3->currentIndex());
    d.SetTax4(ui->cbTax4->currentIndex());
}

void TfmReceipt::SetParams(TDriver& d) {
    // Every field is read before the first property is set.
    CheckIntStr(ui->edtQuantity->text(), Tr("Количество"));
    const Currency summ1 = GetSumm(ui->edtSumm1->text(), QStringLiteral("Summ1"));
    const Currency price = GetSumm(ui->edtPrice->text(), QStringLiteral("Price"));
    const double quantity = GetFloat(ui->edtQuantity->text(), Tr("Количество"));
    d.SetSumm1(summ1);
    d.SetPrice(price);
    d.SetQuantity(quantity);
    d.SetDepartment(ui->seDepartment->value());
    SetTaxes(d);
    d.SetUseWareCode(ui->chbUseWareCode->isChecked());
    d.SetWareCode(ui->seWareCode->value());
    d.Connect();
    d.SetStringForPrinting(ui->edtName->text());
}

void TfmReceipt::ItemOperation(int (TDriver::*method)()) {
    TDriver& d = Driver();
    SetParams(d);
    (d.*method)();
}

void TfmReceipt::btnCheckSubTotalClick() {
    TDriver& d = Driver();
    // A failed subtotal clears the field, so no earlier subtotal is left showing.
    if (d.CheckSubTotal() == 0)
        ui->edtSubTotal->setText(d.AmountToStr(d.Summ1()));
    else
        ui->edtSubTotal->clear();
}

void TfmReceipt::CashOperation(int (TDriver::*method)()) {
    // The sum is checked and parsed before the driver is touched, so a refused sum sets no
    // property.
    CheckIntStr(ui->edtSumm1->text(), SummFieldName(1));
    const Currency summ1 = GetSumm(ui->edtSumm1->text(), QStringLiteral("Summ1"));
    TDriver& d = Driver();
    d.SetSumm1(summ1);
    (d.*method)();
}

void TfmReceipt::btnOpenCheckClick() {
    TDriver& d = Driver();
    // The check type is the chosen row's data, from 0 to 3, not its index.
    d.SetCheckType(ItemCode(ui->cbCheckType));
    d.OpenCheck();
}

void TfmReceipt::CancelOperation(int (TDriver::*method)()) {
    TDriver& d = Driver();
    (d.*method)();
    // Reset after either cancel, whatever the cancel returned.
    d.SetOperationBlockFirstString(0);
}

void TfmReceipt::btnExPaymentsClick() {
    // Made at start-up; a page alone (a test) makes it on first use.
    CreateExPayments2Dialog(window());
    ExPayments2Dialog()->exec();
}

void TfmReceipt::ShowChange(TDriver& d, int resultCode) {
    // On a non-zero code the field is cleared, so no earlier change is left showing.
    if (resultCode == 0)
        ui->edtChange->setText(d.AmountToStr(d.Change()));
    else
        ui->edtChange->clear();
}

TfmReceipt::TCloseFields TfmReceipt::ReadCloseFields(bool checkSummLengths) const {
    const std::array<QLineEdit*, 4> edits{ui->edtSumm1, ui->edtSumm2, ui->edtSumm3, ui->edtSumm4};
    // Only the extended and the CloseCheckBel closes pass true; the plain close parses the four
    // sums without the length check.
    if (checkSummLengths)
        for (int i = 0; i < 4; ++i)
            CheckIntStr(edits[i]->text(), SummFieldName(i + 1));
    // The discount is always length-checked, and it is read as a number, not as an amount.
    CheckIntStr(ui->edtDiscountOnCheck->text(), Tr("Скидка на чек"));
    TCloseFields f;
    for (int i = 0; i < 4; ++i)
        f.summs[i] = GetSumm(edits[i]->text(), QStringLiteral("Summ%1").arg(i + 1));
    f.discountOnCheck = GetFloat(ui->edtDiscountOnCheck->text(), Tr("Скидка на чек"));
    return f;
}

void TfmReceipt::SetSumms(TDriver& d, const TCloseFields& f) {
    for (int i = 0; i < 4; ++i)
        SetSumm(d, i + 1, f.summs[i]);
}

void TfmReceipt::CloseCheck(bool withKPK) {
    const TCloseFields f = ReadCloseFields(false);
    TDriver& d = Driver();
    SetSumms(d, f);
    SetTaxes(d);
    d.SetDiscountOnCheck(f.discountOnCheck);
    d.SetStringForPrinting(ui->edtString->text());
    // The code from either close goes to ShowChange; the KPK field is touched only by the KPK
    // close.
    const int code = withKPK ? d.CloseCheckWithKPK() : d.CloseCheck();
    ShowChange(d, code);
    if (!withKPK)
        return;
    if (code == 0)
        ui->edtKPK->setText(d.KPKStr());
    else
        ui->edtKPK->clear();
}

void TfmReceipt::btnCloseCheckExClick() {
    // The dialog's sums from slot 5 onward fill FExSumms; with no dialog, the values already held
    // are sent.
    if (TfmExPayments2* dlg = ExPayments2Dialog())
        for (int i = 0; i < int(FExSumms.size()); ++i)
            FExSumms[i] = dlg->Summ(kFirstExSumm + i);
    // Nothing reaches the driver until every field has parsed, so a refused field leaves the
    // driver's properties as they were.
    const TCloseFields f = ReadCloseFields(true);
    TDriver& d = Driver();
    SetSumms(d, f);
    // Sent after Summ1 to Summ4, starting at Summ5.
    for (int i = 0; i < int(FExSumms.size()); ++i)
        SetSumm(d, kFirstExSumm + i, FExSumms[i]);
    SetTaxes(d);
    d.SetDiscountOnCheck(f.discountOnCheck);
    d.SetStringForPrinting(ui->edtString->text());
    ShowChange(d, d.CloseCheckEx());
}

void TfmReceipt::btnCloseCheckBelClick() {
    const TCloseFields f = ReadCloseFields(true);
    const Currency discount =
        GetSumm(ui->edtDiscountValue->text(), QStringLiteral("DiscountValue"));
    const Currency charge = GetSumm(ui->edtChargeValue->text(), QStringLiteral("ChargeValue"));
    TDriver& d = Driver();
    // Neither the taxes nor the text: this close does not take them.
    SetSumms(d, f);
    d.SetDiscountValue(discount);
    d.SetChargeValue(charge);
    d.SetDiscountOnCheck(f.discountOnCheck);
    ShowChange(d, d.CloseCheckBel());
}

void TfmReceipt::btnExcisableOperationClick() {
    // Only the price is read as an amount; the department, the excise code and the taxes come from
    // their controls as they stand.
    CheckIntStr(ui->edtPrice->text(), Tr("Цена"));
    const Currency price = GetSumm(ui->edtPrice->text(), QStringLiteral("Price"));
    TDriver& d = Driver();
    // The operation code is the row's data: "Сторно покупки" sends 17.
    d.SetOperationType(ItemCode(ui->cbOperationType));
    d.SetExciseCode(ui->seExciseCode->value());
    d.SetDepartment(ui->seDepartment->value());
    d.SetPrice(price);
    SetTaxes(d);
    d.SetStringForPrinting(ui->edtString->text());
    d.SetBarCode(ui->edtBarCode->text());
    d.ExcisableOperation();
}
