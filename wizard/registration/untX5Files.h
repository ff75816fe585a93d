#pragma once
// The retail customer's exchange files of X5 mode: lines of a key, ": " and a
// value, in code page 1251 with CR LF. The wizard writes the register
// parameter file, reads the registration parameter file prepared from it and
// writes the registration and archive-closing reports. Every function here is
// free of widgets; errors are raised as EError with the text the operator sees.

#include "wizard/frame/untRegParams.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The register parameter file ("Параметры ФР").
struct TX5KKTParamsRec {
    QString FactoryCode;
    QString KKTSerial;
    QString KKTModel;
    QString FNSerial;
    QString FNModel;
    QString KKTModelNumber;
    QString AutomatNumber;

    bool operator==(const TX5KKTParamsRec&) const = default;
};

// The archive-closing report ("Отчёт о закрытии архива").
struct TX5CloseFNRec {
    QString UserName;
    QString Address;
    QString PayPlace;
    QString INN;
    QString RNM;
    QString KKTSerial;
    int FFD = 0;
    int SessionNumber = 0;
    QString Cashier;
    QString CashierINN;
    QString FNSerial;
    QDateTime DateTime;
    int DocNumber = 0;
    QString FiscalSign;

    bool operator==(const TX5CloseFNRec&) const = default;
};

// Document types in the offered file names.
inline constexpr int kX5DocKKTParams = 4;
inline constexpr int kX5DocCloseFN = 3;

// The sender address the X5 registration step offers and the registration
// report falls back to when the record has none; the tax service's site comes
// from TaxServiceSite().
inline constexpr char kX5SenderEmail[] = "noreply@example.com";

// "yyyymmdd_TT_factory_serial.txt"; characters a file name cannot hold are
// replaced by "_".
QString X5FileName(const QDate& date, int docType, const QString& factoryCode,
                   const QString& kktSerial);

// The text of a file: lines ended with CR LF, in code page 1251. A character
// 1251 lacks, or a line break or control character inside a line, raises
// EError naming the line.
QByteArray EncodeX5Text(const QStringList& lines);
// The lines of a file in code page 1251, or in UTF-8 or UTF-16 with a
// byte-order mark. A file in another encoding or cut inside a character
// raises EError naming the line.
QStringList DecodeX5Text(const QByteArray& bytes);

// The lines of each file, in file order.
QStringList X5KKTParamsLines(const TX5KKTParamsRec& params);
QStringList X5RegParamsLines(const TRegParams& params);
QStringList X5RegReportLines(const TRegParams& params);
QStringList X5CloseFNLines(const TX5CloseFNRec& params);

// Each reader fills a copy and assigns it only when the whole file was read,
// so a refused file leaves the target as it was. A missing key raises
// "Не найден атрибут файла: " and the key.
TX5KKTParamsRec ParseX5KKTParams(const QStringList& lines);
// The registration parameter file: text, tax system, agent and work-mode
// bits and the X5 flags; Agent, WorkMode and WorkModeEx are rebuilt from it.
void ParseX5RegParams(const QStringList& lines, TRegParams& params);
// What the registration report carries back into a record.
void ParseX5RegReport(const QStringList& lines, TRegParams& params);
TX5CloseFNRec ParseX5CloseFN(const QStringList& lines);

// Files: read whole, written to a temporary file renamed over the old one, so
// a failed write leaves the old file. Failures raise EError.
QStringList ReadX5File(const QString& path);
void WriteX5File(const QString& path, const QStringList& lines);

inline void SaveX5KKTParams(const QString& path, const TX5KKTParamsRec& params) {
    WriteX5File(path, X5KKTParamsLines(params));
}
inline void SaveX5RegReport(const QString& path, const TRegParams& params) {
    WriteX5File(path, X5RegReportLines(params));
}
inline void SaveX5CloseFN(const QString& path, const TX5CloseFNRec& params) {
    WriteX5File(path, X5CloseFNLines(params));
}
inline void LoadX5RegParams(const QString& path, TRegParams& params) {
    ParseX5RegParams(ReadX5File(path), params);
}

// ---- what the X5 steps do with their fields ----

// The "Модель ФН:" list of the register parameter step and the model name
// each entry writes into the file.
QStringList X5FNModelVersions();
QString X5FNModel(int index);

// The lists of the X5 registration step.
QStringList X5FFDVersions();
QStringList X5ReasonNames();
// The format version code an entry of X5FFDVersions() stands for.
int X5FFDCode(int index);
// The reason list is shown for a re-registration that keeps the storage.
inline bool X5ReasonShown(const TRegParams& params) {
    return !params.FirstTime && !params.NewFN;
}

// What the operator typed on the X5 registration step.
struct TX5RegStepInput {
    QString CashierName;
    QString CashierPosition;
    QString CashierINN;
    QString TaxOfficeURL;
    QString SenderEmail;
    int FFDIndex = 0;
    int ReasonIndex = 0;
};

// Checks the fields (EError with the step's text) and only then copies them
// into the record.
void ApplyX5RegStep(const TX5RegStepInput& input, TRegParams& params);
