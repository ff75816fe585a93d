/*
 * Converts registration records to and from the key-and-value text files of X5 mode, and moves
 * those files between disk and lists of lines. Each file is described once as a static TFile:
 * header lines plus TField entries, each holding a key and getter, setter and presence lambdas
 * bound to one member of the record. Lines walks the fields to write, and Parse walks them to fill
 * a record by looking each key up. Bytes are always encoded to code page 1251, using tables built
 * on first use through iconv. They are decoded from 1251, or from UTF-8 or UTF-16 when a
 * byte-order mark leads, and every line is checked for foreign characters. The last part maps the
 * X5 steps' list indexes to model names, format codes and reason codes.
 */
#include "wizard/registration/untX5Files.h"

#include "platform/LedgraErrors.h"
#include "wizard/registration/untRegChecks.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>

#include <array>
#include <climits>
#include <functional>
#include <iconv.h>
#include <optional>
#include <vector>

namespace {

// Turns a UTF-8 literal into a QString; the keys and messages below are all such literals.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

// ---- code page 1251 ----

constexpr char16_t kNoChar = 0xFFFF; // a byte 1251 leaves undefined

// toUnicode is indexed by byte value. fromUnicode holds only bytes that map to a character, so a
// failed lookup means the character has no 1251 byte.
struct TCp1251 {
    std::array<char16_t, 256> toUnicode{};
    QHash<char16_t, char> fromUnicode;
};

// Both directions of code page 1251, built once through iconv.
const TCp1251& Cp1251() {
    // A function-local static is initialised once, on the first call, even when callers race.
    static const TCp1251 table = [] {
        TCp1251 t;
        // If iconv lacks this conversion, cd is -1 and only the ASCII half gets filled. Bytes
        // 0x80..0xFF then stay kNoChar, so any non-ASCII text is refused both ways.
        iconv_t cd = iconv_open("UTF-16LE", "CP1251");
        for (int i = 0; i < 256; ++i) {
            // Bytes below 0x80 are taken as ASCII without asking iconv, e.g. byte 0x41 maps to
            // U+0041.
            t.toUnicode[i] = i < 0x80 ? char16_t(i) : kNoChar;
            if (i < 0x80 || cd == iconv_t(-1))
                continue;
            char in = char(i);
            unsigned char out[4] = {};
            char* pin = &in;
            char* pout = reinterpret_cast<char*>(out);
            size_t inLeft = 1, outLeft = sizeof out;
            // Each byte is converted on its own; the reset drops any state the previous call left
            // behind.
            iconv(cd, nullptr, nullptr, nullptr, nullptr); // reset the state
            // A byte is kept only when the call succeeds and writes exactly one UTF-16 unit (4 - 2
            // = 2 bytes written); anything else leaves it undefined.
            if (iconv(cd, &pin, &inLeft, &pout, &outLeft) != size_t(-1) && outLeft == 2)
                t.toUnicode[i] = char16_t(out[0] | out[1] << 8);
        }
        if (cd != iconv_t(-1))
            iconv_close(cd);
        // The reverse table is built from the forward one, so the two agree. Undefined bytes get
        // no entry.
        for (int i = 0; i < 256; ++i)
            if (t.toUnicode[i] != kNoChar)
                t.fromUnicode.insert(t.toUnicode[i], char(i));
        return t;
    }();
    return table;
}

// A character no line of these files holds: a control character, a byte 1251
// leaves undefined or what a decoder put for a broken sequence.
bool IsForeign(QChar c) {
    // Tab is the only control character let through; a stray CR (0x0D) left inside a line counts
    // as foreign.
    return (c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7F ||
           c.unicode() == kNoChar || c.unicode() == 0xFFFD;
}

[[noreturn]] void Refuse(const QString& why, qsizetype line) {
    throw EError(why + U(", строка ") + QString::number(line + 1));
}

// ---- one file = a header and key lines ----

template <class R> struct TField {
    // Written as it stands before ": ", and matched without regard to letter case when read.
    const char* key;
    std::function<QString(const R&)> get;
    // Null for a line that is written and not read back.
    std::function<void(R&, const QString& key, const QString& value)> set;
    // Null for a line that is always written and required when read.
    std::function<bool(const R&)> present;
};

// Thrown by setters for a value they cannot take. The value is quoted back untrimmed, as found in
// the file.
[[noreturn]] void BadValue(const QString& key, const QString& value) {
    throw EError(U("Некорректное значение атрибута файла") + QLatin1Char('"') + key + U("\": ") +
                 value);
}

// Trims first, so " 42 " gives 42. Only decimal is accepted, so "0x10" or "1.5" is refused, as is
// a value outside [lo, hi], e.g. a port of 70000 against hi 65535.
int ToInt(const QString& key, const QString& value, int lo = INT_MIN, int hi = INT_MAX) {
    bool ok = false;
    const int n = value.trimmed().toInt(&ok, 10);
    if (!ok || n < lo || n > hi)
        BadValue(key, value);
    return n;
}

// "1" is set and "0" or nothing is clear; anything else is refused rather
// than taken for a cleared flag.
bool ToBool(const QString& key, const QString& value) {
    // Trimmed, so " 1 " also counts as set.
    const QString t = value.trimmed();
    if (t == QLatin1String("1"))
        return true;
    if (t.isEmpty() || t == QLatin1String("0"))
        return false;
    // BadValue never returns, so no return value is needed after it.
    BadValue(key, value);
}

QString FromBool(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// The same pattern serves writing and reading: two-digit day and month, four-digit year and
// 24-hour time, separated as shown.
const QString kStampFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");

// Each builder captures a pointer to a member, so one pair of lambdas serves any record with such
// a field. Text copies the value untouched in both directions.
template <class R> TField<R> Text(const char* key, QString R::*f) {
    return {key, [f](const R& r) { return r.*f; },
            [f](R& r, const QString&, const QString& v) { r.*f = v; }, nullptr};
}

// lo and hi are captured so the setter can check the range; the getter writes plain decimal.
template <class R> TField<R> Int(const char* key, int R::*f, int lo = INT_MIN, int hi = INT_MAX) {
    return {key, [f](const R& r) { return QString::number(r.*f); },
            [f, lo, hi](R& r, const QString& k, const QString& v) { r.*f = ToInt(k, v, lo, hi); },
            nullptr};
}

template <class R> TField<R> Flag(const char* key, bool R::*f) {
    return {key, [f](const R& r) { return FromBool(r.*f); },
            [f](R& r, const QString& k, const QString& v) { r.*f = ToBool(k, v); }, nullptr};
}

// Reading sets or clears only the named bit and keeps the others. E.g. with Agent = 0b0101 and bit
// 2, the getter writes "1", and reading "0" leaves 0b0001.
template <class R> TField<R> Bit(const char* key, quint8 R::*f, int bit) {
    return {key, [f, bit](const R& r) { return FromBool(r.*f >> bit & 1); },
            [f, bit](R& r, const QString& k, const QString& v) {
                r.*f = quint8(ToBool(k, v) ? r.*f | 1 << bit : r.*f & ~(1 << bit));
            },
            nullptr};
}

// An empty value reads as a null QDateTime, not an error; any other text must match kStampFormat
// exactly or it is refused.
template <class R> TField<R> Stamp(const char* key, QDateTime R::*f) {
    return {key, [f](const R& r) { return (r.*f).toString(kStampFormat); },
            [f](R& r, const QString& k, const QString& v) {
                const QString t = v.trimmed();
                QDateTime d = QDateTime::fromString(t, kStampFormat);
                if (!t.isEmpty() && !d.isValid())
                    BadValue(k, v);
                r.*f = d;
            },
            nullptr};
}

// A line whose value never changes; not read back.
template <class R> TField<R> Fixed(const char* key, const char* value) {
    // set is null, so Parse skips this key and never checks its value.
    return {key, [value](const R&) { return U(value); }, nullptr, nullptr};
}

// The tax system as the number (0..5) of its bit; the lowest set bit when
// written, empty when none is set.
TField<TRegParams> TaxNumber(const char* key) {
    // E.g. TaxSystem 0b0110 is written as "1", its lowest set bit. Reading "1" sets TaxSystem to
    // 0b0010 and drops any other bits; "6" or "-1" is refused.
    return {key,
            [](const TRegParams& r) {
                for (int bit = 0; bit < 6; ++bit)
                    if (r.TaxSystem >> bit & 1)
                        return QString::number(bit);
                return QString();
            },
            [](TRegParams& r, const QString& k, const QString& v) {
                const int n = ToInt(k, v);
                if (n < 0 || n > 5)
                    throw EError(U("Некорректная система налогообложения: ") + QString::number(n));
                r.TaxSystem = quint8(1 << n);
            },
            nullptr};
}

// Header lines are written as they stand and never checked when read. Field order fixes the
// written order only, since reading looks each key up.
template <class R> struct TFile {
    QStringList header;
    std::vector<TField<R>> fields;
};

// A field with a present test is written only when the test passes; a field without one is always
// written.
template <class R> QStringList Lines(const TFile<R>& file, const R& r) {
    QStringList lines = file.header;
    for (const TField<R>& f : file.fields)
        if (!f.present || f.present(r))
            lines << U(f.key) + QStringLiteral(": ") + f.get(r);
    return lines;
}

// The value of the first line that begins with the key and a colon, in any
// letter case, without one blank after the colon.
std::optional<QString> FindValue(const QStringList& lines, const QString& key) {
    // Because the colon is part of the match, key "версия ФФД" does not match the line "версия ФФД
    // ККТ: ...". When a key repeats, only its first line counts.
    const QString head = key + QLatin1Char(':');
    for (const QString& line : lines) {
        if (!line.startsWith(head, Qt::CaseInsensitive))
            continue;
        // Only one blank is dropped. Setters that trim (numbers, flags, stamps) ignore any further
        // blanks, but Text keeps them.
        QString value = line.mid(head.size());
        if (value.startsWith(QLatin1Char(' ')))
            value.remove(0, 1);
        return value;
    }
    return std::nullopt;
}

// Lines with unknown keys are ignored. A missing key is an error only for a field without a
// present test; a field with one keeps the record's earlier value.
template <class R> void Parse(const TFile<R>& file, const QStringList& lines, R& r) {
    for (const TField<R>& f : file.fields) {
        if (!f.set)
            continue;
        const QString key = U(f.key);
        const std::optional<QString> value = FindValue(lines, key);
        if (!value) {
            if (f.present)
                continue;
            throw EError(U("Не найден атрибут файла: ") + key);
        }
        f.set(r, key, *value);
    }
}

// A title line and a rule of "=" of the given width, e.g. 36 characters.
QStringList Header(const char* title, int width) {
    return {U(title), QString(width, QLatin1Char('='))};
}

// ---- the four files ----

const TFile<TX5KKTParamsRec>& KKTParamsFile() {
    using R = TX5KKTParamsRec;
    // Built on first use and shared by the writer and the reader; the last entry is written only.
    static const TFile<R> file{Header("Параметры ФР", 36),
                               {
                                   Text("Код завода", &R::FactoryCode),
                                   Text("зав. номер ККТ", &R::KKTSerial),
                                   Text("Модель ККТ", &R::KKTModel),
                                   Text("зав. номер ФН", &R::FNSerial),
                                   Text("Модель ФН", &R::FNModel),
                                   Text("Версия модели", &R::KKTModelNumber),
                                   Text("Номер автомата", &R::AutomatNumber),
                                   Fixed<R>("Производитель", "ОРВЕКС"),
                               }};
    return file;
}

// The registration parameter file the customer prepares; the wizard only
// reads it, the writer serves tools and tests.
const TFile<TRegParams>& RegParamsFile() {
    using R = TRegParams;
    // No header lines: the written text starts directly with the keys.
    static const TFile<R> file{
        {},
        {
            Text("наименование пользователя", &R::User),
            Text("Адрес", &R::Address),
            Text("ИНН пользователя", &R::INN),
            Text("рег. номер ККТ", &R::RNM),
            TaxNumber("системы налогообложения"),
            Bit("Признак банковского агента", &R::Agent, 0),
            Bit("Признак банковского субагента", &R::Agent, 1),
            Bit("признак платежного агента", &R::Agent, 2),
            Bit("Признак платежного субагента", &R::Agent, 3),
            Bit("автономный режим", &R::WorkMode, 1),
            Bit("признак АС БСО", &R::WorkMode, 4),
            Bit("признак шифрования", &R::WorkMode, 0),
            Bit("автоматический режим", &R::WorkMode, 2),
            Bit("признак услуги", &R::WorkMode, 3),
            Bit("признак расчетов в интернете", &R::WorkMode, 5),
            Flag("признак лотереи", &R::LotterySign),
            Flag("признак развозной торговли", &R::DeliveryTradeSign),
            Flag("признак продажи подакцизных товаров", &R::ExciseSign),
            Flag("признак проведения игр", &R::GameSign),
            Flag("признак платежный терминал", &R::PayTerminalSign),
            Flag("признак установки принтера в автомате", &R::PrinterInAutomat),
            Text("место расчетов", &R::PayPlace),
            Text("наименование ОФД", &R::OFDName),
            Text("ИНН ОФД", &R::OFDINN),
            Text("Сервер ОФД", &R::OFDServer),
            Int("Порт", &R::OFDPort, 0, 65535),
        }};
    return file;
}

// The record's own value, or the default when the record has none.
TField<TRegParams> Site(const char* key, QString TRegParams::*f, QString (*fallback)()) {
    // The fallback applies only when writing. Reading stores the value as found, even an empty
    // one.
    return {key,
            [f, fallback](const TRegParams& r) { return (r.*f).isEmpty() ? fallback() : r.*f; },
            [f](TRegParams& r, const QString&, const QString& v) { r.*f = v; }, nullptr};
}

QString DefaultSender() {
    return QString::fromLatin1(kX5SenderEmail);
}

// True for a storage replacement or any registration after the first; the reason code line depends
// on it.
bool IsReRegistration(const TRegParams& r) {
    return r.NewFN || !r.FirstTime;
}

// A line written only when the record asks for it; not required when read.
template <class R> TField<R> Optional(TField<R> field, bool (*present)(const R&)) {
    field.present = present;
    return field;
}

const TFile<TRegParams>& RegReportFile() {
    using R = TRegParams;
    // Keys differ from the parameter file in case (e.g. "адрес" and "Адрес"), which reading
    // tolerates. "версия ФФД ККТ" and "версия ФФД" both map to FFD, so when reading, the later
    // entry's value overwrites the earlier one.
    static const TFile<R> file{
        Header("Отчёт о регистрации", 36),
        {
            Text("наименование пользователя", &R::User),
            Text("адрес", &R::Address),
            Text("ИНН пользователя", &R::INN),
            Text("рег. номер ККТ", &R::RNM),
            Text("зав. номер ККТ", &R::KKTSerial),
            TaxNumber("системы налогообложения"),
            Flag("признак лотереи", &R::LotterySign),
            Flag("признак проведения игр", &R::GameSign),
            Bit("признак банковского агента", &R::Agent, 0),
            Bit("признак банковского субагента", &R::Agent, 1),
            Bit("признак платежного агента", &R::Agent, 2),
            Bit("признак платежного субагента", &R::Agent, 3),
            Flag("признак развозной торговли", &R::DeliveryTradeSign),
            Flag("признак платежный терминал", &R::PayTerminalSign),
            Flag("признак продажи подакцизных товаров", &R::ExciseSign),
            Int("Тип документа", &R::DocType),
            Bit("автономный режим", &R::WorkMode, 1),
            Bit("признак услуги", &R::WorkMode, 3),
            Bit("признак шифрования", &R::WorkMode, 0),
            Bit("признак расчетов в интернете", &R::WorkMode, 5),
            Bit("автоматический режим", &R::WorkMode, 2),
            Text("номер автомата", &R::AutomatNumber),
            Text("ИНН ОФД", &R::OFDINN),
            Optional(Int("Код причины перерегистрации", &R::ReasonCode), IsReRegistration),
            Flag("признак установки принтера в автомате", &R::PrinterInAutomat),
            Bit("признак АС БСО", &R::WorkMode, 4),
            Text("место расчетов", &R::PayPlace),
            Site("адрес сайта ФНС", &R::TaxOfficeURL, TaxServiceSite),
            Site("адрес электронной почты отправителя чека", &R::SenderEmail, DefaultSender),
            Text("наименование ОФД", &R::OFDName),
            Text("версия ККТ", &R::VersionKKT),
            Int("версия ФФД ККТ", &R::FFD),
            Int("версия ФФД", &R::FFD),
            Text("зав. номер ФН", &R::FNSerial),
            Stamp("дата, время", &R::DateTime),
            Int("порядковый номер ФД", &R::DocNumber),
            Text("ФП документа", &R::FiscalSign),
            Text("кассир", &R::Cashier),
        }};
    return file;
}

const TFile<TX5CloseFNRec>& CloseFNFile() {
    using R = TX5CloseFNRec;
    // "Тип документа" is always written as 3 and is not read back.
    static const TFile<R> file{Header("Отчёт о закрытии архива", 37),
                               {
                                   Fixed<R>("Тип документа", "3"),
                                   Text("наименование пользователя", &R::UserName),
                                   Text("адрес", &R::Address),
                                   Text("место расчетов", &R::PayPlace),
                                   Text("ИНН пользователя", &R::INN),
                                   Text("рег. номер ККТ", &R::RNM),
                                   Text("зав. номер ККТ", &R::KKTSerial),
                                   Int("версия ФФД", &R::FFD),
                                   Int("номер смены", &R::SessionNumber),
                                   Text("кассир", &R::Cashier),
                                   Text("ИНН кассира", &R::CashierINN),
                                   Text("зав. номер ФН", &R::FNSerial),
                                   Stamp("дата, время", &R::DateTime),
                                   Int("порядковый номер ФД", &R::DocNumber),
                                   Text("ФП документа", &R::FiscalSign),
                               }};
    return file;
}

// ---- decoding ----

// Splits at LF and drops the CR before it; the last line may lack its end.
QList<QByteArray> SplitLines(const QByteArray& bytes) {
    // split leaves an empty piece after a final LF, which is dropped: "a\r\nb\r\n" gives two
    // lines, not three, and empty input gives none.
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Only one CR is removed, so a line ending in CR CR keeps one, which the character check then
    // refuses.
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

void CheckLine(const QString& line, qsizetype index, const QString& why) {
    for (QChar c : line)
        if (IsForeign(c))
            Refuse(why, index);
}

// A fresh decoder for each line reports an error against the line that holds it.
QStringList DecodeUtf8(const QByteArray& body) {
    QStringList lines;
    const QList<QByteArray> raw = SplitLines(body);
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString line = decoder(raw[i]);
        if (decoder.hasError())
            Refuse(U("Файл повреждён: неверная последовательность байтов UTF-8"), i);
        CheckLine(line, i, U("Файл повреждён: недопустимый символ"));
        lines << line;
    }
    return lines;
}

// Bytes are paired into UTF-16 units before splitting, because a 0x0A byte can be half of another
// character; the split is on the unit U+000A.
QStringList DecodeUtf16(const QByteArray& body, bool bigEndian) {
    QString text;
    text.reserve(body.size() / 2);
    for (qsizetype i = 0; i + 1 < body.size(); i += 2) {
        const uchar a = uchar(body[i]), b = uchar(body[i + 1]);
        text += QChar(bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a));
    }
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // An odd length leaves one byte unpaired; the error is reported against the last line.
    if (body.size() % 2)
        Refuse(U("Файл обрезан: нечётное число байтов UTF-16"), lines.size() - 1);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString& line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // A high surrogate followed by a low one is skipped as a pair; any other surrogate is
        // unpaired and refused.
        for (qsizetype k = 0; k < line.size(); ++k) {
            const QChar c = line[k];
            const bool paired =
                c.isHighSurrogate() && k + 1 < line.size() && line[k + 1].isLowSurrogate();
            if (paired)
                ++k;
            else if (c.isSurrogate())
                Refuse(U("Файл повреждён: неверная последовательность байтов UTF-16"), i);
        }
        CheckLine(line, i, U("Файл повреждён: недопустимый символ"));
    }
    return lines;
}

// Pure ASCII is valid UTF-8 but reads the same as 1251, so the test is true only when some byte is
// 0x80 or above and the whole file still decodes cleanly.
bool IsUtf8WithoutBom(const QByteArray& bytes) {
    bool wide = false;
    for (char c : bytes)
        wide |= uchar(c) >= 0x80;
    if (!wide)
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(decoder(bytes));
    return !decoder.hasError();
}

// A file name may not hold these; the factory code and serial are typed.
bool IsNameChar(QChar c) {
    // Control characters and the characters Windows forbids in file names are replaced.
    return c.unicode() >= 0x20 && !QStringLiteral("/\\:*?\"<>|").contains(c);
}

QString NamePart(const QString& text) {
    QString part = text;
    for (QChar& c : part)
        if (!IsNameChar(c))
            c = QLatin1Char('_');
    return part;
}

} // namespace

// E.g. docType 4, factory code "A/B" and serial "123" give "<yyyyMMdd>_04_A_B_123.txt". The type
// is zero-padded to two digits, and the two-argument arg fills %3 and %4.
QString X5FileName(const QDate& date, int docType, const QString& factoryCode,
                   const QString& kktSerial) {
    return QStringLiteral("%1_%2_%3_%4.txt")
        .arg(date.toString(QStringLiteral("yyyyMMdd")))
        .arg(docType, 2, 10, QLatin1Char('0'))
        .arg(NamePart(factoryCode), NamePart(kktSerial));
}

// Every line gets CR LF, the last line too. Each character is looked up in the reverse table, so
// one 1251 lacks, such as "中", stops the whole encoding.
QByteArray EncodeX5Text(const QStringList& lines) {
    const TCp1251& cp = Cp1251();
    QByteArray bytes;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        for (QChar c : lines[i]) {
            // A line break inside a value would start a line of its own.
            if (IsForeign(c))
                Refuse(U("Недопустимый символ в значении"), i);
            const auto found = cp.fromUnicode.constFind(c.unicode());
            if (found == cp.fromUnicode.cend())
                Refuse(U("Символ \"") + c + U("\" не представим в кодировке Windows-1251"), i);
            bytes += *found;
        }
        bytes += "\r\n";
    }
    return bytes;
}

QStringList DecodeX5Text(const QByteArray& bytes) {
    // A byte-order mark decides the encoding and is stripped before decoding.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return DecodeUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return DecodeUtf16(bytes.mid(2), false);
    if (bytes.startsWith("\xFE\xFF"))
        return DecodeUtf16(bytes.mid(2), true);
    const QList<QByteArray> raw = SplitLines(bytes);
    // A file that decodes as UTF-8 without a mark is refused at the first line with a byte of 0x80
    // or above, rather than read as 1251 text with the wrong letters.
    if (IsUtf8WithoutBom(bytes)) {
        for (qsizetype i = 0; i < raw.size(); ++i)
            for (char c : raw[i])
                if (uchar(c) >= 0x80)
                    Refuse(U("Файл в кодировке UTF-8 без метки порядка байтов, а не "
                             "Windows-1251"),
                           i);
    }
    const TCp1251& cp = Cp1251();
    QStringList lines;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QString line;
        line.reserve(raw[i].size());
        // Each byte maps through the table. A byte 1251 leaves undefined becomes kNoChar, which
        // CheckLine then refuses.
        for (char c : raw[i])
            line += QChar(cp.toUnicode[uchar(c)]);
        CheckLine(line, i, U("Файл не в кодировке Windows-1251"));
        lines << line;
    }
    return lines;
}

QStringList X5KKTParamsLines(const TX5KKTParamsRec& params) {
    return Lines(KKTParamsFile(), params);
}

QStringList X5RegParamsLines(const TRegParams& params) {
    return Lines(RegParamsFile(), params);
}

QStringList X5RegReportLines(const TRegParams& params) {
    return Lines(RegReportFile(), params);
}

QStringList X5CloseFNLines(const TX5CloseFNRec& params) {
    return Lines(CloseFNFile(), params);
}

TX5KKTParamsRec ParseX5KKTParams(const QStringList& lines) {
    TX5KKTParamsRec r;
    Parse(KKTParamsFile(), lines, r);
    return r;
}

void ParseX5RegParams(const QStringList& lines, TRegParams& params) {
    // Starting from the caller's record keeps every field this file does not carry.
    TRegParams r = params;
    // Bit only touches its own bit, so both bytes are cleared first; otherwise bits the file does
    // not name would survive from the old record.
    r.Agent = 0;
    r.WorkMode = 0;
    Parse(RegParamsFile(), lines, r);
    // The register takes the extended work mode from the same flags; no other
    // step of this path sets it.
    r.WorkModeEx = quint8((r.ExciseSign ? 1 : 0) | (r.GameSign ? 2 : 0) | (r.LotterySign ? 4 : 0) |
                          (r.PrinterInAutomat ? 8 : 0));
    params = r;
}

void ParseX5RegReport(const QStringList& lines, TRegParams& params) {
    // Starts from the caller's record. The reason code line is optional, so a report without it
    // keeps the old ReasonCode.
    TRegParams r = params;
    Parse(RegReportFile(), lines, r);
    params = r;
}

TX5CloseFNRec ParseX5CloseFN(const QStringList& lines) {
    TX5CloseFNRec r;
    Parse(CloseFNFile(), lines, r);
    return r;
}

// Reads the whole file at once, and checks the error after readAll so a failure midway is not
// taken for a short file.
QStringList ReadX5File(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EError(U("Не удалось открыть файл ") + path);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError)
        throw EError(U("Не удалось прочитать файл ") + path);
    return DecodeX5Text(bytes);
}

void WriteX5File(const QString& path, const QStringList& lines) {
    const QByteArray bytes = EncodeX5Text(lines); // refused before the file is touched
    QSaveFile file(path);
    // A short write also counts as failure. Without a commit, QSaveFile discards its temporary
    // file when destroyed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EError(U("Не удалось сохранить файл ") + path);
}

namespace {

// The fixed part of the storage model name; the chosen entry's model string is appended.
const char kFNModelPrefix[] =
    "ФН Шифровальное (криптографическое) средство защиты фискальных данных фискальный "
    "накопитель ФН-";

// One entry of a list: what the operator sees and what it stands for.
struct TX5Choice {
    const char* text;
    const char* model;
};
// The shown text and the model can differ: entry "1.0" writes a name ending in "ФН-1".
const TX5Choice kFNModels[] = {{"1.0", "1"}, {"1.05", "1.05"}, {"1.1", "1.1"}};

struct TX5FFD {
    const char* text;
    int code;
};
// "1.0" is the released format (code 1), "1.0 beta" its forerunner (code 0):
// the list's order is not the codes' order.
const TX5FFD kFFDVersions[] = {{"1.0", 1}, {"1.0 beta", 0}, {"1.05", 2}, {"1.1", 3}};

// In ApplyX5RegStep, a reason's index plus 2 becomes its reason code.
const char* const kReasons[] = {"Замена ОФД", "Изменение реквизитов", "Изменение настроек ККТ"};

} // namespace

QStringList X5FNModelVersions() {
    QStringList list;
    for (const TX5Choice& c : kFNModels)
        list << U(c.text);
    return list;
}

// An index outside the list gives an empty name rather than an error.
QString X5FNModel(int index) {
    if (index < 0 || index >= int(std::size(kFNModels)))
        return QString();
    return U(kFNModelPrefix) + U(kFNModels[index].model);
}

QStringList X5FFDVersions() {
    QStringList list;
    for (const TX5FFD& v : kFFDVersions)
        list << U(v.text);
    return list;
}

// An index outside the list falls back to the first entry's code, 1. E.g. index 1 ("1.0 beta")
// gives 0 and index 2 gives 2.
int X5FFDCode(int index) {
    if (index < 0 || index >= int(std::size(kFFDVersions)))
        return kFFDVersions[0].code;
    return kFFDVersions[index].code;
}

QStringList X5ReasonNames() {
    QStringList list;
    for (const char* reason : kReasons)
        list << U(reason);
    return list;
}

// Every check runs before the first assignment, so refused input leaves params unchanged.
void ApplyX5RegStep(const TX5RegStepInput& input, TRegParams& params) {
    if (input.CashierName.trimmed().isEmpty())
        throw EError(U("Введите ФИО кассира!"));
    if (input.CashierPosition.trimmed().isEmpty())
        throw EError(U("Введите должность кассира!"));
    // The cashier's INN may be left empty; only a non-empty one is validated.
    if (!input.CashierINN.isEmpty() && !IsValidINN(input.CashierINN))
        throw EError(U("Некорректный ИНН кассира!"));
    // Position first, then name, joined by one blank and untrimmed.
    params.Cashier = input.CashierPosition + QLatin1Char(' ') + input.CashierName;
    params.CashierINN = input.CashierINN;
    params.TaxOfficeURL = input.TaxOfficeURL;
    params.SenderEmail = input.SenderEmail;
    params.FFD = X5FFDCode(input.FFDIndex);
    // A new storage always gets code 1. Otherwise the index is clamped to 0..2 and shifted by 2,
    // e.g. index 1 gives 3 and index 7 gives 4.
    params.ReasonCode = params.NewFN ? 1 : qBound(0, input.ReasonIndex, 2) + 2;
}
