/*
 * Builds the page that sends one product code to the fiscal storage. A combo box of marking types
 * is filled from a fixed table, and the hint and GTIN field follow the chosen type. The send
 * handler sets the driver's marking type, then either the serial number and GTIN (Data Matrix) or
 * the code itself, and calls FNSendItemCodeData.
 */
#include "pages/marking/fmuFNKTN.h"

#include "driver/BinUtils.h"
#include "driver/DeviceFacts.h"
#include "driver/untDriver.h"
#include "pages/marking/untMarkingCodeEdit.h"
#include "platform/Translation.h"
#include "ui_fmuFNKTN.h"

namespace {

// The marking types: list text, the driver's code, what the code holds.
struct TMarkingTypeItem {
    // The driver's marking type code, stored as the combo item's data and read back from there on
    // change and on send.
    int code;
    const char* text;
    const char* hint;
};
namespace MT = Ledgra::MarkingType;
// Order matters: the hint is taken by combo index straight from this table, so the entries must
// stay in the order they were added to the combo.
constexpr TMarkingTypeItem kMarkingTypes[] = {
    {MT::Unknown, TrNoop("Нераспознанный код (0)"),
     TrNoop("Массив информации шк товара. Длина до 30 байт")},
    {MT::EAN8, TrNoop("Код EAN-8, UPC-E (17672)"),
     TrNoop("Код товара в кодировке EAN-8 в формате ASCII. 8 цифр")},
    {MT::EAN13, TrNoop("Код EAN-13, UPC-A (17677)"),
     TrNoop("Код товара в кодировке EAN-13 в формате ASCII. 13 цифр")},
    {MT::ITF14, TrNoop("Код ITF-14 (18702)"),
     TrNoop("Код товара в кодировке ITF-14 в формате ASCII. 14 цифр")},
    {MT::DataMatrix, TrNoop("Код GS1 Data Matrix (17485)"), TrNoop("Серийный номер (и GTIN)")},
    {MT::Fur, TrNoop("Код мехового изделия (21062)"),
     TrNoop("Код мехового изделия. 20 символов (СС-ЦЦЦЦЦЦ-СССССССССС)")},
    {MT::EGAIS20, TrNoop("Код EGAIS 2.0 PDF14 (50452)"),
     TrNoop("Код EGAIS 2.0 в кодировке ASCII. 23 символа (с 9 по 31 из 68)")},
    {MT::EGAIS30, TrNoop("Код EGAIS 3.0 Data Matrix (50462)"),
     TrNoop("Код EGAIS 3.0 в кодировке ASCII. Первые 14 символов из 150")},
};

} // namespace

TfmFNKTN::TfmFNKTN(QWidget* parent) : TPage(parent), ui(std::make_unique<Ui::TfmFNKTN>()) {
    ui->setupUi(this);
    for (const TMarkingTypeItem& item : kMarkingTypes)
        ui->cbMarkingType->addItem(Tr(item.text), item.code);
    connect(ui->cbMarkingType, &QComboBox::currentIndexChanged, this,
            [this] { MarkingTypeChanged(); });
    // Adding the first item already made index 0 current before the signal was connected, so
    // setting it again emits nothing; the explicit call fills the hint and GTIN state.
    ui->cbMarkingType->setCurrentIndex(0);
    MarkingTypeChanged();
    ConnectButton(ui->btnFNSendItemCodeData, [this] { btnFNSendItemCodeDataClick(); });
}

TfmFNKTN::~TfmFNKTN() = default;

void TfmFNKTN::MarkingTypeChanged() {
    const int index = ui->cbMarkingType->currentIndex();
    if (index >= 0 && index < int(std::size(kMarkingTypes)))
        ui->lblMarkingTypeHint->setText(Tr(kMarkingTypes[index].hint));
    // GTIN is editable only for Data Matrix, whose serial number and GTIN go to the driver as
    // separate properties instead of one code.
    ui->edtGTIN->setEnabled(ui->cbMarkingType->currentData().toInt() == MT::DataMatrix);
}

void TfmFNKTN::btnFNSendItemCodeDataClick() {
    TDriver& d = Driver();
    const QString code = TMarkingCodeEdit::WithoutLineBreaks(ui->memCode->toPlainText());
    const bool hex = ui->rbHEX->isChecked();
    const int type = ui->cbMarkingType->currentData().toInt();
    d.SetMarkingType(type);
    if (type == MT::DataMatrix) {
        // In HEX mode the hex text is turned into bytes and then into a string for the serial
        // number. For the other types MarkingCode::Put handles the hex flag itself.
        d.SetSerialNumber(hex ? BytesToString(HexToStr(code)) : code);
        d.SetGTIN(ui->edtGTIN->text());
    } else {
        MarkingCode::Put(d, code, hex);
    }
    // The page reports no failure of its own: the result panel shows it.
    d.FNSendItemCodeData();
}
