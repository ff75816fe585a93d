/*
 * Turns the driver's marking codes and status values into the Russian text lines the marking pages
 * print. Most values go through Lookup over small value-to-text tables with a fallback; bit fields
 * get one phrase per bit; the exchange state becomes a block of labelled lines. The tables hold
 * texts marked with TrNoop, which are translated with Tr only when looked up.
 */
#include "pages/marking/untMarkingTexts.h"

#include "driver/BinUtils.h"
#include "driver/DeviceFacts.h"
#include "pages/report/untStatusReport.h"
#include "platform/Translation.h"

namespace MarkingTexts {
namespace {

// A value and its text.
struct TValueText {
    int value;
    const char* text;
};

// Linear search, where the first matching entry wins. A missing value gives the translated
// fallback, or an empty string when the fallback is null, as MarkingTypeToStr and
// KMServerErrorCodeToStr use it.
template <std::size_t N>
QString Lookup(const TValueText (&table)[N], int value, const char* otherwise) {
    for (const TValueText& t : table)
        if (t.value == value)
            return Tr(t.text);
    return otherwise ? Tr(otherwise) : QString();
}

constexpr const char* kUnknownValue = TrNoop("неизвестное значение");

// Two blanks and the phrase in double quotes.
QString Quoted(const QString& text) {
    return QStringLiteral("  \"") + text + QLatin1Char('"');
}
QString Phrase(const char* text) {
    return Quoted(Tr(text));
}

namespace MT = Ledgra::MarkingType;

constexpr TValueText kMarkingTypes[] = {
    {MT::Unknown, TrNoop("Нераспознанный код")},
    {MT::DataMatrix, TrNoop("Код GS1 Data Matrix")},
    {MT::EAN8, TrNoop("Код EAN-8, UPC-E")},
    {MT::EAN13, TrNoop("Код EAN-13, UPC-A")},
    {MT::ITF14, TrNoop("Код ITF-14")},
    {MT::OSUEAN8, TrNoop("ОСУ EAN-8")},
    {MT::OSUEAN13, TrNoop("ОСУ EAN-13")},
    {MT::OSUITF14, TrNoop("ОСУ GTIN ITF14")},
    {MT::Fur, TrNoop("Код мехового изделия")},
    {MT::EGAIS20, TrNoop("Код EGAIS 2.0 PDF14")},
    {MT::EGAIS30, TrNoop("Код EGAIS 3.0 Data Matrix")},
};

namespace MTEx = Ledgra::MarkingTypeEx;
constexpr TValueText kMarkingTypesEx[] = {
    {MTEx::KM88, TrNoop("КМ-88")},
    {MTEx::Symmetric, TrNoop("Симметричный")},
    {MTEx::Tobacco, TrNoop("Табачный")},
    {MTEx::KM44, TrNoop("КМ-44")},
    {MTEx::NoMarking, TrNoop("GS-1 без маркировки")},
};

constexpr TValueText kLocalErrors[] = {
    {0, TrNoop("КМ проверен в ФН")},
    {1, TrNoop("КМ данного типа не подлежит проверке в ФН")},
    {2, TrNoop("ФН не содержит ключ проверки кода проверки этого КМ")},
    {3, TrNoop("Проверка невозможна, так как отсутствуют теги 91 и / или 92 или их формат "
               "неверный")},
    {4, TrNoop("Внутренняя ошибка в ФН при проверке этого КМ")},
};

constexpr TValueText kMarkingTypes2[] = {
    {0, TrNoop("Тип КМ не идентифицирован")},
    {1, TrNoop("Короткий КМ")},
    {2, TrNoop("КМ со значением кода проверки длиной 88 символов, подлежащим проверке в ФН")},
    {3, TrNoop("КМ со значением кода проверки длиной 44 символа, не подлежащим проверке в ФН")},
    {4, TrNoop("КМ со значением кода проверки длиной 44 символа, подлежащим проверке в ФН")},
    {5, TrNoop("КМ со значением кода проверки длиной 4 символа, не подлежащим проверке в ФН")},
    {255, TrNoop("КМ не подлежит проверке")},
};

constexpr TValueText kServerCodes[] = {
    {0, TrNoop("Ошибок нет")},
    {255, TrNoop("Сервер не ответил в течение таймаута или онлайн-проверка не выполнялась")},
};

// The online check status: per bit, the phrase when set and when clear.
struct TBitPhrases {
    const char* set;
    const char* clear;
};
// Entry i describes bit i of the status, counting from bit 0; only the five listed bits are
// printed.
constexpr TBitPhrases kServerStatusBits[] = {
    {TrNoop("код маркировки проверен"), TrNoop("код маркировки не был проверен ФН и (или) ОИСМ")},
    {TrNoop("результат проверки КП КМ положительный"),
     TrNoop("результат проверки КП КМ отрицательный или код маркировки не был проверен")},
    {TrNoop("проверка статуса ОИСМ выполнена"),
     TrNoop("сведения о статусе товара от ОИСМ не получены")},
    {TrNoop("от ОИСМ получены сведения, что планируемый статус товара корректен"),
     TrNoop("от ОИСМ получены сведения, что планируемый статус товара некорректен или сведения "
            "о статусе товара от ОИСМ не получены")},
    {TrNoop("результат проверки КП КМ сформирован ККТ, работающей в автономном режиме"),
     TrNoop("результат проверки КП КМ и статуса товара сформирован ККТ, работающей в режиме "
            "передачи данных")},
};

// Reason 6 has no entry and falls back to the unknown-value text.
constexpr TValueText kServerReasons[] = {
    {1, TrNoop("Неверный фискальный признак")},     {2, TrNoop("Неверный формат ответа")},
    {3, TrNoop("Неверный номер запроса в ответе")}, {4, TrNoop("Неверный номер ФН")},
    {5, TrNoop("Неверный CRC блока данных")},       {7, TrNoop("Неверная длина ответа")},
};

constexpr TValueText kMessageStates[] = {
    {0, TrNoop("нет активного обмена")},
    {1, TrNoop("начато чтение уведомления")},
    {2, TrNoop("ожидание квитанции на уведомление")},
};

constexpr TValueText kCheckStatuses[] = {
    {0, TrNoop("работа с КМ временно заблокирована")},
    {1, TrNoop("нет КМ на проверке")},
    {2, TrNoop("передан КМ в команде B1h")},
    {3, TrNoop("сформирован запрос о статусе КМ в команде B5h")},
    {4, TrNoop("получен ответ на запрос о статусе КМ в команде B6h")},
};

constexpr TValueText kNotificationStatuses[] = {
    {0, TrNoop("уведомление о реализации не формируется")},
    {1, TrNoop("начато формирование уведомления о реализации")},
};

constexpr TValueText kStorageSizes[] = {
    {0, TrNoop("менее чем 50%")},
    {1, TrNoop("от 50 до 80%")},
    {2, TrNoop("от 80 до 90%")},
    {3, TrNoop("более чем 90%")},
};

} // namespace

QString MarkingTypeToStr(int markingType, int markingTypeEx) {
    // The extended type is appended only for Data Matrix, and an unlisted extended value leaves
    // nothing after ": ". For example, Data Matrix with Tobacco gives "Код GS1 Data Matrix:
    // Табачный".
    QString text = Lookup(kMarkingTypes, markingType, TrNoop("Неизвестный тип"));
    if (markingType == MT::DataMatrix)
        text += QStringLiteral(": ") + Lookup(kMarkingTypesEx, markingTypeEx, nullptr);
    return text;
}

QStringList CheckItemLocalResultToStr(int result) {
    QStringList lines;
    // Bit 0 chooses one of two first lines. Bit 1 adds the positive line; with bit 1 clear, the
    // negative line is added only when bit 0 is set. So 3 gives checked and positive, 1 gives
    // checked and negative, 0 gives only the first line, and 2 gives not-checked and positive.
    lines << Phrase(
        (result & 1)
            ? TrNoop("код маркировки проверен фискальным накопителем с использованием ключа "
                     "проверки КП")
            : TrNoop("код маркировки не может быть проверен фискальным накопителем с "
                     "использованием ключа проверки КП"));
    if (result & 2)
        lines << Phrase(TrNoop("результат проверки КП КМ фискальным накопителем с "
                               "использованием ключа проверки КП положительный"));
    else if (result & 1)
        lines << Phrase(TrNoop("результат проверки КП КМ фискальным накопителем с "
                               "использованием ключа проверки КП отрицательный"));
    return lines;
}

QString CheckItemLocalErrorToStr(int error) {
    // The whole text is quoted, so it appears in quotes after the number and comma the caller
    // writes.
    return Quoted(Lookup(kLocalErrors, error, kUnknownValue));
}

QString MarkingType2ToStr(int kind) {
    return Lookup(kMarkingTypes2, kind, kUnknownValue);
}

QString KMServerErrorCodeToStr(int code) {
    // With a null fallback, codes other than 0 and 255 give an empty text after the number.
    return Lookup(kServerCodes, code, nullptr);
}

// For example, status 5 (bits 0 and 2) gives: checked; check negative or not done; status check
// done; status incorrect or not received; formed in data-transfer mode.
QStringList KMServerCheckingStatusToStr(int status) {
    QStringList lines;
    for (int bit = 0; bit < int(std::size(kServerStatusBits)); ++bit)
        lines << Phrase((status >> bit) & 1 ? kServerStatusBits[bit].set
                                            : kServerStatusBits[bit].clear);
    return lines;
}

QString KMServerReasonToStr(int reason) {
    return Lookup(kServerReasons, reason, kUnknownValue);
}

QString MessageStateToStr(int state) {
    return Lookup(kMessageStates, state, kUnknownValue);
}

QString MCCheckStatusToStr(int status) {
    return Lookup(kCheckStatuses, status, kUnknownValue);
}

QString MCNotificationStatusToStr(int status) {
    return Lookup(kNotificationStatuses, status, kUnknownValue);
}

QString MCStorageSizeToStr(int size) {
    return Lookup(kStorageSizes, size, kUnknownValue);
}

QString HexBytes(const QByteArray& bytes) {
    return StrToHex(bytes);
}

} // namespace MarkingTexts

namespace MarkingTexts {

// Builds five labelled lines: exchange state with its text, queue count, current number, date and
// time, and fill percent.
QStringList KMServerExchangeStatusLines(int state, int count, int number, const QDateTime& date,
                                        const QDateTime& time, int fill) {
    QStringList lines;
    lines << Tr("Состояние передачи уведомлений   : ") + QString::number(state) +
                 QStringLiteral(", ") + MessageStateToStr(state);
    lines << Tr("Количество уведомлений в очереди : ") + QString::number(count);
    lines << Tr("Номер текущего уведомления       : ") + QString::number(number);
    // Date and time zero (none, or the zero of the date type): every
    // notification has its receipt.
    const QDate day = date.date();
    const QTime clock = time.time();
    // Each part counts as zero when it is invalid or holds its zero value, and both must be zero
    // to print the all-receipted line. An invalid time paired with a real date is shown as
    // midnight.
    const bool zero = (!day.isValid() || day == QDate(1899, 12, 30)) &&
                      (!clock.isValid() || clock == QTime(0, 0));
    const QDateTime when(day, clock.isValid() ? clock : QTime(0, 0));
    lines << Tr("Дата и время текущего уведомления: ") +
                 (zero ? Tr("на все уведомления получена квитанция")
                       : StatusReport::DateTimeText(when));
    // The fill prints as a bare percent, unlike MCStorageSizeToStr, which reads the work status's
    // fill as a range code.
    lines << Tr("Заполн. обл. хранения уведомлений  : ") + QString::number(fill) +
                 QStringLiteral("%");
    return lines;
}

} // namespace MarkingTexts
