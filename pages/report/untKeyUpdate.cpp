/*
 * Turns a register's key-update result code and status word into report text. Known result codes
 * get fixed texts, and any other code gets the FN error description. A second line follows when a
 * failure flag is set.
 */
#include "pages/report/untKeyUpdate.h"

#include "driver/DeviceFacts.h"
#include "driver/PrinterTypes.h"
#include "platform/Translation.h"

QString KeyUpdateText(int resultCode, int status) {
    QString text;
    switch (resultCode) {
    case 0:
        text = Tr("ОБНОВЛЕНО КЛЮЧЕЙ: %d, ОШИБОК НЕТ")
                   .replace(QLatin1String("%d"),
                            QString::number(status >> Ledgra::KeyUpdateStatus::CountShift));
        break;
    case Ledgra::KeyUpdateResult::NotNeeded:
        text = Tr("Обновление не требуется");
        break;
    case Ledgra::KeyUpdateResult::NoLink:
        text = Tr("НЕТ СВЯЗИ");
        break;
    default:
        text = GetFNErrorDescription(resultCode);
        break;
    }
    // Any flag bit adds the line. The urgent bit picks the text that sends the operator to
    // technical support.
    if (status & Ledgra::KeyUpdateStatus::Flags) {
        text += QLatin1Char('\n');
        text += (status & Ledgra::KeyUpdateStatus::NotDoneUrgent)
                    ? Tr("Обновление ключей проверки не выполнено. Обратитесь в "
                         "службу технической поддержки")
                    : Tr("Обновление ключей проверки не выполнено.");
    }
    return text;
}
