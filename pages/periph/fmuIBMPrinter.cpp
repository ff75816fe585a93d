/*
 * Builds a text report of the register's IBM-style status in the memo. Each button first asks the
 * driver for the status and stops if that call returns nonzero. It then assembles lines with the
 * IBMStatusLines helpers: labelled values, the eight status bytes in decimal and hex, the flags,
 * and each byte's bits named from kBitTexts. Show appends the whole list while painting is
 * suspended.
 */
#include "pages/periph/fmuIBMPrinter.h"

#include "driver/untDriver.h"
#include "pages/report/untStatusReport.h"
#include "platform/Translation.h"
#include "ui_fmuIBMPrinter.h"

namespace {

// Values are padded on the right to 10 characters so the labels line up. A longer value is not cut
// and pushes its label to the right.
constexpr int kValueWidth = 10;
constexpr int kSeparatorWidth = 37;
// The rows for bytes 4 and 6 are empty. Byte 4 therefore gets no bit lines, and byte 6 is handled
// separately as a line count.
constexpr int kBits = 8;

// The bits' texts, bit 0 first; a byte without bit lines has none. The
// printer's own documentation names them in English, and so does the page.
const char* const kBitTexts[8][kBits] = {
    {"Command complete", "Cash receipt right home position", "Left home position",
     "Document right home position", "Reserved. Always 0", "Ribbon cover open",
     "Cash receipt print error", "Command reject"},
    {"Document ready", "Document present under the front sensor",
     "Document present under the top sensor", "Reserved. Always equals 1", "Print buffer held",
     "Open throat position", "Buffer empty", "Buffer Full"},
    {"Memory sector is full", "Home error", "Document error",
     "Flash EPROM load error or MCT load error", "Reserved. Always equals 0",
     "User flash storage sector is full", "Firmware error", "Command complete"},
    {},
    {"Printer ID Request Address command", "EC Level", "MICR Read", "MCT Read", "User flash read",
     "Reserved. Defaults to 1", "Reserved", "Reserved"},
    {},
    {"Station selection low order bit", "Reserved", "Reserved", "Cash drawer status",
     "Print key pressed", "Reserved. Defaults to 1", "Station Selection high order bit",
     "Document feed error"},
    {"Fiscal offline mode", "Fiscal offline mode", "Fiscal offline mode", "Reserved", "Reserved",
     "Reserved", "Reserved", "Reserved"},
};
// Byte 6 holds a number, not bits.
constexpr int kLineCountByte = 6;

// The flags of the long status, bit 0 first.
const char* const kLongFlags[] = {TrNoop("Сериализована"), TrNoop("Фискализирована"),
                                  TrNoop("Активизирована"), TrNoop("Смена открыта"),
                                  TrNoop("24 часа кончились")};

// An x for a set bit or flag and a blank otherwise, so every bracket keeps the same width.
QString Mark(bool set) {
    return set ? QStringLiteral("x") : QStringLiteral(" ");
}

// Pads to two digits with a leading zero: 5 gives "05". A value of 100 or more keeps all its
// digits.
QString Two(int v) {
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

namespace IBMStatusLines {

QString Value(const QString& value, const QString& label) {
    return value.leftJustified(kValueWidth, QLatin1Char(' ')) + QLatin1Char(' ') + label;
}

// Shows the value in decimal and in upper-case hex without padding. Byte 2 with 171 gives "...2:
// 171 = 0xABh", and a value of 5 gives "0x5h".
QString Byte(int number, int value) {
    return QStringLiteral("%1 %2: %3 = 0x%4h")
        .arg(Tr("Байт состояния"))
        .arg(number)
        .arg(value)
        .arg(QString::number(value, 16).toUpper());
}

// For example, byte 3 with bit 6 set gives "3.6 [x] Firmware error".
QString BitLine(int byte, int bit, bool set, const QString& text) {
    return QStringLiteral("%1.%2 [%3] %4").arg(byte).arg(bit).arg(Mark(set), text);
}

QString Flag(bool set, const QString& text) {
    return QStringLiteral("[%1] %2").arg(Mark(set), text);
}

QString Separator() {
    return QString(kSeparatorWidth, QLatin1Char('-'));
}

QStringList BytesBlock(const std::array<int, 8>& bytes) {
    QStringList out{Separator()};
    for (int i = 0; i < 8; ++i)
        out << Byte(i + 1, bytes[size_t(i)]);
    out << Separator();
    return out;
}

// Array indexes run 0..7 while the printed numbers run 1..8, so kBitTexts[i] belongs to byte i+1.
// A null text skips that bit, and byte 6 gets one note line instead of bits.
QStringList BitsBlock(const std::array<int, 8>& bytes) {
    QStringList out;
    for (int i = 0; i < 8; ++i) {
        const int number = i + 1;
        const int value = bytes[size_t(i)];
        out << Separator() << Byte(number, value);
        if (number == kLineCountByte) {
            out << QStringLiteral("    Contains the current line count");
            continue;
        }
        for (int bit = 0; bit < kBits; ++bit)
            if (kBitTexts[i][bit])
                out << BitLine(number, bit, value & (1 << bit),
                               QString::fromLatin1(kBitTexts[i][bit]));
    }
    out << Separator();
    return out;
}

} // namespace IBMStatusLines

using namespace IBMStatusLines;

TfmIBMPrinter::TfmIBMPrinter(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmIBMPrinter>()) {
    ui->setupUi(this);
    // The value lines are padded into a column.
    StatusReport::SetReportFont(ui->Memo);
    ConnectButton(ui->btnLongStatus, [this] { btnLongStatusClick(); });
    ConnectButton(ui->btnShortStatus, [this] { btnShortStatusClick(); });
    // Not in the page protocol: it calls no driver.
    connect(ui->btnClear, &QPushButton::clicked, ui->Memo, &QPlainTextEdit::clear);
}

TfmIBMPrinter::~TfmIBMPrinter() = default;

// Used only after GetIBMStatus or GetShortIBMStatus has returned 0, so the bytes belong to that
// answer.
std::array<int, 8> TfmIBMPrinter::StatusBytes() {
    TDriver& d = Driver();
    return {d.IBMStatusByte1(), d.IBMStatusByte2(), d.IBMStatusByte3(), d.IBMStatusByte4(),
            d.IBMStatusByte5(), d.IBMStatusByte6(), d.IBMStatusByte7(), d.IBMStatusByte8()};
}

// One update of the memo for the whole report.
void TfmIBMPrinter::Show(const QStringList& lines) {
    // With painting off, the many appends cost one repaint. It must be switched back on, or the
    // memo stays frozen.
    ui->Memo->setUpdatesEnabled(false);
    for (const QString& line : lines)
        ui->Memo->appendPlainText(line);
    ui->Memo->setUpdatesEnabled(true);
}

void TfmIBMPrinter::btnLongStatusClick() {
    // Cleared first, so a refused status request leaves an empty memo instead of the previous
    // report.
    ui->Memo->clear();
    TDriver& d = Driver();
    if (d.GetIBMStatus() != 0)
        return;
    // The session date is built from separate day, month and year fields: 3, 7 and 24 give
    // "03.07.24". The cash amount goes through the driver's own amount formatting.
    QStringList lines{
        Value(QString::number(d.OperatorNumber()), Tr("Номер оператора")),
        Value(StatusReport::DateText(d.Date()), Tr("Текущая дата")),
        Value(StatusReport::TimeText(d.Time()), Tr("Текущее время")),
        Value(QString::number(d.SessionNumber()), Tr("Последняя закрытая смена")),
        Value(QString::number(d.IBMDocumentNumber()), Tr("Номер документа")),
        Value(QString::number(d.IBMLastSaleReceiptNumber()), Tr("Количество чеков продаж")),
        Value(QString::number(d.IBMLastBuyReceiptNumber()), Tr("Количество чеков покупок")),
        Value(QString::number(d.IBMLastReturnSaleReceiptNumber()),
              Tr("Количество чеков возврата продаж")),
        Value(QString::number(d.IBMLastReturnBuyReceiptNumber()),
              Tr("Количество чеков возврата покупок")),
        Value(QStringLiteral("%1.%2.%3")
                  .arg(Two(d.IBMSessionDay()), Two(d.IBMSessionMonth()), Two(d.IBMSessionYear())),
              Tr("Дата начала открытой смены")),
        Value(QStringLiteral("%1:%2:%3")
                  .arg(Two(d.IBMSessionHour()), Two(d.IBMSessionMin()), Two(d.IBMSessionSec())),
              Tr("Время начала открытой смены")),
        Value(d.AmountToStr(d.Summ1()), Tr("Наличные в кассе")),
    };
    const auto bytes = StatusBytes();
    lines << BytesBlock(bytes);
    // Only bits 0 to 4 have texts; any higher bit shows only in the number.
    const int flags = d.IBMFlags();
    lines << QStringLiteral("%1: %2").arg(Tr("Флаги")).arg(flags);
    for (int bit = 0; bit < int(std::size(kLongFlags)); ++bit)
        lines << Flag(flags & (1 << bit), Tr(kLongFlags[bit]));
    lines << BitsBlock(bytes);
    Show(lines);
}

void TfmIBMPrinter::btnShortStatusClick() {
    ui->Memo->clear();
    TDriver& d = Driver();
    if (d.GetShortIBMStatus() != 0)
        return;
    // The short form has only the operator number before the bytes, and only flag bit 0 is named.
    QStringList lines{QStringLiteral("%1: %2").arg(Tr("Номер оператора")).arg(d.OperatorNumber())};
    const auto bytes = StatusBytes();
    lines << BytesBlock(bytes);
    const int flags = d.IBMFlags();
    lines << QStringLiteral("%1: %2").arg(Tr("Флаги")).arg(flags);
    lines << Flag(flags & 1, Tr("Буфер печати пуст"));
    lines << BitsBlock(bytes);
    Show(lines);
}
