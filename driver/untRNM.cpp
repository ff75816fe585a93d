#include "driver/untRNM.h"

#include "platform/Crc.h"

#include <QByteArray>
#include <iterator>

namespace {

QString Widen(const QString& text, int width, TRNMLongValues longValues) {
    if (text.size() >= width)
        return longValues == TRNMLongValues::Cut ? text.left(width) : text;
    return QString(width - text.size(), QLatin1Char('0')) + text;
}

constexpr int kINNWeights[] = {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
constexpr int kINNWeightCount = int(std::size(kINNWeights));
constexpr int kMaxINNLength = kINNWeightCount + 1;

// True when digits[at] is the check digit of the digits before it: the
// weights end at the digit before it, so the later the digit, the earlier its
// first weight.
bool CheckDigitHolds(const int* digits, int at) {
    const int first = kINNWeightCount - at;
    int sum = 0;
    for (int i = 0; i < at; ++i)
        sum += digits[i] * kINNWeights[first + i];
    return sum % 11 % 10 == digits[at];
}

} // namespace

QString GenerateRNM(const QString& number, const QString& inn, const QString& serial,
                    TRNMLongValues longValues) {
    const QString n = Widen(number, 10, longValues);
    const QString joined = n + Widen(inn, 12, longValues) + Widen(serial, 20, longValues);
    QByteArray data(joined.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < joined.size(); ++i)
        data[i] = char(joined[i].unicode() & 0xFF);
    const quint16 crc = CRCCITT16(data, 0xFFFF);
    return n + Widen(QString::number(crc), 6, TRNMLongValues::Cut);
}

TINNCheck CheckINN(const QString& inn, TINNRule rule) {
    const int length = int(inn.size());
    const bool lengthTaken =
        rule == TINNRule::LastDigit ? length >= 10 && length <= 12 : length == 10 || length == 12;
    if (!lengthTaken)
        return TINNCheck::Invalid;
    int digits[kMaxINNLength] = {};
    for (int i = 0; i < length; ++i) {
        const QChar ch = inn[i];
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return TINNCheck::NotNumber;
        digits[i] = ch.unicode() - '0';
    }
    const int last = length - 1;
    bool valid = CheckDigitHolds(digits, last);
    // A 12-digit number has a second check digit before the last one.
    if (rule == TINNRule::AllCheckDigits && length == 12)
        valid = valid && CheckDigitHolds(digits, last - 1);
    return valid ? TINNCheck::Valid : TINNCheck::Invalid;
}
