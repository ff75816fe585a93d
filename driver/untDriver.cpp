/*
 * Each TDriver helper loads the component's input properties (table, row, field, tag, font or
 * bytes) and then calls one component method. Its result code goes to Check, so a failure aborts
 * the calling handler. PrintText combines font metrics with a retry loop while the device is busy.
 * The free functions keep one process-wide shared driver behind a mutex and create it lazily
 * through the component factory.
 */
#include "driver/untDriver.h"

#include "driver/untUtil.h"

#include "driver/ComponentFactory.h"
#include "driver/ResultCodes.h"
#include "driver/untTexts.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"

#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <iterator>

namespace {
// Function-local statics are built on their first call, so the lock and the instance exist before
// any caller uses them, whatever the order of static initialisation.
QMutex& InstanceLock() {
    static QMutex lock;
    return lock;
}
std::shared_ptr<TDriver>& Instance() {
    static std::shared_ptr<TDriver> instance;
    return instance;
}

constexpr int kPrintAttempts = 5;
constexpr int kPrintRetryDelayMs = 50;
// Characters per line when the font reports none.
constexpr int kDefaultLineWidth = 40;

// Model identifiers of the second model type.
constexpr int kModelType2Ids[] = {16, 19, 20, 21, 27, 28, 29, 30, 32, 33,
                                  34, 35, 36, 38, 39, 40, 41, 42, 45, 46};

// Lines as the operator's text has them: a break at the end of the text
// opens no further line, and an empty text has none.
QStringList SplitLines(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(breaks);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
} // namespace

// EAbort carries no message; any non-zero code, positive or negative, aborts.
void TDriver::Check(int resultCode) {
    if (resultCode != 0)
        throw EAbort();
}

// Only the FN and OFD numbers are replaced by the model's own number, read from a model parameter;
// any other number comes back unchanged.
int TDriver::CorrectTableNumber(int number) {
    if (number != Ledgra::DeviceTable::Fn && number != Ledgra::DeviceTable::Ofd)
        return number;
    return ReadIntParam(Ledgra::ModelTableParam(number));
}

// The properties must be set before ReadTable, because the call works on them; the field value is
// read only after a zero result.
int TDriver::ReadTableInt(int table, int row, int field) {
    SetRowNumber(row);
    SetTableNumber(CorrectTableNumber(table));
    SetFieldNumber(field);
    Check(ReadTable());
    return ValueOfFieldInteger();
}

QString TDriver::ReadTableStr(int table, int row, int field) {
    SetRowNumber(row);
    SetTableNumber(CorrectTableNumber(table));
    SetFieldNumber(field);
    Check(ReadTable());
    return ValueOfFieldString();
}

// Unlike ReadTableInt, this does not correct the table number, and it turns any non-zero code into
// the default.
int TDriver::ReadTableDef(int table, int row, int field, int defaultValue) {
    SetRowNumber(row);
    SetTableNumber(table);
    SetFieldNumber(field);
    if (ReadTable() != 0)
        return defaultValue;
    return ValueOfFieldInteger();
}

void TDriver::WriteTableInt(int table, int row, int field, int value) {
    SetTableNumber(table);
    SetRowNumber(row);
    SetFieldNumber(field);
    SetValueOfFieldInteger(value);
    Check(WriteTable());
}

int TDriver::ReadIntParam(int paramId) {
    SetModelParamNumber(paramId);
    Check(ReadModelParamValue());
    return StrToIntChecked(ModelParamValue().toString());
}

bool TDriver::ReadBoolParam(int paramId) {
    SetModelParamNumber(paramId);
    Check(ReadModelParamValue());
    const QVariant v = ModelParamValue();
    // A value of any type other than bool, such as a number 1 or a text, reads as false.
    return v.typeId() == QMetaType::Bool && v.toBool();
}

bool TDriver::IsModelType2(int modelId) {
    return std::find(std::begin(kModelType2Ids), std::end(kModelType2Ids), modelId) !=
           std::end(kModelType2Ids);
}

void TDriver::AddTagByte(int tag, int value) {
    SetTagNumber(tag);
    SetTagType(Ledgra::TagType::Byte);
    SetTagValueInt(value);
    Check(FNAddTag());
}

void TDriver::AddTagStr(int tag, const QString& text) {
    SetTagNumber(tag);
    SetTagType(Ledgra::TagType::String);
    SetTagValueStr(text);
    Check(FNAddTag());
}

void TDriver::AddTagUnixTime(int tag, const QDateTime& dateTime) {
    SetTagNumber(tag);
    SetTagType(Ledgra::TagType::UnixTime);
    SetTagValueDateTime(dateTime);
    Check(FNAddTag());
}

void TDriver::AddTagVLN(int tag, const QString& text) {
    SetTagNumber(tag);
    SetTagType(Ledgra::TagType::VLN);
    SetTagValueVLN(text);
    Check(FNAddTag());
}

void TDriver::SendTagStr(int tag, const QString& text) {
    SetTagNumber(tag);
    SetTagType(Ledgra::TagType::String);
    SetTagValueStr(text);
    Check(FNSendTag());
}

void TDriver::SendTagStrOperation(int tag, const QString& text) {
    SetTagNumber(tag);
    SetTagType(Ledgra::TagType::String);
    SetTagValueStr(text);
    Check(FNSendTagOperation());
}

void TDriver::SendTagUnixTime(int tag, const QDateTime& dateTime) {
    SetTagNumber(tag);
    SetTagType(Ledgra::TagType::UnixTime);
    SetTagValueDateTime(dateTime);
    Check(FNSendTag());
}

void TDriver::SendTagUnixTimeOperation(int tag, const QDateTime& dateTime) {
    SetTagNumber(tag);
    SetTagType(Ledgra::TagType::UnixTime);
    SetTagValueDateTime(dateTime);
    Check(FNSendTagOperation());
}

void TDriver::BeginSTLVTag(int tag) {
    SetTagNumber(tag);
    Check(FNBeginSTLVTag());
}

void TDriver::SendSTLVTag(int tag) {
    SetTagNumber(tag);
    Check(FNSendSTLVTag());
}

void TDriver::SendSTLVTagOperation(int tag) {
    SetTagNumber(tag);
    Check(FNSendSTLVTagOperation());
}

int TDriver::SendCommand(const TBytes& bytes) {
    SetBinaryConversion(1);
    // BinaryConversion is set to 1 on every call, and then the bytes go to the component as hex
    // text.
    SetTransferBytes(BytesToHex(bytes));
    return ExchangeBytes();
}

int TDriver::SendCommand(const TBytes& bytes, TBytes& answer) {
    const int code = SendCommand(bytes);
    // The answer is decoded whatever the code; the caller judges whether it means anything.
    answer = HexToBytes(TransferBytes());
    return code;
}

QString TDriver::AmountToStr(Currency amount) {
    // With no point position the raw value is divided by 10000, so raw 123456789 gives "12345" and
    // raw -19999 gives "-1".
    if (!PointPosition())
        return QString::number(amount.raw / 10000); // truncates toward zero
    return AmountWithCents(amount);
}

int TDriver::GetPrintStringWidth(int font) {
    const int saved = Password();
    // The password comes back also when the metrics call aborts.
    const auto restore = qScopeGuard([this, saved] { SetPassword(saved); });
    SetPassword(SysAdminPassword());
    SetFontType(font);
    Check(GetFontMetrics());
    const int charWidth = CharWidth();
    // A character wider than the line (or a negative metric) would leave no
    // room at all, and printing would never advance.
    const int width = charWidth > 0 ? PrintWidth() / charWidth : 0;
    return width < 1 ? kDefaultLineWidth : width;
}

void TDriver::PrintText(const QString& text, int font) {
    // Font 0 skips the metrics and the retries: the component wraps the whole text in one call.
    if (font == 0) {
        SetStringForPrinting(text);
        Check(PrintStringWithWrap());
        return;
    }
    const int width = GetPrintStringWidth(font);
    // A piece is tried again only while the code is a busy code. The attempts are 50 ms apart with
    // no wait after the last one, and the font is set again before each attempt. The last code,
    // busy or not, goes to Check.
    const auto printPiece = [this, font](const QString& piece) {
        SetStringForPrinting(piece);
        int code = 0;
        for (int attempt = 1; attempt <= kPrintAttempts; ++attempt) {
            SetFontType(font);
            code = PrintStringWithFont();
            if (!Ledgra::IsPrintingBusy(code))
                break;
            if (attempt < kPrintAttempts)
                QThread::msleep(kPrintRetryDelayMs);
        }
        Check(code);
    };
    for (const QString& line : SplitLines(text)) {
        // An empty line still prints one empty piece, so blank lines keep their place. A
        // 100-character line at width 48 prints as pieces of 48, 48 and 4.
        if (line.isEmpty()) {
            printPiece(QString());
            continue;
        }
        for (qsizetype at = 0; at < line.size(); at += width)
            printPiece(line.mid(at, width));
    }
}

// Creation and setUp both run under the lock, so concurrent first callers share one object. The
// instance is stored only after setUp returns, so a throwing setUp leaves it empty for the next
// call.
std::shared_ptr<TDriver> DriverRef(const TDriverOptions& options) {
    QMutexLocker l(&InstanceLock());
    auto& d = Instance();
    if (!d) {
        std::shared_ptr<TDriver> made;
        try {
            made = std::make_shared<TDriver>(Platform::CreateComponent());
        } catch (const EError& e) {
            throw EError(options.creationErrorPrefix + e.Message());
        }
        if (options.setUp)
            options.setUp(*made);
        d = std::move(made);
    }
    return d;
}

std::shared_ptr<TDriver> DriverRef() {
    return DriverRef({Tr("Ошибка создания объекта драйвера: "), {}});
}

// The reference stays valid only while the stored instance or a DriverRef holder keeps the object.
TDriver& Driver() {
    return *DriverRef();
}

bool DriverExists() {
    QMutexLocker l(&InstanceLock());
    return Instance() != nullptr;
}

// Only the stored reference is dropped: an object held through DriverRef lives until its last
// holder releases it, and the next Driver call creates a new one.
void FreeDriver() {
    QMutexLocker l(&InstanceLock());
    Instance().reset();
}
