#pragma once
// The device work of a registration job: the operator settings written to
// the register, the registration or re-registration itself, the read-back of
// its document, and the report printed on the register.

#include "wizard/frame/untRegParams.h"

#include <QStringList>

// The operator's settings of the record into the register's tables, as the
// registration writes them: name, site, ИНН, tax office and sender into the
// registration table, server and port into the operator table (when the
// register has one), the marking server when one is given.
void WriteOperatorSettings(const TRegParams& r);

// Writes the record into the register and issues the registration
// (FirstTime), the re-registration on a new storage (NewFN) or on the storage
// in use. Any error once the document is begun cancels it and is raised
// again.
void RunRegistration(const TRegParams& r);

// The registration document's data read back into the record.
void ReadBackRegistration(TRegParams& r);

// The characters of a line in the font; 40 when the register gives no width.
int CharsPerLine(int font);

// Prints the lines on the register (a line the register refuses is left
// out), feeds and cuts when the register has a cutter.
void PrintReportLines(const QStringList& lines);
