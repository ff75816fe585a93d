#pragma once
// The wizard's one driver object and the routines through which every step
// reads and writes device tables, sends fiscal tags and turns a non-zero
// result code into an error.

#include "common/untBusyRetry.h"
#include "driver/TLedgra.h"

#include <QString>
#include <functional>
#include <memory>

// The wizard's driver object is the process's one (untDriver), made for the
// wizard. Creates it if it does not exist yet (with OFDExchangeSuspended
// set). Raises EError when the component cannot be created.
void CreateDriverObject();
void FreeDriverObject();
bool DriverObjectExists();
// The driver object; created on first use.
TLedgra& WizardDriver();
// A reference that keeps the object alive while a worker thread uses it.
std::shared_ptr<TLedgra> WizardDriverRef();

// 0 does nothing; any other code raises "Ошибка <code>, <description>".
void CheckResult(int code);

// The model-mapped tables (Ledgra::ModelTableParam) live under the numbers
// their model parameters give; any other number is used as given.
int MapTableNumber(int table);
void TableWriteStr(int table, int row, int field, const QString& text);
// Writes the decimal text into a text field, the number into a number field.
void TableWriteInt(int table, int row, int field, int value);
void TableWriteIntRaw(int table, int field, int value);
QString TableReadStr(int table, int row, int field);
int TableReadInt(int table, int row, int field);
// As the two above, but a field the register answers with RC::NoSuchTable
// reads as empty text or 0.
QString TableReadStrOpt(int table, int row, int field);
int TableReadIntOpt(int table, int row, int field);

bool AltTableLayout();
bool IsModel19();
int ReadFFDVersion();
void WriteFFDVersion(int version);

void TagSendStr(int tag, const QString& text);
void TagSendByte(int tag, int value);

// Calls the method again while the register answers busy
// (Ledgra::IsPrintingBusy) through the shared bounded retry (RetryWhileBusy:
// 50 ms apart, the window alive, for at most limitMs); the last answer goes
// through CheckResult.
void CallWithBusyRetry(const std::function<int()>& call, int limitMs = kBusyRetryLimitMs);
void FNBeginRegistrationReportRetry();
void FNBuildRegistrationReportRetry();
void FNBuildReregistrationReportRetry();
