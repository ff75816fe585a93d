#pragma once
// The component's local database of the documents its register printed: one
// SQLite file a fiscal storage (by its serial number) in a folder, so a
// document can be found by number, the documents of a shift walked and any
// of them printed again. A file that is missing, locked or damaged is
// reported, never replaced: it may be the only copy of the receipts.

#include <QDateTime>
#include <QString>
#include <vector>

namespace LedgraReceiptDB {

// DBDocType of the documents: a receipt carries its operation type (1 sale,
// 2 purchase, 3 sale return, 4 purchase return); any other document the
// fiscal storage's document type plus kOtherDocument, so it never reads as
// a receipt.
inline constexpr int kOtherDocument = 100;

struct Document {
    int number = 0;
    int session = 0;
    int docType = 0;
    QDateTime time;
    qint64 summ = 0; // ten-thousandths
    QString fiscalSign;
    QString text; // lines as printed, '\n' between them
};

struct Result {
    int code = 0;
    QString description; // with the file and the reason; empty when code is 0
};

// The folder used when the caller names none: the component's setting, or
// "receipts" in the component's folder when that is empty.
QString Folder(const QString& given, const QString& setting);
QString FileOf(const QString& folder, const QString& fnSerial);

// Adds (or overwrites, for the same number) a document. A missing file is
// created; a file that exists but is no receipt database is left alone.
Result Record(const QString& folder, const QString& fnSerial, const Document& d);
// The document of this number; DBDocumentNotFound when there is none.
Result Find(const QString& folder, const QString& fnSerial, int number, Document* out);
// The documents of a shift in the order of their numbers.
Result Session(const QString& folder, const QString& fnSerial, int session,
               std::vector<Document>* out);

} // namespace LedgraReceiptDB
