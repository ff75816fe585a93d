#pragma once
// What the two receipt database pages share: the folder and FN number
// inputs, and a document's date and time as the pages show them.

#include <QString>

namespace DBFields {
// DBFilePath and SerialNumber of the driver: empty ones let the driver
// choose (its own setting, the connected register's FN).
void SetInputs(const QString& path, const QString& serial);
// The driver's Date and Time as one date-time value, in the system's format.
QString DateTimeText();
} // namespace DBFields
