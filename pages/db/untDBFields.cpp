/*
 * Passes the folder and FN number to the driver, and joins the driver's separate Date and Time
 * into one value in the locale's short format.
 */
#include "pages/db/untDBFields.h"

#include "driver/untDriver.h"

#include <QLocale>

namespace DBFields {

void SetInputs(const QString& path, const QString& serial) {
    Driver().SetDBFilePath(path);
    Driver().SetSerialNumber(serial);
}

QString DateTimeText() {
    const QDateTime t(Driver().Date().date(), Driver().Time().time());
    return QLocale().toString(t, QLocale::ShortFormat);
}

} // namespace DBFields
