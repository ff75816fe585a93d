#pragma once
// The virtual register's fiscal storage (ФН): its life cycle, registrations,
// the archive of fiscal documents with their numbers and fiscal signs, shifts
// and the queue of documents the fiscal data operator has not confirmed yet.
// Receipts and reports of other modules make their fiscal documents through
// CanMakeDocument / MakeDocument, inside the method's transaction.

#include "driver/Currency.h"
#include "driver/DeviceFacts.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

class VRStore;

namespace VRFiscal {

// The storage's life phases and document types are the device's
// (Ledgra::FNLifePhase, Ledgra::FNDocument); the register's tests call the
// ones they check by these names.
enum Phase {
    PhaseReady = Ledgra::FNLifePhase::Ready,
    PhaseFiscal = Ledgra::FNLifePhase::Fiscal,
    PhaseClosed = Ledgra::FNLifePhase::Closed,
    PhaseTransferred = Ledgra::FNLifePhase::Transferred,
};
inline constexpr int DocReceipt = Ledgra::FNDocument::Receipt;

// How many registrations (the first one included) one storage takes.
constexpr int kMaxRegistrations = 12;

int LifeState(VRStore& s);
QString FnSerial(VRStore& s);

// 0 when a fiscal document may be made now, else the storage's error code:
// no open fiscal mode, or (needShift) no open shift or one over 24 hours.
int CanMakeDocument(VRStore& s, const QDateTime& now, bool needShift);

struct Document {
    int number = 0;
    quint32 fiscalSign = 0;
};
// Stores the next document of the archive; `props` are driver property names
// with their values, given back by FNFindDocument. A receipt keeps its
// "OperationType" and its sum "Summ1" (a Currency or its text): the QR code
// and the document's tags read them.
Document MakeDocument(VRStore& s, const QDateTime& now, int type, const QVariantMap& props);
// MakeDocument in two steps, for a caller that prints the document's number
// and sign before it stores it, after CanMakeDocument in the same transaction:
// the next document with its content and sign, then that document stored.
struct PreparedDocument : Document {
    int type = 0;
    QByteArray content; // the props as the archive keeps them
};
PreparedDocument PrepareDocument(VRStore& s, const QDateTime& now, int type,
                                 const QVariantMap& props);
void StoreDocument(VRStore& s, const QDateTime& now, const PreparedDocument& d);

// The text of a receipt's QR code, the way registers print it.
QString ReceiptQr(const QDateTime& time, Currency sum, const QString& fnSerial, int number,
                  quint32 sign, int settlementSign);

// The fiscal sign of a document: ten decimal digits from its content and the
// storage's secret.
quint32 FiscalSign(const QByteArray& secret, int type, int number, qint64 time,
                   const QByteArray& content);

// Checks of the registration data: an ИНН by every check digit
// (CheckINN with TINNRule::AllCheckDigits).
bool ValidInn(const QString& inn);
// The registration number for an ordinal number, ИНН and register serial
// (GenerateRNM; a value longer than its width is cut).
QString MakeRnm(const QString& ordinal, const QString& inn, const QString& serial);
bool ValidRnm(const QString& rnm, const QString& inn, const QString& serial);

// Service commands: a fresh storage, and the operator's link; online, the
// operator confirms a document confirmDelay seconds after it is made.
void Replace(VRStore& s, const QDateTime& now);
// The raw commands of the storage (the marking-code key update); nullopt for
// a command that is not the storage's. The answer's bytes go to `answer`.
std::optional<int> RawCommand(VRStore& s, const QDateTime& now, const QByteArray& command,
                              QByteArray* answer);
void SetOnline(VRStore& s, bool online, int confirmDelay = 1);
bool Online(VRStore& s);

} // namespace VRFiscal
