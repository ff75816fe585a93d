/*
 * Builds the page that sends one fiscal tag through the driver and reads a tag's description back.
 * The type combo box is filled from kTagTypes with each type code as item data. ChosenType reads
 * that code back, and UpdateValueFields enables only the value fields that type uses. AssignTag
 * copies the tag number, the type and every enabled field into the driver's properties, so the
 * send buttons rely on the enabled state being current. Reading a description sets the tag number,
 * queries the driver, and moves the combo box and the fields to the reported type.
 */
#include "pages/receipts2/fmuFNTag.h"

#include "driver/DeviceFacts.h"
#include "driver/untDriver.h"
#include "driver/untTexts.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"
#include "ui_fmuFNTag.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTimeEdit>

namespace {

namespace TT = Ledgra::TagType;

// Pairs a combo item text, marked for translation but translated only when added, with the
// driver's tag type code, which becomes the item's data.
struct TCodeItem {
    int code;
    const char* text;
};
// "Тип тега:" in list order, each with its TagType code.
constexpr TCodeItem kTagTypes[] = {
    {TT::Byte, TrNoop("0. Тип Byte")},           {TT::UInt16, TrNoop("1. Тип Uint16")},
    {TT::UInt32, TrNoop("2. Тип UInt32")},       {TT::VLN, TrNoop("3. Тип VLN")},
    {TT::FVLN2, TrNoop("11. Тип FVLN")},         {TT::BitField, TrNoop("5. Тип \"битовое поле\"")},
    {TT::UnixTime, TrNoop("6. Тип UnixTime\"")}, {TT::String, TrNoop("7. Тип \"строка\"\"")},
    {TT::STLV, TrNoop("8. Тип STLV")},           {TT::Bytes, TrNoop("9. Тип ByteArray")},
};

// The most bytes a 64-bit value yields. A length outside 1..8 sends an empty byte string rather
// than shifting past the value.
constexpr int kMaxBinLength = 8;

// A field read as a 64-bit integer: decimal, or what the strict conversion
// takes; anything else raises its error.
qint64 Int64Of(const QString& text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : StrToIntChecked(text);
}

} // namespace

TfmFNTag::TfmFNTag(QWidget* parent) : TPage(parent), ui(std::make_unique<Ui::TfmFNTag>()) {
    ui->setupUi(this);
    // Items follow kTagTypes order, so FVLN2 sits at index 4. Every lookup goes through the item
    // data, not the index.
    for (const TCodeItem& item : kTagTypes)
        ui->cbTagType->addItem(Tr(item.text), item.code);
    ui->cbTagType->setCurrentIndex(0);
    ui->dtpTagDate->setDate(QDate::currentDate());
    ui->tmTagTime->setTime(QTime::currentTime());
    ConnectButton(ui->btnSendTag, [this] { btnSendTagClick(); });
    ConnectButton(ui->btnSendTagOperation, [this] { btnSendTagOperationClick(); });
    ConnectButton(ui->btnGetTagDescription, [this] { btnGetTagDescriptionClick(); });
    connect(ui->btnCurrentDateTime, &QAbstractButton::clicked, this,
            [this] { btnCurrentDateTimeClick(); });
    connect(ui->cbTagType, &QComboBox::currentIndexChanged, this,
            [this] { UpdateValueFields(ChosenType()); });
    // activated fires even when the operator picks the item already shown, which
    // currentIndexChanged skips. This refreshes fields that a restore without signals left stale.
    connect(ui->cbTagType, &QComboBox::activated, this,
            [this] { UpdateValueFields(ChosenType()); });
    // The connections are made after setCurrentIndex(0), so this call sets the fields for the
    // first type, Byte.
    UpdateValueFields(ChosenType());
}

TfmFNTag::~TfmFNTag() = default;

void TfmFNTag::showEvent(QShowEvent* event) {
    TPage::showEvent(event);
    // A restored type chose its item without a signal to this page.
    UpdateValueFields(ChosenType());
}

// -1 while no item is chosen (a description of a type the list lacks).
int TfmFNTag::ChosenType() const {
    return ui->cbTagType->currentIndex() < 0 ? -1 : ui->cbTagType->currentData().toInt();
}

void TfmFNTag::UpdateValueFields(int type) {
    bool integer = false, bin = false, fvln = false, date = false, text = false;
    switch (type) {
    case TT::Byte:
    case TT::UInt16:
    case TT::UInt32:
        integer = true;
        break;
    case TT::VLN:
    case TT::BitField:
        bin = true;
        break;
    // FVLN has no row in kTagTypes. It arrives only when btnGetTagDescriptionClick passes a
    // reported type directly.
    case TT::FVLN:
    case TT::FVLN2:
        fvln = true;
        break;
    case TT::UnixTime:
        date = true;
        break;
    case TT::String:
        text = true;
        break;
    // STLV and Bytes take no value on this page: every flag stays false and all value fields are
    // disabled.
    case TT::STLV:
    case TT::Bytes:
        break;
    default:
        return;
    }
    ui->edtTagValueInt->setEnabled(integer);
    ui->edtTagValueStr->setEnabled(text);
    ui->dtpTagDate->setEnabled(date);
    ui->tmTagTime->setEnabled(date);
    ui->edtTagValueFVLN->setEnabled(fvln);
    ui->edtTagValueBin->setEnabled(bin);
    // One length field serves both the VLN or bit-field byte count and the FVLN length, so either
    // kind enables it.
    ui->edtTagValueLength->setEnabled(bin || fvln);
}

void TfmFNTag::AssignTag() {
    TDriver& d = Driver();
    // StrToIntChecked raises on a non-number, so a bad tag number stops the handler before any
    // driver property is set.
    d.SetTagNumber(StrToIntChecked(ui->edtTagNumber->text()));
    d.SetTagType(ChosenType());
    if (ui->edtTagValueInt->isEnabled())
        d.SetTagValueInt(int(Int64Of(ui->edtTagValueInt->text())));
    if (ui->edtTagValueStr->isEnabled())
        d.SetTagValueStr(ui->edtTagValueStr->text());
    if (ui->edtTagValueFVLN->isEnabled())
        d.SetTagValueFVLND(StrToFloatChecked(ui->edtTagValueFVLN->text()));
    if (ui->edtTagValueBin->isEnabled()) {
        // The cast keeps the two's-complement bits of a negative value, so "-1" with length 2
        // gives the bytes FF FF.
        const quint64 value = quint64(Int64Of(ui->edtTagValueBin->text()));
        const int length = StrToIntChecked(ui->edtTagValueLength->text());
        QByteArray bytes;
        // Bytes go least significant first: value 258 (0x0102) with length 2 yields 02 01.
        if (length >= 1 && length <= kMaxBinLength)
            for (int i = 0; i < length; ++i)
                bytes.append(char((value >> (8 * i)) & 0xFF));
        // fromLatin1 maps each byte to the character with the same code, so byte values 0..255
        // keep their codes in the QString.
        d.SetTagValueBin(QString::fromLatin1(bytes));
    }
    // The time is rebuilt from hour, minute and second, so the milliseconds of the editor are
    // dropped.
    if (ui->dtpTagDate->isEnabled())
        d.SetTagValueDateTime(
            QDateTime(ui->dtpTagDate->date(),
                      QTime(ui->tmTagTime->time().hour(), ui->tmTagTime->time().minute(),
                            ui->tmTagTime->time().second())));
    // For VLN and bit fields this length was already used above to cut the value. Here it also
    // goes to the driver as its own property.
    if (ui->edtTagValueLength->isEnabled())
        d.SetTagValueLength(StrToIntChecked(ui->edtTagValueLength->text()));
}

// The send buttons leave their result to the framework.
void TfmFNTag::btnSendTagClick() {
    AssignTag();
    Driver().FNSendTag();
}

void TfmFNTag::btnSendTagOperationClick() {
    AssignTag();
    Driver().FNSendTagOperation();
}

void TfmFNTag::btnGetTagDescriptionClick() {
    TDriver& d = Driver();
    d.SetTagNumber(StrToIntChecked(ui->edtTagNumber->text()));
    // Check raises on a failed call, so the fields below change only when the register answered.
    Check(d.FNGetTagDescription());
    const int type = d.TagType();
    // No item chosen when the type is none of the list's.
    ui->cbTagType->setCurrentIndex(ui->cbTagType->findData(type));
    // A type outside the list leaves ChosenType at -1, which UpdateValueFields ignores. The
    // reported type is therefore passed here, so that FVLN, for example, still enables its fields.
    UpdateValueFields(type);
    ui->edtTagValueLength->setText(QString::number(d.TagValueLength()));
    ui->edtTagDescription->setText(d.TagDescription());
}

void TfmFNTag::btnCurrentDateTimeClick() {
    const QDateTime now = QDateTime::currentDateTime();
    ui->dtpTagDate->setDate(now.date());
    // Both halves come from one clock reading, so the date and the time cannot straddle midnight.
    ui->tmTagTime->setTime(now.time());
}
