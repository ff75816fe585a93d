#pragma once
// What the units of the virtual register's receipts share: VRReceipt.cpp
// (the receipt's commands), VRReceiptTotals.cpp (the registers a receipt
// changes) and VRReceiptRender.cpp (receipts and reports on the paper tape).

#include "vregister/VRHandlers.h"
#include "vregister/VRReceipt.h"

#include <QDateTime>
#include <QStringList>

namespace VRReceipt {

// The cash and operation registers of the receipt being built: an entry
// adds to them, a close or a cancel clears them.
void AddEntryToReceiptRegisters(VRStore& s, int kind, const Entry& e);
// The shift's and the storage's registers after a close.
void AddCloseToTotals(VRStore& s, const Receipt& r, const CloseResult& res);
// The registers of a cancelled receipt.
void AddCancelToTotals(VRStore& s, const Receipt& r);
// Cash in or out of the drawer (amount > 0: in).
void AddCashMove(VRStore& s, Currency amount, bool in);
// The cash in the drawer.
Currency Drawer(VRStore& s);

// A closed receipt's slip and its document's text.
struct Slip {
    const Receipt* receipt = nullptr;
    const CloseResult* result = nullptr;
    int taxType = 0;
    int shift = 0, receiptNumber = 0;
    QString text; // the close's StringForPrinting
    QString qr;
};
QStringList ReceiptLines(VRStore& s, const Slip& slip);
// Prints a document's lines with the storage's trailer and keeps them for
// RepeatDocument; 0 or the printer's code.
int PrintFiscal(VRContext& c, const QDateTime& now, int type, const QStringList& lines, int number,
                quint32 sign, const QString& qr);
// The document text of a receipt of the archive (FNGetDocumentAsString):
// items, payments, taxes and every tag sent for it, in order.
QStringList DocumentLines(const QVariantMap& props, bool showTags);
// Prints a non-fiscal slip (cash moves, cancellations, reports); 0 or the
// printer's code.
int PrintSlip(VRContext& c, const QString& title, const QStringList& lines);
// Text lines of the shift's totals, as the shift reports print them.
QStringList ShiftTotalsLines(VRStore& s);

// The names the tax systems print by (bit of the tax-system mask).
QString TaxTypeText(int taxType);

// A receipt may be opened: a fiscal storage in fiscal mode, an open shift
// not over 24 hours, no receipt open; 0 or the refusal's code.
int CanOpen(VRContext& c, const Receipt& r);
// Makes the fiscal document of the open receipt r with what its close
// computed: prints the slip, stores the document, counts the totals, ends the
// receipt and answers ReceiptNumber, Change, DocumentNumber and FiscalSign;
// 0 or the refusal's code, the receipt left as it was.
int Complete(VRContext& c, Receipt& r, const CloseResult& res, int taxType, const QString& text,
             const QVariantMap& extraProps = {}, bool kpk = false);

void AddReceiptHandlers(VRHandlerTable& t);
// Fiscal tags and structures of the receipt, their descriptions.
void AddTagHandlers(VRHandlerTable& t);
// The correction receipts built in one step.
void AddCorrectionHandlers(VRHandlerTable& t);
void AddReportHandlers(VRHandlerTable& t);

} // namespace VRReceipt
