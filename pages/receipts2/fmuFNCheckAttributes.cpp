/*
 * Builds the receipt-attributes page and sends what its fields hold to the register through the
 * driver, one button per attribute or structure. A plain attribute sets a driver property and
 * calls one send. A structure is opened with BeginSTLVTag, filled with Add calls and closed with
 * SendSTLVTag on the same tag; SendStringStructure does this for a list of TMember, adding only
 * members whose box is checked. The correction type decides whether the order-number field is
 * enabled, and an event filter on the scroll area's viewport replaces its wheel scrolling.
 */
#include "pages/receipts2/fmuFNCheckAttributes.h"

#include "driver/DeviceFacts.h"
#include "driver/FiscalTags.h"
#include "driver/untDriver.h"
#include "driver/untTexts.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"
#include "ui_fmuFNCheckAttributes.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeEdit>
#include <QWheelEvent>
#include <cmath>

namespace {

namespace FT = Ledgra::FiscalTag;

// The kinds of identity document (tag 1245), each with its code.
struct TCodeItem {
    int code;
    const char* text;
};
constexpr TCodeItem kIdentityKinds[] = {
    {21, TrNoop("21. Паспорт гражданина Российской Федерации")},
    {22, TrNoop("22. Паспорт гражданина Российской Федерации, дипломатический паспорт, служебный "
                "паспорт, удостоверяющие личность гражданина Российской Федерации за пределами "
                "Российской Федерации")},
    {26, TrNoop("26. Временное удостоверение личности гражданина Российской Федерации, выдаваемое "
                "на период оформления паспорта гражданина Российской Федерации")},
    {27, TrNoop("27. Свидетельство о рождении гражданина Российской Федерации (для граждан "
                "Российской Федерации в возрасте до 14 лет)")},
    {28, TrNoop("28. Иные документы, признаваемые документами, удостоверяющими личность гражданина "
                "Российской Федерации в соответствии с законодательством Российской Федерации")},
    {31, TrNoop("31. Паспорт иностранного гражданина")},
    {32, TrNoop("32. Иные документы, признаваемые документами, удостоверяющими личность "
                "иностранного гражданина в соответствии с законодательством Российской Федерации "
                "и международным договором Российской Федерации")},
    {33, TrNoop("33. Документ, выданный иностранным государством и признаваемый в соответствии с "
                "международным договором Российской Федерации в качестве документа, "
                "удостоверяющего личность лица без гражданства.")},
    {34, TrNoop("34. Вид на жительство (для лиц без гражданства)")},
    {35, TrNoop("35. Разрешение на временное проживание (для лиц без гражданства)")},
    {36, TrNoop("36. Свидетельство о рассмотрении ходатайства о признании лица без гражданства "
                "беженцем на территории Российской Федерации по существу")},
    {37, TrNoop("37. Удостоверение беженца")},
    {38, TrNoop("38. Иные документы, признаваемые документами, удостоверяющими личность лиц без "
                "гражданства в соответствии с законодательством Российской Федерации и "
                "международным договором Российской Федерации")},
    {40, TrNoop("40. Документ, удостоверяющий личность лица, не имеющего действительного "
                "документа, удостоверяющего личность, на период рассмотрения заявления о "
                "признании гражданином Российской Федерации или о приеме в гражданство "
                "Российской Федерации")},
};

// Minimum width in pixels of the identity list's drop-down, so that its long texts fit there while
// the closed box stays narrow.
constexpr int kIdentityListWidth = 1600;
// "1. По предписанию": the correction made by order of the tax office.
constexpr int kCorrectionByOrder = 1;
// Rubles to kopecks: 12.34 becomes 1234.
constexpr int kKopecksPerRuble = 100;

// Dates of the string tags 1243 and 1263.
QString DateText(const QDate& date) {
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QDateTime Midnight(const QDate& date) {
    return QDateTime(date, QTime(0, 0));
}

} // namespace

TfmFNCheckAttributes::TfmFNCheckAttributes(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmFNCheckAttributes>()) {
    ui->setupUi(this);
    // Each kind's code is kept as the item's data, so the selected code is read back with
    // currentData rather than from the text; the first item gives 21.
    for (const TCodeItem& item : kIdentityKinds)
        ui->cbIdentityKind->addItem(Tr(item.text), item.code);
    ui->cbIdentityKind->setCurrentIndex(0);
    // The long texts of the list show in full in its drop-down only.
    ui->cbIdentityKind->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The closed box is sized for 24 characters, whatever the length of its texts.
    ui->cbIdentityKind->setMinimumContentsLength(24);
    ui->cbIdentityKind->view()->setMinimumWidth(kIdentityListWidth);
    const QDate today = QDate::currentDate();
    for (QDateEdit* d : {ui->dtpCorrectionDate, ui->dtpCustomerBirthDate, ui->dtpOperationDate,
                         ui->dtpFoundingDate})
        d->setDate(today);
    ui->tmOperationTime->setTime(QTime::currentTime());

    ConnectButton(ui->btnSendCustomerEmail, [this] { btnSendCustomerEmailClick(); });
    ConnectButton(ui->btnSendSenderEmail, [this] { btnSendSenderEmailClick(); });
    ConnectButton(ui->btnSendUserAttribute, [this] { btnSendUserAttributeClick(); });
    ConnectButton(ui->btnSendCorrection, [this] { btnSendCorrectionClick(); });
    ConnectButton(ui->btnSendCustomerData, [this] { btnSendCustomerDataClick(); });
    ConnectButton(ui->btnSendOperational, [this] { btnSendOperationalClick(); });
    ConnectButton(ui->btnSendReceiptIndustry, [this] { btnSendReceiptIndustryClick(); });
    ConnectButton(ui->btnSendItemIndustry, [this] { btnSendItemIndustryClick(); });
    ConnectButton(ui->btnSendCashless, [this] { btnSendCashlessClick(); });
    connect(ui->cbCorrectionType, &QComboBox::currentIndexChanged, this,
            [this] { UpdateCorrection(); });
    // Run once so that the order field's enabled state matches the initial correction type before
    // any change signal arrives.
    UpdateCorrection();
    // The filter sits on the viewport, where wheel events over the groups arrive; eventFilter
    // checks for exactly this object.
    ui->sbMain->viewport()->installEventFilter(this);
}

TfmFNCheckAttributes::~TfmFNCheckAttributes() = default;

bool TfmFNCheckAttributes::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->sbMain->viewport() && event->type() == QEvent::Wheel) {
        constexpr int kWheelDivisor = 10;
        QScrollBar* bar = ui->sbMain->verticalScrollBar();
        // A wheel notch usually gives 120, so the bar moves by 12; turning toward the user gives a
        // negative delta, which raises the value and scrolls down.
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y() / kWheelDivisor;
        // Clamped to the bar's range, so scrolling past either end stops there.
        bar->setValue(qBound(0, bar->value() - delta, bar->maximum()));
        // Returning true consumes the event, so the scroll area does not also apply its own wheel
        // step.
        return true;
    }
    return TPage::eventFilter(watched, event);
}

// The order's number exists only for a correction by order.
void TfmFNCheckAttributes::UpdateCorrection() {
    // Index 1 enables the field; any other index, including -1 for no selection, disables it.
    ui->edtCorrectionOrder->setEnabled(ui->cbCorrectionType->currentIndex() == kCorrectionByOrder);
}

void TfmFNCheckAttributes::btnSendCustomerEmailClick() {
    TDriver& d = Driver();
    d.SetCustomerEmail(ui->edtCustomerEmail->text());
    Check(d.FNSendCustomerEmail());
}

void TfmFNCheckAttributes::btnSendSenderEmailClick() {
    TDriver& d = Driver();
    d.SetEmailAddress(ui->edtSenderEmail->text());
    Check(d.FNSendSenderEmail());
}

void TfmFNCheckAttributes::btnSendUserAttributeClick() {
    TDriver& d = Driver();
    d.SetUserAttributeName(ui->edtUserAttributeName->text());
    d.SetUserAttributeValue(ui->edtUserAttributeValue->text());
    Check(d.FNSendUserAttribute());
}

void TfmFNCheckAttributes::btnSendCorrectionClick() {
    TDriver& d = Driver();
    const int type = ui->cbCorrectionType->currentIndex();
    d.SetTagNumber(FT::CorrectionType);
    d.SetTagType(Ledgra::TagType::Byte);
    // The list index is sent as the byte value, so the list order must follow the tag's values:
    // index 1 is the correction by order.
    d.SetTagValueInt(type);
    Check(d.FNSendTag());
    // The order number goes only for a correction by order, between the type and the date.
    if (type == kCorrectionByOrder)
        d.SendTagStr(FT::CorrectionOrder, ui->edtCorrectionOrder->text());
    // The date is sent as Unix time at midnight of the chosen day.
    d.SendTagUnixTime(FT::CorrectionDate, Midnight(ui->dtpCorrectionDate->date()));
}

void TfmFNCheckAttributes::SendStringStructure(int tag, const QList<TMember>& members) {
    TDriver& d = Driver();
    // The structure is opened and closed on the same tag even when no box is checked.
    d.BeginSTLVTag(tag);
    for (const TMember& m : members)
        if (m.box->isChecked())
            d.AddTagStr(m.tag, m.text);
    d.SendSTLVTag(tag);
}

void TfmFNCheckAttributes::btnSendCustomerDataClick() {
    // Unchecked members are left out; the birth date goes as text such as 05.03.1990, and the
    // identity kind as its code, such as "21".
    SendStringStructure(
        FT::CustomerData,
        {{FT::Customer, ui->chbCustomer, ui->edtCustomer->text()},
         {FT::CustomerINN, ui->chbCustomerINN, ui->edtCustomerINN->text()},
         {FT::CustomerBirthDate, ui->chbCustomerBirthDate,
          DateText(ui->dtpCustomerBirthDate->date())},
         {FT::CustomerCitizenship, ui->chbCitizenship, ui->edtCitizenship->text()},
         {FT::IdentityKind, ui->chbIdentityKind,
          QString::number(ui->cbIdentityKind->currentData().toInt())},
         {FT::IdentityData, ui->chbIdentityData, ui->edtIdentityData->text()},
         {FT::CustomerAddress, ui->chbCustomerAddress, ui->edtCustomerAddress->text()}});
}

void TfmFNCheckAttributes::btnSendOperationalClick() {
    TDriver& d = Driver();
    d.BeginSTLVTag(FT::OperationalAttribute);
    // The operation id is parsed with StrToIntChecked from its field and added as a byte.
    if (ui->chbOperationId->isChecked())
        d.AddTagByte(FT::OperationId, StrToIntChecked(ui->edtOperationId->text()));
    if (ui->chbOperationData->isChecked())
        d.AddTagStr(FT::OperationData, ui->edtOperationData->text());
    // One box covers both the date and the time edit, which are joined into one moment sent as
    // Unix time.
    if (ui->chbOperationDate->isChecked())
        d.AddTagUnixTime(FT::OperationTime,
                         QDateTime(ui->dtpOperationDate->date(), ui->tmOperationTime->time()));
    d.SendSTLVTag(FT::OperationalAttribute);
}

QList<TfmFNCheckAttributes::TMember> TfmFNCheckAttributes::IndustryMembers() const {
    // All four members are returned with their boxes; the senders skip the unchecked ones.
    return {{FT::FoivId, ui->chbFoivId, ui->edtFoivId->text()},
            {FT::FoundingDocumentDate, ui->chbFoundingDate, DateText(ui->dtpFoundingDate->date())},
            {FT::FoundingDocumentNumber, ui->chbFoundingNumber, ui->edtFoundingNumber->text()},
            {FT::IndustryValue, ui->chbIndustryValue, ui->edtIndustryValue->text()}};
}

void TfmFNCheckAttributes::btnSendReceiptIndustryClick() {
    SendStringStructure(FT::ReceiptIndustryAttribute, IndustryMembers());
}

// A register with the cash-core commands takes the item's structure; another
// takes the members one by one, each bound to the item.
void TfmFNCheckAttributes::btnSendItemIndustryClick() {
    TDriver& d = Driver();
    const QList<TMember> members = IndustryMembers();
    // With cash-core commands the checked members go as one structure bound to the item; the
    // structure is still sent when nothing is checked.
    if (d.CapCashCore()) {
        d.BeginSTLVTag(FT::ItemIndustryAttribute);
        for (const TMember& m : members)
            if (m.box->isChecked())
                d.AddTagStr(m.tag, m.text);
        d.SendSTLVTagOperation(FT::ItemIndustryAttribute);
        return;
    }
    // Otherwise each checked member is a separate tag bound to the item, and nothing is sent when
    // no box is checked.
    for (const TMember& m : members)
        if (m.box->isChecked())
            d.SendTagStrOperation(m.tag, m.text);
}

void TfmFNCheckAttributes::btnSendCashlessClick() {
    TDriver& d = Driver();
    // The structure holds the sum, the method, the identifiers and, when checked, the extra
    // information, added in that order.
    d.BeginSTLVTag(FT::CashlessPayment);
    // The sum in kopecks, a comma taken as the decimal point, halves to the
    // even neighbour.
    QString sumText = ui->edtCashlessSum->text();
    // Only the copy is changed; the error below quotes the field's text as typed.
    sumText.replace(QLatin1Char(','), QLatin1Char('.'));
    const double rubles = StrToFloatChecked(sumText);
    // Example: 0.125 becomes 12.5 and then 12, while "1,5" becomes 150.
    const double kopecks = std::nearbyint(rubles * kKopecksPerRuble);
    // Past the 53 bits a double holds whole there is no kopeck-exact sum.
    constexpr double kMaxExact = 9007199254740992.0;
    // Checked by magnitude, so a negative sum past the limit is refused as well.
    if (std::fabs(kopecks) > kMaxExact)
        throw EError(Text(TText::NotNumber, ui->edtCashlessSum->text()));
    d.SetTagNumber(FT::CashlessSum);
    d.SetTagType(Ledgra::TagType::VLN);
    // The sum goes as a variable-length number of the length set here, written from its decimal
    // kopeck text.
    d.SetTagValueLength(6);
    d.SetTagValueVLN(QString::number(qint64(kopecks)));
    d.FNAddTag();
    // The method is added as a byte parsed from its field, and the identifiers are always added,
    // even when empty.
    d.AddTagByte(FT::CashlessMethod, StrToIntChecked(ui->edtCashlessMethod->text()));
    d.AddTagStr(FT::CashlessIds, ui->edtCashlessIds->text());
    if (ui->chbCashlessInfo->isChecked())
        d.AddTagStr(FT::CashlessInfo, ui->edtCashlessInfo->text());
    d.SendSTLVTag(FT::CashlessPayment);
}
