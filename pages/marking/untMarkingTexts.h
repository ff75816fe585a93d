#pragma once
// The texts of the marking code pages: the recognised code kinds, the local
// and online check results, the notification and check states.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace MarkingTexts {

// "Код GS1 Data Matrix: КМ-88", "Код EAN-13, UPC-A", ..., "Неизвестный тип".
QString MarkingTypeToStr(int markingType, int markingTypeEx);
// The check results are phrases: two blanks and the text in double quotes.
// One or two phrase lines of CheckItemLocalResult.
QStringList CheckItemLocalResultToStr(int result);
QString CheckItemLocalErrorToStr(int error);
QString MarkingType2ToStr(int kind);
QString KMServerErrorCodeToStr(int code);
// Five phrase lines, one for each of the bits 0 to 4.
QStringList KMServerCheckingStatusToStr(int status);
// The reason of an online check error (answer code 32).
QString KMServerReasonToStr(int reason);
QString MessageStateToStr(int state);
QString MCCheckStatusToStr(int status);
QString MCNotificationStatusToStr(int status);
QString MCStorageSizeToStr(int size);

// The five lines of the notification transfer's state, from what
// FNGetKMServerExchangeStatus answered: MessageState, MessageCount,
// MessageNumber, Date and Time, FreeMemorySize.
QStringList KMServerExchangeStatusLines(int state, int count, int number, const QDateTime& date,
                                        const QDateTime& time, int fill);

// The bytes as upper-case hex, two digits a byte, blanks between.
QString HexBytes(const QByteArray& bytes);

} // namespace MarkingTexts
