/*
 * Supplies the pieces the status reports share. TReportLines wraps a TReport with one page's
 * column widths, so labels, yes/no flags and separators line up. The StatusReport functions turn
 * values into locale-aware text and hold the flag tables, which are read through TLedgra member
 * pointers. They also build register-list lines and throw EReportAbort, so a long report ends with
 * a line saying why it stopped; AbortText reads that line back for any EAbort.
 */
#include "pages/report/untStatusReport.h"

#include "driver/untTexts.h"
#include "platform/Translation.h"

#include <QFont>
#include <QLocale>
#include <QWidget>

void TReportLines::AddLine(const QString& label, const QString& value) {
    FReport.AddLineWidth(label, value, FLineWidth);
}

void TReportLines::AddBool(const QString& label, bool flag) {
    FReport.AddLineWidth(label, BoolToYesNo(flag), FBoolWidth);
}

void TReportLines::AddSeparator() {
    FReport.AddMemoLine(QString(FSeparatorWidth, QLatin1Char('-')));
}

void TReportLines::AddHeader(const QString& title) {
    // The title goes through AddText, so unlike separators and value lines it gets no leading
    // blank.
    AddText(QString());
    AddSeparator();
    AddText(title);
    AddSeparator();
}

namespace StatusReport {

namespace {

// The rows print in table order. The two EKLZ rows marked noFN appear only when capFN returns
// false.
const FlagLine kDeviceFlags[] = {
    {"Увеличенная точность количества", &TLedgra::QuantityPointPosition},
    {"Бумага на выходе из накопителя", &TLedgra::PresenterOut},
    {"Бумага на входе в накопитель", &TLedgra::PresenterIn},
    {"ЭКЛЗ почти заполнена", &TLedgra::IsEKLZOverflow, true},
    {"Денежный ящик открыт", &TLedgra::IsDrawerOpen},
    {"Крышка корпуса поднята", &TLedgra::LidPositionSensor},
    {"Рычаг термоголовки чека опущен", &TLedgra::ReceiptRibbonLever},
    {"Рычаг термоголовки журнала опущен", &TLedgra::JournalRibbonLever},
    {"Оптический датчик чека", &TLedgra::ReceiptRibbonOpticalSensor},
    {"Оптический датчик журнала", &TLedgra::JournalRibbonOpticalSensor},
    {"ЭКЛЗ есть", &TLedgra::EKLZIsPresent, true},
    {"2 знака после запятой в цене", &TLedgra::PointPosition},
    {"Нижний датчик ПД", &TLedgra::SlipDocumentIsPresent},
    {"Верхний датчик ПД", &TLedgra::SlipDocumentIsMoving},
    {"Рулон чековой ленты", &TLedgra::ReceiptRibbonIsPresent},
    {"Рулон контрольной ленты", &TLedgra::JournalRibbonIsPresent},
};

// IsBatteryLow is negated, so this line reads yes when the battery is not low.
const FlagLine kFMFlags[] = {
    {"24 часа в ФП кончились", &TLedgra::IsFM24HoursOver},
    {"Смена в ФП открыта", &TLedgra::IsFMSessionOpen},
    {"Последняя запись в ФП повреждена", &TLedgra::IsLastFMRecordCorrupted},
    {"Батарея ФП заряжена более 80 %", &TLedgra::IsBatteryLow, false, true},
    {"Переполнение ФП", &TLedgra::FMOverflow},
    {"ФП2 есть", &TLedgra::FM2IsPresent},
    {"ФП1 есть", &TLedgra::FM1IsPresent},
};

// Only the password-block line sets the fifth field, notInFullStatus.
const FlagLine kCashCoreFlags[] = {
    {"Режим АСПД", &TLedgra::IsASPDMode},
    {"Блокировка ККТ по неверному паролю НИ", &TLedgra::IsBlockedByWrongTaxPassword, false, false,
     true},
    {"Повреждены 3 или более записей", &TLedgra::IsCorruptedFMRecords, true},
    {"Повреждена запись фискализации", &TLedgra::IsCorruptedFiscalizationInfo, true},
};

// The day of a time without a date.
const QDate kZeroDate(1899, 12, 30);

} // namespace

QString Num(qint64 value) {
    return QString::number(value);
}

QString Hex(qint64 value, int digits) {
    // Pads with zeros to the given width, but a wider value keeps all its digits: Hex(0x12345, 4)
    // gives "12345".
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

QString HexDec(qint64 value, int digits) {
    // HexDec(255, 4) gives "00FFh, 255".
    return Hex(value, digits) + QStringLiteral("h, ") + Num(value);
}

QString DateText(const QDateTime& value) {
    return QLocale().toString(value.date(), QLocale::ShortFormat);
}

// The locale's long time format keeps the seconds of the register's clock;
// its time-zone field is dropped: the register's time carries no zone.
QString TimeText(const QDateTime& value) {
    const QString format = QLocale().timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    // A quote toggles the quoted state and is itself copied, so a 't' inside quoted literal text
    // survives and only unquoted ones are dropped.
    for (QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t'))
            result += c;
    }
    // trimmed removes the blank the zone left behind: "HH:mm:ss t" becomes "HH:mm:ss".
    return QLocale().toString(value.time(), result.trimmed());
}

QString DateTimeText(const QDateTime& value) {
    const QTime time = value.time();
    // An invalid time counts as midnight, so such a value shows only its date.
    const bool midnight = !time.isValid() || time == QTime(0, 0);
    // On the zero date with a midnight time, this branch is skipped and the date itself is shown.
    if (value.date() == kZeroDate && !midnight)
        return TimeText(value);
    if (midnight)
        return DateText(value);
    return DateText(value) + QLatin1Char(' ') + TimeText(value);
}

QString FloatText(double value) {
    return QLocale().toString(value, 'g', QLocale::FloatingPointShortest);
}

QString ModeLine(const char* format, TLedgra& d) {
    // Each arg fills the lowest remaining marker, so format must contain %1 for the mode and %2
    // for its description.
    return QString::fromUtf8(format).arg(d.ECRMode()).arg(d.ECRModeDescription());
}

QString AdvancedMode(TLedgra& d) {
    return QStringLiteral("%1, %2").arg(d.ECRAdvancedMode()).arg(d.ECRAdvancedModeDescription());
}

QString InterfaceName(int port) {
    // Fixed texts: the names of the register's interfaces.
    switch (port) {
    case 0:
        return QStringLiteral("RS-232");
    case 1:
        return QStringLiteral("USB vCOM");
    case 2:
        return QStringLiteral("TCP сокет (RNDIS, Ethernet, WI-FI, ppp)");
    case 3:
        return QStringLiteral("I2C (Основная плата)");
    default:
        return QStringLiteral("неизвестный тип");
    }
}

std::span<const FlagLine> DeviceFlags() {
    return kDeviceFlags;
}

std::span<const FlagLine> FMFlags() {
    return kFMFlags;
}

std::span<const FlagLine> CashCoreFlags() {
    return kCashCoreFlags;
}

bool FlagValue(const FlagLine& line, const TLedgra& d) {
    // Comparing with negate flips the flag when negate is true: a false flag with negate shows
    // yes.
    return (d.*line.flag)() != line.negate;
}

void AddDeviceFlags(TReportLines& report, TLedgra& d, const QString& label,
                    const std::function<bool()>& capFN) {
    report.AddSeparator();
    report.AddLine(label, HexDec(d.ECRFlags(), 4));
    report.AddSeparator();
    // capFN is called once per marked row, which is twice for this table.
    for (const FlagLine& f : kDeviceFlags)
        if (!f.noFN || !capFN())
            report.AddBool(Tr(f.label), FlagValue(f, d));
}

void SetReportFont(QWidget* memo, int pixelSize) {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(pixelSize);
    memo->setFont(font);
}

Currency WholeAmount(qint64 count) {
    // Count 3 becomes raw 30000, the whole amount 3 with four decimal places.
    return Currency::FromRaw(count * 10000);
}

void AddListCaption(TReport& report, const QString& caption) {
    report.AddText(QString());
    report.AddText(caption);
    // A blank and 54 dashes make a 55-character rule under the caption.
    report.AddText(QLatin1Char(' ') + QString(54, QLatin1Char('-')));
}

QString RegisterLine(int number, const QString& name, int nameWidth, const QString& value) {
    // RegisterLine(5, "Sales", 10, "1.00") gives "   5.Sales      : 1.00". A name longer than
    // nameWidth is not cut.
    return QLatin1Char(' ') + QString::number(number).rightJustified(3) + QLatin1Char('.') +
           name.leftJustified(nameWidth) + QStringLiteral(" : ") + value;
}

void RaiseInterrupted() {
    throw EReportAbort(Tr("<Прервано пользователем>"));
}

void RaiseDeviceError(TLedgra& d) {
    const QString text = Tr("<Прервано в результате ошибки: %d %s>");
    // The translated format goes straight to asprintf, so a translation must keep %d before %s.
    throw EReportAbort(QString::asprintf(text.toUtf8().constData(), d.ResultCode(),
                                         d.ResultCodeDescription().toUtf8().constData()));
}

QString AbortText(const EAbort& e) {
    // For any other EAbort the cast yields null, and the standard line is returned.
    if (const auto* r = dynamic_cast<const EReportAbort*>(&e))
        return r->Message();
    // The message of a silent abort: a failed call whose code the result
    // panel shows.
    return Tr("Операция прервана");
}

} // namespace StatusReport
