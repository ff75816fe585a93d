/*
 * Converts operator input and device values: code-page tables built once through iconv, amount
 * parsing and rounding, TCP port packing and texts for empty values. Amounts flow from GetSumm
 * through ExRound into Currency, and bad input raises EError with the field's name.
 */
#include "driver/untUtil.h"

#include "driver/untTexts.h"
#include "platform/LedgraErrors.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <array>
#include <cerrno>
#include <cmath>
#include <iconv.h>

namespace {
// Amounts beyond this are refused: the largest sum a register accepts.
constexpr double kMaxAmount = 10995116277.0;
constexpr int kMaxIntStrLength = 1024;

// Code page 866 to 1251, byte by byte, built once through iconv.
const std::array<char, 256>& Table866To1251() {
    // Bytes below 0x80 map to themselves. Each upper byte is converted alone after resetting the
    // iconv state, and is kept only when it yields exactly one byte, else '?'. If iconv_open
    // fails, the whole upper half is '?'.
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        iconv_t cd = iconv_open("CP1251", "CP866");
        for (int i = 0; i < 256; ++i) {
            t[i] = i < 0x80 ? char(i) : '?';
            if (i < 0x80 || cd == iconv_t(-1))
                continue;
            char in = char(i);
            char out[4];
            char* pin = &in;
            char* pout = out;
            size_t inLeft = 1;
            size_t outLeft = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr); // reset the state
            if (iconv(cd, &pin, &inLeft, &pout, &outLeft) != size_t(-1) && pout - out == 1)
                t[i] = out[0];
        }
        if (cd != iconv_t(-1))
            iconv_close(cd);
        return t;
    }();
    return table;
}

[[noreturn]] void BadAmount(const QString& fieldName) {
    throw EError(Text(TText::BadFieldValue) + QLatin1Char('\n') + QLatin1Char('"') + fieldName +
                 QLatin1Char('"'));
}
} // namespace

QString AddLeadingZeros(const QString& text, int length) {
    if (length < 0)
        length = 0;
    // A negative length counts as zero, so it gives an empty text.
    if (text.size() >= length)
        return text.left(length);
    return QString(length - text.size(), QLatin1Char('0')) + text;
}

namespace {
// Characters of code page 866 by their Unicode value (the upper half only).
const QHash<char16_t, char>& TableUnicodeTo866() {
    // Each upper cp866 byte that converts to a single UTF-16 unit becomes a key. A character
    // reached from two bytes keeps the later byte. If iconv_open fails, the table is empty and
    // every non-ASCII character later becomes '?'.
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        iconv_t cd = iconv_open("UTF-16LE", "CP866");
        if (cd == iconv_t(-1))
            return t;
        for (int i = 0x80; i < 256; ++i) {
            char in = char(i);
            char16_t out[2];
            char* pin = &in;
            char* pout = reinterpret_cast<char*>(out);
            size_t inLeft = 1;
            size_t outLeft = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &pin, &inLeft, &pout, &outLeft) != size_t(-1) &&
                pout - reinterpret_cast<char*>(out) == 2)
                t.insert(out[0], char(i));
        }
        iconv_close(cd);
        return t;
    }();
    return table;
}
} // namespace

QByteArray StrToCp866(const QString& text) {
    const auto& t = TableUnicodeTo866();
    QByteArray r;
    r.reserve(text.size());
    for (QChar c : text)
        r.append(c.unicode() < 0x80 ? char(c.unicode()) : t.value(c.unicode(), '?'));
    return r;
}

QByteArray Str866To1251(const QByteArray& text) {
    const auto& t = Table866To1251();
    QByteArray r(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        r[i] = t[quint8(text[i])];
    return r;
}

int DecodeTCPPort(int code) {
    // The high nibble moves up 8 bits and the low nibble gets 0x30 added: 0x11 gives 0x1000 | 0x31
    // = 0x1031. The code's other bits are dropped.
    return ((code & 0xF0) << 8) | ((code & 0x0F) | 0x30);
}

int EncodeTCPPort(int port) {
    // Only bits 12–15 and 0–3 of the port survive, so 0x1031 gives back 0x11.
    return ((port >> 8) & 0xF0) | (port & 0x0F);
}

double ExRound(double value, double step) {
    if (step == 0.0 || !std::isfinite(step))
        return value;
    // The 0.00001 nudge before truncating and the 0.49999 threshold after it both lean halves away
    // from zero. For 2.675 with step 0.01, the truncation gives 267, the remainder just under 0.5
    // exceeds the threshold, and the result is 2.68 (-2.675 gives -2.68).
    const double q0 = value >= 0 ? (value + 0.00001) / step : (value - 0.00001) / step;
    double q = std::trunc(q0);
    if (std::fabs(value / step - q) > 0.49999)
        q += value >= 0 ? 1.0 : -1.0;
    return q * step;
}

Currency GetSumm(const QString& text, const QString& fieldName) {
    QString s;
    s.reserve(text.size());
    for (QChar c : text) {
        if (c.isSpace())
            continue;
        // "1 234,567" becomes "1234.567". A text with both separators, such as "1.234,5", ends up
        // with two full stops and is refused, as is an empty text.
        s += c == QLatin1Char(',') ? QLatin1Char('.') : c;
    }
    // The C locale reads the full stop whatever the user's separator is.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(s, &ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > kMaxAmount)
        BadAmount(fieldName);
    return Currency::FromDouble(ExRound(v, 0.01));
}

void CheckIntStr(const QString& text, const QString& fieldName) {
    // Only the length is checked, not whether the text holds digits.
    if (text.size() > kMaxIntStrLength)
        throw EError(Text(TText::BadFieldValue) + QLatin1String(" \"") + fieldName +
                     QLatin1Char('"'));
}

QString GetINN(const QString& text) {
    return text.isEmpty() ? Text(TText::NotSet) : text;
}

QString GetRNM(const QString& text) {
    return text.isEmpty() ? Text(TText::NotSet) : text;
}

QString GetSerialNumber(const QString& text) {
    return text.isEmpty() ? Text(TText::NotEntered) : text;
}

QByteArray ReadFileData(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EError(Text(TText::FileOpenError, fileName));
    return f.readAll();
}

QString AmountWithCents(Currency amount) {
    // The magnitude is taken in unsigned arithmetic, so the most negative raw value negates
    // without overflow. Adding 50 before dividing by 100 rounds halves away from zero: raw
    // -1234550 gives 12346 cents, shown as "-123.46". A value that rounds to 0 cents shows no
    // minus sign.
    const quint64 magnitude =
        amount.raw < 0 ? quint64(0) - quint64(amount.raw) : quint64(amount.raw);
    const quint64 cents = (magnitude + 50) / 100;
    return QStringLiteral("%1%2%3%4")
        .arg(amount.raw < 0 && cents != 0 ? QStringLiteral("-") : QString())
        .arg(cents / 100)
        .arg(QLocale::system().decimalPoint())
        .arg(cents % 100, 2, 10, QLatin1Char('0'));
}
