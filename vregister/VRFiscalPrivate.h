#pragma once
// What the units of the virtual register's fiscal storage share: VRFiscal.cpp
// (life cycle, archive, counters, marking-code keys, status),
// VRFiscalRegistration.cpp, VRFiscalShifts.cpp (shifts and documents) and
// VRFiscalRender.cpp (documents as slips, text, TLV and QR code). Other
// modules use VRFiscal.h.

#include "vregister/VRFiscal.h"
#include "vregister/VRHandlers.h"
#include "vregister/VRState.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace VRFiscal {

using P = PropertyId;
namespace Key = VRState::Key;
// The device's names of the storage's phases, its document types and the
// codes of the document open in it (FNCurrentDocument).
namespace FNLifePhase = Ledgra::FNLifePhase;
namespace FNDocument = Ledgra::FNDocument;
namespace FNOpenDocument = Ledgra::FNOpenDocument;

// Document properties that are no driver property: the register's serial
// and the time of the first document the operator has not confirmed.
inline constexpr char kPropKktSerial[] = "KKTSerial";
inline constexpr char kPropFirstUnsent[] = "FirstUnsent";

// The storage as a command finds it: installed, and the operator's
// confirmations that are due applied.
void Prepare(VRStore& s, const QDateTime& now);
bool ShiftOpen(VRStore& s);
// The FN counters among the register's money registers, as the archive has them.
void SyncCounters(VRStore& s);
// A shift opening renews old marking-code keys when the operator's link is up.
void CheckKeysAtShiftOpening(VRStore& s, const QDateTime& now);
void OutDateTime(VRContext& c, P date, P time, const QDateTime& t);

// A document of the archive.
struct DocRow {
    int number = 0, type = 0;
    QDateTime time;
    quint32 sign = 0;
    QVariantMap props;
    bool confirmed = false;
};

// The documents of the storage in use matching `where` (?2... are args), by
// number; `index`, when given, is the index of fn_documents to find them by.
std::vector<DocRow> Docs(VRStore& s, const char* where, const std::vector<QVariant>& args,
                         const char* index = nullptr);
std::vector<DocRow> Registrations(VRStore& s);
// The latest of them; none before the first registration.
std::optional<DocRow> LatestRegistration(VRStore& s);
// Every property the document keeps, answered by name.
void OutProps(VRContext& c, const QVariantMap& props);

// Makes, prints and answers a document (VRFiscalShifts.cpp); the slip is
// printed first so that a printer fault leaves no document behind.
int Issue(VRContext& c, int type, const QVariantMap& props, const QStringList& lines);
// Closes the shift with its report: printed with the lines after the shift's
// number, or kept in the device's buffer (print false).
int CloseShift(VRContext& c, const QStringList& lines, bool print);
// The document's slip as text: title, lines, the storage's trailer.
QString DocumentText(VRStore& s, const QDateTime& now, int type, int number, quint32 sign,
                     const QStringList& lines);
// Prints the document's slip; 0 or the printer's code (VRFiscalRender.cpp).
int PrintDocument(VRContext& c, const QDateTime& now, int type, int number, quint32 sign,
                  const QStringList& lines);

// A document of the archive as the text FNGetDocumentAsString gives, and
// its own tags (date, numbers, sums, signs) as TLV records in order; a
// receipt's items and sent tags are not among them (VRDocuments.cpp adds
// them).
QString DocumentAsText(VRStore& s, const DocRow& d, bool showTags);
QByteArray DocumentHeaderTlv(VRStore& s, const DocRow& d);

// The handlers of each unit; AddHandlers adds them all.
void AddLifeCycleHandlers(VRHandlerTable& t);
void AddRegistrationHandlers(VRHandlerTable& t);
void AddShiftHandlers(VRHandlerTable& t);
void AddRenderHandlers(VRHandlerTable& t);

} // namespace VRFiscal
