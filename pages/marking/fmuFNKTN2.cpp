/*
 * Builds the marking-code page: status and unit choices, enablement rules, and handlers that each
 * clear the result memo, set driver properties, call one fiscal-storage command and print its
 * outputs. Checking a code may attach extra TLV data for measured goods, built with the driver's
 * tag commands; sending and checking both pass the code through MarkingCode::Put. Notifications
 * are read in order: begin, read blocks, then confirm with the number and checksum that reading a
 * whole notification writes into the edit fields. Most command results go through Check;
 * FNSendItemBarcode is tested directly.
 */
#include "pages/marking/fmuFNKTN2.h"

#include "common/gs1/untGS1.h"
#include "driver/BinUtils.h"
#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "driver/untDriver.h"
#include "driver/untTexts.h"
#include "pages/marking/untMarkingCodeEdit.h"
#include "pages/marking/untMarkingTexts.h"
#include "pages/marking/untNotificationRead.h"
#include "pages/report/untStatusReport.h"
#include "platform/Crc.h"
#include "platform/Translation.h"
#include "shell/untCodeLists.h"
#include "ui_fmuFNKTN2.h"

using namespace MarkingTexts;

namespace {

// "Планируемый статус:": ItemStatus = index + 1.
constexpr const char* kItemStatuses[] = {
    TrNoop("1. Штучный товар, реализован"),          TrNoop("2. Мерный товар, в стадии реализации"),
    TrNoop("3. Штучный товар, возвращен"),           TrNoop("4. Часть товара, возвращена"),
    TrNoop("5. Штучный товар, в стадии реализации"), TrNoop("6. Мерный товар, реализован"),
};

// Measure units (tag 2108), as the FN receipt page lists them.

namespace Tag = Ledgra::MarkingTag;

// Statuses that carry a measure unit and quantity. For these the page enables the unit and
// quantity fields, and a check adds the extra TLV data.
bool Measured(int status) {
    return status == Ledgra::ItemStatus::MeasuredSelling ||
           status == Ledgra::ItemStatus::PartReturned;
}

QString Num(int value) {
    return QString::number(value);
}

} // namespace

TfmFNKTN2::TfmFNKTN2(QWidget* parent) : TPage(parent), ui(std::make_unique<Ui::TfmFNKTN2>()) {
    ui->setupUi(this);
    StatusReport::SetReportFont(ui->Memo);
    for (const char* text : kItemStatuses)
        ui->cbItemStatus->addItem(Tr(text));
    FillCodeList(ui->cbMeasureUnit, kMeasureUnits);
    ui->cbItemStatus->setCurrentIndex(0);
    ui->cbMeasureUnit->setCurrentIndex(0);
    // Each control that affects enablement reruns UpdateEnabled. The fractional box is hooked to
    // clicked, so only a user click on it triggers a refresh, not a call to setChecked.
    connect(ui->cbItemStatus, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabled(); });
    connect(ui->chbDivisionalQuantity, &QAbstractButton::clicked, this,
            [this] { UpdateEnabled(); });
    connect(ui->chbOSUSign, &QAbstractButton::toggled, this, [this] { UpdateEnabled(); });
    ConnectButton(ui->btnFNSendItemBarcode, [this] { btnFNSendItemBarcodeClick(); });
    ConnectButton(ui->btnFNCheckItemBarcode, [this] { btnFNCheckItemBarcodeClick(); });
    ConnectButton(ui->btnFNAcceptMakringCode, [this] { btnFNAcceptDeclineClick(true); });
    ConnectButton(ui->btnFNDeclineMarkingCode, [this] { btnFNAcceptDeclineClick(false); });
    ConnectButton(ui->btnFNGetMarkingCodeWorkStatus,
                  [this] { btnFNGetMarkingCodeWorkStatusClick(); });
    ConnectButton(ui->btnFNMarkingClearBuffer, [this] { btnFNMarkingClearBufferClick(); });
    ConnectButton(ui->btnFNGetKMServerExchangeStatus,
                  [this] { btnFNGetKMServerExchangeStatusClick(); });
    ConnectButton(ui->btnFNBeginReadNotifications, [this] { btnFNBeginReadNotificationsClick(); });
    ConnectButton(ui->btnFNReadNotificationBlock, [this] { btnFNReadNotificationBlockClick(); });
    ConnectButton(ui->btnReadNotification, [this] { btnReadNotificationClick(); });
    ConnectButton(ui->btnFNConfirmNotificationRead,
                  [this] { btnFNConfirmNotificationReadClick(); });
    // Run once so the first state applies before the page is shown; showEvent repeats it each time
    // the page returns to view.
    UpdateEnabled();
}

TfmFNKTN2::~TfmFNKTN2() = default;

void TfmFNKTN2::showEvent(QShowEvent* event) {
    TPage::showEvent(event);
    UpdateEnabled();
}

int TfmFNKTN2::ItemStatus() const {
    return ui->cbItemStatus->currentIndex() + 1;
}

// A measured status enables the unit and either the plain quantity or, with the fractional box
// checked, the numerator and denominator. For example, a measured status with the box checked
// turns on unit, numerator and denominator and turns off quantity. GTIN extraction needs the OSU
// sign and is unchecked when the sign is off, so a disabled choice never reaches the send handler.
void TfmFNKTN2::UpdateEnabled() {
    const bool measured = Measured(ItemStatus());
    const bool fractional = ui->chbDivisionalQuantity->isChecked();
    ui->cbMeasureUnit->setEnabled(measured);
    ui->edtQuantity->setEnabled(measured && !fractional);
    ui->edtNumerator->setEnabled(measured && fractional);
    ui->edtDenominator->setEnabled(measured && fractional);
    const bool osu = ui->chbOSUSign->isChecked();
    ui->chbExtractGTIN->setEnabled(osu);
    if (!osu)
        ui->chbExtractGTIN->setChecked(false);
}

void TfmFNKTN2::ClearResult() {
    ui->Memo->clear();
}

void TfmFNKTN2::AddResult(const QString& line) {
    ui->Memo->appendPlainText(line);
}

void TfmFNKTN2::AddResults(const QStringList& lines) {
    for (const QString& line : lines)
        AddResult(line);
}

// Text mode turns each "<0x1D>" mark back into the GS character. Hex text is passed with only its
// line breaks removed.
void TfmFNKTN2::PutCode() {
    const bool hex = ui->rbHEX->isChecked();
    const QString text = ui->memBarcode->toPlainText();
    MarkingCode::Put(
        Driver(),
        hex ? TMarkingCodeEdit::WithoutLineBreaks(text) : TMarkingCodeEdit::CodeText(text), hex);
}

void TfmFNKTN2::AddServerStatus(int status) {
    AddResults(KMServerCheckingStatusToStr(status));
}

// Prints the local check fields, then the online check only when the driver reports it was sent.
// With no error it prints the status bits and the server's TLV; with a reason code it prints the
// reason, under a label the caller passes so it lines up with the caller's other labels. Any other
// code prints only the code line.
void TfmFNKTN2::AddCheckResult(const QString& reasonLabel) {
    TDriver& d = Driver();
    const int local = d.CheckItemLocalResult();
    AddResult(Tr("Статус локальной проверки    : ") + Num(local));
    AddResults(CheckItemLocalResultToStr(local));
    const int error = d.CheckItemLocalError();
    AddResult(Tr("Результат локальной проверки : ") + Num(error) + QStringLiteral(", ") +
              CheckItemLocalErrorToStr(error));
    const int kind = d.MarkingType2();
    AddResult(Tr("Распознанный тип КМ          : ") + Num(kind) + QStringLiteral(", ") +
              MarkingType2ToStr(kind));
    const int code = d.KMServerErrorCode();
    if (code == Ledgra::MarkingServer::NotSent)
        return;
    AddResult(Tr("Код ответа ФН на команду онлайн-проверки: ") + Num(code) + QStringLiteral(", ") +
              KMServerErrorCodeToStr(code));
    const int status = d.KMServerCheckingStatus();
    if (code == Ledgra::MarkingServer::NoError) {
        AddResult(Tr("Результат проверки КМ        : ") + Num(status));
        AddServerStatus(status);
        AddResult(Tr("Реквизиты ответа сервера     : ") + d.TLVDataHex());
    } else if (code == Ledgra::MarkingServer::Reason) {
        AddResult(reasonLabel + Num(status) + QStringLiteral(", ") + KMServerReasonToStr(status));
    }
}

void TfmFNKTN2::btnFNSendItemBarcodeClick() {
    TDriver& d = Driver();
    ClearResult();
    const bool osu = ui->chbOSUSign->isChecked();
    d.SetMCOSUSign(osu);
    PutCode();
    // Extraction reads the code back from BarCode, where Put leaves it only in text mode.
    if (osu && ui->chbExtractGTIN->isChecked()) {
        // The product code cut out of the marking code; a code without one
        // goes unchanged.
        const std::string gtin = GetGTIN(d.BarCode().toLatin1().toStdString());
        if (!gtin.empty())
            d.SetBarCode(QString::fromStdString(gtin));
    }
    // A nonzero result stops here with the memo left empty; unlike the other commands, this result
    // is not passed through Check.
    if (d.FNSendItemBarcode() != 0)
        return;
    ui->Memo->setPlainText(Tr("Распознанный тип КТ: ") +
                           MarkingTypeToStr(d.MarkingType(), d.MarkingTypeEx()));
    if (d.CheckItemLocalResult() != -1)
        AddCheckResult(Tr("Причина ошибки               : "));
}

// Builds the records in order: measure unit, quantity, and for fractional goods the nested
// fractional-quantity record. Each record is made by setting tag number, type and value, calling
// GetTagAsTLV and appending its hex. For fractional goods the quantity record still carries 1.0.
QString TfmFNKTN2::CheckExtraData() {
    TDriver& d = Driver();
    const bool fractional = ui->chbDivisionalQuantity->isChecked();
    // The quantity is read (and refused) before any driver call.
    const double quantity = fractional ? 1.0 : StrToFloatChecked(ui->edtQuantity->text());
    QString tlv;
    auto add = [&] {
        Check(d.GetTagAsTLV());
        tlv += d.TLVDataHex();
    };
    d.SetTagNumber(Tag::MeasureUnit);
    d.SetTagType(Tag::TypeByte);
    d.SetTagValueInt(ui->cbMeasureUnit->currentData().toInt());
    add();
    d.SetTagNumber(Tag::Quantity);
    d.SetTagType(Tag::TypeFVLN);
    d.SetTagValueFVLND(quantity);
    add();
    // The nested record is opened with FNBeginSTLVTag and filled with numerator and denominator
    // through FNAddTag. The same tag is then set again with the STLV type, so that GetTagAsTLV
    // emits the whole group.
    if (fractional) {
        d.SetTagNumber(Tag::FractionalQuantity);
        d.FNBeginSTLVTag();
        d.SetTagNumber(Tag::Numerator);
        d.SetTagType(Tag::TypeVLN);
        d.SetTagValueVLN(ui->edtNumerator->text());
        d.FNAddTag();
        d.SetTagNumber(Tag::Denominator);
        d.SetTagType(Tag::TypeVLN);
        d.SetTagValueVLN(ui->edtDenominator->text());
        d.FNAddTag();
        d.SetTagNumber(Tag::FractionalQuantity);
        d.SetTagType(Tag::TypeSTLV);
        add();
    }
    return tlv;
}

void TfmFNKTN2::btnFNCheckItemBarcodeClick() {
    TDriver& d = Driver();
    ClearResult();
    const int status = ItemStatus();
    d.SetItemStatus(status);
    // Cleared first so that a check of a non-measured status never sends extra data left over from
    // an earlier check.
    d.SetTLVDataHex(QString());
    if (Measured(status)) {
        const QString tlv = CheckExtraData();
        d.SetTLVDataHex(tlv);
    }
    d.SetMCCheckWithOSU(ui->chbOSUSign->isChecked());
    PutCode();
    Check(d.FNCheckItemBarcode());
    if (d.CheckItemLocalResult() != -1)
        AddCheckResult(Tr("Причина ошибки             : "));
}

// Accept and decline share their output: the saved check status the driver reports after the
// command.
void TfmFNKTN2::btnFNAcceptDeclineClick(bool accept) {
    TDriver& d = Driver();
    ClearResult();
    Check(accept ? d.FNAcceptMakringCode() : d.FNDeclineMarkingCode());
    const int status = d.KMServerCheckingStatus();
    AddResult(Tr("Сохраненный результат проверки КМ: ") + Num(status));
    AddServerStatus(status);
}

// Prints the work-state fields of one FNGetMarkingCodeWorkStatus call. Coded values get their
// texts; flags and counts print as plain numbers.
void TfmFNKTN2::btnFNGetMarkingCodeWorkStatusClick() {
    TDriver& d = Driver();
    ClearResult();
    Check(d.FNGetMarkingCodeWorkStatus());
    const int check = d.MCCheckStatus();
    AddResult(Tr("Состояние проверки КМ               : ") + Num(check) + QStringLiteral(", ") +
              MCCheckStatusToStr(check));
    const int forming = d.MCNotificationStatus();
    AddResult(Tr("Сост. по форм. уведомления          : ") + Num(forming) + QStringLiteral(", ") +
              MCNotificationStatusToStr(forming));
    AddResult(Tr("Флаги разрешения команд работы с КМ : ") + Num(d.MCCommandFlags()));
    AddResult(Tr("Кол-во сохр. результатов проверки КМ: ") + Num(d.MCCheckResultSavedCount()));
    AddResult(Tr("Кол-во КМ, вкл. в уведомление о реализации: ") + Num(d.MCRealizationCount()));
    const int size = d.MCStorageSize();
    AddResult(Tr("Заполнение области хранения уведомлений   : ") + Num(size) +
              QStringLiteral(", ") + MCStorageSizeToStr(size));
    AddResult(Tr("Количество уведомлений в очереди: ") + Num(d.MessageCount()));
}

void TfmFNKTN2::btnFNMarkingClearBufferClick() {
    ClearResult();
    Check(Driver().FNMarkingClearBuffer());
}

void TfmFNKTN2::btnFNGetKMServerExchangeStatusClick() {
    TDriver& d = Driver();
    ClearResult();
    Check(d.FNGetKMServerExchangeStatus());
    AddResults(KMServerExchangeStatusLines(d.MessageState(), d.MessageCount(), d.MessageNumber(),
                                           d.Date(), d.Time(), d.FreeMemorySize()));
}

// The first reading step: reports how many notifications are waiting, and the number and size of
// the first one.
void TfmFNKTN2::btnFNBeginReadNotificationsClick() {
    TDriver& d = Driver();
    ClearResult();
    Check(d.FNBeginReadNotifications());
    AddResult(Tr("Количество уведомлений    : ") + Num(d.NotificationCount()));
    AddResult(Tr("Номер первого уведомления : ") + Num(d.NotificationNumber()));
    AddResult(Tr("Размер первого уведомления: ") + Num(d.NotificationSize()));
}

void TfmFNKTN2::btnFNReadNotificationBlockClick() {
    TDriver& d = Driver();
    ClearResult();
    Check(d.FNReadNotificationBlock());
    AddResult(Tr("Номер текущего уведомления   : ") + Num(d.NotificationNumber()));
    AddResult(Tr("Смещение текущего уведомления: ") + Num(d.DataOffset()));
    AddResult(Tr("Размер текущего уведомления  : ") + Num(d.NotificationSize()));
    AddResult(Tr("Блок данных                  : "));
    // DataBlock arrives as a string; StringToBytes turns it into bytes for the hex dump.
    AddResult(HexBytes(StringToBytes(d.DataBlock())));
}

// Reading the whole notification is left to ReadWholeNotification; only its number, checksum and
// bytes are kept.
TfmFNKTN2::TNotification TfmFNKTN2::ReadNotification() {
    const TReadNotification r = ReadWholeNotification(Driver());
    return {r.number, r.checksum, r.data};
}

void TfmFNKTN2::btnReadNotificationClick() {
    ClearResult();
    const TNotification n = ReadNotification();
    AddResult(Tr("Уведомление: ") + Num(n.number));
    AddResult(Tr("CRC: ") + Num(n.checksum));
    AddResult(Tr("Данные:"));
    AddResult(HexBytes(n.data));
    // Filling the confirm fields lets the next step confirm exactly the notification just read.
    ui->edtNotificationNumber->setText(Num(n.number));
    ui->edtCheckSum->setText(Num(n.checksum));
}

void TfmFNKTN2::btnFNConfirmNotificationReadClick() {
    TDriver& d = Driver();
    ClearResult();
    // Both numbers are parsed before any driver property is set, the same order CheckExtraData
    // keeps for its quantity.
    const int number = StrToIntChecked(ui->edtNotificationNumber->text());
    const int checksum = StrToIntChecked(ui->edtCheckSum->text());
    d.SetNotificationNumber(number);
    d.SetCheckSum(checksum);
    Check(d.FNConfirmNotificationRead());
}
